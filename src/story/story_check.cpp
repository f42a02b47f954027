// The check of a story: what an author must fix, and what the game reads otherwise than it was
// probably meant. The passages are read in chunks side by side, each by a checker of its own,
// over what is read once for all of them (`Shared`).
#include "story/story_check.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <future>
#include <iterator>
#include <span>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "platform/assets.hpp"
#include "platform/markup.hpp"
#include "platform/parallel.hpp"
#include "platform/text.hpp"
#include "story/cast_tables.hpp"
#include "story/external_links.hpp"
#include "story/info_engine.hpp"
#include "story/slicing.hpp"
#include "story/story_endings.hpp"
#include "story/story_formats.hpp"
#include "story/story_parser.hpp"
#include "story/story_positions.hpp"
#include "story/utf.hpp"

namespace Orvanel::Story {

// Index of this file:
//   [SECTION] Quoting, labels and what the game holds for a variable
//   [SECTION] The parser's problems as findings
//   [SECTION] Near names, the pictures folder and the info book
//   [SECTION] Reading a body: assignments, shown lines, macro starts
//   [SECTION] What every checker shares: bodies, targets, reach, story format
//   [SECTION] The checker: the story as a whole, its start and its format
//   [SECTION] The checker: one passage, and the picture keys it names
//   [SECTION] The checker: adding a finding and placing it in the file
//   [SECTION] The checker: a passage's name, assignments and prose
//   [SECTION] The checker: a passage's choices, info links and pictures
//   [SECTION] The checker: the info book
//   [SECTION] Edit distance, and the checkers run side by side
// The findings' forms (text, JSON), their rules, folding and silencing: story_findings.cpp.

namespace {

using JSON::CompactPassages;
using JSON::LevelTable;
using JSON::LevelType;
using Record = CompactPassages::Record;
using Span = CompactPassages::Span;
using Kind = Finding::Kind;
using Platform::ToUtf16;
using Platform::ToUtf8;

// [SECTION] Quoting, labels and what the game holds for a variable

constexpr std::u16string_view StartName = u"Start";
constexpr std::string_view StartNameUtf8 = "Start";
// Serves both as a failed find and as the mark for "no offset given" and "no label built yet".
constexpr std::size_t Nowhere = std::string_view::npos;

// Built by appending: the prefix form ("\"" + text) trips a false overlap warning of GCC 12 at -O3.
std::string Quoted(std::u16string_view text) {
  std::string quoted(1, '"');
  quoted += ToUtf8(text);
  quoted += '"';
  return quoted;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

// Long values are cut so that a finding stays one readable line.
std::string Excerpt(std::u16string_view text) {
  constexpr std::size_t Longest = 60;
  std::u16string shown(text.substr(0, Longest));
  for (char16_t& unit : shown) {
    if (unit == u'\n' || unit == u'\r' || unit == u'\t') {
      unit = u' ';
    }
  }
  std::string excerpt = Quoted(shown);
  // The original length decides, since the shown copy is already cut. The closing quote is in
  // place by now, so the dots go in just before it: 61 units give 60 units, three dots and the
  // quote.
  if (text.size() > Longest) {
    excerpt.insert(excerpt.size() - 1, "...");
  }
  return excerpt;
}

std::string PassageLabel(const LevelTable& table, std::size_t index) {
  if (const auto name = table.NameAt(index)) {
    return "passage " + Quoted(*name);
  }
  return "passage #" + std::to_string(index + 1) + " (no name)";
}

// Decides whether Describe mentions the 32-bit range. The rating is absent because it is a decimal
// number and has its own branch there.
bool IsNumberVariable(std::string_view variable) {
  return variable == "money" || variable == "audience" || variable == "subscribers" ||
         variable == "timer" || variable == "diamonds";
}

std::string RatingText(float rating) {
  char text[32];
  // %g drops trailing zeros: 2.5 prints as "2.5" and 3.0 as "3".
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(rating));
  return text;
}

// What the game holds for a variable of the passage after reading it, as an author writes it.
std::string FieldText(const CompactPassages& passages, const Record& level,
                      std::string_view variable) {
  const auto text = [&passages](Span value) { return Quoted(passages.View(value)); };
  if (variable == "money")
    return std::to_string(level.money);
  if (variable == "audience")
    return std::to_string(level.audience);
  if (variable == "subscribers")
    return std::to_string(level.subscribers);
  if (variable == "timer")
    return std::to_string(level.timer);
  if (variable == "diamonds")
    return std::to_string(level.diamonds);
  if (variable == "rating")
    return RatingText(level.rating);
  if (variable == "character")
    return text(level.character);
  if (variable == "clothes")
    return text(level.clothes);
  if (variable == "speaking_character")
    return text(level.speaking_character);
  if (variable == "background")
    return text(level.background);
  if (variable == "type")
    return text(level.type);
  if (variable == "developer")
    return text(level.developer);
  if (variable == "designer")
    return text(level.designer);
  if (variable == "product")
    return text(level.product);
  if (variable == "office")
    return text(level.office);
  if (variable == "assistant")
    return text(level.assistant);
  if (variable == "lawyer")
    return text(level.lawyer);
  if (variable == "info_link") {
    std::string list = "[";
    for (std::uint32_t k = 0; k < level.infoLinkCount; ++k) {
      list += (k == 0 ? "" : ", ") + text(passages.infoLinks[level.firstInfoLink + k]);
    }
    return list + "]";
  }
  return "";
}

// A table made from records, stored as the parser stores passages, so that the check reads
// one form.
CompactPassages CompactOf(const LevelTable& table) {
  CompactPassages passages;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const LevelType& level = table[i];
    const auto add = [&passages](const std::u16string& value) {
      return passages.Add(ToUtf8(value));
    };
    Record record{.text = add(level.text),
                  .name = level.name ? add(*level.name) : Span{},
                  .character = add(level.character),
                  .clothes = add(level.clothes),
                  .speaking_character = add(level.speaking_character),
                  .background = add(level.background),
                  .type = add(level.type),
                  .availableIf = add(level.availableIf),
                  .developer = add(level.developer),
                  .designer = add(level.designer),
                  .product = add(level.product),
                  .office = add(level.office),
                  .assistant = add(level.assistant),
                  .lawyer = add(level.lawyer),
                  .hasName = level.name.has_value(),
                  .audience = level.audience,
                  .subscribers = level.subscribers,
                  .rating = level.rating,
                  .money = level.money,
                  .timer = level.timer,
                  .diamonds = level.diamonds,
                  .firstInfoLink = static_cast<std::uint32_t>(passages.infoLinks.size()),
                  .infoLinkCount = static_cast<std::uint32_t>(level.info_link.size()),
                  .firstLink = static_cast<std::uint32_t>(passages.links.size()),
                  .linkCount = static_cast<std::uint32_t>(level.links.size())};
    for (const std::u16string& entry : level.info_link) {
      passages.infoLinks.push_back(add(entry));
    }
    for (const JSON::Links& link : level.links) {
      passages.links.push_back({.name = add(link.name), .link = add(link.link)});
    }
    passages.records.push_back(record);
  }
  return passages;
}

// [SECTION] The parser's problems as findings

struct Described {
  Kind kind = Kind::Warning;
  Rule rule = Rule::UnreadValue;
  std::string message;
  std::string fault;
  std::string readsAs;
};

Described Describe(const StoryProblem& problem) {
  using ProblemKind = StoryProblem::Kind;
  const std::string variable = "$" + problem.variable;
  const std::string value = Excerpt(problem.value);
  const std::string raw = ToUtf8(problem.value);
  switch (problem.kind) {
  case ProblemKind::UnreadValue:
    if (problem.variable == "rating") {
      return {Kind::Warning, Rule::UnreadValue,
              variable + " is set to " + value +
                  ", which is not a decimal number, so the game keeps 0: write a number such as "
                  "(set: $rating = 2.5)",
              raw, "0"};
    }
    return {Kind::Warning, Rule::UnreadValue,
            variable + " is set to " + value + ", which is not a whole number" +
                (IsNumberVariable(problem.variable) ? " within the 32-bit range" : "") +
                ", so the game keeps 0: write a plain number such as (set: " + variable +
                " = -100)",
            raw, "0"};
  case ProblemKind::WordForm:
    return {Kind::Warning, Rule::SetToForm,
            "(set: " + variable + " to " + raw +
                ") is ignored by the game, and so is any later right-spaced or unspaced "
                "assignment of " +
                variable + ": write (set: " + variable + " = " + raw + ")",
            "(set: " + variable + " to " + raw + ")",
            "nothing: " + variable + " keeps its default"};
  case ProblemKind::BlankBeforeEquals:
    return {Kind::Warning, Rule::BlankBeforeEquals,
            "(set: " + variable + " =" + raw +
                ") is ignored by the game (a blank before \"=\" but none after it): write (set: " +
                variable + " = " + raw + ")",
            "(set: " + variable + " =" + raw + ")", "nothing: " + variable + " keeps its default"};
  case ProblemKind::RepeatedInfoLink: {
    std::u16string entry = problem.value;
    std::erase(entry, u'"');
    return {Kind::Warning, Rule::RepeatedInfoLink,
            "the info link " + Quoted(entry) +
                " is read ten times because of the form it is written in: write (set: "
                "$info_link= " +
                raw + ")",
            raw, "ten info links " + Quoted(entry)};
  }
  case ProblemKind::UnclosedParenthesis:
    return {Kind::Warning, Rule::UnclosedParenthesis,
            "an opening \"(\" has no \")\" of its own, so the display text loses " + value +
                ": close it or remove it",
            raw, ""};
  case ProblemKind::NotAnObject:
    return {Kind::Error, Rule::NotAnObject,
            "is not a JSON object, so it is an empty passage without a name: export the story "
            "again",
            "", ""};
  case ProblemKind::NameNotText:
    return {Kind::Error, Rule::NameNotText,
            "its \"name\" is not a text, so the game can never show it: give it a name in quotes",
            "", ""};
  }
  return {Kind::Warning, Rule::UnreadValue, "unknown problem", "", ""};
}

// [SECTION] Near names, the pictures folder and the info book

// The nearest of `candidates` within a small edit distance of `name`, when there is one.
template <class Names>
std::optional<std::u16string> Nearest(std::u16string_view name, const Names& candidates) {
  // Short names allow one edit, since two would replace most of them: "Cat" can suggest "Cut",
  // while a four-unit name may differ in two places.
  const std::size_t limit = name.size() <= 3 ? 1 : 2;
  std::optional<std::u16string> best;
  // One past the limit is also what EditDistance returns for "too far", so such a candidate is
  // never below it, and the tie test below additionally needs a best that is already set.
  std::size_t bestDistance = limit + 1;
  for (const auto& candidate : candidates) {
    const std::u16string_view view(candidate);
    if (view == name) {
      continue;
    }
    const std::size_t distance = EditDistance(name, view, limit);
    // Ties go to the name that sorts first. The picture names come from an unordered set, and
    // without this rule the suggestion would depend on its iteration order.
    if (distance < bestDistance || (distance == bestDistance && best && view < *best)) {
      bestDistance = distance;
      best = std::u16string(view);
    }
  }
  return best;
}

std::string DidYouMean(const std::optional<std::u16string>& nearest) {
  return nearest ? ": did you mean " + Quoted(*nearest) + "?" : std::string();
}

// Lookups by a view of the key, so that a key already resolved costs no copy.
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view key) const {
    return std::hash<std::u16string_view>{}(key);
  }
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// The pictures of the assets folder, listed once; each key is resolved once.
class PictureFolder {
public:
  // The error code forms do not throw: a folder that cannot be opened leaves the set of names
  // empty, and Check then reports each valid key as having no picture.
  explicit PictureFolder(const std::filesystem::path& assets) : folder(assets / "pictures") {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().extension() == ".png") {
        // Names are kept without the extension, as the keys are written: "street.png" is stored as
        // "street".
        names.insert(ToUtf16(it->path().stem().string()));
      }
    }
  }

  struct Verdict {
    bool ok = true;
    Rule rule = Rule::MissingPicture;
    std::string message;
  };

  // `what` names the key in the message (followed by `whose`, when there is one); the verdict
  // of a key is made the first time it is asked for, and kept.
  const Verdict& Check(std::string_view what, std::u16string_view key,
                       std::u16string_view whose = {}) {
    const auto found = verdicts.find(key);
    if (found != verdicts.end()) {
      return found->second;
    }
    const std::string named = std::string(what) + (whose.empty() ? "" : " " + ToUtf8(whose));
    Verdict verdict;
    if (!Platform::IsValidAssetKey(key)) {
      verdict = {false, Rule::PictureName,
                 named + " " + Quoted(key) +
                     " is not a picture name (no folders, leading dot or control "
                     "characters): use a plain name"};
    } else if (names.count(std::u16string(key)) == 0) {
      const std::filesystem::path file = folder / (ToUtf8(key) + ".png");
      const auto nearest = Nearest(key, names);
      verdict = {false, Rule::MissingPicture,
                 named + " " + Quoted(key) + " has no picture" +
                     (nearest ? DidYouMean(nearest) + " (or add " + file.string() + ")"
                              : ": add " + file.string())};
    }
    return verdicts.emplace(std::u16string(key), std::move(verdict)).first->second;
  }

  // The verdict made for `key` earlier, or null.
  const Verdict* Made(std::u16string_view key) const {
    const auto found = verdicts.find(key);
    return found == verdicts.end() ? nullptr : &found->second;
  }

