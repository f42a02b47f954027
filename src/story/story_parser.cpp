#include "story/story_parser.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>

#include "platform/numbers.hpp"
#include "platform/parallel.hpp"
#include "story/compact_story.hpp"
#include "story/slicing.hpp"
#include "story/story_document.hpp"
#include "story/story_formats.hpp"
#include "story/story_sources.hpp"
#include "story/twine_html.hpp"
#include "story/utf.hpp"

namespace Orvanel::Story {

namespace {

using JSON::LevelType;
using JSON::Links;
using Platform::Json::Node;
namespace Slicing = Story::Slicing;

// The variables the game reads, in reading order.
enum Variable : std::uint8_t {
  Money,
  Audience,
  Rating,
  Subscribers,
  Character,
  Clothes,
  SpeakingCharacter,
  Background,
  Type,
  InfoLink,
  Timer,
  Developer,
  Designer,
  Product,
  Office,
  Assistant,
  Lawyer,
  Diamonds,
  VariableCount
};

constexpr std::array<std::string_view, VariableCount> VariableNames = {"money",
                                                                       "audience",
                                                                       "rating",
                                                                       "subscribers",
                                                                       "character",
                                                                       "clothes",
                                                                       "speaking_character",
                                                                       "background",
                                                                       "type",
                                                                       "info_link",
                                                                       "timer",
                                                                       "developer",
                                                                       "designer",
                                                                       "product",
                                                                       "office",
                                                                       "assistant",
                                                                       "lawyer",
                                                                       "diamonds"};

constexpr std::size_t LongestName = 18; // "speaking_character"

// How an assignment is written after "(set: $" and the name. The game takes the value of the
// spaced, right-spaced and unspaced forms; the last form is only recorded for the author tool.
enum Form : std::uint8_t { Spaced, Word, RightSpaced, Unspaced, BlankBeforeOnly, FormCount };

constexpr std::string_view AssignmentOpening = "(set: $";
constexpr std::string_view NoText{};
constexpr std::size_t Nowhere = std::string_view::npos;
// Value starts are kept in 32 bits: a passage body longer than that is not a story.
constexpr std::uint32_t NoValue = 0xFFFFFFFFu;

std::optional<Variable> VariableOf(std::string_view token) {
  for (std::size_t v = 0; v < VariableCount; ++v) {
    // Lengths and first letters first: most names are told apart without a comparison call.
    const std::string_view name = VariableNames[v];
    if (name.size() == token.size() && name[0] == token[0] && name == token) {
      return static_cast<Variable>(v);
    }
  }
  return std::nullopt;
}

// Where the value of the first assignment of each known variable in each form begins, found in
// one pass over the text. Every prefix "(set: $" + name + operator starts with "(set: $", and a
// name holds neither a blank nor "=", so the name of an occurrence is the text up to the first
// blank or "=" after it: each occurrence belongs to at most one known variable.
class Assignments {
public:
  explicit Assignments(std::string_view text) : text(text) {
    for (auto& forms : valueStart) {
      forms.fill(NoValue);
    }
    if (text.size() >= NoValue) {
      return;
    }
    // Searched by its "$", which prose seldom holds, rather than by every "(".
    for (std::size_t at = Slicing::FindFirst<char>(text, AssignmentOpening); at != Nowhere;) {
      Record(at + AssignmentOpening.size());
      const std::size_t from = at + AssignmentOpening.size();
      const std::size_t next = Slicing::FindFirst<char>(text.substr(from), AssignmentOpening);
      at = next == Nowhere ? Nowhere : from + next;
    }
  }

  // The text between the form's first prefix and the nearest ")" after it, when both are there.
  std::optional<std::string_view> Value(Variable variable, Form form) const {
    const std::uint32_t start = valueStart[variable][form];
    if (start == NoValue) {
      return std::nullopt;
    }
    const std::size_t close = text.find(')', start);
    if (close == Nowhere) {
      return std::nullopt;
    }
    return text.substr(start, close - start);
  }

  std::string_view Text() const { return text; }

private:
  void Record(std::size_t nameStart) {
    std::size_t nameEnd = nameStart;
    const std::size_t limit = std::min(text.size(), nameStart + LongestName + 1);
    while (nameEnd < limit && text[nameEnd] != ' ' && text[nameEnd] != '=') {
      ++nameEnd;
    }
    if (nameEnd == limit) {
      return;
    }
    const std::optional<Variable> variable =
        VariableOf(text.substr(nameStart, nameEnd - nameStart));
    if (!variable) {
      return;
    }
    // The name ends at a blank or "=", which already tells the spaced forms from the others.
    const std::string_view rest = text.substr(nameEnd);
    const auto at = [&](std::size_t i) { return i < rest.size() ? rest[i] : '\0'; };
    if (rest[0] == ' ') {
      if (at(1) == '=' && at(2) == ' ') {
        Note(*variable, Spaced, nameEnd + 3); // " = "
      }
      if (at(1) == 't' && at(2) == 'o' && at(3) == ' ') {
        Note(*variable, Word, nameEnd + 4); // " to "
      }
      if (at(1) == '=' && (rest.size() == 2 || rest[2] != ' ')) {
        Note(*variable, BlankBeforeOnly, nameEnd + 2); // " =" without a blank after it
      }
    } else {
      if (at(1) == ' ') {
        Note(*variable, RightSpaced, nameEnd + 2); // "= "
      }
      Note(*variable, Unspaced, nameEnd + 1); // "="
    }
  }

  void Note(Variable variable, Form form, std::size_t valueAt) {
    if (valueStart[variable][form] == NoValue) {
      valueStart[variable][form] = static_cast<std::uint32_t>(valueAt);
    }
  }

