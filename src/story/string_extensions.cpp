/*
 * Offers the game's text operations on UTF-16 views, with results that are strings of their own.
 * Cutting and removing is done by the Slicing templates, used here for char16_t, while numbers,
 * whole-word counts and case folding come from the platform layer. Ranges has a search loop of its
 * own, on which Substrings rests, and ConfigureIfLevels chains removals and a trim whose order
 * matters. Nothing is kept between calls.
 */
#include "story/string_extensions.hpp"

#include "platform/numbers.hpp"
#include "platform/text.hpp"
#include "platform/text_match.hpp"
#include "story/slicing.hpp"

namespace Orvanel::Exception {

namespace Slicing = Story::Slicing;

std::optional<std::u16string> StringExtensions::Slice(std::u16string_view value,
                                                      std::optional<std::u16string_view> from,
                                                      std::u16string_view to) {
  // Without `from` the slice begins at index 0: "Caption|Target" with `to` as "|" gives "Caption".
  const auto slice = Slicing::Slice<char16_t>(value, from, to);
  // This tests presence, not length: between "(" and ")" in "()" the slice is found and comes back
  // as an empty string, while a missing delimiter gives no value.
  if (!slice) {
    return std::nullopt;
  }
  return std::u16string(*slice);
}

std::u16string StringExtensions::RemoveSlice(std::u16string_view value,
                                             std::u16string_view leftSide,
                                             std::u16string_view rightSide) {
  return Slicing::RemoveSlice<char16_t>(value, leftSide, rightSide);
}

std::u16string StringExtensions::RemoveSlices(std::u16string_view value,
                                              std::u16string_view leftSide,
                                              std::u16string_view rightSide) {
  return Slicing::RemoveSlices<char16_t>(value, leftSide, rightSide);
}

std::u16string StringExtensions::ConfigureGameText(std::u16string_view value) {
  return Slicing::ConfigureGameText<char16_t>(value);
}

// For "|a|b|" with "|" on both sides the pieces are "a" and "b", as the delimiter that closes one
// piece also opens the next. The last "|" opens a piece that nothing closes, and it is dropped.
std::vector<std::u16string> StringExtensions::Ranges(std::u16string_view value,
                                                     std::u16string_view start,
                                                     std::u16string_view end,
                                                     Comparison comparison) {
  std::vector<std::u16string> pieces;
  if (value.empty()) {
    return pieces;
  }
  // Folding keeps every index, so the pieces are cut from the original text.
  std::u16string foldedValue;
  std::u16string foldedStart;
  std::u16string foldedEnd;
  std::u16string_view searchValue = value;
  std::u16string_view searchStart = start;
  std::u16string_view searchEnd = end;
  // Searching runs on folded copies, cutting on `value`. The copies are declared outside this
  // branch because the search views point into them until the loop ends.
  if (comparison == Comparison::IgnoreCase) {
    foldedValue = Platform::FoldCaseSameLength(value);
    foldedStart = Platform::FoldCaseSameLength(start);
    foldedEnd = Platform::FoldCaseSameLength(end);
    searchValue = foldedValue;
    searchStart = foldedStart;
    searchEnd = foldedEnd;
  }
  // With both delimiters empty, "ab" gives two empty pieces, one per code unit.
  std::size_t position = 0;
  while (position < value.size()) {
    const std::size_t found = searchValue.find(searchStart, position);
    if (found == std::u16string_view::npos) {
      break;
    }
    const std::size_t begin = found + searchStart.size();
    // When no `end` follows this start, none follows a later one either, so leaving the loop loses
    // no piece.
    const std::size_t stop = searchValue.find(searchEnd, begin);
    if (stop == std::u16string_view::npos) {
      break;
    }
    pieces.emplace_back(value.substr(begin, stop - begin));
    // The next search starts at the closing delimiter itself. With an empty `start` that would
    // find the same place for ever, so the scan always moves on by at least one code unit.
    position = stop > position ? stop : position + 1;
  }
  return pieces;
}

std::vector<std::u16string> StringExtensions::Substrings(std::u16string_view value,
                                                         std::u16string_view start,
                                                         std::u16string_view end,
                                                         Comparison comparison) {
  std::vector<std::u16string> ranges = Ranges(value, start, end, comparison);
  return std::vector<std::u16string>(ranges.begin(), ranges.end());
}

std::optional<std::u16string> StringExtensions::Substring(std::u16string_view value,
                                                          std::u16string_view left,
                                                          std::u16string_view right) {
  // `left` is passed as a present value, so Slice searches for it instead of starting at index 0.
  return Slice(value, left, right);
}

std::u16string StringExtensions::ConfigureIfLevels(std::u16string_view value) {
  // Trimming comes last because the removals can leave line feeds at the end: "Go.\n(set: $x =
  // 1)\n[[A]]\n" becomes "Go.\n\n\n" and then "Go.". Text such as "(see below)" stays, since the
  // left delimiter is the whole "(set:".
  std::u16string text = Slicing::RemoveSlices<char16_t>(value, u"(set:", u")");
  text = Slicing::RemoveSlices<char16_t>(text, u"[[", u"]]");
  Slicing::TrimTrailingLineFeeds(text);
  return text;
}

std::u16string StringExtensions::RemoveNewLines(std::u16string_view value) {
  std::u16string text(value);
  // The order decides what stays: "a\t\n" loses the line feed and then the tab, but in "a\n\t" the
  // tab shields the line feed and "a\n" is left.
  Slicing::TrimTrailingLineFeeds(text);
  while (!text.empty() && text.back() == u'\t') {
    text.pop_back();
  }
  return text;
}

std::int32_t StringExtensions::PhrasesNumber(std::u16string_view value,
                                             std::u16string_view needle) {
  return Platform::CountWholeWords(value, needle);
}

float StringExtensions::Height(std::u16string_view value, float width, const Font& font) {
  if (font.measure == nullptr) {
    return 0;
  }
  // Measure takes the font size before the width. Both are floats, so swapped arguments would
  // still compile.
  return font.measure->Measure(value, font.size, width).height;
}

// An absent result is handed on as it is, which leaves the choice of a default to the caller.
std::optional<std::int32_t> StringExtensions::ToInt(std::u16string_view value) {
  return Platform::ParseInt32(value);
}

std::optional<double> StringExtensions::ToDouble(std::u16string_view value) {
  return Platform::ParseFloat64(value);
}

} // namespace Orvanel::Exception