private:
  std::filesystem::path folder;
  std::unordered_set<std::u16string> names;
  std::unordered_map<std::u16string, Verdict, KeyHash, std::equal_to<>> verdicts;
};

struct InfoBook {
  std::vector<std::u16string> names;          // distinct, in document order
  std::vector<std::size_t> firstIndex;        // where each name first stands in the book
  std::vector<std::string_view> bodies;       // every passage's text, in document order
  std::unordered_set<std::string_view> known; // the names as written
};

InfoBook ReadInfoBook(const LoadedDocument& book) {
  InfoBook info;
  std::size_t index = 0;
  for (const Platform::Json::Node passage : book.passages) {
    info.bodies.push_back(passage.Member("text").String().value_or(std::string_view()));
    if (const auto name = passage.Member("name").String()) {
      if (info.known.insert(*name).second) {
        info.names.push_back(ToUtf16(*name));
        info.firstIndex.push_back(index);
      }
    }
    ++index;
  }
  return info;
}

// [SECTION] Reading a body: assignments, shown lines, macro starts

// "(set:" followed by blanks and "$": where an assignment macro begins.
struct Assignment {
  std::size_t at = 0;        // the "("
  std::size_t end = 0;       // after its ")", or the end of the text
  std::string_view variable; // the name after "$"
  std::string_view between;  // what stands between the name and the operator ("=" or "to")
  bool equals = false;       // the operator is "=" (else "to", or none)
  std::string_view value;    // after the operator up to ")"
  std::string_view written;  // the whole macro
};

// Where every "(" of `body` stands, into `opens` (emptied first): the checks of a body share it.
void OpensOf(std::string_view body, std::vector<std::size_t>& opens) {
  opens.clear();
  for (std::size_t at = body.find('('); at != Nowhere; at = body.find('(', at + 1)) {
    opens.push_back(at);
  }
}

