#pragma once
// The delimiter-based text operations that read values out of passage bodies and remove macros
// and link markup from the display text. Their behaviour at the edges (which occurrence is found,
// what a missing delimiter gives, how removal repeats) decides what the story means, so each is
// exact to the code unit. Delimiters are matched code unit by code unit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel::Platform {
class IFontMeasure;
}

namespace Orvanel::Exception {

// How Ranges and Substrings match their delimiters.
enum class Comparison {
  Exact,      // code unit by code unit
  IgnoreCase, // code unit by code unit after simple case folding
};

// A font as the UI toolkit's measure sees it.
struct Font {
  const Platform::IFontMeasure* measure = nullptr;
  float size = 0;
};

class StringExtensions {
public:
  StringExtensions() = delete;

  // The text between the first `from` (index 0 when absent) and the nearest `to` after it;
  // absent when either is missing.
  static std::optional<std::u16string>
  Slice(std::u16string_view value, std::optional<std::u16string_view> from, std::u16string_view to);
  // Removes the first slice where it stands, just after the first `leftSide`, then every empty
  // pair once.
  static std::u16string RemoveSlice(std::u16string_view value, std::u16string_view leftSide,
                                    std::u16string_view rightSide);
  // Repeats the removal until no delimited slice is left.
  static std::u16string RemoveSlices(std::u16string_view value, std::u16string_view leftSide,
                                     std::u16string_view rightSide);
  // Every parenthesised run and every link markup removed, trailing line feeds trimmed.
  static std::u16string ConfigureGameText(std::u16string_view value);
  // Every piece between a `start` and the following `end`; the next search starts at that `end`.
  static std::vector<std::u16string> Ranges(std::u16string_view value, std::u16string_view start,
                                            std::u16string_view end, Comparison comparison);
  static std::vector<std::u16string> Substrings(std::u16string_view value,
                                                std::u16string_view start, std::u16string_view end,
                                                Comparison comparison);
  // As Slice with a `left` that must be present.
  static std::optional<std::u16string>
  Substring(std::u16string_view value, std::u16string_view left, std::u16string_view right);
  // As ConfigureGameText, but only assignment macros go; other parenthesised text stays.
  static std::u16string ConfigureIfLevels(std::u16string_view value);
  // Trailing line feeds, then trailing tabs.
  static std::u16string RemoveNewLines(std::u16string_view value);
  // Case-insensitive whole-word matches of `needle`, taken literally.
  static std::int32_t PhrasesNumber(std::u16string_view value, std::u16string_view needle);
  // The height the text renderer's measure gives for `value` wrapped at `width`; 0 without a
  // measure.
  static float Height(std::u16string_view value, float width, const Font& font);
  // Story numbers: the same on every device (see platform/numbers.hpp).
  static std::optional<std::int32_t> ToInt(std::u16string_view value);
  static std::optional<double> ToDouble(std::u16string_view value);
};

} // namespace Orvanel::Exception
