// Layering: story reaches save here, as the passage table lives in SavedData::instance->levels.
#include "story/level_type.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/parallel.hpp"
#include "save/saved_data.hpp"
#include "story/utf.hpp"

namespace Orvanel::Story::JSON {

namespace {

// Lends the installed table without sharing its ownership: once LevelEngine assigns a new table to
// levels, the old one may be destroyed, and every LevelType pointer taken from it goes too. Null
// both without a store and without a table, so the lookups below answer nullptr in either case.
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
  // A null pointer stands for an absent name and so finds the first unnamed passage; it must be
  // caught here, as building a string_view from null is undefined.
  if (name == nullptr) {
    return NextLevel(std::optional<std::u16string>());
  }
  return NextLevel(std::u16string_view(name));
}

// Spans hold offsets, not pointers, so they stay right when the buffer grows and moves. For the
// same reason value must not be a view into text itself.
CompactPassages::Span CompactPassages::Add(std::string_view value) {
  constexpr std::size_t Limit = 0xFFFFFFFFu;
  // Written as a subtraction so that the sum cannot overflow; text never passes Limit, so the
  // difference is never negative. With 10 bytes of room left, 11 bytes give the empty span and
  // leave the buffer as it was.
  if (value.size() > Limit - text.size()) {
    return {};
  }
  const Span span{static_cast<std::uint32_t>(text.size()),
                  static_cast<std::uint32_t>(value.size())};
  text.insert(text.end(), value.begin(), value.end());
  return span;
}

CompactPassages::Span CompactPassages::AddWithoutQuotes(std::string_view value) {
  if (value.find('"') == std::string_view::npos) {
    return Add(value);
  }
  // The kept size is known only after the copy: "Anna" in its quotes is 6 bytes and adds 4. The
  // limit is therefore checked afterwards, and a string that passes it is cut off again, so that
  // later, shorter ones still find their offsets in range.
  const std::size_t start = text.size();
  for (const char c : value) {
    if (c != '"') {
      text.push_back(c);
    }
  }
  const std::size_t size = text.size() - start;
  if (text.size() > 0xFFFFFFFFu) {
    text.resize(start);
    return {};
  }
  return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(size)};
}

// count is declared before records, so it is read before the move empties the parameter. The body
// says this->records because the plain name is that moved-from parameter.
LevelTable::LevelTable(std::vector<LevelType> records)
    : count(records.size()), records(std::move(records)) {
  nameStart.reserve(count + 1);
  // An unnamed record adds no characters but still gets a start: the names "ab", none and "c" give
  // the starts 0, 2, 2 and the closing 3.
  for (const LevelType& level : this->records) {
    nameStart.push_back(static_cast<std::uint32_t>(names.size()));
    if (level.name) {
      names.append(*level.name);
    }
  }
  nameStart.push_back(static_cast<std::uint32_t>(names.size()));
  std::vector<std::uint32_t> hashes(count);
  // A second pass, because NameOf(i) needs the start of record i + 1 as well.
  for (std::size_t i = 0; i < count; ++i) {
    hashes[i] = Hash(NameOf(i));
  }
  BuildIndex(hashes);
}

LevelTable::LevelTable(CompactPassages passages)
    : count(passages.records.size()), compact(std::move(passages)),
      made(std::make_unique<std::atomic<const LevelType*>[]>(count)) {
  // Names are converted and hashed in stretches on every core (each name is read from its own
  // place in the strings, which is slow to reach), then set one after another for the index.
  constexpr std::size_t NamesPerStretch = 4096;
  // Rounded up: 5000 passages make 2 stretches, the second holding 4096 to 4999.
  const std::size_t stretches = (count + NamesPerStretch - 1) / NamesPerStretch;
  std::vector<std::u16string> converted(stretches);
  std::vector<std::uint32_t> hashes(count);
  // Sized, not just reserved: the parts write by index at the same time, each to its own elements
  // and its own piece, so no lock is needed.
  nameStart.resize(count + 1);
  Platform::ForEachPart(stretches, [&](std::size_t k) {
    std::u16string& piece = converted[k];
    for (std::size_t i = k * NamesPerStretch; i < std::min(count, (k + 1) * NamesPerStretch); ++i) {
      nameStart[i] = static_cast<std::uint32_t>(piece.size()); // from the stretch's start, for now
      if (const CompactPassages::Record& record = compact.records[i]; record.hasName) {
        Utf::AppendUtf16(piece, compact.View(record.name));
        // The name just appended is the piece's tail. Hashing it here must give what Hash gives
        // for the lookup later, so both go through the one function.
        hashes[i] = Hash(std::u16string_view(piece).substr(nameStart[i]));
      }
    }
  });
  std::size_t total = 0;
  for (const std::u16string& piece : converted) {
    total += piece.size();
  }
  names.reserve(total);
  for (std::size_t k = 0; k < stretches; ++k) {
    // Turns starts within a stretch into starts within names: if the first piece has 20000 units,
    // record 4096 moves from 0 to 20000. The base must be taken before the piece is appended.
    const auto base = static_cast<std::uint32_t>(names.size());
    for (std::size_t i = k * NamesPerStretch; i < std::min(count, (k + 1) * NamesPerStretch); ++i) {
      nameStart[i] += base;
    }
    names.append(converted[k]);
  }
  nameStart[count] = static_cast<std::uint32_t>(names.size());
  BuildIndex(hashes);
}

