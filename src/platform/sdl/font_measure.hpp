#pragma once
// The UI toolkit's font measure over the game's TrueType fonts. It breaks lines exactly as the
// window front end draws them (the same code, the same faces), so a label sized by it fits what
// is drawn. Main thread only.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.hpp"

namespace Orvanel::Platform::Sdl {

class FontBook;
class LayoutCache;
struct TextLayout;

struct FontFiles {
  std::filesystem::path regular;
  std::filesystem::path bold;
  // Styled prose; drawn slanted from the upright faces when missing.
  std::filesystem::path italic;
  std::filesystem::path boldItalic;
};

// The fonts in `fontFolder` (DejaVuSans.ttf, DejaVuSans-Bold.ttf and their obliques), else the
// system's copies.
FontFiles FindFonts(const std::filesystem::path& fontFolder);
// OpenDyslexic in `fontFolder` (OpenDyslexic-Regular.otf, OpenDyslexic-Bold.otf and their
// italics), else the system's copies.
FontFiles FindDyslexicFonts(const std::filesystem::path& fontFolder);

class TtfFontMeasure : public IFontMeasure {
public:
  // Null with `error` naming the file when a font cannot be opened.
  static std::shared_ptr<TtfFontMeasure> Open(const FontFiles& files, std::string& error);
  ~TtfFontMeasure() override;

  TextSize Measure(std::u16string_view text, float fontSize, float wrapWidth,
                   bool bold = false) const override;
  TextSize MeasureProse(std::u16string_view text, float fontSize, float wrapWidth) const override;
  // The lines as they are drawn (UTF-8), for tests.
  std::vector<std::string> Lines(std::u16string_view text, float fontSize, float wrapWidth,
                                 bool bold = false) const;
  float LineHeight(float fontSize, bool bold = false) const;
  // The layout the renderer draws: the one the last measure of the same text made, if it is
  // still cached. Valid until the next call of any of these.
  const TextLayout& Layout(std::u16string_view text, float fontSize, float wrapWidth, bool bold,
                           bool prose = false) const;

  FontBook& Book() const { return *book; }
  // Measures with other fonts from now on, glyphs they lack taken from `fallback`; false with
  // `error` (and the old fonts kept) when they cannot be opened.
  bool Switch(const FontFiles& files, const FontFiles& fallback, std::string& error);

private:
  explicit TtfFontMeasure(std::unique_ptr<FontBook> book);
  std::unique_ptr<FontBook> book;
  std::unique_ptr<LayoutCache> layouts;
};

} // namespace Orvanel::Platform::Sdl
