/*
 * Turns prose with a small set of HTML tags, entities and Twine marks into runs of styled text.
 * ReadMarkup sends text without any markup character straight back as one plain run; otherwise
 * MarkupReader walks it once, changing its style state at tags and marks and passing shown text
 * through Emit, which joins neighbours of equal style. Anything that does not parse as markup is
 * shown as written. ShownText joins the runs' text without styles, and MeasureProse measures that.
 */
#include "platform/markup.hpp"

#include "platform/text.hpp"
#include "platform/utf.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace Orvanel::Platform {

namespace {

constexpr std::size_t Nowhere = std::u16string_view::npos;

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsAsciiDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}
char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// The named entities prose uses; any other name stays as written.
constexpr std::array<std::pair<std::u16string_view, char16_t>, 44> NamedEntities = {{
    {u"amp", u'&'},         {u"lt", u'<'},          {u"gt", u'>'},          {u"quot", u'"'},
    {u"apos", u'\''},       {u"nbsp", u'\u00A0'},   {u"hellip", u'\u2026'}, {u"mdash", u'\u2014'},
    {u"ndash", u'\u2013'},  {u"lsquo", u'\u2018'},  {u"rsquo", u'\u2019'},  {u"ldquo", u'\u201C'},
    {u"rdquo", u'\u201D'},  {u"laquo", u'\u00AB'},  {u"raquo", u'\u00BB'},  {u"copy", u'\u00A9'},
    {u"reg", u'\u00AE'},    {u"trade", u'\u2122'},  {u"deg", u'\u00B0'},    {u"times", u'\u00D7'},
    {u"middot", u'\u00B7'}, {u"bull", u'\u2022'},   {u"shy", u'\u00AD'},    {u"thinsp", u'\u2009'},
    {u"ensp", u'\u2002'},   {u"emsp", u'\u2003'},   {u"euro", u'\u20AC'},   {u"pound", u'\u00A3'},
    {u"cent", u'\u00A2'},   {u"yen", u'\u00A5'},    {u"sect", u'\u00A7'},   {u"para", u'\u00B6'},
    {u"eacute", u'\u00E9'}, {u"egrave", u'\u00E8'}, {u"aacute", u'\u00E1'}, {u"agrave", u'\u00E0'},
    {u"ccedil", u'\u00E7'}, {u"ntilde", u'\u00F1'}, {u"auml", u'\u00E4'},   {u"ouml", u'\u00F6'},
    {u"uuml", u'\u00FC'},   {u"szlig", u'\u00DF'},  {u"iexcl", u'\u00A1'},  {u"iquest", u'\u00BF'},
}};

// A numeric entity's code point; &#0; shows as U+FFFD, as browsers show it.
void AppendCodePoint(std::u16string& out, char32_t c) {
  Utf::AppendCodePoint(out, c == 0 ? Utf::Replacement : c);
}

// Serves one Read, which moves the runs out. It keeps only a view, so the input must outlive it.
class MarkupReader {
public:
  explicit MarkupReader(std::u16string_view in) : in(in) {}

  std::vector<StyledRun> Read() {
    while (at < in.size()) {
      const char16_t c = in[at];
      // Each of these readers either moves `at` past what it used and returns true, or returns
      // false with `at` untouched, so the character is then shown literally.
      if (c == u'<' && ReadTag()) {
        continue;
      }
      if (c == u'&' && ReadEntity()) {
        continue;
      }
      if ((c == u'\'' || c == u'/') && ReadTwineToggle()) {
        continue;
      }
      Emit(std::u16string_view(&in[at], 1));
      ++at;
    }
    return std::move(runs);
  }

private:
  TextStyle Current() const {
    // Tags and Twine marks are tracked apart, so a closing tag does not end a bold begun with
    // apostrophes.
    return {.bold = bold > 0 || twineBold || heading > 0,
            .italic = italic > 0 || twineItalic,
            .underline = underline > 0,
            .heading = heading};
  }

  // `text` must not be empty, since its last unit is read. A rule's run is never extended, even
  // when the styles match.
  void Emit(std::u16string_view text) {
    const TextStyle style = Current();
    if (runs.empty() || runs.back().rule || runs.back().style != style) {
      runs.push_back({.text = {}, .style = style});
    }
    runs.back().text.append(text);
    emittedAny = true;
    // Keeps the last two units shown, across runs, for the break checks. A single unit shifts the
    // old last one back; longer text supplies both itself.
    beforeLastUnit = text.size() > 1 ? text[text.size() - 2] : lastUnit;
    lastUnit = text.back();
  }