LevelTable::~LevelTable() {
  if (made) {
    for (std::size_t i = 0; i < count; ++i) {
      // Frees the records that Record handed over to the slots; those never asked for are null.
      // Relaxed is enough, as nobody may still be using a table that is being destroyed.
      delete made[i].load(std::memory_order_relaxed);
    }
  }
}

LevelTable::LevelTable(LevelTable&& other) noexcept
    : count(std::exchange(other.count, 0)), records(std::move(other.records)),
      compact(std::move(other.compact)), made(std::move(other.made)), names(std::move(other.names)),
      nameStart(std::move(other.nameStart)), slots(std::move(other.slots)),
      firstUnnamed(std::exchange(other.firstUnnamed, 0)) {}

LevelTable& LevelTable::operator=(LevelTable&& other) noexcept {
  if (this != &other) {
    // The old contents end up in taken and are freed with it, so records made by this table are
    // deleted by its destructor exactly once.
    LevelTable taken(std::move(other));
    std::swap(count, taken.count);
    std::swap(records, taken.records);
    std::swap(compact, taken.compact);
    std::swap(made, taken.made);
    std::swap(names, taken.names);
    std::swap(nameStart, taken.nameStart);
    std::swap(slots, taken.slots);
    std::swap(firstUnnamed, taken.firstUnnamed);
  }
  return *this;
}

bool LevelTable::HasName(std::size_t i) const {
  return made ? compact.records[i].hasName : records[i].name.has_value();
}

// Empty for an unnamed record as well as for one named "", so callers that must tell them apart
// ask HasName first.
std::u16string_view LevelTable::NameOf(std::size_t i) const {
  return std::u16string_view(names).substr(nameStart[i], nameStart[i + 1] - nameStart[i]);
}

std::optional<std::u16string_view> LevelTable::NameAt(std::size_t i) const {
  if (!HasName(i)) {
    return std::nullopt;
  }
  return NameOf(i);
}

// Reads the table and changes nothing in it, so several threads may make the same record at once.
// pid stays absent.
LevelType LevelTable::Make(std::size_t i) const {
  const CompactPassages::Record& record = compact.records[i];
  const auto text = [this](CompactPassages::Span span) { return Utf::ToUtf16(compact.View(span)); };
  LevelType level;
  level.text = text(record.text);
  if (record.hasName) {
    level.name = std::u16string(NameOf(i));
  }
  level.character = text(record.character);
  level.clothes = text(record.clothes);
  level.speaking_character = text(record.speaking_character);
  level.audience = record.audience;
  level.subscribers = record.subscribers;
  level.rating = record.rating;
  level.money = record.money;
  level.info_link.reserve(record.infoLinkCount);
  for (std::uint32_t k = 0; k < record.infoLinkCount; ++k) {
    // Each record owns a run of the flat array: first 10 and count 2 read entries 10 and 11. The
    // links below work alike.
    level.info_link.push_back(text(compact.infoLinks[record.firstInfoLink + k]));
  }
  level.background = text(record.background);
  level.type = text(record.type);
  level.timer = record.timer;
  level.availableIf = text(record.availableIf);
  level.developer = text(record.developer);
  level.designer = text(record.designer);
  level.product = text(record.product);
  level.office = text(record.office);
  level.assistant = text(record.assistant);
  level.lawyer = text(record.lawyer);
  level.diamonds = record.diamonds;
  level.links.reserve(record.linkCount);
  for (std::uint32_t k = 0; k < record.linkCount; ++k) {
    const CompactPassages::Link& link = compact.links[record.firstLink + k];
    level.links.push_back({.name = text(link.name), .link = text(link.link)});
  }
  return level;
}

// Callers may keep the reference for as long as the table's contents live: a slot is filled once
// and never replaced.
const LevelType& LevelTable::Record(std::size_t i) const {
  if (!made) {
    return records[i];
  }
  std::atomic<const LevelType*>& slot = made[i];
  // Acquire pairs with the exchange below, so a thread that sees the pointer also sees the
  // finished record.
  const LevelType* level = slot.load(std::memory_order_acquire);
  if (level != nullptr) {
    return *level;
  }
  auto fresh = std::make_unique<const LevelType>(Make(i));
  const LevelType* expected = nullptr;
  // Only one thread's record is installed, and release() passes its ownership to the slot. A
  // loser's fresh deletes its own copy, and expected then holds the winner's pointer.
  if (slot.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel)) {
    return *fresh.release();
  }
  return *expected; // another thread made it first
}

const LevelType& LevelTable::operator[](std::size_t i) const {
  return Record(i);
}