// Into `found`, emptied first: one list serves every passage. `opens` are the body's "(".
void AssignmentsOf(std::string_view body, const std::vector<std::size_t>& opens,
                   std::vector<Assignment>& found) {
  found.clear();
  for (const std::size_t at : opens) {
    if (body.compare(at, 7, "(set: $") != 0) {
      continue;
    }
    Assignment a;
    a.at = at;
    std::size_t i = at + 7;
    const std::size_t nameStart = i;
    while (i < body.size() &&
           (std::isalnum(static_cast<unsigned char>(body[i])) != 0 || body[i] == '_')) {
      ++i;
    }
    a.variable = body.substr(nameStart, i - nameStart);
    const std::size_t opStart = i;
    while (i < body.size() && body[i] == ' ') {
      ++i;
    }
    a.between = body.substr(opStart, i - opStart);
    if (i < body.size() && body[i] == '=') {
      a.equals = true;
      ++i;
    } else if (body.substr(i, 3) == "to ") {
      i += 3;
    }
    const std::size_t close = body.find(')', i);
    a.end = close == Nowhere ? body.size() : close + 1;
    a.value = body.substr(i, (close == Nowhere ? body.size() : close) - i);
    a.written = body.substr(at, a.end - at);
    found.push_back(a);
  }
}

// A line of a body as the reader sees it, in quotes: the line's display text (every
// parenthesised run and link markup removed) and its markup read as the game reads it, trailing
// blanks gone. Empty when that is not a part of `shown`, the passage's shown text (a parenthesis,
// a link or markup that spans lines): the check never quotes words the screen does not show.
std::string ShownLine(std::string_view line, std::string_view shown) {
  std::string words = ToUtf8(Platform::ShownText(ToUtf16(Slicing::ConfigureGameText<char>(line))));
  while (!words.empty() && (words.back() == ' ' || words.back() == '\r')) {
    words.pop_back();
  }
  if (shown.find(words) == Nowhere) {
    return {};
  }
  return Quoted(std::string_view(words));
}

// `open` is the index of the "(". A macro is a word starting with a letter and followed directly
// by a colon, so "(set:" and "(link-goto:" count and "(well, no)" does not. The form "available
// if" is accepted without a colon.
bool IsMacroStart(std::string_view body, std::size_t open) {
  std::size_t i = open + 1;
  if (body.substr(i, 12) == "available if") {
    return true;
  }
  if (i >= body.size() || std::isalpha(static_cast<unsigned char>(body[i])) == 0) {
    return false;
  }
  while (i < body.size() && (std::isalnum(static_cast<unsigned char>(body[i])) != 0 ||
                             body[i] == '-' || body[i] == '_')) {
    ++i;
  }
  return i < body.size() && body[i] == ':';
}

// [SECTION] What every checker shares: bodies, targets, reach, story format

// What every part of the check reads and none changes: made once, before the passages are read
// in stretches side by side.
struct Shared {
  explicit Shared(const CheckInput& input) : input(input), table(*input.table) {
    passages = table.Compact();
    if (passages == nullptr) {
      ownPassages = CompactOf(table);
      passages = &ownPassages;
    }
    if (input.story != nullptr) {
      if (input.storyPositions != nullptr) {
        storyPositions.emplace(*input.storyPositions);
      } else if (!input.storyText.empty()) {
        // The walk over the file that finds where each passage stands runs beside the work
        // that needs no position (the bodies, the targets), where threads can be had.
        try {
          positionsWalk = std::async(std::launch::async, [&input] {
            return SourcePositions(input.storyText, *input.story);
          });
        } catch (const std::system_error&) {
          storyPositions.emplace(input.storyText, *input.story);
        }
      }
      std::vector<Platform::Json::Node> nodes;
      nodes.reserve(table.size());
      for (const Platform::Json::Node passage : input.story->passages) {
        nodes.push_back(passage);
      }
      bodies.resize(nodes.size());
      constexpr std::size_t Stretch = 8192;
      Platform::ForEachPart((nodes.size() + Stretch - 1) / Stretch, [&](std::size_t part) {
        for (std::size_t i = part * Stretch; i < std::min(nodes.size(), (part + 1) * Stretch);
             ++i) {
          bodies[i] = nodes[i].Member("text").String().value_or(std::string_view());
        }
      });
    }
    if (input.info != nullptr) {
      infoBook = ReadInfoBook(*input.info);
      if (!input.infoText.empty()) {
        infoPositions.emplace(input.infoText, *input.info);
      }
    }
    if (input.assets) {
      pictures.emplace(*input.assets);
    }
    if (input.problems != nullptr) {
      problemsOf.resize(table.size());
      for (const StoryProblem& problem : *input.problems) {
        if (problem.passage < problemsOf.size()) {
          problemsOf[problem.passage].push_back(&problem);
        }
      }
    }
    ResolveTargets();
    reachable = Reachable();
    if (input.story != nullptr) {
      formats = ReadFormat(*input.story, input.storyFormat);
      unfollowedNavigation = std::any_of(formats.unfollowed.begin(), formats.unfollowed.end(),
                                         [](std::uint32_t count) { return count > 0; });
    }
    if (!dangling.empty()) {
      for (std::size_t i = 0; i < table.size(); ++i) {
        if (const auto name = table.NameAt(i)) {
          passageNames.push_back(*name);
        }
      }
    }
    if (positionsWalk.valid()) {
      storyPositions.emplace(positionsWalk.get());
    }
  }

  const Record& RecordOf(std::size_t i) const { return passages->records[i]; }
  std::string_view View(Span span) const { return passages->View(span); }

  void ResolveTargets() {
    // Every name and every target looked up at once, in stretches side by side: each stretch's
    // targets widened into one buffer, names straight from the index.
    const std::size_t passageCount = table.size();
    firstTarget.resize(passageCount + 1);
    std::size_t choices = 0;
    for (std::size_t i = 0; i < passageCount; ++i) {
      firstTarget[i] = choices;
      choices += RecordOf(i).linkCount;
    }
    firstTarget[passageCount] = choices;
    targets.assign(choices, passageCount);
    firstOfName.assign(passageCount, passageCount);
    constexpr std::size_t Stretch = 4096;
    Platform::ForEachPart((passageCount + Stretch - 1) / Stretch, [&](std::size_t part) {
      const std::size_t from = part * Stretch;
      const std::size_t to = std::min(passageCount, from + Stretch);
      std::u16string wide;
      std::vector<Span> wideTargets;
      wideTargets.reserve(firstTarget[to] - firstTarget[from]);
      for (std::size_t i = from; i < to; ++i) {
        const Record& record = RecordOf(i);
        for (std::uint32_t k = 0; k < record.linkCount; ++k) {
          const std::size_t start = wide.size();
          Utf::AppendUtf16(wide, View(passages->links[record.firstLink + k].link));
          wideTargets.push_back(
              {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(wide.size() - start)});
        }
      }
      std::vector<std::u16string_view> lookups;
      lookups.reserve(to - from + wideTargets.size());
      for (std::size_t i = from; i < to; ++i) {
        lookups.push_back(table.NameAt(i).value_or(std::u16string_view()));
      }
      for (const Span target : wideTargets) {
        lookups.push_back(std::u16string_view(wide).substr(target.offset, target.size));
      }
      std::vector<std::size_t> found(lookups.size());
      table.IndexOf(lookups, found);
      for (std::size_t i = from; i < to; ++i) {
        if (RecordOf(i).hasName) {
          firstOfName[i] = found[i - from];
        }
      }
      std::copy(found.begin() + static_cast<std::ptrdiff_t>(to - from), found.end(),
                targets.begin() + static_cast<std::ptrdiff_t>(firstTarget[from]));
    });
    for (std::size_t i = 0; i < passageCount; ++i) {
      const Record& record = RecordOf(i);
      for (std::uint32_t k = 0; k < record.linkCount; ++k) {
        if (targets[firstTarget[i] + k] == passageCount) {
          dangling[View(passages->links[record.firstLink + k].link)].push_back(i);
        }
      }
    }
  }