  // A line break unless the shown text is empty so far or already ends a line.
  void LineBreak() {
    if (emittedAny && lastUnit != u'\n') {
      Emit(u"\n");
    }
  }

  // A blank line between paragraphs.
  void ParagraphBreak() {
    LineBreak();
    if (emittedAny && beforeLastUnit != u'\n') {
      Emit(u"\n");
    }
  }

  // `<name …>` or `</name …>` or a comment; false (and the "<" shown) for anything else.
  bool ReadTag() {
    if (in.substr(at, 4) == u"<!--") {
      const std::size_t end = in.find(u"-->", at + 4);
      // A comment that is never closed hides the rest of the text.
      at = end == Nowhere ? in.size() : end + 3;
      return true;
    }
    std::size_t i = at + 1;
    const bool closing = i < in.size() && in[i] == u'/';
    i += closing ? 1 : 0;
    // Keeps "a < b" and "<3" as text.
    if (i >= in.size() || !IsAsciiLetter(in[i])) {
      return false;
    }
    std::u16string name;
    while (i < in.size() && (IsAsciiLetter(in[i]) || IsAsciiDigit(in[i]))) {
      name.push_back(Lower(in[i++]));
    }
    // Whatever lies between the name and the ">" is dropped, so "<br/>" acts as "<br>". Without a
    // ">" the "<" is shown.
    const std::size_t end = in.find(u'>', i);
    if (end == Nowhere) {
      return false;
    }
    // Must precede Apply, because SkipPast searches from `at`.
    at = end + 1;
    Apply(name, closing);
    return true;
  }

