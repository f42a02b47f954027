/*
 * Works out which story format a story names, which passages that format keeps for itself, which
 * navigation macros a passage text holds and which of its bytes are code. ReadFormat joins the
 * first three: it takes the format from FormatOf and the tags from PassageTags, gives them with
 * the passage name to SpecialRole, and counts the links of ReadMacroLinks that have no literal
 * target. ReadMacroLinks runs a reader per format over the text, and the readers add to one list
 * through Found. CodeSpans works apart from these, from a format kind and a text. No state is kept
 * between calls, but the links hold views into the passage text, which must outlive them.
 */
#include "story/story_formats.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace Orvanel::Story {

namespace {

// The sizes are compared first because std::equal is given no end for b. Only A to Z are folded,
// whatever the locale, so other bytes must match exactly.
bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Appends to `out` and leaves what it already holds: " a  b " adds "a" and "b", and a text of
// blanks adds nothing.
void SplitTags(std::string_view tags, std::vector<std::string>& out) {
  while (!tags.empty()) {
    const std::size_t begin = tags.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) {
      return;
    }
    tags.remove_prefix(begin);
    // The last tag has no blank after it, so find_first_of gives npos and the minimum cuts it to
    // the rest of the text.
    const std::size_t end = std::min(tags.size(), tags.find_first_of(" \t\r\n"));
    out.emplace_back(tags.substr(0, end));
    tags.remove_prefix(end);
  }
}

// SugarCube's special names; the rest of its own passages are known by their tags.
constexpr std::array<std::string_view, 14> SugarCubeNames = {
    "StoryInit",     "StoryCaption",  "StoryMenu",         "StoryBanner",  "StorySubtitle",
    "StoryAuthor",   "StoryShare",    "StoryInterface",    "PassageReady", "PassageDone",
    "PassageHeader", "PassageFooter", "StoryDisplayTitle", "StoryTitle"};
constexpr std::array<std::string_view, 6> HarloweTags = {
    "startup", "header", "footer", "debug-startup", "debug-header", "debug-footer"};

} // namespace

// The whole name must match, so "harlowe" is Harlowe but "Harlowe 3" is Other. None is kept for an
// empty name, and the difference matters in SpecialRole: Other still has its script and stylesheet
// passages, None has no special passage.
StoryFormatKind FormatKindNamed(std::string_view name) {
  if (name.empty()) {
    return StoryFormatKind::None;
  }
  for (const auto& [known, kind] : std::array<std::pair<std::string_view, StoryFormatKind>, 4>{
           {{"Harlowe", StoryFormatKind::Harlowe},
            {"SugarCube", StoryFormatKind::SugarCube},
            {"Snowman", StoryFormatKind::Snowman},
            {"Chapbook", StoryFormatKind::Chapbook}}}) {
    if (SameLetters(name, known)) {
      return kind;
    }
  }
  return StoryFormatKind::Other;
}

// A name in the file wins over the fallback, and `given` stays false then. The version comes only
// from the file, so a format taken from the fallback has an empty one.
StoryFormat FormatOf(const LoadedDocument& story, std::string_view fallback) {
  StoryFormat format;
  if (story.twine && !story.twine->format.empty()) {
    format.name = story.twine->format;
    format.version = story.twine->formatVersion;
  } else if (!fallback.empty()) {
    format.name = std::string(fallback);
    format.given = true;
  }
  format.kind = FormatKindNamed(format.name);
  return format;
}

std::string FormatLine(const StoryFormat& format) {
  if (format.name.empty()) {
    return "story format: none named";
  }
  std::string line = "story format: " + format.name;
  if (!format.version.empty()) {
    line += " " + format.version;
  }
  return line + (format.given ? " (given with --story-format)" : " (named by the story)");
}

// No fallback is passed to FormatOf, so the line tells only what the file itself names.
std::string FormatLineOf(const LoadedDocument& story) {
  return story.twine ? FormatLine(FormatOf(story)) + "\n" : std::string();
}