  std::string_view text;
  // Filled by the constructor; left uninitialised here so that it is written once.
  std::array<std::array<std::uint32_t, FormCount>, VariableCount> valueStart;
};

// Reads the values of one passage, noting what the author tool should hear about.
class PassageReader {
public:
  PassageReader(std::size_t passage, std::vector<StoryProblem>* problems)
      : passage(passage), problems(problems) {}

  // LoadValue for the integer variables.
  std::int32_t LoadValue(const Assignments& text, Variable variable, std::int32_t defaultValue) {
    if (const auto value = text.Value(variable, Spaced)) {
      return Integer(variable, *value, defaultValue);
    }
    if (text.Value(variable, Word)) {
      return defaultValue;
    }
    if (const auto value = text.Value(variable, RightSpaced)) {
      return Integer(variable, *value, defaultValue);
    }
    if (const auto value = text.Value(variable, Unspaced)) {
      return Integer(variable, *value, defaultValue);
    }
    return defaultValue;
  }

  // LoadValue for the decimal variable (the rating): a right-spaced value that does not parse
  // falls through to the unspaced form.
  float LoadValue(const Assignments& text, Variable variable, float defaultValue) {
    if (const auto value = text.Value(variable, Spaced)) {
      if (const auto number = Platform::ParseFloat32(*value)) {
        return *number;
      }
      Report(StoryProblem::Kind::UnreadValue, variable, *value);
      return defaultValue;
    }
    if (text.Value(variable, Word)) {
      return defaultValue;
    }
    const auto rightSpaced = text.Value(variable, RightSpaced);
    if (rightSpaced) {
      if (const auto number = Platform::ParseFloat32(*rightSpaced)) {
        return *number;
      }
    }
    const auto unspaced = text.Value(variable, Unspaced);
    if (unspaced) {
      if (const auto number = Platform::ParseFloat32(*unspaced)) {
        return *number;
      }
    }
    if (rightSpaced || unspaced) {
      Report(StoryProblem::Kind::UnreadValue, variable, rightSpaced ? *rightSpaced : *unspaced);
    }
    return defaultValue;
  }

  // LoadValue for the text variables: the value as written (a view into the text).
  std::string_view LoadValue(const Assignments& text, Variable variable,
                             std::string_view defaultValue) {
    if (const auto value = text.Value(variable, Spaced)) {
      return *value;
    }
    if (text.Value(variable, Word)) {
      return defaultValue;
    }
    if (const auto value = text.Value(variable, RightSpaced)) {
      return *value;
    }
    if (const auto value = text.Value(variable, Unspaced)) {
      return *value;
    }
    return defaultValue;
  }

  void Report(StoryProblem::Kind kind, std::string_view variable, std::string_view value) {
    if (problems != nullptr) {
      problems->push_back({.passage = passage,
                           .kind = kind,
                           .variable = std::string(variable),
                           .value = Utf::ToUtf16(value)});
    }
  }

  void Report(StoryProblem::Kind kind, Variable variable, std::string_view value) {
    Report(kind, VariableNames[variable], value);
  }

  bool Collecting() const { return problems != nullptr; }

private:
  std::int32_t Integer(Variable variable, std::string_view value, std::int32_t defaultValue) {
    if (const auto number = Platform::ParseInt32(value)) {
      return *number;
    }
    // The author wrote a value the game cannot use ("$money - 100", "\"5\"", too large): the
    // field keeps its default rather than the whole story failing.
    Report(StoryProblem::Kind::UnreadValue, variable, value);
    return defaultValue;
  }

  std::size_t passage;
  std::vector<StoryProblem>* problems;
};

// Buffers reused from passage to passage.
struct Scratch {
  std::string working;
  std::string next;
  std::string pair;
  std::string closing;
  std::string display;
  std::string prose;
};

// A working copy of the body that is only copied once something is removed from it. Each removal
// writes into the other of two buffers, so that neither is allocated again passage after passage.
class WorkingBody {
public:
  WorkingBody(std::string_view body, Scratch& scratch) : scratch(scratch), view(body) {}

  std::string_view Text() const { return view; }

