#pragma once
// One parsed passage (LevelType), its choices (Links) and the passage table (LevelTable).
// Records are immutable once the parser has built them; every part reaches a passage by name
// through LevelType::NextLevel.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

// The passages as the parser leaves them: every string of every passage once, in UTF-8, in one
// buffer; records of offsets into it; the info links and links of all passages in two flat
// arrays. A string past 4 GiB of text in all reads as empty (the JSON reader refuses such
// documents anyway).
struct CompactPassages {
  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  struct Record {
    Span text;
    Span name;
    Span character;
    Span clothes;
    Span speaking_character;
    Span background;
    Span type;
    Span availableIf;
    Span developer;
    Span designer;
    Span product;
    Span office;
    Span assistant;
    Span lawyer;
    bool hasName = false;
    std::int32_t audience = 0;
    std::int32_t subscribers = 0;
    float rating = 0;
    std::int32_t money = 0;
    std::int32_t timer = 0;
    std::int32_t diamonds = 0;
    std::uint32_t firstInfoLink = 0;
    std::uint32_t infoLinkCount = 0;
    std::uint32_t firstLink = 0;
    std::uint32_t linkCount = 0;
  };
  struct Link {
    Span name;
    Span link;
  };

  // The strings' buffer does not clear what it grows by: every character is written before it is
  // read, and a table of 100,000 passages would otherwise clear tens of megabytes for nothing.
  template <class T> struct Uncleared : std::allocator<T> {
    template <class U> struct rebind { using other = Uncleared<U>; };
    Uncleared() = default;
    template <class U> explicit Uncleared(const Uncleared<U>& /*other*/) {}
    template <class U> void construct(U* at) { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Args> void construct(U* at, Args&&... args) {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  };
  std::vector<char, Uncleared<char>> text;
  std::vector<Record> records;
  std::vector<Span> infoLinks;
  std::vector<Link> links;

  Span Add(std::string_view value);
  // Every double quote left out, as the values of the story variables are read.
  Span AddWithoutQuotes(std::string_view value);
  std::string_view View(Span span) const { return {text.data() + span.offset, span.size}; }
};

// The passages in document order, with an index of the first passage of each name built once,
// so that a lookup costs the same for a short story and a long one.
//
// Built by the parser from compact passages, a record is made (its texts in UTF-16) the first
// time it is asked for, and then stays: the game only ever looks at the passages it visits.
class LevelTable {
public:
  LevelTable() = default;
  explicit LevelTable(std::vector<LevelType> records);
  explicit LevelTable(CompactPassages passages);
  ~LevelTable();
  // The index points into the records: copying would have to rebuild it, and nobody needs to.
  LevelTable(const LevelTable&) = delete;
  LevelTable& operator=(const LevelTable&) = delete;
  // A table moved from is empty.
  LevelTable(LevelTable&& other) noexcept;
  LevelTable& operator=(LevelTable&& other) noexcept;

  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  const LevelType& operator[](std::size_t i) const;
  const LevelType& at(std::size_t i) const; // throws std::out_of_range past the end
  // A copy of record i that the table does not keep (for reading every passage once).
  LevelType Copy(std::size_t i) const;

  class Iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = LevelType;
    using difference_type = std::ptrdiff_t;
    using pointer = const LevelType*;
    using reference = const LevelType&;
    Iterator() = default;
    Iterator(const LevelTable* table, std::size_t index) : table(table), index(index) {}
    reference operator*() const { return (*table)[index]; }
    pointer operator->() const { return &(*table)[index]; }
    Iterator& operator++() {
      ++index;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index;
      return before;
    }
    bool operator==(const Iterator& other) const { return index == other.index; }

  private:
    const LevelTable* table = nullptr;
    std::size_t index = 0;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, count}; }

  // First match in document order, or nullptr.
  const LevelType* Find(std::u16string_view name) const;
  const LevelType* Find(const std::optional<std::u16string>& name) const;
  const LevelType* Find(const std::u16string& name) const {
    return Find(std::u16string_view(name));
  }
  const LevelType* Find(const char16_t* name) const { return Find(std::u16string_view(name)); }
  // Index of the first match, or size() when there is none.
  std::size_t IndexOf(std::u16string_view name) const;
  // The same for many names at once (every link of the story): the lookups overlap, so that
  // the memory waits of one hide behind the others. `indices` has one entry per name.
  void IndexOf(std::span<const std::u16string_view> many, std::span<std::size_t> indices) const;

  // For reading every passage without making its record (the author's check): the passages as
  // the parser left them, or null for a table made from records.
  const CompactPassages* Compact() const { return made ? &compact : nullptr; }
  // The name of record i as the index holds it, nothing when it has none; makes no record.
  std::optional<std::u16string_view> NameAt(std::size_t i) const;

private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t index = EmptySlot;
  };
  static constexpr std::uint32_t EmptySlot = 0xFFFFFFFFu;
  static std::uint32_t Hash(std::u16string_view name);
  std::size_t Probe(std::u16string_view name, std::uint32_t hash) const;
  void BuildIndex(const std::vector<std::uint32_t>& hashes); // Hash of each record's name
  bool HasName(std::size_t i) const;
  std::u16string_view NameOf(std::size_t i) const;
  LevelType Make(std::size_t i) const;
  const LevelType& Record(std::size_t i) const;

  std::size_t count = 0;
  // One of the two forms: the records themselves, or compact passages and the records made so
  // far (null until asked for).
  std::vector<LevelType> records;
  CompactPassages compact;
  std::unique_ptr<std::atomic<const LevelType*>[]> made;
  // The names in UTF-16 for the index, one after another.
  std::u16string names;
  std::vector<std::uint32_t> nameStart; // count + 1 entries
  // Open addressing over record indices; the capacity is a power of two, at least twice the
  // number of records, so probes stay short.
  std::vector<Slot> slots;
  std::size_t firstUnnamed = 0; // first record without a name, or size()
};

} // namespace Orvanel::Story::JSON