  // The passages the choices of passage i lead to (size() for none), resolved once.
  std::span<const std::size_t> TargetsOf(std::size_t i) const {
    return {targets.data() + firstTarget[i], firstTarget[i + 1] - firstTarget[i]};
  }

  // Which passages the choices lead to from "Start", following the game's first-match lookup:
  // only the choices that have a button, as the player sees them.
  std::vector<bool> Reachable() const {
    const std::size_t start = table.IndexOf(StartName);
    if (start == table.size()) {
      return {};
    }
    return JSON::ReachedFrom(start, table.size(), [this](std::size_t at, const auto& reach) {
      const std::span<const std::size_t> targets = TargetsOf(at);
      for (const std::size_t next : targets.first(std::min(targets.size(), ChoiceButtons))) {
        reach(next);
      }
    });
  }

  const CheckInput& input;
  const LevelTable& table;
  const CompactPassages* passages = nullptr; // the table's own, or `ownPassages`
  CompactPassages ownPassages;
  std::vector<std::string_view> bodies;
  std::optional<SourcePositions> storyPositions;
  std::future<SourcePositions> positionsWalk; // until it is taken into `storyPositions`
  std::optional<SourcePositions> infoPositions;
  InfoBook infoBook;
  // The verdicts of every picture key the passages name, made in the order of the story (a
  // verdict names what asked for the key first).
  std::optional<PictureFolder> pictures;
  std::vector<std::vector<const StoryProblem*>> problemsOf; // by passage
  std::vector<std::size_t> targets;     // every choice's target index, passage after passage
  std::vector<std::size_t> firstTarget; // where each passage's choices begin in `targets`
  std::vector<std::size_t> firstOfName; // per passage: the first passage of its name
  // The passages' targets and names as stored (views into `passages`).
  std::unordered_map<std::string_view, std::vector<std::size_t>> dangling;
  std::vector<std::u16string_view> passageNames; // when some target is dangling
  std::vector<bool> reachable;                   // from "Start"; empty without one
  // The story format, its own passages and the navigation of it the game cannot follow.
  FormatReading formats;
  bool unfollowedNavigation = false;
  bool FormatsOwn(std::size_t i) const { return formats.Own(i); }
};

class Checker {
public:
  // `positions` walks the story's file from the first passage this checker reads.
  Checker(const Shared& shared, std::optional<SourcePositions> positions)
      : shared(shared), input(shared.input), table(shared.table), passages(shared.passages),
        storyPositions(std::move(positions)), infoPositions(shared.infoPositions) {}

  // [SECTION] The checker: the story as a whole, its start and its format

  // The findings about the story as a whole, before its passages'.
  void CheckStart() {
    if (table.IndexOf(StartName) == table.size()) {
      Add(Kind::Error, Rule::NoStart, input.storyPath,
          "there is none, and the game begins there: name the first passage \"Start\"");
    }
    NoteTwineStart();
    NoteFormat();
    NoteHiddenCode();
    NoteNavigation();
  }

  void NoteTwineStart() {
    if (input.story == nullptr || !input.story->twine || input.story->twine->startName.empty()) {
      return;
    }
    const TwineImport& twine = *input.story->twine;
    const std::size_t start = table.IndexOf(StartName);
    if (twine.startRenamed && start < table.size()) {
      Passage(start, Kind::Note, Rule::StartRenamed,
              "Twine starts the story at " + Quoted(std::string_view(twine.startName)) +
                  "; the game begins at \"Start\", so that passage is read as \"Start\" and the "
                  "links to it lead there",
              {}, "the name \"Start\"");
    } else if (!twine.startRenamed && twine.startName != "Start") {
      Add(Kind::Warning, Rule::StartElsewhere, input.storyPath,
          "Twine starts the story at " + Quoted(std::string_view(twine.startName)) +
              ", but the game begins at \"Start\": make \"Start\" the start passage in Twine, or "
              "rename the passages");
    }
  }

  // The format's code the game leaves out of the display text, per kind, once for the story.
  void NoteHiddenCode() {
    const StoryFormat& format = shared.formats.format;
    if (format.given || !WritesCode(format.kind)) {
      return;
    }
    struct Tally {
      std::string_view what;
      std::size_t count = 0;
      std::size_t passages = 0;
      std::size_t last = Nowhere;
    };
    std::array<Tally, 4> tallies = {
        {{"<<macros>>"}, {"<% code %>"}, {"{inserts}"}, {"vars sections"}}};
    for (std::size_t i = 0; i < shared.bodies.size(); ++i) {
      const std::string_view body = shared.bodies[i];
      for (const auto& [begin, end] : CodeSpans(format.kind, body)) {
        const std::string_view code = body.substr(begin, end - begin);
        Tally& tally = tallies[code.starts_with("<<")   ? 0
                               : code.starts_with("<%") ? 1
                               : code.starts_with("{")  ? 2
                                                        : 3];
        ++tally.count;
        if (tally.last != i) {
          tally.last = i;
          ++tally.passages;
        }
      }
    }
    for (const Tally& tally : tallies) {
      if (tally.count > 0) {
        StoryNote(
            Rule::HiddenCode,
            format.name + "'s code is left out of the display text and not run (its " +
                "navigation to a fixed passage plays as choices): " + std::string(tally.what) +
                ", " + std::to_string(tally.count) + " in " + std::to_string(tally.passages) +
                (tally.passages == 1 ? " passage" : " passages"));
      }
    }
  }

  // Navigation written as a format's macros, one finding per kind: those the game reads as
  // choices, and those it cannot follow (a computed target, JavaScript, a way back).
  void NoteNavigation() {
    if (input.story == nullptr || !input.story->twine) {
      return;
    }
    struct Tally {
      std::size_t count = 0;
      std::vector<std::size_t> passages;
      std::size_t offset = 0; // of the first, in its passage
      std::string_view fault;
      std::string examples;
      std::size_t exampleCount = 0;
      std::vector<std::pair<std::size_t, std::size_t>> places; // the first few (passage, offset)
    };
    std::array<Tally, MacroKindCount * 2> tallies; // [kind * 2 + not followed]
    for (std::size_t i = 0; i < shared.bodies.size(); ++i) {
      const std::string_view body = shared.bodies[i];
      for (const MacroLink& link : ReadMacroLinks(body)) {
        Tally& tally = tallies[static_cast<std::size_t>(link.kind) * 2 + (link.followed ? 0 : 1)];
        const std::string_view written = body.substr(link.offset, link.length);
        if (tally.count++ == 0) {
          tally.offset = link.offset;
          tally.fault = written;
        }
        if (tally.passages.empty() || tally.passages.back() != i) {
          tally.passages.push_back(i);
        }
        if (tally.places.size() < 3) {
          tally.places.emplace_back(i, link.offset);
        }
        if (link.followed && tally.exampleCount < 3) {
          tally.examples += std::string(tally.exampleCount++ == 0 ? "" : "; ") +
                            std::string(written) + " plays as " + GameForm(link);
        }
      }
    }
    for (std::size_t k = 0; k < tallies.size(); ++k) {
      const Tally& tally = tallies[k];
      if (tally.count == 0) {
        continue;
      }
      const auto kind = static_cast<MacroKind>(k / 2);
      const bool followed = k % 2 == 0;
      std::string text = std::to_string(tally.count) + " " + std::string(MacroName(kind)) + " in " +
                         std::to_string(tally.passages.size()) +
                         (tally.passages.size() == 1 ? " passage (" : " passages (");
      for (std::size_t p = 0; p < tally.passages.size() && p < 5; ++p) {
        text += (p == 0 ? "" : ", ") + ToUtf8(table.NameAt(tally.passages[p]).value_or(u""));
      }
      if (tally.passages.size() > 5) {
        text += " and " + std::to_string(tally.passages.size() - 5) + " more";
      }
      text += ")";
      if (storyPositions && tally.count > 1) {
        text += " at ";
        for (std::size_t k = 0; k < tally.places.size(); ++k) {
          const FilePosition at = storyPositions->Of(tally.places[k].first, tally.places[k].second);
          text += (k == 0 ? "" : ", ") + std::to_string(at.line) + ":" + std::to_string(at.column);
        }
        if (tally.count > tally.places.size()) {
          text += ", ...";
        }
      }
      if (followed) {
        text += ": read as choices after each passage's [[links]], within the " +
                std::to_string(ChoiceButtons) + " buttons: " + tally.examples;
        Passage(tally.passages.front(), Kind::Note, Rule::MacroChoices, std::move(text),
                tally.fault, "", tally.offset);
      } else {
        if (kind == MacroKind::SugarCubeBack) {
          text += ": the game has no way back to the passage before: link to that passage by "
                  "name, [[Back->Passage]]";
        } else if (kind == MacroKind::SnowmanCode) {
          text += ": the game runs no JavaScript, so a passage shown from code is never reached "
                  "this way: write [[Caption->Passage]] in the text";
        } else {
          text += ": the target is computed (a variable or an expression), which the game cannot "
                  "follow, so the player gets no choice: write [[Caption->Passage]] naming the "
                  "passage";
        }
        Passage(tally.passages.front(), Kind::Warning, Rule::UnfollowedNavigation, std::move(text),
                tally.fault, "", tally.offset);
      }
    }
  }

