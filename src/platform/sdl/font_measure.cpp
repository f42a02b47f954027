/*
 * Picks font files on disk and measures text with them. The finders return the paths of four
 * faces, which Open or Switch turns into a FontBook. Measure, Lines, MeasureProse and LineHeight
 * then go through Layout, which takes the broken lines from the LayoutCache. Book and cache belong
 * together, so a new book comes with a new cache.
 */
#include "platform/sdl/font_measure.hpp"

#include "platform/sdl/ttf_text.hpp"

namespace Orvanel::Platform::Sdl {

FontFiles FindFonts(const std::filesystem::path& fontFolder) {
  const std::filesystem::path system = "/usr/share/fonts/truetype/dejavu";
  auto pick = [&](const char* name) {
    std::error_code ec;
    std::filesystem::path own = fontFolder / name;
    // Chosen file by file, so a folder holding only the regular face gets the rest from the
    // system. The system path is returned unchecked; a missing file shows up when it is opened.
    // With `ec` a folder that cannot be read counts as having no file instead of throwing.
    return std::filesystem::is_regular_file(own, ec) ? own : system / name;
  };
  // In the order of FontFiles' fields: regular, bold, italic, boldItalic.
  return {pick("DejaVuSans.ttf"), pick("DejaVuSans-Bold.ttf"), pick("DejaVuSans-Oblique.ttf"),
          pick("DejaVuSans-BoldOblique.ttf")};
}

FontFiles FindDyslexicFonts(const std::filesystem::path& fontFolder) {
  const std::filesystem::path system = "/usr/share/fonts/opentype/opendyslexic";
  auto pick = [&](const char* name) {
    std::error_code ec;
    std::filesystem::path own = fontFolder / name;
    return std::filesystem::is_regular_file(own, ec) ? own : system / name;
  };
  return {pick("OpenDyslexic-Regular.otf"), pick("OpenDyslexic-Bold.otf"),
          pick("OpenDyslexic-Italic.otf"), pick("OpenDyslexic-BoldItalic.otf")};
}

bool TtfFontMeasure::Switch(const FontFiles& files, const FontFiles& fallback, std::string& error) {
  // Opened into a local first, so a failure returns with `book` and `layouts` untouched.
  auto opened = FontBook::Open(files.regular, files.bold, error, files.italic, files.boldItalic);
  if (!opened) {
    return false;
  }
  if (fallback.regular != files.regular) {
    std::string ignored; // without the fallback, missing glyphs show as the replacement
    if (auto other = FontBook::Open(fallback.regular, fallback.bold, ignored, fallback.italic,
                                    fallback.boldItalic)) {
      opened->SetFallback(std::move(other));
    }
  }
  book = std::move(opened);
  // The cached layouts were measured with the old faces. References from Layout or Book taken
  // before this point are dead now.
  layouts = std::make_unique<LayoutCache>();
  return true;
}

TtfFontMeasure::TtfFontMeasure(std::unique_ptr<FontBook> book)
    : book(std::move(book)), layouts(std::make_unique<LayoutCache>()) {}
// Defined here, where FontBook and LayoutCache are complete; the header only declares them, and
// unique_ptr needs the full types to delete them.
TtfFontMeasure::~TtfFontMeasure() = default;

std::shared_ptr<TtfFontMeasure> TtfFontMeasure::Open(const FontFiles& files, std::string& error) {
  auto book = FontBook::Open(files.regular, files.bold, error, files.italic, files.boldItalic);
  if (!book) {
    return nullptr;
  }
  // The constructor is private, so make_shared could not call it.
  return std::shared_ptr<TtfFontMeasure>(new TtfFontMeasure(std::move(book)));
}

TextSize TtfFontMeasure::Measure(std::u16string_view text, float fontSize, float wrapWidth,
                                 bool bold) const {
  return Layout(text, fontSize, wrapWidth, bold).size;
}

std::vector<std::string> TtfFontMeasure::Lines(std::u16string_view text, float fontSize,
                                               float wrapWidth, bool bold) const {
  return Layout(text, fontSize, wrapWidth, bold).lines;
}

TextSize TtfFontMeasure::MeasureProse(std::u16string_view text, float fontSize,
                                      float wrapWidth) const {
  return Layout(text, fontSize, wrapWidth, false, true).size;
}

float TtfFontMeasure::LineHeight(float fontSize, bool bold) const {
  // No text and no wrapping: only the face and size decide the result.
  return Layout(u"", fontSize, 0, bold).lineHeight;
}

const TextLayout& TtfFontMeasure::Layout(std::u16string_view text, float fontSize, float wrapWidth,
                                         bool bold, bool prose) const {
  return layouts->Get(*book, text, fontSize, wrapWidth, bold, prose);
}

} // namespace Orvanel::Platform::Sdl
