#include "story/level_type.hpp"

#include <functional>

#include "save/saved_data.hpp"

namespace Orvanel::Story::JSON {

namespace {

const LevelTable* InstalledTable() {
  if (SavedData::instance == nullptr) {
    return nullptr;
  }
  return SavedData::instance->levels.get();
}

} // namespace

const LevelType* LevelType::NextLevel(const std::optional<std::u16string>& name) {
  const LevelTable* table = InstalledTable();
  return table != nullptr ? table->Find(name) : nullptr;
}

const LevelType* LevelType::NextLevel(std::u16string_view name) {
  const LevelTable* table = InstalledTable();
  return table != nullptr ? table->Find(name) : nullptr;
}

const LevelType* LevelType::NextLevel(const std::u16string& name) {
  return NextLevel(std::u16string_view(name));
}

const LevelType* LevelType::NextLevel(const char16_t* name) {
  if (name == nullptr) {
    return NextLevel(std::optional<std::u16string>());
  }
  return NextLevel(std::u16string_view(name));
}

LevelTable::LevelTable(std::vector<LevelType> records) : records(std::move(records)) {
  BuildIndex();
}

std::uint32_t LevelTable::Hash(std::u16string_view name) {
  const std::uint64_t full = std::hash<std::u16string_view>{}(name);
  return static_cast<std::uint32_t>(full ^ (full >> 32));
}

void LevelTable::BuildIndex() {
  firstUnnamed = records.size();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i].name) {
      firstUnnamed = i;
      break;
    }
  }
  // A table this large cannot be parsed from a document anyway; lookups then fall back to scans.
  if (records.size() >= EmptySlot / 2) {
    return;
  }
  std::size_t capacity = 16;
  while (capacity < records.size() * 2) {
    capacity *= 2;
  }
  slots.assign(capacity, Slot{});
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& name = records[i].name;
    if (!name) {
      continue;
    }
    const std::uint32_t hash = Hash(*name);
    std::size_t at = hash & mask;
    while (true) {
      Slot& slot = slots[at];
      if (slot.index == EmptySlot) {
        slot = {hash, static_cast<std::uint32_t>(i)};
        break;
      }
      // Keep the earlier record: the lookup returns the first passage of a name.
      if (slot.hash == hash && *records[slot.index].name == *name) {
        break;
      }
      at = (at + 1) & mask;
    }
  }
}

std::size_t LevelTable::IndexOf(std::u16string_view name) const {
  if (slots.empty()) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].name && *records[i].name == name) {
        return i;
      }
    }
    return records.size();
  }
  const std::uint32_t hash = Hash(name);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots[at];
    if (slot.index == EmptySlot) {
      return records.size();
    }
    if (slot.hash == hash && *records[slot.index].name == name) {
      return slot.index;
    }
  }
}

const LevelType* LevelTable::Find(std::u16string_view name) const {
  const std::size_t index = IndexOf(name);
  return index < records.size() ? &records[index] : nullptr;
}

const LevelType* LevelTable::Find(const std::optional<std::u16string>& name) const {
  if (!name) {
    return firstUnnamed < records.size() ? &records[firstUnnamed] : nullptr;
  }
  return Find(std::u16string_view(*name));
}

} // namespace Orvanel::Story::JSON