  // The story format the story is read as, and the passages that are the format's own.
  void NoteFormat() {
    if (input.story == nullptr) {
      return;
    }
    const StoryFormat& format = shared.formats.format;
    if (format.kind == StoryFormatKind::None) {
      if (input.story->twine) {
        StoryNote(Rule::StoryFormat,
                  "the story names no story format: name it with --story-format NAME (Harlowe, "
                  "SugarCube, Snowman, Chapbook) to have its own passages known as such");
      }
      return;
    }
    StoryNote(Rule::StoryFormat, FormatLine(format));
    std::string own;
    std::size_t count = 0;
    for (std::size_t i = 0; i < shared.formats.roles.size(); ++i) {
      if (!shared.FormatsOwn(i)) {
        continue;
      }
      if (++count <= 10) {
        own += (count == 1 ? "" : ", ") + PassageLabel(table, i) + " (" + shared.formats.roles[i] +
               ")";
      }
    }
    if (count > 0) {
      if (count > 10) {
        own += " and " + std::to_string(count - 10) + " more";
      }
      StoryNote(Rule::StoryFormat,
                std::to_string(count) + (count == 1 ? " passage is " : " passages are ") +
                    format.name + "'s own, which the game does not play: " + own);
    }
  }

  // [SECTION] The checker: one passage, and the picture keys it names

  void CheckPassage(std::size_t i) {
    CheckName(i);
    for (const StoryProblem* problem : ProblemsOf(i)) {
      const Described described = Describe(*problem);
      Passage(i, described.kind, described.rule, described.message, described.fault,
              described.readsAs);
    }
    CheckWritten(i);
    CheckLinks(i);
    CheckInfoLinks(i);
    CheckPictures(i);
    const bool findable = RecordOf(i).hasName && shared.firstOfName[i] == i;
    if (!shared.reachable.empty() && findable && !shared.reachable[i] && !shared.FormatsOwn(i)) {
      Passage(i, Kind::Warning, Rule::Unreachable,
              shared.unfollowedNavigation
                  ? "cannot be reached from \"Start\" by any choice the game plays: link to it "
                    "or remove it (the story leads by navigation the game cannot follow, above: "
                    "it may be reached that way)"
                  : "cannot be reached from \"Start\" by any choice: link to it or remove it");
    }
  }

  // After every passage: the info book, when there is one (its picture verdicts are made here).
  void CheckInfo(PictureFolder* folder) {
    if (input.info != nullptr) {
      CheckInfoBook(folder);
    }
  }

  std::vector<Finding>& Findings() { return findings; }

  // The picture keys passage i can put on stage, each once, with what names it.
  struct Key {
    std::string_view what;
    std::u16string_view whose;
    std::u16string_view key;
  };
  std::span<const Key> PictureKeys(std::size_t i) {
    const Record& level = RecordOf(i);
    const std::u16string_view background = Widened(backgroundKey, View(level.background));
    const std::u16string_view office = Widened(officeValue, View(level.office));
    const std::u16string_view character = Widened(characterKey, View(level.character));
    std::size_t count = 0;
    const auto add = [&](std::string_view what, std::u16string_view key,
                         std::u16string_view whose = {}) {
      for (std::size_t k = 0; k < count; ++k) {
        if (keys[k].key == key) {
          return;
        }
      }
      keys[count++] = {what, whose, key};
    };
    const auto officeBackground = Cast::OfficeBackground(office);
    if (background == Cast::OfficeBackgroundKey) {
      if (officeBackground) {
        add("office background", *officeBackground);
      } else if (!office.empty()) {
        add("background", background);
      }
      // An empty office shows the office saved earlier, whose picture its own passage names.
    } else {
      if (!background.empty()) {
        add("background", background);
      }
      // A chosen office is saved and shown by later "office" backgrounds.
      if (officeBackground) {
        add("office background", *officeBackground);
      }
    }
    if (const Cast::RoleHires* role = Cast::FindRole(character)) {
      // The role shows whoever holds it: any of its hires.
      for (const Cast::HireTier& tier : role->tiers) {
        add("portrait of", tier.hireName, role->role);
      }
    } else if (!character.empty()) {
      add("portrait", character);
    }
    return std::span<const Key>(keys.data(), count);
  }

private:
  // [SECTION] The checker: adding a finding and placing it in the file

  // A note about the story as a whole, of no passage.
  void StoryNote(Rule rule, const std::string& text) {
    findings.push_back(
        {.kind = Kind::Note, .rule = rule, .file = input.storyPath, .message = text});
  }

  // A finding about the start passage that the story lacks or names otherwise.
  void Add(Kind kind, Rule rule, const std::string& file, const std::string& text) {
    findings.push_back({.kind = kind,
                        .rule = rule,
                        .file = file,
                        .passage = "passage \"Start\"",
                        .passageName = std::string(StartNameUtf8),
                        .message = text});
  }

  // A finding about passage i; the fault is looked for in its text to place it in the file.
  void Passage(std::size_t i, Kind kind, Rule rule, std::string text, std::string_view fault = {},
               std::string readsAs = {}, std::size_t offset = Nowhere) {
    if (labelOf != i) {
      labelOf = i;
      label = PassageLabel(table, i);
      const auto name = table.NameAt(i);
      labelName = name ? std::optional<std::string>(ToUtf8(*name)) : std::nullopt;
    }
    Finding finding{.kind = kind,
                    .rule = rule,
                    .file = input.storyPath,
                    .passage = label,
                    .passageName = labelName,
                    .fault = std::string(fault),
                    .readsAs = std::move(readsAs),
                    .message = std::move(text)};
    Place(finding, storyPositions, i < shared.bodies.size() ? shared.bodies[i] : std::string_view(),
          i, fault, offset);
    findings.push_back(std::move(finding));
  }

  static void Place(Finding& finding, const std::optional<SourcePositions>& positions,
                    std::string_view body, std::size_t passage, std::string_view fault,
                    std::size_t offset) {
    if (!positions) {
      return;
    }
    // A given offset wins over the search. It is needed when the same text stands twice in a
    // passage, as the search would point to the first one both times.
    if (offset == Nowhere) {
      offset = fault.empty() ? Nowhere : body.find(fault);
      if (offset == Nowhere) {
        offset = 0; // the passage's text, when the fault is not written there as such
      }
    }
    const FilePosition position = positions->Of(passage, offset);
    finding.line = position.line;
    finding.column = position.column;
  }

