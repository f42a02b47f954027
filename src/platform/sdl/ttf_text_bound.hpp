#pragma once
// A bound on how many lines the window's text takes, without SDL_ttf in the includer's view (the
// author tool's check uses it; the measuring is in ttf_text.cpp).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace Orvanel::Platform::Sdl {

class FontBook;

// The most lines LayOutText (ttf_text.hpp) can break a text into, from the advance of each
// character alone: an upper bound that costs a table lookup per character, for a check that would
// otherwise lay out thousands of texts to find the few that are too tall. It knows the characters
// of Western European text (ASCII, Latin-1, the common dashes and quotes) that both faces draw; a
// text with any other character is not bounded.
//
// Why it holds: the face sets each glyph at the sum of the advances before it (no kerning or
// ligature changes them: Of checks that for every pair of characters it knows, and refuses the
// face otherwise), so a string is at most as wide as the sum of its advances plus the farthest
// any glyph's ink reaches past its advance on the right and before its origin on the left. A
// line the breaker ends, other than a paragraph's last, is followed by a word (with its blanks)
// that would have made it too wide, or is a piece of a long word followed by a character that
// would have; the lines hold distinct characters, so with T the sum of a paragraph's advances and
// M the widest word with its blanks, the paragraph's lines beyond its last number fewer than
// T / (wrap - reach - M). The breaker's words end where the line breaking rules allow a break;
// the bound's are runs between blanks, joined across blanks wherever the rules may forbid a
// break there, so each of the breaker's words (with its blanks) lies inside one of the bound's.
class LineBound {
public:
  // The bound for the regular face at `fontSize`, or null when the face places some pair of the
  // characters it knows otherwise than at their advances (main thread: it measures with the face).
  static std::unique_ptr<LineBound> Of(FontBook& book, float fontSize);

  // At most this many lines (as LayOutText breaks `text` at this size within `wrapWidth`), or
  // nothing when the text has a character the bound does not know or a word too wide for it.
  // Any thread.
  std::optional<std::size_t> MostLines(std::u16string_view text, float wrapWidth) const;
  std::optional<std::size_t> MostLines(std::string_view utf8, float wrapWidth) const;

  // The characters it knows, for tests.
  static std::vector<char32_t> Known();

private:
  static constexpr char32_t TableSize = 0x2100;
  enum class Kind : std::uint8_t { Unknown, Dropped, Break, Blank, Drawn };
  class Paragraphs;
  LineBound() = default;

  Kind kind[TableSize]{};
  // Characters around which the line breaking rules may keep words together across blanks.
  static constexpr std::uint8_t NeverFirst = 1; // never starts a line after blanks
  static constexpr std::uint8_t HoldsNext = 2;  // no break in the blanks after it
  std::uint8_t joins[TableSize]{};
  std::int16_t advance[TableSize]{}; // in pixels of the face
  int reach = 0;                     // ink past the advance, right and left together
  float unit = 1;                    // layout units per pixel of the face
};

} // namespace Orvanel::Platform::Sdl