  // Returns whether the text changed.
  bool RemoveSlice(std::string_view leftSide, std::string_view rightSide) {
    if (!Slicing::Slice<char>(view, leftSide, rightSide)) {
      return false;
    }
    Slicing::RemoveSliceInto<char>(view, leftSide, rightSide, scratch.next, scratch.pair);
    if (scratch.next.size() == view.size()) {
      return false;
    }
    scratch.working.swap(scratch.next);
    view = scratch.working;
    return true;
  }

private:
  Scratch& scratch;
  std::string_view view;
};

constexpr std::size_t MaxInfoLinks = 10;

// Appends the passage's info links to `out`; returns how many.
std::uint32_t ReadInfoLinks(PassageReader& reader, WorkingBody& working, std::string& closing,
                            const Assignments*& assignments, std::optional<Assignments>& ofWorking,
                            JSON::CompactPassages& out) {
  std::uint32_t entries = 0;
  // A copy: the value points into the text that the removal replaces.
  std::string value(reader.LoadValue(*assignments, InfoLink, NoText));
  while (!value.empty()) {
    out.infoLinks.push_back(out.AddWithoutQuotes(value));
    ++entries;
    closing.assign(value);
    closing.push_back(')');
    if (!working.RemoveSlice("(set: $info_link= ", closing)) {
      // The text did not change, so every further read gives this value again.
      if (entries < MaxInfoLinks) {
        reader.Report(StoryProblem::Kind::RepeatedInfoLink, InfoLink, value);
        const JSON::CompactPassages::Span repeated = out.infoLinks.back();
        out.infoLinks.resize(out.infoLinks.size() + (MaxInfoLinks - entries), repeated);
        entries = MaxInfoLinks;
      }
      break;
    }
    assignments = &ofWorking.emplace(working.Text());
    if (entries == MaxInfoLinks) {
      break;
    }
    value = reader.LoadValue(*assignments, InfoLink, NoText);
  }
  return entries;
}

// The part of a label before the first "|", of a target after it.
std::string_view Label(std::string_view name) {
  const std::size_t bar = name.find('|');
  return bar == Nowhere ? name : name.substr(0, bar);
}

std::string_view Target(std::string_view link) {
  const std::size_t bar = link.find('|');
  return bar == Nowhere ? link : link.substr(bar + 1);
}

void LoadLinks(const std::vector<RawLink>& raw, JSON::CompactPassages& out) {
  for (const RawLink& link : raw) {
    const JSON::CompactPassages::Span name = out.Add(Label(link.name));
    out.links.push_back({.name = name, .link = out.Add(Target(link.link))});
  }
}

// A missing or non-string caption or target reads as empty; "links" that is not an array as none.
void RawLinksOf(const Node& obj, std::vector<RawLink>& links) {
  links.clear();
  if (!obj.IsArray()) {
    return;
  }
  links.reserve(obj.Size());
  static constexpr std::string_view Keys[] = {"name", "link"};
  for (const Node link : obj) {
    links.push_back({.name = link.Member(Keys[0]).String().value_or(std::string_view()),
                     .link = link.Member(Keys[1]).String().value_or(std::string_view())});
  }
}

// An opening "(" that has no ")" of its own is closed by the next ")" after it, and the display
// text loses everything in between.
void NoteUnclosedParenthesis(PassageReader& reader, std::string_view text) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') {
      open.push_back(i);
    } else if (text[i] == ')' && !open.empty()) {
      open.pop_back();
    }
  }
  for (const std::size_t at : open) {
    const std::size_t close = text.find(')', at);
    if (close != Nowhere) {
      reader.Report(StoryProblem::Kind::UnclosedParenthesis, std::string_view(),
                    text.substr(at, close + 1 - at));
      return;
    }
  }
}

void NoteIgnoredForms(PassageReader& reader, const Assignments& body) {
  for (std::size_t v = 0; v < VariableCount; ++v) {
    const auto variable = static_cast<Variable>(v);
    if (const auto value = body.Value(variable, Word)) {
      reader.Report(StoryProblem::Kind::WordForm, variable, *value);
    }
    if (const auto value = body.Value(variable, BlankBeforeOnly)) {
      reader.Report(StoryProblem::Kind::BlankBeforeEquals, variable, *value);
    }
  }
}

// What a passage's JSON object holds for the parser; the views point into the document.
RawPassage& RawPassageOf(const Node& passage, PassageReader& reader, RawPassage& raw) {
  if (!passage.IsObject()) {
    reader.Report(StoryProblem::Kind::NotAnObject, std::string_view(), std::string_view());
  }
  static constexpr std::string_view Keys[] = {"text", "name", "links"};
  Node members[3];
  passage.Members(Keys, 3, members);
  raw.text = members[0].String().value_or(std::string_view());
  const Node& nameNode = members[1];
  raw.name = nameNode.String();
  if (!raw.name && !nameNode.IsMissing()) {
    reader.Report(StoryProblem::Kind::NameNotText, std::string_view(), std::string_view());
  }
  RawLinksOf(members[2], raw.links);
  return raw;
}

void ReadPassage(const RawPassage& raw, PassageReader& reader, Scratch& scratch,
                 JSON::CompactPassages& out) {
  JSON::CompactPassages::Record level;
  const auto unquoted = [&out](std::string_view value) { return out.AddWithoutQuotes(value); };
  const std::string_view body = raw.text;
  if (raw.name) {
    level.hasName = true;
    level.name = out.Add(*raw.name);
  }

  const Assignments fromBody(body);
  level.money = reader.LoadValue(fromBody, Money, std::int32_t{0});
  level.audience = reader.LoadValue(fromBody, Audience, std::int32_t{0});
  level.rating = reader.LoadValue(fromBody, Rating, 0.0F);
  level.subscribers = reader.LoadValue(fromBody, Subscribers, std::int32_t{0});
  level.character = unquoted(reader.LoadValue(fromBody, Character, NoText));
  level.clothes = unquoted(reader.LoadValue(fromBody, Clothes, NoText));
  level.speaking_character = unquoted(reader.LoadValue(fromBody, SpeakingCharacter, NoText));
  level.background = unquoted(reader.LoadValue(fromBody, Background, NoText));
  const std::string_view firstType = reader.LoadValue(fromBody, Type, NoText);
  if (reader.Collecting()) {
    NoteIgnoredForms(reader, fromBody);
  }

  // The first type assignment, in whatever form, leaves the working body.
  WorkingBody working(body, scratch);
  std::optional<Assignments> ofWorking;
  const Assignments* fromWorking = &fromBody;
  if (working.RemoveSlice("(set: $type", ")")) {
    fromWorking = &ofWorking.emplace(working.Text());
  }
  const std::string_view secondType = reader.LoadValue(*fromWorking, Type, NoText);
  level.type = unquoted(firstType);
  if (out.View(level.type) == "screenplay" && !secondType.empty()) {
    level.type = unquoted(secondType);
  }

  level.firstInfoLink = static_cast<std::uint32_t>(out.infoLinks.size());
  level.infoLinkCount =
      ReadInfoLinks(reader, working, scratch.closing, fromWorking, ofWorking, out);
  level.timer = reader.LoadValue(*fromWorking, Timer, std::int32_t{0});
  level.developer = unquoted(reader.LoadValue(*fromWorking, Developer, NoText));
  level.designer = unquoted(reader.LoadValue(*fromWorking, Designer, NoText));
  level.product = unquoted(reader.LoadValue(*fromWorking, Product, NoText));
  level.office = unquoted(reader.LoadValue(*fromWorking, Office, NoText));
  level.assistant = unquoted(reader.LoadValue(*fromWorking, Assistant, NoText));
  level.lawyer = unquoted(reader.LoadValue(*fromWorking, Lawyer, NoText));
  level.diamonds = reader.LoadValue(*fromWorking, Diamonds, std::int32_t{0});

  const std::string_view text = working.Text();
  if (text.find("(available if") != Nowhere) {
    const auto condition = Slicing::Slice<char>(text, "(available if rating= ", ")");
    if (condition) {
      level.availableIf = out.Add(*condition);
    }
  }
  if (reader.Collecting()) {
    NoteUnclosedParenthesis(reader, text);
  }
  if (raw.code != StoryFormatKind::None) {
    // The format's code is not the reader's: it leaves the text before the game's own reading.
    scratch.prose.clear();
    std::size_t from = 0;
    for (const auto& [begin, end] : CodeSpans(raw.code, text)) {
      scratch.prose.append(text.substr(from, begin - from));
      from = end;
    }
    if (from > 0) {
      scratch.prose.append(text.substr(from));
      Slicing::ConfigureGameText<char>(scratch.prose, scratch.display);
    } else {
      Slicing::ConfigureGameText<char>(text, scratch.display);
    }
  } else {
    Slicing::ConfigureGameText<char>(text, scratch.display);
  }
  level.text = out.Add(scratch.display);
  level.firstLink = static_cast<std::uint32_t>(out.links.size());
  level.linkCount = static_cast<std::uint32_t>(raw.links.size());
  LoadLinks(raw.links, out);
  out.records.push_back(level);
}