  const std::vector<const StoryProblem*>& ProblemsOf(std::size_t i) const {
    static const std::vector<const StoryProblem*> none;
    return i < shared.problemsOf.size() ? shared.problemsOf[i] : none;
  }

  const Record& RecordOf(std::size_t i) const { return passages->records[i]; }
  std::string_view View(Span span) const { return passages->View(span); }
  // `text` in UTF-16 in a buffer kept for the next call: no allocation once it is large enough.
  static std::u16string_view Widened(std::u16string& buffer, std::string_view text) {
    buffer.clear();
    Utf::AppendUtf16(buffer, text);
    return buffer;
  }

  std::span<const std::size_t> TargetsOf(std::size_t i) const { return shared.TargetsOf(i); }

  // [SECTION] The checker: a passage's name, assignments and prose

  void CheckName(std::size_t i) {
    if (!RecordOf(i).hasName) {
      bool explained = false;
      for (const StoryProblem* problem : ProblemsOf(i)) {
        explained = explained || problem->kind == StoryProblem::Kind::NameNotText ||
                    problem->kind == StoryProblem::Kind::NotAnObject;
      }
      if (!explained) {
        Passage(i, Kind::Error, Rule::NoName,
                "has no \"name\", so the game can never show it: give it a name");
      }
      return;
    }
    const std::size_t first = shared.firstOfName[i];
    if (first != i) {
      Passage(i, Kind::Error, Rule::DuplicateName,
              "another passage (#" + std::to_string(first + 1) +
                  ") has the same name, and the game only ever shows that first one: rename one "
                  "of them");
    }
  }

  // What is written in the passage's text that the game reads otherwise, beyond what the
  // parser itself reports.
  void CheckWritten(std::size_t i) {
    if (i >= shared.bodies.size()) {
      return;
    }
    const std::string_view body = shared.bodies[i];
    const Record& level = RecordOf(i);
    OpensOf(body, opens);
    CheckSetSpelling(i, body);
    AssignmentsOf(body, opens, assignments);
    for (const Assignment& a : assignments) {
      if (!IsReadVariable(a.variable)) {
        continue;
      }
      if (a.between.size() >= 2) {
        const std::string variable = "$" + std::string(a.variable);
        Passage(i, Kind::Warning, Rule::BlanksBeforeOperator,
                std::string(a.written) + " has " + std::to_string(a.between.size()) +
                    " blanks before its operator, which the game does not read: write (set: " +
                    variable + " = " + std::string(Trimmed(a.value)) + ")",
                a.written, variable + " = " + FieldText(*passages, level, a.variable), a.at);
      }
      if (a.variable == "rating" && a.equals && a.value.find(',') != Nowhere) {
        Passage(i, Kind::Warning, Rule::RatingComma,
                std::string(a.written) +
                    " has a comma, which the game reads as a thousands separator, not as a "
                    "decimal point: write (set: $rating = " +
                    Replaced(Trimmed(a.value), ',', '.') + ")",
                a.written, "$rating = " + RatingText(level.rating), a.at);
      }
    }
    CheckInfoLinkForms(i, assignments);
    CheckProse(i, body);
  }

  // `written` with every double quote left out is `read`.
  static bool SameWithoutQuotes(std::string_view written, std::string_view read) {
    std::size_t at = 0;
    for (const char c : written) {
      if (c == '"') {
        continue;
      }
      if (at == read.size() || read[at] != c) {
        return false;
      }
      ++at;
    }
    return at == read.size();
  }