const LevelType& LevelTable::at(std::size_t i) const {
  if (i >= count) {
    throw std::out_of_range("LevelTable::at: no passage " + std::to_string(i));
  }
  return Record(i);
}

LevelType LevelTable::Copy(std::size_t i) const {
  if (!made) {
    return records[i];
  }
  // A record already made is copied, which saves converting its texts again; otherwise the slot is
  // left null.
  if (const LevelType* level = made[i].load(std::memory_order_acquire)) {
    return *level;
  }
  return Make(i);
}

std::uint32_t LevelTable::Hash(std::u16string_view name) {
  const std::uint64_t full = std::hash<std::u16string_view>{}(name);
  // Folds the upper half in, so that it counts too: 0x0000000100000005 becomes 5 ^ 1 = 4.
  return static_cast<std::uint32_t>(full ^ (full >> 32));
}

void LevelTable::BuildIndex(const std::vector<std::uint32_t>& hashes) {
  firstUnnamed = count;
  for (std::size_t i = 0; i < count; ++i) {
    if (!HasName(i)) {
      firstUnnamed = i;
      break;
    }
  }
  // A table this large cannot be parsed from a document anyway; lookups then fall back to scans.
  if (count >= EmptySlot / 2) {
    return;
  }
  std::size_t capacity = 16;
  // At least half the slots stay empty, which is what ends every probe: 8 records get 16 slots,
  // 100 get 256.
  while (capacity < count * 2) {
    capacity *= 2;
  }
  slots.assign(capacity, Slot{});
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (!HasName(i)) {
      continue;
    }
    const std::u16string_view name = NameOf(i);
    const std::uint32_t hash = hashes[i];
    std::size_t at = hash & mask;
    while (true) {
      Slot& slot = slots[at];
      if (slot.index == EmptySlot) {
        slot = {hash, static_cast<std::uint32_t>(i)};
        break;
      }
      // Keep the earlier record: the lookup returns the first passage of a name.
      if (slot.hash == hash && NameOf(slot.index) == name) {
        break;
      }
      // A slot taken by another name sends this one to the next, wrapping at the end. Probe must
      // walk the same way.
      at = (at + 1) & mask;
    }
  }
}

std::size_t LevelTable::IndexOf(std::u16string_view name) const {
  if (slots.empty()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (HasName(i) && NameOf(i) == name) {
        return i;
      }
    }
    return count;
  }
  return Probe(name, Hash(name));
}

// Needs a built index, since the mask of an empty one would be meaningless. Slots are never
// cleared after building, so the first empty one proves the name absent. Comparing hashes first
// spares most reads of the names.
std::size_t LevelTable::Probe(std::u16string_view name, std::uint32_t hash) const {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots[at];
    if (slot.index == EmptySlot) {
      return count;
    }
    if (slot.hash == hash && NameOf(slot.index) == name) {
      return slot.index;
    }
  }
}

void LevelTable::IndexOf(std::span<const std::u16string_view> many,
                         std::span<std::size_t> indices) const {
  if (slots.empty()) {
    for (std::size_t k = 0; k < many.size(); ++k) {
      indices[k] = IndexOf(many[k]);
    }
    return;
  }
  // A batch at a time: its slots asked for from memory, then the names they point at, then
  // the lookups themselves, which find everything at hand.
  constexpr std::size_t Batch = 16;
  const std::size_t mask = slots.size() - 1;
  std::array<std::uint32_t, Batch> hashes{};
  for (std::size_t first = 0; first < many.size(); first += Batch) {
    // 40 names go as 16, 16 and 8.
    const std::size_t n = std::min(Batch, many.size() - first);
    for (std::size_t k = 0; k < n; ++k) {
      hashes[k] = Hash(many[first + k]);
      __builtin_prefetch(&slots[hashes[k] & mask]);
    }
    for (std::size_t k = 0; k < n; ++k) {
      // Only the first slot of each probe is looked at here; a name pushed further by a collision
      // is still found by Probe, just with less fetched ahead.
      const Slot& slot = slots[hashes[k] & mask];
      if (slot.index != EmptySlot) {
        __builtin_prefetch(&nameStart[slot.index]);
      }
    }
    for (std::size_t k = 0; k < n; ++k) {
      const Slot& slot = slots[hashes[k] & mask];
      if (slot.index != EmptySlot) {
        __builtin_prefetch(names.data() + nameStart[slot.index]);
      }
    }
    for (std::size_t k = 0; k < n; ++k) {
      indices[first + k] = Probe(many[first + k], hashes[k]);
    }
  }
}

const LevelType* LevelTable::Find(std::u16string_view name) const {
  const std::size_t index = IndexOf(name);
  return index < count ? &Record(index) : nullptr;
}

const LevelType* LevelTable::Find(const std::optional<std::u16string>& name) const {
  if (!name) {
    // Absent is not the same as empty: the name "" goes through the index and matches only a
    // passage that has that name.
    return firstUnnamed < count ? &Record(firstUnnamed) : nullptr;
  }
  return Find(std::u16string_view(*name));
}

} // namespace Orvanel::Story::JSON