// Passages per part: enough that starting a part costs nothing next to reading it.
constexpr std::size_t PassagesPerPart = 512;

// `source()` makes the part's own reader of passages: `read(i, reader, raw)` gives passage i as
// the parser reads it, or nullptr when its text cannot be read.
template <class Source>
void ReadPart(std::size_t begin, std::size_t end, bool collect, const Source& source,
              TablePart& part) {
  auto read = source();
  JSON::CompactPassages& out = part.passages;
  out.records.reserve(end - begin);
  Scratch scratch;
  RawPassage raw;
  for (std::size_t i = begin; i < end; ++i) {
    PassageReader reader(i, collect ? &part.problems : nullptr);
    const RawPassage* passage = read(i, reader, raw);
    if (passage == nullptr) {
      part.unreadable = true;
      return;
    }
    ReadPassage(*passage, reader, scratch, out);
  }
}

void Shift(JSON::CompactPassages::Span& span, std::uint32_t by) {
  span.offset += by;
}

void Shift(JSON::CompactPassages::Record& record, std::uint32_t text, std::uint32_t infoLinks,
           std::uint32_t links) {
  for (JSON::CompactPassages::Span* span :
       {&record.text, &record.name, &record.character, &record.clothes, &record.speaking_character,
        &record.background, &record.type, &record.availableIf, &record.developer, &record.designer,
        &record.product, &record.office, &record.assistant, &record.lawyer}) {
    Shift(*span, text);
  }
  record.firstInfoLink += infoLinks;
  record.firstLink += links;
}

// Where each part's strings, info links and links begin in the joined table.
struct PartStart {
  std::size_t text = 0;
  std::size_t records = 0;
  std::size_t infoLinks = 0;
  std::size_t links = 0;
};

// The parts one after another, as one reading of all passages would have left them; copied in
// parallel, each part into its own place.
JSON::CompactPassages Join(std::vector<TablePart>& parts, const std::vector<PartStart>& starts) {
  const PartStart& total = starts.back();
  JSON::CompactPassages joined;
  joined.text.resize(total.text);
  joined.records.resize(total.records);
  joined.infoLinks.resize(total.infoLinks);
  joined.links.resize(total.links);
  Platform::ForEachPart(parts.size(), [&](std::size_t k) {
    const JSON::CompactPassages& part = parts[k].passages;
    const PartStart& start = starts[k];
    const auto text = static_cast<std::uint32_t>(start.text);
    std::copy(part.text.begin(), part.text.end(), joined.text.begin() + start.text);
    auto record = joined.records.begin() + static_cast<std::ptrdiff_t>(start.records);
    for (JSON::CompactPassages::Record shifted : part.records) {
      Shift(shifted, text, static_cast<std::uint32_t>(start.infoLinks),
            static_cast<std::uint32_t>(start.links));
      *record++ = shifted;
    }
    auto infoLink = joined.infoLinks.begin() + static_cast<std::ptrdiff_t>(start.infoLinks);
    for (JSON::CompactPassages::Span span : part.infoLinks) {
      Shift(span, text);
      *infoLink++ = span;
    }
    auto link = joined.links.begin() + static_cast<std::ptrdiff_t>(start.links);
    for (JSON::CompactPassages::Link shifted : part.links) {
      Shift(shifted.name, text);
      Shift(shifted.link, text);
      *link++ = shifted;
    }
    parts[k] = TablePart(); // its memory back before the next part is copied
  });
  return joined;
}