  void Apply(const std::u16string& name, bool closing) {
    const int step = closing ? -1 : 1;
    // The floor of zero keeps a stray closing tag from cancelling a later opening one: "</b><b>x"
    // is still bold. Nested tags need as many closings.
    const auto count = [&](int& depth) { depth = std::max(0, depth + step); };
    if (name == u"b" || name == u"strong") {
      count(bold);
    } else if (name == u"i" || name == u"em") {
      count(italic);
    } else if (name == u"u") {
      count(underline);
    } else if (name == u"br") {
      Emit(u"\n");
    } else if (name == u"p") {
      // Opening and closing tags both ask for a blank line, but "</p><p>" yields just one, as the
      // second finds it already there.
      ParagraphBreak();
    } else if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'3') {
      // The break comes before the style changes, so after a heading it still belongs to the
      // heading. Headings do not nest: any closing h1 to h3 clears the level.
      LineBreak();
      heading = closing ? 0 : static_cast<std::uint8_t>(name[1] - u'0');
    } else if (name == u"hr") {
      LineBreak();
      // Pushed directly, since a rule has no text for Emit. The newline after it opens a new run,
      // which leaves the rule alone on its line.
      runs.push_back({.text = {}, .style = {}, .rule = true});
      Emit(u"\n");
    } else if (!closing && (name == u"script" || name == u"style")) {
      // The contents are skipped too; for other unknown tags only the tag itself disappears.
      SkipPast(u"</" + name);
    }
  }

  // Past the first `closer` (in any letter case) and the ">" after it, or to the end.
  void SkipPast(std::u16string_view closer) {
    for (std::size_t i = at; i + closer.size() <= in.size(); ++i) {
      bool same = true;
      for (std::size_t k = 0; k < closer.size() && same; ++k) {
        // Only the input is lowered, so `closer` must already be in lower case.
        same = Lower(in[i + k]) == closer[k];
      }
      if (same) {
        const std::size_t end = in.find(u'>', i);
        at = end == Nowhere ? in.size() : end + 1;
        return;
      }
    }
    at = in.size();
  }

  // `&name;`, `&#digits;` or `&#xhex;`; false (and the "&" shown) for anything else.
  bool ReadEntity() {
    const std::size_t end = in.find(u';', at + 1);
    // Allows at most 11 units between "&" and ";", so a loose ampersand is not paired with a
    // distant semicolon.
    if (end == Nowhere || end - at > 12) {
      return false;
    }
    const std::u16string_view body = in.substr(at + 1, end - at - 1);
    std::u16string decoded;
    if (body.size() > 1 && body[0] == u'#') {
      const bool hex = Lower(body[1]) == u'x';
      const std::u16string_view digits = body.substr(hex ? 2 : 1);
      char32_t value = 0;
      for (const char16_t d : digits) {
        const char16_t l = Lower(d);
        const int digit = IsAsciiDigit(l)                 ? l - u'0'
                          : hex && l >= u'a' && l <= u'f' ? l - u'a' + 10
                                                          : -1;
        if (digit < 0) {
          return false;
        }
        // Capped one past the last Unicode code point, so further digits cannot overflow. For
        // "&#x2014;" the value goes 0x2, 0x20, 0x201, 0x2014.
        value =
            std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
      }
      if (digits.empty()) {
        return false;
      }
      AppendCodePoint(decoded, value);
    } else {
      // Names match by exact case, so "&AMP;" stays as written.
      const auto* named = std::find_if(NamedEntities.begin(), NamedEntities.end(),
                                       [&](const auto& entry) { return entry.first == body; });
      if (named == NamedEntities.end()) {
        return false;
      }
      decoded.push_back(named->second);
    }
    // Decoded text is not read again: "&lt;b&gt;" shows "<b>" and does not start bold.
    Emit(decoded);
    at = end + 1;
    return true;
  }

  // A slash pair that ends a scheme ("https://") is part of an address, not italic.
  bool IsTwineMark(std::size_t i, char16_t mark) const {
    // Near the end substr gives fewer than two units, so a lone last mark never matches.
    return in.substr(i, 2) == std::u16string(2, mark) &&
           !(mark == u'/' && i > 0 && in[i - 1] == u':');
  }

  bool HasLaterMark(std::size_t from, char16_t mark) const {
    for (std::size_t i = in.find(mark, from); i != Nowhere; i = in.find(mark, i + 1)) {
      if (IsTwineMark(i, mark)) {
        return true;
      }
    }
    return false;
  }

  // Two apostrophes toggle bold, two slashes italic; a mark with no partner after it is shown.
  bool ReadTwineToggle() {
    const char16_t mark = in[at];
    if (!IsTwineMark(at, mark)) {
      return false;
    }
    bool& on = mark == u'\'' ? twineBold : twineItalic;
    // Only an opening mark needs a partner ahead; a closing one is accepted at once. The search
    // starts past the mark itself.
    if (!on && !HasLaterMark(at + 2, mark)) {
      return false;
    }
    on = !on;
    at += 2;
    return true;
  }

  std::u16string_view in;
  std::size_t at = 0;
  std::vector<StyledRun> runs;
  int bold = 0;
  int italic = 0;
  int underline = 0;
  std::uint8_t heading = 0;
  bool twineBold = false;
  bool twineItalic = false;
  bool emittedAny = false;
  // Meaningful only once `emittedAny` is set.
  char16_t lastUnit = 0;
  char16_t beforeLastUnit = 0;
};

} // namespace

// A quick test that may say yes to plain text such as "a & b", but must cover each character that
// Read reacts to, or that markup would be shown raw.
bool MayHoldMarkup(std::u16string_view text) {
  return text.find_first_of(u"<&") != Nowhere || text.find(u"''") != Nowhere ||
         text.find(u"//") != Nowhere;
}

std::vector<StyledRun> ReadMarkup(std::u16string_view text) {
  if (!MayHoldMarkup(text)) {
    return text.empty() ? std::vector<StyledRun>{}
                        : std::vector<StyledRun>{{.text = std::u16string(text), .style = {}}};
  }
  return MarkupReader(text).Read();
}

TextSize IFontMeasure::MeasureProse(std::u16string_view text, float fontSize,
                                    float wrapWidth) const {
  // Measure gets no styles, so bold or heading text is measured as plain.
  return Measure(ShownText(text), fontSize, wrapWidth);
}

std::u16string ShownText(std::u16string_view text) {
  if (!MayHoldMarkup(text)) {
    return std::u16string(text);
  }
  std::u16string shown;
  // A rule adds no text of its own, only the newlines around it: "a<hr>b" becomes "a", a blank
  // line, then "b".
  for (const StyledRun& run : ReadMarkup(text)) {
    shown += run.text;
  }
  return shown;
}

} // namespace Orvanel::Platform
