#pragma once
// The little markup that story authors write in plain prose, read as styling when a passage is
// shown: <b>/<strong>/''…'' bold, <i>/<em>/(two slashes)…(two slashes) italic, <u> underline,
// <br> and <p> line breaks, <h1>-<h3> larger bold lines, <hr> a rule, &…; entities decoded.
// <script> and <style> go with their inner text; every other tag goes and its inner text stays.
// The passage text itself is never changed: every front end reads the runs from it as it draws.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel::Platform {

struct TextStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::uint8_t heading = 0; // 1 to 3 for <h1> to <h3>, 0 for body text

  bool operator==(const TextStyle&) const = default;
  bool Plain() const { return *this == TextStyle{}; }
};

// One stretch of shown words in one style. A rule (from <hr>) has no text and stands on a line of
// its own, ended by a line feed in the next run; line breaks are line feeds in the text.
struct StyledRun {
  std::u16string text;
  TextStyle style;
  bool rule = false;

  bool operator==(const StyledRun&) const = default;
};

// The runs `text` shows as, in order; neighbouring runs of one style are joined.
std::vector<StyledRun> ReadMarkup(std::u16string_view text);

// The words the reader sees, without tags: the runs' texts joined (a rule's line is empty). The
// text unchanged when it holds no markup. The game, the voice and the author's check all
// take the shown text from here.
std::u16string ShownText(std::u16string_view text);

// Whether `text` holds anything ReadMarkup reads as markup (a cheap test before reading it).
bool MayHoldMarkup(std::u16string_view text);

} // namespace Orvanel::Platform