// The table from parts read from `count` passages (`source` as for ReadPart). A story whose
// strings would not fit the table's 32-bit offsets once joined is read again in one part, which
// gives such strings the single reading's empty text. Null when a passage is unreadable.
template <class Source>
std::shared_ptr<const JSON::LevelTable> Assemble(std::vector<TablePart>& parts, std::size_t count,
                                                 const Source& source,
                                                 std::vector<StoryProblem>* problems) {
  if (std::any_of(parts.begin(), parts.end(), [](const TablePart& p) { return p.unreadable; })) {
    return nullptr;
  }
  const bool collect = problems != nullptr;
  const auto keepProblems = [&](TablePart& part) {
    if (collect) {
      problems->insert(problems->end(), std::make_move_iterator(part.problems.begin()),
                       std::make_move_iterator(part.problems.end()));
    }
  };
  if (parts.size() == 1) {
    keepProblems(parts[0]);
    return std::make_shared<const JSON::LevelTable>(std::move(parts[0].passages));
  }
  std::vector<PartStart> starts(parts.size() + 1);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const JSON::CompactPassages& part = parts[k].passages;
    starts[k + 1] = {.text = starts[k].text + part.text.size(),
                     .records = starts[k].records + part.records.size(),
                     .infoLinks = starts[k].infoLinks + part.infoLinks.size(),
                     .links = starts[k].links + part.links.size()};
  }
  if (starts.back().text > 0xFFFFFFFFu) {
    parts.clear();
    TablePart whole;
    ReadPart(0, count, collect, source, whole);
    keepProblems(whole);
    return std::make_shared<const JSON::LevelTable>(std::move(whole.passages));
  }
  for (TablePart& part : parts) {
    keepProblems(part);
  }
  return std::make_shared<const JSON::LevelTable>(Join(parts, starts));
}

// Reads `count` passages into the table, in parts on every core when the story is long.
template <class Source>
std::shared_ptr<const JSON::LevelTable> BuildInParts(std::size_t count, const Source& source,
                                                     std::vector<StoryProblem>* problems) {
  const std::size_t lanes = Platform::ParallelLanes();
  const std::size_t partCount =
      lanes == 1 ? 1 : std::clamp<std::size_t>(count / PassagesPerPart, 1, lanes * 4);
  std::vector<TablePart> parts(partCount);
  const auto bounds = [&](std::size_t k) { return k * count / partCount; };
  Platform::ForEachPart(partCount, [&](std::size_t k) {
    ReadPart(bounds(k), bounds(k + 1), problems != nullptr, source, parts[k]);
  });
  return Assemble(parts, count, source, problems);
}

// The texts of a story's passages as the delimiting finds them, handed to the readers of the
// parts in blocks of PassagesPerPart while it goes on: a block never moves once it is handed out,
// and it keeps the pieces of the document its texts stand in until its part is read. While many
// blocks wait for a reader, the delimiting lane reads one itself before it goes on, so that a
// document read in pieces is held only a few pieces at a time.
class DelimitedPassages {
public:
  explicit DelimitedPassages(std::size_t readers) : mostWaiting(2 * readers + 2) {}

  // True when many blocks wait for a reader: the caller reads one.
  bool Add(std::string_view passage, const std::shared_ptr<const void>& held) {
    if (!filling) {
      filling = std::make_unique<Block>();
    }
    filling->texts[filled++] = passage;
    filling->bytes += passage.size();
    if (held && (filling->holds.empty() || filling->holds.back() != held)) {
      filling->holds.push_back(held);
    }
    return filled == PassagesPerPart && Hand();
  }

  // No more passages come; `complete` tells whether the story could be delimited to its end.
  void Finish(bool complete) {
    if (filled > 0) {
      Hand();
    }
    const std::lock_guard lock(mutex);
    finished = true;
    failed = failed || !complete;
    changed.notify_all();
  }

  // A reader failed: nobody waits for the others any more.
  void Abort() {
    const std::lock_guard lock(mutex);
    failed = true;
    changed.notify_all();
  }

  // The next part nobody reads yet, once it is delimited: its index, its passages and their
  // bytes; no passages when every part is taken or the delimiting failed. Each handed part wakes
  // one reader. Once read, the part goes back by Read.
  struct Part {
    std::size_t index = 0;
    std::span<const std::string_view> texts;
    std::size_t bytes = 0;
  };
  // `wait`: for one to be delimited (the delimiting lane itself does not wait).
  Part NextPart(bool wait = true) {
    std::unique_lock lock(mutex);
    if (wait) {
      changed.wait(lock, [&] { return failed || finished || taken < blocks.size(); });
    }
    if (failed || taken >= blocks.size()) {
      return {.index = taken};
    }
    const std::size_t k = taken++;
    const Block& block = *blocks[k];
    return {.index = k, .texts = {block.texts.data(), block.count}, .bytes = block.bytes};
  }

  // Part k is read: the pieces it held may go.
  void Read(std::size_t k) {
    std::unique_ptr<Block> done;
    const std::lock_guard lock(mutex);
    done = std::move(blocks[k]);
  }

  bool Failed() {
    const std::lock_guard lock(mutex);
    return failed;
  }
  std::size_t Parts() {
    const std::lock_guard lock(mutex);
    return blocks.size();
  }

private:
  struct Block {
    std::array<std::string_view, PassagesPerPart> texts;
    std::size_t count = 0;
    std::size_t bytes = 0;
    std::vector<std::shared_ptr<const void>> holds;
  };

  // Whether many blocks now wait for a reader.
  bool Hand() {
    filling->count = filled;
    const std::lock_guard lock(mutex);
    filled = 0;
    if (failed) {
      filling.reset(); // nobody reads it: the pieces it holds go at once
      return false;
    }
    blocks.push_back(std::move(filling));
    changed.notify_one();
    return blocks.size() - taken > mostWaiting;
  }

