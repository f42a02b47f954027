#pragma once
// One parsed passage (LevelType), its choices (Links) and the passage table (LevelTable).
// Records are immutable once the parser has built them; every part reaches a passage by name
// through LevelType::NextLevel.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel::Story::JSON {

struct Links {
  std::u16string name; // the label on the choice button
  std::u16string link; // the name of the passage the choice leads to
};

class LevelType {
public:
  std::u16string text;                // display text: the body without macros and link markup
  std::optional<std::u16string> name; // absent only when the passage has no "name"
  std::optional<std::u16string> pid;  // never filled
  std::u16string character;
  std::u16string clothes;
  std::u16string speaking_character;
  std::int32_t audience = 0;
  std::int32_t subscribers = 0;
  float rating = 0;
  std::int32_t money = 0;
  std::vector<std::u16string> info_link; // entry i belongs to links[i]
  std::u16string background;
  std::u16string type;
  std::int32_t timer = 0;
  std::u16string availableIf;
  std::u16string developer;
  std::u16string designer;
  std::u16string product;
  std::u16string office;
  std::u16string assistant;
  std::u16string lawyer;
  std::int32_t diamonds = 0;
  std::vector<Links> links;

  // The first passage of SavedData::instance->levels with exactly this name (code unit by code
  // unit; an absent name matches only an absent name), or nullptr.
  static const LevelType* NextLevel(const std::optional<std::u16string>& name);
  static const LevelType* NextLevel(std::u16string_view name);
  // Exact matches for the common argument types, so that calls are not ambiguous.
  static const LevelType* NextLevel(const std::u16string& name);
  static const LevelType* NextLevel(const char16_t* name);
};

// The passages in document order, with an index of the first passage of each name built once,
// so that a lookup costs the same for a short story and a long one.
class LevelTable {
public:
  LevelTable() = default;
  explicit LevelTable(std::vector<LevelType> records);
  // The index points into the records: copying would have to rebuild it, and nobody needs to.
  LevelTable(const LevelTable&) = delete;
  LevelTable& operator=(const LevelTable&) = delete;
  LevelTable(LevelTable&&) noexcept = default;
  LevelTable& operator=(LevelTable&&) noexcept = default;

  std::size_t size() const { return records.size(); }
  bool empty() const { return records.empty(); }
  const LevelType& operator[](std::size_t i) const { return records[i]; }
  const LevelType& at(std::size_t i) const { return records.at(i); }
  auto begin() const { return records.begin(); }
  auto end() const { return records.end(); }

  // First match in document order, or nullptr.
  const LevelType* Find(std::u16string_view name) const;
  const LevelType* Find(const std::optional<std::u16string>& name) const;
  const LevelType* Find(const std::u16string& name) const {
    return Find(std::u16string_view(name));
  }
  const LevelType* Find(const char16_t* name) const { return Find(std::u16string_view(name)); }
  // Index of the first match, or size() when there is none.
  std::size_t IndexOf(std::u16string_view name) const;

private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t index = EmptySlot;
  };
  static constexpr std::uint32_t EmptySlot = 0xFFFFFFFFu;
  static std::uint32_t Hash(std::u16string_view name);
  void BuildIndex();

  std::vector<LevelType> records;
  // Open addressing over record indices; the capacity is a power of two, at least twice the
  // number of records, so probes stay short.
  std::vector<Slot> slots;
  std::size_t firstUnnamed = 0; // first record without a name, or size()
};

} // namespace Orvanel::Story::JSON