  // Strips blanks only; tabs and line feeds stay, unlike in Trim, which also takes tabs.
  static std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
      text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
      text.remove_suffix(1);
    }
    return text;
  }

  static std::string Replaced(std::string_view text, char from, char to) {
    std::string out(text);
    std::replace(out.begin(), out.end(), from, to);
    return out;
  }

  // "(Set: $x = 1)", "(SET: ...)", "(set:$x = 1)": spellings the game never reads.
  void CheckSetSpelling(std::size_t i, std::string_view body) {
    for (const std::size_t at : opens) {
      const std::string_view word = body.substr(at + 1, 4);
      if (word.size() < 4) {
        break;
      }
      const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      };
      if (lower(word[0]) != 's' || lower(word[1]) != 'e' || lower(word[2]) != 't' ||
          word[3] != ':') {
        continue;
      }
      const std::size_t close = body.find(')', at);
      const std::string_view written =
          body.substr(at, (close == Nowhere ? body.size() : close + 1) - at);
      if (word != "set:") {
        Passage(i, Kind::Warning, Rule::SetLetterCase,
                std::string(written) +
                    " is not read: the game reads \"(set:\" in lower case only: write (set: " +
                    std::string(written.substr(std::min<std::size_t>(6, written.size()))),
                written, "nothing", at);
      } else if (body.substr(at + 5, 2) != " $" && body.substr(at + 5, 1) == "$") {
        Passage(i, Kind::Warning, Rule::SetNoBlank,
                std::string(written) +
                    " is not read: the game needs one blank after \"(set:\": write (set: " +
                    std::string(written.substr(5)),
                written, "nothing", at);
      }
    }
  }

  // The info links as written against those the game reads: a mix of forms, or a repeated
  // one, gives other choices their pickers than the author meant.
  void CheckInfoLinkForms(std::size_t i, const std::vector<Assignment>& assignments) {
    std::vector<std::string_view>& written = writtenInfoLinks; // as written, quotes and all
    written.clear();
    const Assignment* odd = nullptr;
    for (const Assignment& a : assignments) {
      if (a.variable != "info_link") {
        continue;
      }
      if (!a.equals) {
        return; // the word form: reported on its own
      }
      if (!a.between.empty() || !a.value.starts_with(' ')) {
        odd = odd != nullptr ? odd : &a;
      }
      written.push_back(a.between.empty() ? a.value.substr(a.value.starts_with(' ') ? 1 : 0)
                                          : Trimmed(a.value));
    }
    if (written.empty()) {
      return;
    }
    for (const StoryProblem* problem : ProblemsOf(i)) {
      if (problem->kind == StoryProblem::Kind::RepeatedInfoLink) {
        return; // reported on its own
      }
    }
    const Record& level = RecordOf(i);
    const auto readAsWritten = [&] {
      if (written.size() != level.infoLinkCount) {
        return false;
      }
      for (std::uint32_t k = 0; k < level.infoLinkCount; ++k) {
        if (!SameWithoutQuotes(written[k], View(passages->infoLinks[level.firstInfoLink + k]))) {
          return false;
        }
      }
      return true;
    };
    if (readAsWritten()) {
      return;
    }
    const Assignment* at = odd;
    if (at == nullptr) {
      for (const Assignment& a : assignments) {
        if (a.variable == "info_link") {
          at = &a; // right-spaced throughout, but one value twice: the copies count once
        }
      }
    }
    Passage(i, Kind::Warning, Rule::InfoLinkForms,
            "the info links are written " + std::to_string(written.size()) +
                " times but the game reads " + FieldText(*passages, level, "info_link") +
                ", so the choices open other pickers than meant: write every one right-spaced, "
                "(set: $info_link= \"name\"), once per picker choice",
            at->written, "$info_link = " + FieldText(*passages, level, "info_link"), at->at);
  }

  // Parentheses in prose are cut from the display text like macros.
  void CheckProse(std::size_t i, std::string_view body) {
    std::size_t from = 0;
    // The last "[[" before the parenthesis and the first "]]" after it, found going forwards
    // once for the whole body.
    std::size_t linkOpen = Nowhere;
    std::size_t linkClose = Nowhere;
    std::size_t nextLinkOpen = body.find("[[");
    // The line the parenthesis stands on, and how the game shows it (one finding per aside,
    // several asides to a line).
    std::size_t lineStart = 0;
    std::size_t lineEnd = body.find('\n');
    std::string shownLine;
    bool shown = false;
    std::string passageShown; // the passage's shown text, made at its first aside
    bool passageShownMade = false;
    // A parenthesis in the format's code (SugarCube's <<if random(1,10)>>) is no aside.
    const std::vector<std::pair<std::size_t, std::size_t>> code =
        CodeSpans(shared.formats.format.kind, body);
    auto span = code.begin();
    for (auto next = opens.begin();; ++next) {
      next = std::lower_bound(next, opens.end(), from);
      if (next == opens.end()) {
        return;
      }
      const std::size_t open = *next;
      while (span != code.end() && span->second <= open) {
        ++span;
      }
      if (span != code.end() && span->first <= open) {
        from = span->second;
        continue;
      }
      const std::size_t close = body.find(')', open);
      if (close == Nowhere) {
        return; // reported as an unclosed parenthesis
      }
      from = close + 1;
      if (nextLinkOpen < open) {
        while (nextLinkOpen < open) {
          linkOpen = nextLinkOpen;
          nextLinkOpen = body.find("[[", nextLinkOpen + 1);
        }
        linkClose = body.find("]]", linkOpen);
      }
      if (linkOpen != Nowhere && (linkClose == Nowhere || linkClose > open)) {
        continue; // inside a link's markup
      }
      if (IsMacroStart(body, open) || body.substr(open, close + 1 - open).find('(', 1) != Nowhere) {
        continue;
      }
      const std::string_view aside = body.substr(open, close + 1 - open);
      while (lineEnd < open) {
        lineStart = lineEnd + 1;
        lineEnd = body.find('\n', lineStart);
        shown = false;
      }
      if (!passageShownMade) {
        passageShown = ToUtf8(Platform::ShownText(ToUtf16(passages->View(RecordOf(i).text))));
        passageShownMade = true;
      }
      if (!shown) {
        shownLine = ShownLine(body.substr(lineStart, std::min(lineEnd, body.size()) - lineStart),
                              passageShown);
        shown = true;
      }
      // The commonest finding of all: its message made in one allocation.
      constexpr std::string_view Before = "the game cuts \"";
      constexpr std::string_view After = "\" from the display text, as it does every macro: write "
                                         "the aside with commas or dashes instead";
      std::string message;
      message.reserve(Before.size() + aside.size() + After.size());
      message.append(Before).append(aside).append(After);
      Passage(i, Kind::Warning, Rule::AsideInText, std::move(message), aside, shownLine, open);
    }
  }

  // [SECTION] The checker: a passage's choices, info links and pictures

  void CheckLinks(std::size_t i) {
    const Record& level = RecordOf(i);
    if (level.linkCount > ChoiceButtons) {
      Passage(i, Kind::Warning, Rule::TooManyChoices,
              "has " + std::to_string(level.linkCount) + " choices, but the game has " +
                  std::to_string(ChoiceButtons) +
                  " buttons and shows no more: split the choices over two passages",
              {}, std::to_string(ChoiceButtons) + " choices");
    }
    for (std::size_t k = 0; k < level.linkCount; ++k) {
      if (TargetsOf(i)[k] < table.size()) {
        continue;
      }
      const CompactPassages::Link& written = passages->links[level.firstLink + k];
      const std::string_view target = View(written.link);
      if (IsExternalAddress(target)) {
        continue; // the game opens it in the browser
      }
      const auto from = shared.dangling.find(target);
      const auto earlier = [&] {
        for (std::size_t e = 0; e < k; ++e) {
          if (View(passages->links[level.firstLink + e].link) == target) {
            return true;
          }
        }
        return false;
      };
      if (from == shared.dangling.end() || from->second.front() != i || earlier()) {
        continue; // one finding per target, at the first choice that leads there
      }
      const JSON::Links link{.name = ToUtf16(View(written.name)), .link = ToUtf16(target)};
      std::string text = "the choice " + Excerpt(link.name) + " leads to " + Quoted(target) +
                         ", which no passage is named";
      std::vector<std::size_t> others;
      for (const std::size_t passage : from->second) {
        if (passage != i && std::find(others.begin(), others.end(), passage) == others.end()) {
          others.push_back(passage);
        }
      }
      const std::size_t uses = from->second.size();
      if (uses > 1) {
        text += " (" + std::to_string(uses) + " choices lead there";
        if (!others.empty()) {
          text += ", also from ";
          for (std::size_t o = 0; o < others.size() && o < 10; ++o) {
            text += (o == 0 ? "" : ", ") + PassageLabel(table, others[o]);
          }
          if (others.size() > 10) {
            text += " and " + std::to_string(others.size() - 10) + " more";
          }
        }
        text += ")";
      }
      const std::u16string trimmed = Trim(link.link);
      if (trimmed != link.link && table.IndexOf(trimmed) < table.size()) {
        text += ": remove the blanks around the target (a passage " + Quoted(trimmed) + " exists)";
      } else if (const auto nearest = Nearest(link.link, shared.passageNames)) {
        text += DidYouMean(nearest) + " (fix the link or add the passage)";
      } else {
        text += ": fix the link or add the passage";
      }
      Passage(i, Kind::Error, Rule::BrokenLink, text, target, "");
    }
  }

  static std::u16string Trim(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) {
      text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) {
      text.remove_suffix(1);
    }
    return std::u16string(text);
  }

  void CheckInfoLinks(std::size_t i) {
    if (input.info == nullptr) {
      return;
    }
    const Record& level = RecordOf(i);
    const auto entries =
        std::span(passages->infoLinks).subspan(level.firstInfoLink, level.infoLinkCount);
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const std::string_view entry = View(entries[k]);
      if (shared.infoBook.known.count(entry) != 0) {
        continue;
      }
      const bool reported =
          std::any_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(k),
                      [&](Span earlier) { return View(earlier) == entry; });
      if (!reported) {
        const auto nearest = Nearest(ToUtf16(entry), shared.infoBook.names);
        Passage(i, Kind::Error, Rule::BrokenInfoLink,
                "the info link " + Quoted(entry) + " names no passage of the info book " +
                    input.infoPath +
                    (nearest ? DidYouMean(nearest) : ": add it there or fix the name"),
                entry);
      }
    }
  }

  void CheckPictures(std::size_t i) {
    if (!shared.pictures) {
      return;
    }
    for (const Key& key : PictureKeys(i)) {
      const PictureFolder::Verdict* verdict = shared.pictures->Made(key.key);
      if (verdict != nullptr && !verdict->ok) {
        Passage(i, Kind::Error, verdict->rule, verdict->message, ToUtf8(key.key));
      }
    }
  }

  // [SECTION] The checker: the info book

  void InfoPassage(std::size_t index, std::u16string_view name, Kind kind, Rule rule,
                   const std::string& text, std::string_view fault = {}, std::string readsAs = {},
                   std::size_t offset = Nowhere) {
    Finding finding{.kind = kind,
                    .rule = rule,
                    .file = input.infoPath,
                    .passage = "passage " + Quoted(name),
                    .passageName = ToUtf8(name),
                    .fault = std::string(fault),
                    .readsAs = std::move(readsAs),
                    .message = text};
    Place(finding, infoPositions,
          index < shared.infoBook.bodies.size() ? shared.infoBook.bodies[index]
                                                : std::string_view(),
          index, fault, offset);
    findings.push_back(std::move(finding));
  }

  void CheckInfoBook(PictureFolder* folder) {
    for (std::size_t n = 0; n < shared.infoBook.names.size(); ++n) {
      const std::u16string& name = shared.infoBook.names[n];
      const std::size_t index = shared.infoBook.firstIndex[n];
      JSON::Info::InfoEngine rows;
      rows.SetUpText(name, *input.info);
      if (rows.Indicator().empty()) {
        InfoPassage(index, name, Kind::Error, Rule::InfoNoRows,
                    "has no assignment, so the picker shows no rows: add rows written (set: "
                    "$Name= value)");
        continue;
      }
      CheckInfoRows(index, name, rows);
      if (folder == nullptr) {
        continue;
      }
      for (std::size_t r = 0; r < rows.Indicator().size(); ++r) {
        if (rows.Indicator()[r] != u"Image") {
          continue;
        }
        const PictureFolder::Verdict& verdict = folder->Check("Image", rows.Value()[r]);
        if (!verdict.ok) {
          InfoPassage(index, name, Kind::Error, verdict.rule, verdict.message,
                      ToUtf8(rows.Value()[r]));
        }
      }
    }
  }

  // Rows written in a form the picker reads otherwise: a blank before "=" goes into the label
  // (and an "Image " is no picture), no blank after it shows "0".
  void CheckInfoRows(std::size_t index, std::u16string_view name,
                     const JSON::Info::InfoEngine& rows) {
    const std::string_view body =
        index < shared.infoBook.bodies.size() ? shared.infoBook.bodies[index] : std::string_view();
    OpensOf(body, opens);
    AssignmentsOf(body, opens, assignments);
    for (const Assignment& a : assignments) {
      if (!a.equals) {
        continue;
      }
      const std::string label = std::string(a.variable) + std::string(a.between);
      const std::string value(Trimmed(a.value));
      const std::string right = "(set: $" + std::string(a.variable) + "= " + value + ")";
      if (!a.between.empty()) {
        const bool picture = a.variable == "Image";
        InfoPassage(index, name, Kind::Warning, Rule::InfoRowLabel,
                    std::string(a.written) + " has a blank before \"=\", so its label is " +
                        Quoted(std::string_view(label)) +
                        (picture ? " and the picker shows it as a row instead of the picture"
                                 : " with a trailing blank") +
                        ": write " + right,
                    a.written,
                    picture ? "a row " + Quoted(std::string_view(label)) + " and no picture"
                            : "the label " + Quoted(std::string_view(label)),
                    a.at);
      } else if (!a.value.starts_with(' ')) {
        std::string shown = "0";
        for (std::size_t r = 0; r < rows.Indicator().size(); ++r) {
          if (ToUtf8(rows.Indicator()[r]) == a.variable) {
            shown = ToUtf8(rows.Value()[r]);
            break;
          }
        }
        if (shown == "0" && value != "0") {
          InfoPassage(index, name, Kind::Warning, Rule::InfoRowZero,
                      std::string(a.written) +
                          " has no blank after \"=\", so the picker shows \"0\": write " + right,
                      a.written, "\"0\"", a.at);
        }
      }
    }
  }

  const Shared& shared;
  const CheckInput& input;
  const LevelTable& table;
  const CompactPassages* passages;
  // Walks of their own: each remembers where it stands in its file.
  std::optional<SourcePositions> storyPositions;
  std::optional<SourcePositions> infoPositions;
  std::array<Key, 5> keys; // PictureKeys' answer
  // Kept from passage to passage, so that reading one allocates nothing.
  std::vector<Assignment> assignments;
  std::vector<std::size_t> opens; // the "(" of the body being read
  std::vector<std::string_view> writtenInfoLinks;
  std::u16string backgroundKey;
  std::u16string officeValue;
  std::u16string characterKey;
  std::vector<Finding> findings;
  std::size_t labelOf = Nowhere; // the passage whose label `label` is
  std::string label;
  std::optional<std::string> labelName;
};

} // namespace