  const std::size_t mostWaiting;
  std::unique_ptr<Block> filling; // the block being filled, by the delimiting alone
  std::size_t filled = 0;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::unique_ptr<Block>> blocks; // null once read
  std::size_t taken = 0;                      // parts handed to readers
  bool finished = false;
  bool failed = false;
};

// Makes the readers of a source of passages whose texts are JSON (`textOf(i)` is passage i's):
// each reader parses with a JSON reader of its own, whose buffers stay warm from passage to
// passage.
template <class TextOf> auto JsonTextSource(TextOf textOf) {
  return [textOf] {
    return [textOf, json = std::make_shared<Platform::Json::Reader>()](
               std::size_t i, PassageReader& reader, RawPassage& raw) -> const RawPassage* {
      const Node passage = json->ReadInPlace(textOf(i));
      return passage.IsMissing() ? nullptr : &RawPassageOf(passage, reader, raw);
    };
  };
}

// Reads the passages of part k.
void ReadDelimitedPart(std::size_t k, std::span<const std::string_view> texts, bool collect,
                       TablePart& part) {
  const auto source =
      JsonTextSource([texts, k](std::size_t i) { return texts[i - k * PassagesPerPart]; });
  ReadPart(k * PassagesPerPart, k * PassagesPerPart + texts.size(), collect, source, part);
}

// Room for the table's records, links and info links as a first stretch of the story shows
// them: `bytes` of the document gave `part`, and the document has `size`. Reserved room that is
// never written to is never touched; what the guess falls short of grows as usual.
void ReserveLike(const JSON::CompactPassages& part, std::size_t bytes, std::size_t size,
                 JSON::CompactPassages& table) {
  if (bytes == 0) {
    return;
  }
  // Never more than twice the document's size for each: a guess, not a promise.
  const auto scaled = [&](std::size_t count, std::size_t itemSize) {
    const double guess =
        static_cast<double>(count) * 1.25 * static_cast<double>(size) / static_cast<double>(bytes);
    return std::min(static_cast<std::size_t>(guess) + 64, 2 * size / itemSize);
  };
  table.records.reserve(scaled(part.records.size(), sizeof(JSON::CompactPassages::Record)));
  table.links.reserve(scaled(part.links.size(), sizeof(JSON::CompactPassages::Link)));
  table.infoLinks.reserve(scaled(part.infoLinks.size(), sizeof(JSON::CompactPassages::Span)));
}

// The parts of the table, joined in story order as they are read: each is copied into the table
// and freed as soon as the parts before it are in, by whichever reader has it when its turn
// comes, so that the parts in memory beside the table stay few.
class PartsInOrder {
public:
  PartsInOrder(std::size_t documentSize, std::vector<StoryProblem>* problems)
      : documentSize(documentSize), problems(problems) {}

  void Offer(std::size_t k, std::unique_ptr<TablePart> part, std::size_t bytes) {
    std::unique_lock lock(mutex);
    waiting[k] = {std::move(part), bytes};
    if (appending) {
      return; // the reader appending takes it up when its turn comes
    }
    appending = true;
    for (auto next = waiting.find(joinedParts); next != waiting.end();
         next = waiting.find(joinedParts)) {
      Waiting turn = std::move(next->second);
      waiting.erase(next);
      lock.unlock();
      Append(*turn.part, turn.bytes);
      turn.part.reset();
      lock.lock();
      ++joinedParts;
    }
    appending = false;
  }

  // The table once every one of `parts` parts is in; null when a passage could not be read or
  // the strings would not fit the table's offsets.
  std::shared_ptr<const JSON::LevelTable> Table(std::size_t parts) {
    if (broken || joinedParts != parts) {
      return nullptr;
    }
    return std::make_shared<const JSON::LevelTable>(std::move(joined));
  }

private:
  struct Waiting {
    std::unique_ptr<TablePart> part;
    std::size_t bytes = 0;
  };

  void Append(TablePart& part, std::size_t bytes) {
    const JSON::CompactPassages& from = part.passages;
    broken = broken || part.unreadable || joined.text.size() + from.text.size() > 0xFFFFFFFFu;
    if (broken) {
      return;
    }
    if (joinedParts == 0) {
      joined.text.reserve(documentSize);
      ReserveLike(from, bytes, documentSize, joined);
    }
    const auto text = static_cast<std::uint32_t>(joined.text.size());
    const auto infoLinks = static_cast<std::uint32_t>(joined.infoLinks.size());
    const auto links = static_cast<std::uint32_t>(joined.links.size());
    joined.text.resize(text + from.text.size()); // not cleared: written at once
    std::copy(from.text.begin(), from.text.end(), joined.text.begin() + text);
    for (JSON::CompactPassages::Record record : from.records) {
      Shift(record, text, infoLinks, links);
      joined.records.push_back(record);
    }
    for (JSON::CompactPassages::Span span : from.infoLinks) {
      Shift(span, text);
      joined.infoLinks.push_back(span);
    }
    for (JSON::CompactPassages::Link link : from.links) {
      Shift(link.name, text);
      Shift(link.link, text);
      joined.links.push_back(link);
    }
    if (problems != nullptr) {
      problems->insert(problems->end(), std::make_move_iterator(part.problems.begin()),
                       std::make_move_iterator(part.problems.end()));
    }
  }

  const std::size_t documentSize;
  std::vector<StoryProblem>* problems;
  std::mutex mutex;
  std::map<std::size_t, Waiting> waiting;
  std::size_t joinedParts = 0;
  bool appending = false;
  // Written by the one reader appending, read once every reader is done.
  bool broken = false;
  JSON::CompactPassages joined;
};

} // namespace