// The outer list gets an entry for each passage, tagged or not, because ReadFormat pairs tags with
// names and texts by index. The page's elements are used when there are any, else the passages of
// the JSON form.
std::vector<std::vector<std::string>> PassageTags(const LoadedDocument& story) {
  std::vector<std::vector<std::string>> tags;
  if (story.twine && !story.twine->page.elements.empty()) {
    // The page's passages follow its (first) story element, in the order the table has them.
    bool inStory = false;
    for (const Platform::Html::Element& element : story.twine->page.elements) {
      if (element.tag == "tw-storydata") {
        if (inStory) {
          break;
        }
        inStory = true;
      } else if (inStory && element.tag == "tw-passagedata") {
        // The entry is added before the attribute is looked up, so that a passage without tags
        // still takes its place and the later ones do not move up.
        tags.emplace_back();
        if (const std::string_view* written = element.Find("tags")) {
          SplitTags(*written, tags.back());
        }
      }
    }
    return tags;
  }
  for (const Platform::Json::Node passage : story.passages) {
    tags.emplace_back();
    const Platform::Json::Node written = passage.Member("tags");
    // Tags may be one string, cut at blanks, or an array with a tag per item. An array item is
    // kept whole, blanks included, and an item that is not a string is passed over.
    if (const auto text = written.String()) {
      SplitTags(*text, tags.back());
    } else if (written.IsArray()) {
      for (const Platform::Json::Node tag : written) {
        if (const auto name = tag.String()) {
          tags.back().emplace_back(*name);
        }
      }
    }
  }
  return tags;
}

// The first match decides, so the order of the checks shows in the result: a SugarCube passage
// named StoryInit and tagged "widget" gives "StoryInit", but tagged "script" it gives "the script
// tag". Names and tags are compared with their letter case.
std::string SpecialRole(StoryFormatKind format, std::string_view name,
                        const std::vector<std::string>& tags) {
  const auto tagged = [&tags](std::string_view tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
  };
  if (format == StoryFormatKind::None) {
    return {};
  }
  // These two tags count for any format but None, Other included, so they are checked before the
  // parts that belong to one format.
  for (const std::string_view tag : {"script", "stylesheet"}) {
    if (tagged(tag)) {
      return "the " + std::string(tag) + " tag";
    }
  }
  if (format == StoryFormatKind::SugarCube) {
    if (std::find(SugarCubeNames.begin(), SugarCubeNames.end(), name) != SugarCubeNames.end()) {
      return std::string(name);
    }
    for (const std::string_view tag : {"widget", "init"}) {
      if (tagged(tag)) {
        return "the " + std::string(tag) + " tag";
      }
    }
  }
  if (format == StoryFormatKind::Harlowe) {
    for (const std::string_view tag : HarloweTags) {
      if (tagged(tag)) {
        return "the " + std::string(tag) + " tag";
      }
    }
  }
  return {};
}

} // namespace Orvanel::Story

