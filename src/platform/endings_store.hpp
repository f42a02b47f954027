#pragma once
// The game's own record next to the saved progress: the endings a player has found (in the
// order found) and a few whole-number counters of the run under way (passages read, choices
// made, time played). It is kept apart from the story's saved keys and survives a restart of the
// story; only erasing all progress clears it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel::Platform {

class IEndingsStore {
public:
  virtual ~IEndingsStore() = default;

  // The ending names found, oldest first; a name is listed once.
  virtual std::vector<std::u16string> Found() = 0;
  // Adds a name (nothing happens when it is already there). False when it could not be kept.
  virtual bool AddFound(std::u16string_view name) = 0;

  // A counter of the run, or nothing when it was never written.
  virtual std::optional<std::int64_t> Counter(std::string_view name) = 0;
  virtual bool SetCounter(std::string_view name, std::int64_t value) = 0;

  // Forgets the endings and the counters. False when that could not be saved.
  virtual bool Clear() = 0;
};

// Kept in memory only (tests, and a game without a data folder).
class MemoryEndingsStore final : public IEndingsStore {
public:
  std::vector<std::u16string> Found() override { return found; }
  bool AddFound(std::u16string_view name) override;
  std::optional<std::int64_t> Counter(std::string_view name) override;
  bool SetCounter(std::string_view name, std::int64_t value) override;
  bool Clear() override;

private:
  std::vector<std::u16string> found;
  std::vector<std::pair<std::string, std::int64_t>> counters;
};

} // namespace Orvanel::Platform