std::shared_ptr<const JSON::LevelTable>
BuildLevelTable(const Node& passages, std::vector<StoryProblem>* problems, StoryFormatKind code) {
  std::vector<Node> nodes;
  nodes.reserve(passages.Size());
  for (const Node passage : passages) {
    nodes.push_back(passage);
  }
  const auto source = [&nodes, code] {
    return [&nodes, code](std::size_t i, PassageReader& reader, RawPassage& raw) {
      raw.code = code;
      return &RawPassageOf(nodes[i], reader, raw);
    };
  };
  return BuildInParts(nodes.size(), source, problems);
}

namespace {

// The readers of passages another reader already found: passage i is `passages[i]`.
auto FoundSource(std::span<const RawPassage> passages) {
  return [passages] {
    return [passages](std::size_t i, PassageReader&, RawPassage&) { return &passages[i]; };
  };
}

} // namespace

std::shared_ptr<const JSON::LevelTable> BuildLevelTable(const std::vector<RawPassage>& passages,
                                                        std::vector<StoryProblem>* problems,
                                                        StoryFormatKind code) {
  if (code == StoryFormatKind::None) {
    return BuildInParts(passages.size(), FoundSource(passages), problems);
  }
  const auto source = [&passages, code] {
    return [&passages, code](std::size_t i, PassageReader&, RawPassage& raw) {
      raw = passages[i];
      raw.code = code;
      return &raw;
    };
  };
  return BuildInParts(passages.size(), source, problems);
}

void ReadTablePart(std::span<const RawPassage> passages, TablePart& part) {
  ReadPart(0, passages.size(), false, FoundSource(passages), part);
}

std::shared_ptr<const JSON::LevelTable> JoinTableParts(std::vector<TablePart>& parts,
                                                       const std::vector<RawPassage>& passages) {
  if (parts.empty()) {
    parts.emplace_back();
  }
  return Assemble(parts, passages.size(), FoundSource(passages), nullptr);
}

namespace {

// Hands every passage's text, with what keeps it valid, to `element`; false when the text is not
// a story export that reads as JSON (see Json::SplitRootArray).
using PassageSplit = std::function<bool(const Platform::Json::PieceElement& element)>;

// A story that is not worth a second lane, or a machine with one: each passage is read as the
// delimiting finds it, on this thread, into one part, with one JSON reader whose buffers every
// passage reuses. Nothing of the whole document is kept but the table being built.
std::shared_ptr<const JSON::LevelTable> ReadInOnePass(const PassageSplit& split, std::size_t size,
                                                      std::vector<StoryProblem>* problems) {
  TablePart part;
  Platform::Json::Reader json;
  Scratch scratch;
  RawPassage raw;
  std::size_t index = 0;
  std::size_t bytes = 0;
  bool readable = true;
  const bool complete = split([&](std::string_view passageText, const auto& /*held*/) {
    if (!readable) {
      return;
    }
    if (index == 0) {
      // The table's strings are pieces of the document's: room for all of them at once
      // spares the copies (and the twice as large peak) of a buffer that grows by doubling.
      // Room not written to is never touched. Made once a passage is found, so that a
      // reader that cannot split the text asks for nothing.
      part.passages.text.reserve(size);
    } else if (index == PassagesPerPart) {
      ReserveLike(part.passages, bytes, size, part.passages); // the same for the records
    }
    bytes += passageText.size();
    PassageReader reader(index++, problems != nullptr ? &part.problems : nullptr);
    const Node passage = json.ReadInPlace(passageText);
    if (passage.IsMissing()) {
      readable = false;
      return;
    }
    ReadPassage(RawPassageOf(passage, reader, raw), reader, scratch, part.passages);
  });
  if (!complete || !readable) {
    return nullptr;
  }
  if (problems != nullptr) {
    problems->insert(problems->end(), std::make_move_iterator(part.problems.begin()),
                     std::make_move_iterator(part.problems.end()));
  }
  return std::make_shared<const JSON::LevelTable>(std::move(part.passages));
}

// One lane delimits the passages while the others read the parts already delimited; each part
// joins the table as soon as those before it have.
std::shared_ptr<const JSON::LevelTable> ReadInLanes(const PassageSplit& split, std::size_t size,
                                                    std::size_t lanes,
                                                    std::vector<StoryProblem>* problems) {
  DelimitedPassages delimited(lanes - 1);
  PartsInOrder table(size, problems);
  const bool collect = problems != nullptr;
  // Reads the next part; false when none is left (or, without `wait`, none is delimited yet).
  const auto readPart = [&](bool wait) {
    const DelimitedPassages::Part next = delimited.NextPart(wait);
    if (next.texts.empty()) {
      return false;
    }
    auto part = std::make_unique<TablePart>();
    ReadDelimitedPart(next.index, next.texts, collect, *part);
    delimited.Read(next.index);
    table.Offer(next.index, std::move(part), next.bytes);
    return true;
  };
  const auto readParts = [&] {
    try {
      while (readPart(true)) {
      }
    } catch (...) {
      delimited.Abort(); // the blocks delimited after it are dropped
      throw;
    }
  };
  const auto delimit = [&] {
    try {
      delimited.Finish(split([&](std::string_view passage, const auto& held) {
        if (delimited.Add(passage, held)) {
          readPart(false); // many wait: one read here before the delimiting goes on
        }
      }));
    } catch (...) {
      delimited.Finish(false); // the readers waiting for passages stop
      throw;
    }
  };
  Platform::ForEachPart(lanes, [&](std::size_t lane) {
    if (lane == 0) {
      delimit();
    }
    readParts();
  });
  if (delimited.Failed()) {
    return nullptr;
  }
  if (delimited.Parts() == 0) {
    return std::make_shared<const JSON::LevelTable>(JSON::CompactPassages());
  }
  return table.Table(delimited.Parts());
}

std::shared_ptr<const JSON::LevelTable> ReadSplit(const PassageSplit& split, std::size_t size,
                                                  std::vector<StoryProblem>* problems) {
  // A lane for every stretch of the text that is worth one.
  constexpr std::size_t BytesPerLane = std::size_t{512} << 10;
  const std::size_t lanes =
      std::clamp<std::size_t>(size / BytesPerLane, 1, Platform::ParallelLanes());
  return lanes == 1 ? ReadInOnePass(split, size, problems)
                    : ReadInLanes(split, size, lanes, problems);
}

// The members that tell Twine's JSON story (no "startnode", a "start" or a "format") from the
// JSON export, whose passages read alike.
constexpr std::array<std::string_view, 4> StoryMembers = {"\"startnode\"", "\"start\"",
                                                          "\"format\"", "\"formatVersion\""};

bool ExportByMembers(const std::array<bool, 4>& has) {
  return has[0] || !(has[1] || has[2] || has[3]);
}

// Only the JSON export is read passage by passage; every other form (the compact one, Twine's
// page, Twee, Twine's JSON story) is read whole by its own reader.
bool ReadsAsTheExport(std::string_view text) {
  if (LooksLikeCompactStory(text) || FormOfText(text) != StoryForm::JsonExport) {
    return false;
  }
  std::array<bool, 4> has{};
  for (std::size_t k = 0; k < StoryMembers.size(); ++k) {
    has[k] = text.find(StoryMembers[k]) != std::string_view::npos;
  }
  return ExportByMembers(has);
}

// The same for a text read a piece at a time: each piece is seen on its way to the reader, a
// member split across two pieces too.
class ExportWatch {
public:
  void See(std::string_view piece) {
    for (std::size_t i = 0; !opened && i < piece.size(); ++i) {
      const char c = piece[i];
      if (mark < Bom.size() && c == Bom[mark]) {
        ++mark; // a byte-order mark, maybe split across pieces
      } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        opened = true;
        json = (mark == 0 || mark == Bom.size()) && (c == '{' || c == '[');
      }
    }
    // The last bytes seen, joined to this piece's first: a member across the join is found.
    window.append(piece.substr(0, std::min<std::size_t>(piece.size(), Overlap)));
    Search(window);
    Search(piece);
    if (piece.size() >= Overlap) {
      window.assign(piece.substr(piece.size() - Overlap));
    } else if (window.size() > Overlap) {
      window.erase(0, window.size() - Overlap);
    }
  }
  bool Export() const { return json && ExportByMembers(has); }

private:
  static constexpr std::size_t Overlap = 16; // longer than every member's name
  static constexpr std::string_view Bom = "\xEF\xBB\xBF";
  void Search(std::string_view text) {
    for (std::size_t k = 0; k < StoryMembers.size(); ++k) {
      has[k] = has[k] || text.find(StoryMembers[k]) != std::string_view::npos;
    }
  }
  bool opened = false;
  std::size_t mark = 0;
  bool json = false;
  std::array<bool, 4> has{};
  std::string window;
};

} // namespace

