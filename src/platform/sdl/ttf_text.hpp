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

// The regular and bold faces, opened at the point sizes asked for.
class FontBook {
public:
  // Null with `error` naming the file when a face cannot be opened.
  static std::unique_ptr<FontBook> Open(const std::filesystem::path& regular,
                                        const std::filesystem::path& bold, std::string& error);
  ~FontBook();
  FontBook(const FontBook&) = delete;
  FontBook& operator=(const FontBook&) = delete;

  // The face at a size in pixels (null only if the file went away since it was opened).
  TTF_Font* Get(bool bold, int pixelSize);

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
  std::vector<Run> Runs(const std::string& line, bool bold, int pixelSize);
  // The width of a displayable line, in pixels, as Draw draws it.
  int Width(const std::string& line, bool bold, int pixelSize);
  // A displayable line drawn in `ink`, its runs on one baseline (null if nothing is drawn).
  SDL_Surface* Draw(const std::string& line, bool bold, int pixelSize, SDL_Color ink);

private:
  FontBook(std::filesystem::path regular, std::filesystem::path bold);
  bool Provided(char32_t c);
  bool Drawn(char32_t c); // by this book or its fallback

  std::filesystem::path files[2];
  std::map<std::pair<bool, int>, TTF_Font*> faces;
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
};

// Breaks `text` into lines no wider than `wrapWidth` (0 or less: only at line breaks), in the
// units of `fontSize`, measured with the face it is drawn with. Breaks at spaces; a word wider
// than the line is broken between characters.
TextLayout LayOutText(FontBook& book, std::u16string_view text, float fontSize, float wrapWidth,
                      bool bold);

// The last few layouts: the layout pass measures a label and the renderer then draws the same
// text at the same size, so the lines are broken once. Compared in place, so a hit allocates
// nothing.
class LayoutCache {
public:
  // Valid until the next call.
  const TextLayout& Get(FontBook& book, std::u16string_view text, float fontSize, float wrapWidth,
                        bool bold);

private:
  struct Entry {
    std::u16string text;
    float fontSize = 0;
    float wrapWidth = 0;
    bool bold = false;
    TextLayout layout;
  };
  static constexpr std::size_t Capacity = 32;
  std::vector<Entry> entries; // filled up to Capacity, then replaced round-robin
  std::size_t next = 0;
};

} // namespace Orvanel::Platform::Sdl
