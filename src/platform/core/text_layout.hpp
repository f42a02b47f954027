#pragma once
// Label text broken into lines, shared by every front end that draws text itself (the window over
// SDL_ttf, the page over the canvas). Lines break where the Unicode line breaking rules allow
// (platform/line_breaks.hpp); a word wider than the line breaks between characters. Widths come
// from the front end's fonts through IRunMeasure, run by run in the face each run is drawn in, so
// a label sized by the measure wraps exactly as it is drawn.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/markup.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform::Core {

// A face of the fonts: bold, italic and underline combined (styled prose draws in all of them).
namespace Face {
inline constexpr int Bold = 1;
inline constexpr int Italic = 2;
inline constexpr int Underline = 4;
} // namespace Face

int FaceOf(const TextStyle& style);

// What the breaker asks of a front end's fonts.
class IRunMeasure {
public:
  virtual ~IRunMeasure() = default;
  // What a character the text holds is drawn as: itself, another (the replacement sign for one no
  // font draws), or 0 for nothing (a joiner the fonts lack). Control characters and broken
  // surrogates never reach it.
  virtual char32_t Drawn(char32_t c) = 0;
  // The width of a run of displayable UTF-8 drawn in one face, in the measure's own units.
  virtual float RunWidth(std::string_view run, int face) = 0;
};

// One paragraph (no line feeds) as the UTF-8 the fonts draw: tabs as blanks, control characters
// dropped, broken surrogates as U+FFFD, then each character as `measure` draws it.
std::string Displayable(IRunMeasure& measure, std::u16string_view paragraph);

struct TextLayout {
  std::vector<std::string> lines; // UTF-8, displayable
  std::vector<float> widths;      // of each line, in layout units
  float lineHeight = 0;
  TextSize size;
  // Styled prose only: each line's runs of one face, in order (bytes of the line), and the lines
  // that are rules.
  struct Segment {
    std::size_t bytes = 0;
    int face = 0;
    float width = 0; // in layout units
  };
  std::vector<std::vector<Segment>> segments;
  std::vector<bool> rules;
};

// How the measure's units stand to layout units: `unit` layout units per unit of the measure
// (a face opened at a rounded pixel size measures in its pixels), and the height of a line in
// layout units.
struct MeasureScale {
  float unit = 1;
  float lineHeight = 0;
};

// Plain text in one face, broken within `wrapWidth` layout units (0 or less: only at line feeds).
TextLayout LayOutText(IRunMeasure& measure, std::u16string_view text, float wrapWidth, int face,
                      MeasureScale scale);
// Story prose read as markup: each run in its face, a rule on a line of its own. Headings are
// drawn bold at the text's size, so every line is as high.
TextLayout LayOutProse(IRunMeasure& measure, std::u16string_view text, float wrapWidth,
                       MeasureScale scale);

// UTF-8 as the layout holds it (well formed): the length of the sequence a lead byte starts, and
// the character at a byte.
std::size_t Utf8SequenceLength(unsigned char lead);
char32_t DecodeUtf8At(std::string_view text, std::size_t at);
void AppendUtf8(std::string& out, char32_t c);

} // namespace Orvanel::Platform::Core
