#pragma once
// Text as the window draws it, shared by the font measure and the renderer: both break lines with
// the same function on the same fonts, so a label sized by the measure wraps exactly as drawn.
// Main thread only (SDL_ttf fonts are not thread safe).
#include <SDL_ttf.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sdl/ttf_text_bound.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform::Sdl {

// A face of the book: bold, italic and underline combined (styled prose draws in all of them).
namespace Face {
inline constexpr int Bold = 1;
inline constexpr int Italic = 2;
inline constexpr int Underline = 4;
} // namespace Face

// The regular and bold faces and their italics, opened at the point sizes asked for.
class FontBook {
public:
  // Null with `error` naming the file when a face cannot be opened. An italic that is not given
  // or cannot be opened is drawn slanted from its upright face.
  static std::unique_ptr<FontBook> Open(const std::filesystem::path& regular,
                                        const std::filesystem::path& bold, std::string& error,
                                        const std::filesystem::path& italic = {},
                                        const std::filesystem::path& boldItalic = {});
  ~FontBook();
  FontBook(const FontBook&) = delete;
  FontBook& operator=(const FontBook&) = delete;

  // The face at a size in pixels (null only if the file went away since it was opened).
  TTF_Font* Get(bool bold, int pixelSize) { return Get(bold ? Face::Bold : 0, pixelSize); }
  TTF_Font* Get(int face, int pixelSize);

  // One paragraph (no line breaks) as UTF-8 both faces (or the fallback's) can draw: control
  // characters dropped, invisible formatting characters the font lacks dropped, other missing
  // glyphs (emoji, scripts outside the font) shown as the replacement character, broken
  // surrogates as well.
  std::string Displayable(std::u16string_view paragraph);

  // Where these faces lack a glyph the fallback's are drawn (signs such as stars and arrows a
  // display face leaves out).
  void SetFallback(std::unique_ptr<FontBook> book) { fallback = std::move(book); }

  // A displayable line in runs of one face each: this book's, or the fallback's.
  struct Run {
    TTF_Font* face = nullptr;
    std::string text;
  };
  std::vector<Run> Runs(const std::string& line, int face, int pixelSize);
  // The width of a displayable line, in pixels, as Draw draws it.
  int Width(const std::string& line, int face, int pixelSize);
  // A displayable line drawn in `ink`, its runs on one baseline (null if nothing is drawn).
  SDL_Surface* Draw(const std::string& line, int face, int pixelSize, SDL_Color ink);

private:
  FontBook(std::filesystem::path regular, std::filesystem::path bold);
  bool Provided(char32_t c);
  bool Drawn(char32_t c); // by this book or its fallback

  std::filesystem::path files[2];
  std::filesystem::path italics[2];
  std::map<std::pair<int, int>, TTF_Font*> faces;
  TTF_Font* probes[2]{nullptr, nullptr}; // glyph coverage, kept apart from the size cache
  std::unordered_map<char32_t, bool> coverage;
  char32_t missing = U'?';
  std::unique_ptr<FontBook> fallback;
};

inline int PixelSize(float size) {
  long rounded = std::lround(size);
  return rounded < 1 ? 1 : (rounded > 2000 ? 2000 : static_cast<int>(rounded));
}

struct TextLayout {
  std::vector<std::string> lines; // UTF-8, displayable
  std::vector<float> widths;      // of each line, in the units of the font size
  float lineHeight = 0;
  TextSize size;
  // Styled prose only: each line's stretches of one face, in order (bytes of the line), and the
  // lines that are rules.
  struct Stretch {
    std::size_t bytes = 0;
    int face = 0;
  };
  std::vector<std::vector<Stretch>> stretches;
  std::vector<bool> rules;
};

// Breaks `text` into lines no wider than `wrapWidth` (0 or less: only at line breaks), in the
// units of `fontSize`, measured with the face it is drawn with. Breaks where the Unicode line
// breaking rules allow (platform/line_breaks.hpp); a word wider than the line is broken between
// characters.
TextLayout LayOutText(FontBook& book, std::u16string_view text, float fontSize, float wrapWidth,
                      bool bold);
// The same for story prose read as markup (platform/markup.hpp): each run in its face, a rule on
// a line of its own. Headings are drawn bold at the text's size, so every line is as high.
TextLayout LayOutProse(FontBook& book, std::u16string_view text, float fontSize, float wrapWidth);

// The last few layouts: the layout pass measures a label and the renderer then draws the same
// text at the same size, so the lines are broken once. Compared in place, so a hit allocates
// nothing.
class LayoutCache {
public:
  // Valid until the next call.
  const TextLayout& Get(FontBook& book, std::u16string_view text, float fontSize, float wrapWidth,
                        bool bold, bool prose = false);

private:
  struct Entry {
    std::u16string text;
    float fontSize = 0;
    float wrapWidth = 0;
    bool bold = false;
    bool prose = false;
    TextLayout layout;
  };
  static constexpr std::size_t Capacity = 32;
  std::vector<Entry> entries; // filled up to Capacity, then replaced round-robin
  std::size_t next = 0;
};

} // namespace Orvanel::Platform::Sdl