std::shared_ptr<const JSON::LevelTable>
BuildLevelTableInPlace(std::string_view text, std::vector<StoryProblem>* problems) {
  if (!ReadsAsTheExport(text)) {
    return nullptr;
  }
  const PassageSplit split = [text](const Platform::Json::PieceElement& element) {
    return Platform::Json::SplitRootArray(
        text, "passages", [&element](std::string_view passage) { element(passage, nullptr); });
  };
  return ReadSplit(split, text.size(), problems);
}

std::shared_ptr<const JSON::LevelTable>
BuildLevelTableInPieces(const Platform::Json::ReadPiece& read, std::size_t size,
                        std::vector<StoryProblem>* problems, std::size_t pieceSize) {
  ExportWatch watch;
  const Platform::Json::ReadPiece watched = [&read, &watch](char* into, std::size_t count) {
    const std::ptrdiff_t got = read(into, count);
    if (got > 0) {
      watch.See(std::string_view(into, static_cast<std::size_t>(got)));
    }
    return got;
  };
  const PassageSplit split = [&watched, pieceSize](const Platform::Json::PieceElement& element) {
    return Platform::Json::SplitRootArray(watched, "passages", element, pieceSize);
  };
  std::shared_ptr<const JSON::LevelTable> table = ReadSplit(split, size, problems);
  if (!table) {
    return nullptr;
  }
  // The members after the passages tell the forms apart too: the rest is seen before the table
  // is taken.
  std::string rest(std::size_t{64} << 10, '\0');
  while (watched(rest.data(), rest.size()) > 0) {
  }
  if (!watch.Export()) {
    if (problems != nullptr) {
      problems->clear();
    }
    return nullptr;
  }
  return table;
}

StoryParse ParseStory(const std::string& text, std::string_view path, bool collectProblems) {
  StoryParse parse;
  if (text.capacity() - text.size() >= Platform::Json::Padding) {
    parse.table = BuildLevelTableInPlace(text, collectProblems ? &parse.problems : nullptr);
    if (parse.table) {
      return parse;
    }
    parse.problems.clear();
  }
  const LoadedDocument document = LoadDocument(text, path);
  if (!document.ok()) {
    parse.error = document.error;
    return parse;
  }
  parse.table = BuildLevelTable(document.passages, collectProblems ? &parse.problems : nullptr);
  return parse;
}

bool IsReadVariable(std::string_view name) {
  return std::find(VariableNames.begin(), VariableNames.end(), name) != VariableNames.end();
}

} // namespace Orvanel::Story
