#pragma once
// The HTML reader: a whole page read as a browser reads it (entities decoded, unknown elements
// and sloppy markup tolerated), handing back the elements of the kinds asked for, in document
// order, with their attributes and the text they hold.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvanel::Platform::Html {

struct Attribute {
  std::string name;  // lower case
  std::string value; // UTF-8, entities decoded
};

struct Element {
  std::string tag; // lower case
  std::vector<Attribute> attributes;
  // Every piece of character data inside the element (markup of child elements left out),
  // UTF-8, entities decoded.
  std::string text;
  // Byte offsets in the page: where its start tag begins and where its content begins.
  std::size_t tagOffset = 0;
  std::size_t contentOffset = 0;
  // After each piece of `text`: (its length so far, the page offset the reader had reached).
  std::vector<std::pair<std::size_t, std::size_t>> anchors;

  // The value of an attribute, or nullptr when the element has none of that name.
  const std::string* Find(std::string_view attribute) const;
};

struct Page {
  std::vector<Element> elements;
  std::string error; // empty when the page could be read
};

// The elements whose tag is one of `tags` (lower case). An element of a wanted kind inside
// another one is handed back on its own, and its text belongs to it alone (a story's passages
// are not also the text of the story element around them).
Page Collect(std::string_view html, const std::vector<std::string_view>& tags);

} // namespace Orvanel::Platform::Html
