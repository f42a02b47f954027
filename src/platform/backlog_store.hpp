#pragma once
// The backlog kept next to the saved progress: every passage read, oldest first, with the
// speaker's name plate and the caption of the choice the player took from it. It is the game's
// own record, apart from the story's saved keys: it survives a restart of the game and of the
// story, keeps the last `Capacity` entries, and only erasing all progress clears it.
#include <cstddef>
#include <string>
#include <vector>

namespace Orvanel::Platform {

struct BacklogEntry {
  std::u16string speaker; // the name plate as shown ("" for narration)
  std::u16string text;    // the passage text as shown
  std::u16string choice;  // the caption taken from it ("" while it is on screen)
  bool operator==(const BacklogEntry&) const = default;
};

class IBacklogStore {
public:
  static constexpr std::size_t Capacity = 500;

  virtual ~IBacklogStore() = default;
  // The entries, oldest first.
  virtual std::vector<BacklogEntry> Entries() = 0;
  // Adds an entry after the last, dropping the oldest beyond Capacity. False when not kept.
  virtual bool Append(const BacklogEntry& entry) = 0;
  // The caption of the choice taken from the last entry. False when not kept.
  virtual bool SetLastChoice(std::u16string_view choice) = 0;
  // Forgets everything. False when that could not be saved.
  virtual bool Clear() = 0;
};

// Kept in memory only (tests, and a game without a data folder).
class MemoryBacklogStore final : public IBacklogStore {
public:
  std::vector<BacklogEntry> Entries() override { return entries; }
  bool Append(const BacklogEntry& entry) override;
  bool SetLastChoice(std::u16string_view choice) override;
  bool Clear() override;

private:
  std::vector<BacklogEntry> entries;
};

} // namespace Orvanel::Platform