namespace Orvanel::Story {

namespace {

constexpr std::string_view Blanks = " \t\r\n";

std::string_view Trim(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(Blanks);
  if (begin == std::string_view::npos) {
    return {};
  }
  // A character that is not blank was found above, so the search from the back finds one too and
  // the length is at least 1. For "  a b " it is 4 - 2 + 1 = 3.
  return text.substr(begin, text.find_last_not_of(Blanks) - begin + 1);
}

// Where the string opening at `at` (a quote) closes, past its closing quote; npos when it does
// not. A backslash keeps the next character in the string, as JavaScript reads it.
std::size_t QuotedEnd(std::string_view text, std::size_t at) {
  // The character at `at` is taken as the quote whatever it is, which lets callers pass a backtick
  // as well; `at` must lie inside the text.
  const char quote = text[at];
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Steps over the escaped character, so an escaped quote does not close the string. A
      // backslash at the very end runs the loop out, and the string counts as open.
      ++i;
    } else if (text[i] == quote) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

// An argument as a macro reads it: a literal string (its text, no escape in it), a [[link]], or
// anything computed.
struct Argument {
  // Computed is the default, so an Argument{} stands for "nothing literal here" and Found::Add
  // then takes no caption or target from it.
  enum class Kind { Literal, Link, Computed } kind = Kind::Computed;
  std::string_view text;
};

// A Harlowe or Chapbook argument, already cut at its commas: a literal only when it is one quoted
// string and nothing more ("a" + $b is computed).
Argument ReadArgument(std::string_view written) {
  written = Trim(written);
  // The closing quote must be the last character. In "a" + "b" the first and last characters are
  // quotes too, but the first string ends at 3 of 9, so the whole is computed.
  if (written.size() >= 2 && IsQuote(written.front()) && QuotedEnd(written, 0) == written.size()) {
    const std::string_view inner = written.substr(1, written.size() - 2);
    // The text is a view of what was written and cannot hold an unescaped copy, so a string with a
    // backslash in it is left as computed.
    if (inner.find('\\') == std::string_view::npos) {
      return {.kind = Argument::Kind::Literal, .text = inner};
    }
  }
  return {.kind = Argument::Kind::Computed, .text = written};
}

// The arguments of `inner` cut at the commas outside strings and brackets.
std::vector<std::string_view> SplitAtCommas(std::string_view inner) {
  // The result has at least one part, an empty one for empty input, and ReadHarlowe and
  // ReadChapbook take the first part without a check. Parts keep their blanks, which ReadArgument
  // trims.
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (IsQuote(c) || c == '`') {
      const std::size_t end = QuotedEnd(inner, i);
      if (end == std::string_view::npos) {
        // After a quote that does not close, no comma can be told from text, so the rest stays
        // together as the last part.
        break;
      }
      // The loop adds 1 again, so this goes on right after the closing quote.
      i = end - 1;
    } else if (c == '(' || c == '[' || c == '{') {
      // One count serves the three bracket types, without matching them by type. A closing bracket
      // with none open is ignored, which keeps the depth from going below 0 and hiding later
      // commas.
      ++depth;
    } else if ((c == ')' || c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == ',' && depth == 0) {
      parts.push_back(inner.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  parts.push_back(inner.substr(begin));
  return parts;
}

// SugarCube's arguments cut at blanks: "quoted", 'quoted', [[links]], `expressions` and bare
// words; a bare word is a string unless it names a variable ($x, _x) or a value (true, null).
std::vector<Argument> SugarCubeArguments(std::string_view text) {
  // Each round starts at a character that is not blank and sets `end` past it, or to npos for a
  // form that does not close. The argument stays computed unless a branch proves it a literal or a
  // link: Hall is a literal, $room and `f()` are computed.
  std::vector<Argument> arguments;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(Blanks, at)) != std::string_view::npos) {
    std::size_t end = std::string_view::npos;
    Argument argument;
    if (IsQuote(text[at])) {
      end = QuotedEnd(text, at);
      if (end != std::string_view::npos) {
        argument = ReadArgument(text.substr(at, end - at));
      }
    } else if (text.substr(at, 2) == "[[") {
      const std::size_t close = text.find("]]", at);
      end = close == std::string_view::npos ? close : close + 2;
      // A link's text is left empty: the SugarCube reader only needs to know that the argument is
      // a link.
      argument.kind = Argument::Kind::Link;
    } else if (text[at] == '`') {
      end = QuotedEnd(text, at);
    } else {
      end = std::min(text.size(), text.find_first_of(Blanks, at));
      const std::string_view word = text.substr(at, end - at);
      const bool value = word == "true" || word == "false" || word == "null" ||
                         word == "undefined" || word == "NaN";
      // Brackets, a plus sign or quotes inside a bare word mark it as part of an expression, so it
      // is not taken as a plain string.
      if (word.front() != '$' && word.front() != '_' && !value &&
          word.find_first_of("()[]{}+\"'`") == std::string_view::npos) {
        argument = {.kind = Argument::Kind::Literal, .text = word};
      }
    }
    if (end == std::string_view::npos) {
      // An argument that does not close still counts as one, computed, since ReadSugarCube goes by
      // how many there are. Nothing after it can be cut, so reading ends.
      arguments.push_back({});
      break;
    }
    // An empty string names no passage and captions nothing, so "" is treated as computed.
    if (argument.text.empty() && argument.kind != Argument::Kind::Link) {
      argument.kind = Argument::Kind::Computed;
    }
    arguments.push_back(argument);
    at = end;
  }
  return arguments;
}

// A name as Harlowe compares macro names: letter case, "-" and "_" aside.
std::string HarloweName(std::string_view name) {
  // Link-Goto, link_goto and linkgoto all become "linkgoto", the spelling ReadHarlowe compares
  // with.
  std::string plain;
  for (const char c : name) {
    if (c != '-' && c != '_') {
      plain += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
  }
  return plain;
}

// The end of a parenthesised run opening at `at`, past its ")", strings and nested runs
// inside it; npos when it does not close.
std::size_t RunEnd(std::string_view text, std::size_t at) {
  // The character at `at` must be "(", which brings the depth to 1; the ")" that returns it to 0
  // ends the run. For (a (b) ")") the result is 11, as the ")" in quotes is not counted.
  int depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (IsQuote(c)) {
      const std::size_t end = QuotedEnd(text, i);
      if (end == std::string_view::npos) {
        return end;
      }
      i = end - 1;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// Holds a reference to the list in ReadMacroLinks, so what the readers add lands there directly
// and a Found must not outlive it.
struct Found {
  std::vector<MacroLink>& links;
  void Add(MacroKind kind, const Argument& caption, const Argument& target, std::size_t offset,
           std::size_t length) {
    MacroLink link{.kind = kind, .offset = offset, .length = length};
    // Only a literal, non-empty target makes the link followed; otherwise caption and target both
    // stay empty. With a literal target but a computed caption, the target serves as caption: $x
    // and "Hall" give Hall for both.
    if (target.kind == Argument::Kind::Literal && !target.text.empty()) {
      link.followed = true;
      link.target = target.text;
      link.caption = caption.kind == Argument::Kind::Literal && !caption.text.empty() ? caption.text
                                                                                      : target.text;
    }
    links.push_back(link);
  }
};

// Reads from one << to the next >> and goes on after it. In <<link "Go">><<goto "Hall">><</link>>
// the link adds nothing by itself; its caption is kept, and the goto is added with caption Go and
// target Hall.
void ReadSugarCube(std::string_view text, Found& found) {
  // The caption of a <<link "Go">> whose body may hold the <<goto>> it leads by.
  std::optional<Argument> openLink;
  std::size_t at = 0;
  while ((at = text.find("<<", at)) != std::string_view::npos) {
    const std::size_t close = text.find(">>", at + 2);
    if (close == std::string_view::npos) {
      return;
    }
    const std::string_view inner = text.substr(at + 2, close - at - 2);
    const std::size_t nameEnd = std::min(inner.size(), inner.find_first_of(Blanks));
    const std::string_view name = inner.substr(0, nameEnd);
    const std::vector<Argument> arguments = SugarCubeArguments(inner.substr(nameEnd));
    const std::size_t length = close + 2 - at;
    const auto linked = [&](std::size_t i) {
      return i < arguments.size() && arguments[i].kind == Argument::Kind::Link;
    };
    if (name == "link" || name == "button") {
      // A new link ends the one before it, so an older caption cannot pass to a goto in the new
      // body.
      openLink.reset();
      // With two arguments the link names its own passage and is added at once. When a [[link]]
      // stands among them nothing is added, as that link is read elsewhere.
      if (arguments.size() >= 2 && !linked(0) && !linked(1)) {
        found.Add(MacroKind::SugarCubeLink, arguments[0], arguments[1], at, length);
      } else if (arguments.size() == 1 && !linked(0)) {
        openLink = arguments[0];
      }
    } else if (name == "/link" || name == "/button") {
      openLink.reset();
    } else if (name == "goto" && !arguments.empty() && !linked(0)) {
      // Outside a link body the caption is an empty Argument, so Found::Add puts the target in its
      // place.
      found.Add(MacroKind::SugarCubeGoto, openLink.value_or(Argument{}), arguments[0], at, length);
    } else if (name == "back" || name == "return") {
      found.Add(MacroKind::SugarCubeBack, {}, {}, at, length);
    }
    at = close + 2;
  }
}

void ReadHarlowe(std::string_view text, Found& found) {
  std::size_t at = 0;
  while ((at = text.find('(', at)) != std::string_view::npos) {
    const std::size_t colon = text.find(':', at);
    const std::size_t nameEnd =
        text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_", at + 1);
    // The letters after "(" must run right up to the colon. In "(see the note: here)" they stop at
    // the blank, so it is prose, and the search moves on by one character to find a "(" further
    // in.
    if (colon == std::string_view::npos || nameEnd != colon) {
      ++at;
      continue;
    }
    const std::string name = HarloweName(text.substr(at + 1, colon - at - 1));
    const bool linkGoto = name == "linkgoto" || name == "linkrevealgoto";
    if (!linkGoto && name != "clickgoto" && name != "goto") {
      ++at;
      continue;
    }
    const std::size_t end = RunEnd(text, at);
    if (end == std::string_view::npos) {
      return;
    }
    std::vector<Argument> arguments;
    // The cut leaves out the colon and the closing parenthesis: in (goto:"Hall") the colon is at 5
    // and the end is 13, so 13 - 5 - 2 = 6 characters, "Hall" with its quotes.
    for (const std::string_view part : SplitAtCommas(text.substr(colon + 1, end - colon - 2))) {
      arguments.push_back(ReadArgument(part));
    }
    const Argument& first = arguments.front();
    // A link-goto with one argument uses it as both caption and target. The click-goto below does
    // not, because its single argument would be what is clicked and not a passage, so its target
    // is left computed.
    const Argument last = arguments.size() >= 2 ? arguments[1] : first;
    if (linkGoto) {
      found.Add(MacroKind::HarloweLinkGoto, first, last, at, end - at);
    } else if (name == "clickgoto") {
      found.Add(MacroKind::HarloweClickGoto, first,
                arguments.size() >= 2 ? arguments[1] : Argument{}, at, end - at);
    } else {
      found.Add(MacroKind::HarloweGoto, {}, first, at, end - at);
    }
    // Macros inside this one (a (goto:) in a hook's (if:)) are read as well.
    ++at;
  }
}

void ReadChapbook(std::string_view text, Found& found) {
  std::size_t at = 0;
  while ((at = text.find('{', at)) != std::string_view::npos) {
    const std::size_t close = text.find('}', at);
    if (close == std::string_view::npos) {
      return;
    }
    const std::string_view inner = Trim(text.substr(at + 1, close - at - 1));
    const bool reveal = inner.starts_with("reveal link:");
    const bool linkTo = inner.starts_with("link to:");
    if (reveal || linkTo) {
      // The first colon is the one in the prefix just matched, so what follows it is the argument
      // list, cut at its commas: the main argument first, then "name: value" pairs.
      const std::vector<std::string_view> parts = SplitAtCommas(inner.substr(inner.find(':') + 1));
      const Argument first = ReadArgument(parts.front());
      std::optional<Argument> passage;
      std::optional<Argument> label;
      // Starts at 1 because part 0 is the main argument. A part without a colon is passed over,
      // and of two with the same key the last one counts.
      for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view part = Trim(parts[i]);
        const std::size_t colon = part.find(':');
        if (colon == std::string_view::npos) {
          continue;
        }
        const std::string_view key = Trim(part.substr(0, colon));
        const Argument value = ReadArgument(part.substr(colon + 1));
        if (key == "passage") {
          passage = value;
        } else if (key == "label") {
          label = value;
        }
      }
      // A reveal link without a passage leads nowhere and is not added. In {reveal link: "Go",
      // passage: "Hall"} the first argument is the caption, while in {link to: "Hall", label:
      // "Go"} it is the target.
      if (reveal && passage) {
        found.Add(MacroKind::ChapbookRevealLink, first, *passage, at, close + 1 - at);
      } else if (linkTo) {
        found.Add(MacroKind::ChapbookLinkTo, label.value_or(Argument{}), first, at, close + 1 - at);
      }
    }
    at = close + 1;
  }
}

void ReadSnowman(std::string_view text, Found& found) {
  std::size_t at = 0;
  while ((at = text.find("<%", at)) != std::string_view::npos) {
    const std::size_t close = text.find("%>", at + 2);
    if (close == std::string_view::npos) {
      return;
    }
    const std::string_view code = text.substr(at + 2, close - at - 2);
    // The code is searched for these calls as plain text and not parsed, so both arguments are
    // passed empty and the link is never followed.
    if (code.find(".show(") != std::string_view::npos ||
        code.find(".showPassage(") != std::string_view::npos) {
      found.Add(MacroKind::SnowmanCode, {}, {}, at, close + 2 - at);
    }
    at = close + 2;
  }
}

// Whether a "goto:" (any letter case) stands in the text, as every Harlowe navigation macro's
// name ends: found from its ":", which prose has far fewer of than it has "g".
bool NamesGoto(std::string_view text) {
  // Starting at 4 keeps at - 4 from wrapping below zero. The four characters before the colon are
  // enough, since (link-goto:) and (click-goto:) end in "goto" as well.
  for (std::size_t at = text.find(':', 4); at != std::string_view::npos;
       at = text.find(':', at + 1)) {
    if (HarloweName(text.substr(at - 4, 4)) == "goto") {
      return true;
    }
  }
  return false;
}

} // namespace

// The readers run by what the text holds and not by the story's format, so a text that mixes forms
// gets links from more than one reader.
std::vector<MacroLink> ReadMacroLinks(std::string_view text) {
  std::vector<MacroLink> links;
  Found found{links};
  // Each format's forms open with their own characters: the searches are skipped for a text
  // without them, which is nearly every passage of a story written for the game.
  if (text.find("<<") != std::string_view::npos) {
    ReadSugarCube(text, found);
  }
  if (NamesGoto(text)) {
    ReadHarlowe(text, found);
  }
  if (text.find('{') != std::string_view::npos) {
    ReadChapbook(text, found);
  }
  if (text.find("<%") != std::string_view::npos) {
    ReadSnowman(text, found);
  }
  // Each reader adds its links in text order, but the list is grouped by reader until this sort
  // puts them in the order they stand.
  std::stable_sort(links.begin(), links.end(),
                   [](const MacroLink& a, const MacroLink& b) { return a.offset < b.offset; });
  return links;
}

// A kind can cover two spellings and is shown by one: a <<button>> prints as <<link>> and a
// <<return>> as <<back>>.
std::string_view MacroName(MacroKind kind) {
  switch (kind) {
  case MacroKind::SugarCubeLink:
    return "<<link>>";
  case MacroKind::SugarCubeGoto:
    return "<<goto>>";
  case MacroKind::SugarCubeBack:
    return "<<back>>";
  case MacroKind::HarloweLinkGoto:
    return "(link-goto:)";
  case MacroKind::HarloweClickGoto:
    return "(click-goto:)";
  case MacroKind::HarloweGoto:
    return "(goto:)";
  case MacroKind::ChapbookRevealLink:
    return "{reveal link:}";
  case MacroKind::ChapbookLinkTo:
    return "{link to:}";
  case MacroKind::SnowmanCode:
    return "<% %>";
  }
  return "";
}

// An unfollowed link has no target to write and gives an empty string. Equal caption and target
// give the short form: Hall and Hall make [[Hall]], Go and Hall make [[Go->Hall]].
std::string GameForm(const MacroLink& link) {
  if (!link.followed) {
    return {};
  }
  if (link.caption == link.target) {
    return "[[" + std::string(link.target) + "]]";
  }
  return "[[" + std::string(link.caption) + "->" + std::string(link.target) + "]]";
}

} // namespace Orvanel::Story

namespace Orvanel::Story {

// With a fallback, a story that is not from Twine still gets roles for its passages, but its texts
// are not searched for macros.
FormatReading ReadFormat(const LoadedDocument& story, std::string_view fallback) {
  FormatReading reading;
  reading.format = FormatOf(story, fallback);
  // The two lists stay empty here, and FormatReading's own methods check the index, so they answer
  // false for each passage.
  if (reading.format.kind == StoryFormatKind::None && !story.twine) {
    return reading; // the JSON export: no passage of its own, no macro read
  }
  const std::vector<std::vector<std::string>> tags = PassageTags(story);
  std::vector<std::string_view> names;
  std::vector<std::string_view> texts;
  if (story.passages.IsArray()) {
    for (const Platform::Json::Node passage : story.passages) {
      // A missing name or text becomes an empty view and is not skipped, which keeps names, texts
      // and tags on the same index. The views point into `story`, which lives through this call.
      names.push_back(passage.Member("name").String().value_or(std::string_view()));
      texts.push_back(passage.Member("text").String().value_or(std::string_view()));
    }
  } else if (story.twine) {
    for (const RawPassage& raw : story.twine->raw) {
      names.push_back(raw.name.value_or(std::string_view()));
      texts.push_back(raw.text);
    }
  }
  reading.roles.resize(names.size());
  reading.unfollowed.resize(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    reading.roles[i] = SpecialRole(reading.format.kind, names[i],
                                   i < tags.size() ? tags[i] : std::vector<std::string>());
    if (story.twine) {
      for (const MacroLink& link : ReadMacroLinks(texts[i])) {
        // Counts only the links without a literal target: a text with <<goto $room>> and <<goto
        // "Hall">> adds 1.
        reading.unfollowed[i] += link.followed ? 0 : 1;
      }
    }
  }
  return reading;
}

} // namespace Orvanel::Story

namespace Orvanel::Story {

std::vector<std::pair<std::size_t, std::size_t>> CodeSpans(StoryFormatKind format,
                                                           std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  // Adds a span for each closed pair, delimiters included: "a<<b>>c" gives [1, 6). Pairs do not
  // nest, and the next search starts after the close, so the spans are in order and do not
  // overlap.
  const auto delimited = [&](std::string_view open, std::string_view close, std::size_t from) {
    std::size_t at = from;
    while ((at = text.find(open, at)) != std::string_view::npos) {
      const std::size_t end = text.find(close, at + open.size());
      if (end == std::string_view::npos) {
        return;
      }
      spans.emplace_back(at, end + close.size());
      at = end + close.size();
    }
  };
  switch (format) {
  case StoryFormatKind::SugarCube:
    delimited("<<", ">>", 0);
    break;
  case StoryFormatKind::Snowman:
    delimited("<%", "%>", 0);
    break;
  case StoryFormatKind::Chapbook: {
    // The vars section: the lines above a line of "--", when each of them sets a variable
    // ("name: value"); a "--" below prose is prose.
    std::size_t body = 0;
    // In "x: 1\n--\nHi {y}" the "--" ends at 7, so the body starts at 8 and the spans are [0, 8)
    // and [11, 14).
    for (std::size_t line = 0; line < text.size();) {
      const std::size_t end = std::min(text.size(), text.find('\n', line));
      const std::string_view written = Trim(text.substr(line, end - line));
      if (written == "--") {
        // When "--" is the last line without a line break, end + 1 would lie past the text, so it
        // is held to the size.
        body = std::min(text.size(), end + 1);
        spans.emplace_back(0, body);
        break;
      }
      // Blank lines are allowed among the variables. The first other line without a colon shows
      // that there is no vars section, and `body` stays 0.
      if (!written.empty() && written.find(':') == std::string_view::npos) {
        break;
      }
      line = end + 1;
    }
    // The search starts below the vars section, because braces inside it would give spans that
    // overlap the one just added.
    delimited("{", "}", body);
    break;
  }
  default:
    break;
  }
  return spans;
}

// Must name the same formats as the switch in CodeSpans: a format added to one has to be added to
// the other.
bool WritesCode(StoryFormatKind format) {
  return format == StoryFormatKind::SugarCube || format == StoryFormatKind::Snowman ||
         format == StoryFormatKind::Chapbook;
}

} // namespace Orvanel::Story
