#pragma once
// The HTML reader: a whole page read as a browser reads it (entities decoded, unknown elements
// and sloppy markup tolerated), handing back the elements of the kinds asked for, in document
// order, with their attributes and the text they hold.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvanel::Platform::Html {

// Where the texts, attributes and anchors of a page's elements are kept: a few large blocks
// instead of a heap block per text, so that a page of many thousand elements is let go of at
// once. What it keeps stays where it is until the storage goes, also when it is moved.
class Storage {
public:
  std::string_view Keep(std::string_view text) {
    if (text.empty()) {
      return {};
    }
    char* at = static_cast<char*>(Place(text.size(), 1));
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
  }

  // Values that need no destruction only (views, offsets).
  template <typename T> std::span<const T> Keep(std::span<const T> values) {
    if (values.empty()) {
      return {};
    }
    T* at = static_cast<T*>(Place(values.size_bytes(), alignof(T)));
    std::uninitialized_copy(values.begin(), values.end(), at);
    return {at, values.size()};
  }

  // Takes over what another storage keeps (the views into it stay valid).
  void Take(Storage&& other) {
    for (Block& block : other.blocks) {
      blocks.push_back(std::move(block));
    }
    other.blocks.clear();
  }

private:
  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t size = 0;
    std::size_t used = 0;
  };
  static constexpr std::size_t BlockSize = std::size_t{1} << 20U;

  void* Place(std::size_t size, std::size_t alignment) {
    if (!blocks.empty()) {
      Block& block = blocks.back();
      const std::size_t at = (block.used + alignment - 1) / alignment * alignment;
      if (at + size <= block.size) {
        block.used = at + size;
        return block.bytes.get() + at;
      }
    }
    // A block of its own for anything large, so that the current block goes on filling.
    Block block;
    block.size = std::max(size, BlockSize);
    block.bytes.reset(new std::byte[block.size]); // not cleared: every byte is written first
    block.used = size;
    void* at = block.bytes.get();
    if (size > BlockSize / 4 && !blocks.empty()) {
      blocks.insert(blocks.end() - 1, std::move(block));
    } else {
      blocks.push_back(std::move(block));
    }
    return at;
  }

  std::vector<Block> blocks;
};

struct Attribute {
  std::string_view name;  // lower case
  std::string_view value; // UTF-8, entities decoded
};

// The views of an element point into its page's storage.
struct Element {
  std::string_view tag; // lower case
  std::span<const Attribute> attributes;
  // Every piece of character data inside the element (markup of child elements left out),
  // UTF-8, entities decoded.
  std::string_view text;
  // Byte offsets in the page: where its start tag begins and where its content begins.
  std::size_t tagOffset = 0;
  std::size_t contentOffset = 0;
  // After each piece of `text`: (its length so far, the page offset the reader had reached).
  std::span<const std::pair<std::size_t, std::size_t>> anchors;

  // The value of an attribute, or nullptr when the element has none of that name.
  const std::string_view* Find(std::string_view attribute) const {
    for (const Attribute& candidate : attributes) {
      if (candidate.name == attribute) {
        return &candidate.value;
      }
    }
    return nullptr;
  }
};

struct Page {
  std::vector<Element> elements;
  std::string error; // empty when the page could be read
  Storage storage;   // what the elements' views point into
  // How many stretches the page was read in, each handed to the reader's `beside` as it was read
  // (0: read in one pass, and whatever was handed to `beside` is not part of this page).
  std::size_t stretches = 0;
};

// How a long page may be read in stretches side by side.
struct Stretches {
  // Called for stretch k (counted from 0 in page order) with its elements as soon as it is read,
  // on the thread that read it, while other stretches are read: work on what it holds can start
  // at once. The elements are those the page hands back (the same views, side by side in
  // `elements`), valid as long as the page. Never called when the page is read in one pass.
  std::function<void(std::size_t k, std::span<const Element> elements)> beside;
  // Pages shorter than `from` bytes are read in one pass; a stretch holds `smallest` bytes at
  // least (tests read small pages in stretches).
  std::size_t from = std::size_t{1} << 20U;
  std::size_t smallest = std::size_t{1} << 17U;
};

// The elements whose tag is one of `tags` (lower case). An element of a wanted kind inside
// another one is handed back on its own, and its text belongs to it alone (a story's passages
// are not also the text of the story element around them).
Page Collect(std::string_view html, const std::vector<std::string_view>& tags);
Page Collect(std::string_view html, const std::vector<std::string_view>& tags,
             const Stretches& stretches);

} // namespace Orvanel::Platform::Html