// [SECTION] Edit distance, and the checkers run side by side

std::size_t EditDistance(std::u16string_view a, std::u16string_view b, std::size_t limit) {
  // The difference in length is the least number of edits. The larger size comes first because
  // unsigned subtraction would wrap around.
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) {
    return limit + 1;
  }
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t best = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten: the next column needs the value of the previous row as its
      // diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
      best = std::min(best, row[j]);
    }
    // Later rows cannot fall below the smallest value of this one, so the answer is already known.
    if (best > limit) {
      return limit + 1;
    }
  }
  return std::min(row[b.size()], limit + 1);
}

std::vector<std::vector<Finding>> CheckFindingsInStretches(const CheckInput& input) {
  if (input.table == nullptr) {
    return {};
  }
  Shared shared(input);
  const std::size_t count = shared.table.size();
  // The passages in stretches side by side, each read by a checker of its own; the findings in
  // the order of the story.
  constexpr std::size_t Stretch = 2048;
  const std::size_t parts = std::max<std::size_t>(1, (count + Stretch - 1) / Stretch);
  const auto stretch = [count](std::size_t part) {
    return std::pair(part * Stretch, std::min(count, (part + 1) * Stretch));
  };
  if (shared.pictures) {
    // A verdict names what asked for its key first: the keys are asked for in story order.
    struct Asked {
      std::string_view what;
      std::u16string_view whose; // the cast tables' own
      std::u16string key;
    };
    std::vector<std::vector<Asked>> asked(parts);
    Platform::ForEachPart(parts, [&](std::size_t part) {
      Checker reader(shared, std::nullopt);
      std::unordered_set<std::u16string, KeyHash, std::equal_to<>> seen;
      const auto [from, to] = stretch(part);
      for (std::size_t i = from; i < to; ++i) {
        for (const Checker::Key& key : reader.PictureKeys(i)) {
          if (seen.find(key.key) == seen.end()) {
            seen.emplace(key.key);
            asked[part].push_back({key.what, key.whose, std::u16string(key.key)});
          }
        }
      }
    });
    for (const std::vector<Asked>& part : asked) {
      for (const Asked& key : part) {
        (void)shared.pictures->Check(key.what, key.key, key.whose);
      }
    }
  }
  std::vector<std::size_t> firsts(parts);
  for (std::size_t part = 0; part < parts; ++part) {
    firsts[part] = stretch(part).first;
  }
  std::vector<SourcePositions> walks;
  if (shared.storyPositions) {
    walks = shared.storyPositions->From(firsts);
  }
  std::vector<std::vector<Finding>> found(parts);
  Platform::ForEachPart(parts, [&](std::size_t part) {
    Checker reader(shared, walks.empty() ? std::nullopt : std::optional(std::move(walks[part])));
    const auto [from, to] = stretch(part);
    for (std::size_t i = from; i < to; ++i) {
      reader.CheckPassage(i);
    }
    found[part] = std::move(reader.Findings());
  });
  Checker whole(shared, shared.storyPositions);
  whole.CheckStart();
  found.insert(found.begin(), std::move(whole.Findings()));
  whole.Findings().clear();
  whole.CheckInfo(shared.pictures ? &*shared.pictures : nullptr);
  found.push_back(std::move(whole.Findings()));
  return found;
}

std::vector<Finding> CheckFindings(const CheckInput& input) {
  std::vector<std::vector<Finding>> stretches = CheckFindingsInStretches(input);
  std::vector<Finding> findings;
  std::size_t total = 0;
  for (const std::vector<Finding>& stretch : stretches) {
    total += stretch.size();
  }
  findings.reserve(total);
  for (std::vector<Finding>& stretch : stretches) {
    std::move(stretch.begin(), stretch.end(), std::back_inserter(findings));
  }
  return findings;
}

std::vector<std::string> CheckStory(const CheckInput& input) {
  std::vector<std::string> lines;
  for (const Finding& finding : CheckFindings(input)) {
    // Notes describe something the import has already settled, so the plain lines carry errors and
    // warnings only.
    if (finding.kind != Finding::Kind::Note) {
      lines.push_back(finding.Summary());
    }
  }
  return lines;
}

} // namespace Orvanel::Story
