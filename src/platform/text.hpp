#pragma once
// UTF-8 exists only at the edges (JSON, SQLite, logs, rendering); game text is UTF-16.
// Invalid input becomes U+FFFD, never an error.
#include <optional>
#include <string>
#include <string_view>

namespace Orvanel::Platform {

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
std::string ToUtf8Or(const std::optional<std::u16string>& utf16, std::string_view absent = "");

// Measures text as the renderer would draw it (the UI toolkit's font measure).
struct TextSize {
  float width = 0;
  float height = 0;
};

class IFontMeasure {
public:
  virtual ~IFontMeasure() = default;
  // Size of `text` at `fontSize` layout units, wrapped at `wrapWidth` (0 or less: no wrapping),
  // in the bold face when `bold` (it is wider than the regular one).
  virtual TextSize Measure(std::u16string_view text, float fontSize, float wrapWidth,
                           bool bold = false) const = 0;
  // The same for story prose read as markup (platform/markup.hpp), in the faces it is drawn in;
  // by default its shown words in the regular face.
  virtual TextSize MeasureProse(std::u16string_view text, float fontSize, float wrapWidth) const;
};

} // namespace Orvanel::Platform
