/*
 * Recognises the form of a story's text and turns Twee source or Twine's JSON story into a
 * TwineImport whose `json` is written in the export's shape. ImportTwee cuts the text at its "::"
 * lines and ImportTwineJson walks a parsed root. Both collect owned SourcePassage records and
 * settle the start passage's name before WriteExport writes the JSON. Bad input comes back as a
 * non-null import with `error` set, so callers must look at `error` before using the rest. A JSON
 * text is told apart in two steps: FormOfText answers JsonExport, and IsTwineJson decides once the
 * root is parsed.
 */
#include "story/story_sources.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace Orvanel::Story {

namespace {

constexpr std::string_view StartName = "Start";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Offsets into the result are three bytes short of the file's when a mark was removed, so this
// suits recognition and header reading but not ImportTwee, which reports file offsets.
std::string_view WithoutMark(std::string_view text) {
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
    text.remove_prefix(ByteOrderMark.size());
  }
  return text;
}

// The import with room for the anchors of its passages, which TextAnchors only looks at.
struct SourceImport : TwineImport {
  // One (decoded offset, file offset) pair per passage. The spans in `passages` point into this
  // vector, so it must not be resized once they are set; the shared import keeps it alive.
  std::vector<std::pair<std::size_t, std::size_t>> anchors;
};

// A passage of either form, its strings owned, before the start passage is known.
struct SourcePassage {
  std::string name;
  std::string text;
  std::vector<std::string> tags;
  std::size_t textStart = 0; // the byte of the file its text begins at (Twee only)
};

// Splits at the first "|", the same rule the HTML import applies: "Go|Hall" gives "Hall", and
// "a|b|Hall" gives "b|Hall".
std::string_view LoaderTarget(std::string_view link) {
  const std::size_t bar = link.find('|');
  return bar == std::string_view::npos ? link : link.substr(bar + 1);
}

// The passages written as the JSON export the published page of the same story reads as: pids
// counted from 1 in order, as a page made from the source numbers them; the start passage read
// as "Start" when no passage has that name, and links to it with it.
void WriteExport(SourceImport& story, const std::vector<SourcePassage>& passages,
                 std::string_view start, bool startAsStart) {
  // With duplicate names the first passage is the start; the later ones keep their name.
  const auto startAt =
      std::find_if(passages.begin(), passages.end(),
                   [&](const SourcePassage& passage) { return passage.name == start; });
  const bool namesStart =
      std::any_of(passages.begin(), passages.end(),
                  [](const SourcePassage& passage) { return passage.name == StartName; });
  // Settled before the passages are written, because the link loop below compares against
  // `startName` and `startRenamed`. `startName` keeps the name as the source has it even when the
  // export says "Start", and stays empty when no passage matches, which both importers test
  // afterwards.
  if (startAt != passages.end()) {
    story.startName = std::string(start);
    story.startRenamed = startAsStart && start != StartName && !namesStart;
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < passages.size(); ++i) {
    const SourcePassage& passage = passages[i];
    nlohmann::ordered_json links = nlohmann::ordered_json::array();
    for (const TwineLink& link : ReadTwineLinks(passage.text)) {
      if (story.startRenamed && LoaderTarget(link.link) == story.startName) {
        // For "[[Go|Hall]]" ReadTwineLinks gives "Go|Hall" as both name and link. With "Hall"
        // renamed, the link becomes name "Go" and link "Start"; left uncut, the name would still
        // carry the old target.
        const std::string_view name = link.name;
        links.push_back({{"name", name.substr(0, name.find('|'))}, {"link", StartName}});
      } else {
        links.push_back({{"name", link.name}, {"link", link.link}});
      }
    }
    // Compared by position and not by name, so a second passage with the start's name is not
    // renamed too.
    const bool isStart = story.startRenamed && startAt == passages.begin() + static_cast<long>(i);
    list.push_back({{"text", passage.text},
                    {"links", std::move(links)},
                    {"name", isStart ? std::string(StartName) : passage.name},
                    {"pid", std::to_string(i + 1)}});
    if (!passage.tags.empty()) {
      list.back()["tags"] = passage.tags;
    }
  }
  nlohmann::ordered_json root = {{"passages", std::move(list)}};
  if (!story.storyName.empty()) {
    root["name"] = story.storyName;
  }
  // Index plus one is the pid given above: a start passage at index 2 has pid "3" and "startnode"
  // "3". Without a start passage the member is left out.
  if (startAt != passages.end()) {
    root["startnode"] = std::to_string(startAt - passages.begin() + 1);
  }
  // With `replace`, bytes that are not valid UTF-8 become U+FFFD; the default handler would throw
  // on them.
  story.json = root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  story.json += '\n';
}

// Twee's escapes: a backslash takes the next character as it is ("\[" is "[", "\\" is "\").
std::string Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
    }
    out += text[i];
  }
  return out;
}

std::string_view TrimmedEnd(std::string_view text) {
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// The first unescaped `c` in `text` from `from`, or npos.
std::size_t FindUnescaped(std::string_view text, char c, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == c) {
      return i;
    }
  }
  return std::string_view::npos;
}

// When `error` is set the other members may be only partly filled. `metadata` is a view into the
// line given to ReadHeader and is valid only as long as that text is.
struct TweeHeader {
  std::string name;
  std::vector<std::string> tags;
  std::string_view metadata; // the "{...}" after the name and tags, as written
  std::string error;         // what is wrong with the header, when something is
};

// ":: Name [tag tag] {"position":"100,200"}": the name ends at the first unescaped "[" or "{".
TweeHeader ReadHeader(std::string_view line) {
  TweeHeader header;
  // The line must start with "::", which the callers check. Trimming the end also drops the "\r"
  // of a CRLF line break.
  line = TrimmedEnd(line.substr(2));
  const std::size_t tagsAt = FindUnescaped(line, '[');
  const std::size_t metaAt = FindUnescaped(line, '{');
  // npos is the largest value, so a missing bracket loses to one that is present, and with neither
  // the name runs to the end of the line.
  const std::size_t nameEnd = std::min(tagsAt, metaAt);
  std::string_view name = line.substr(0, nameEnd);
  // For a name of blanks only the search gives npos, and the minimum removes the whole name, which
  // leads to the error below.
  name.remove_prefix(std::min(name.size(), name.find_first_not_of(" \t")));
  header.name = Unescaped(TrimmedEnd(name));
  if (metaAt != std::string_view::npos) {
    header.metadata = line.substr(metaAt);
  }
  if (header.name.empty()) {
    header.error = "a passage header has no name: write it as \":: Name [tags] {metadata}\"";
    return header;
  }
  // A "[" after the first "{" belongs to the metadata, such as an array in its JSON, and opens no
  // tags.
  if (tagsAt != std::string_view::npos && tagsAt < metaAt) {
    const std::size_t close = FindUnescaped(line, ']', tagsAt + 1);
    if (close == std::string_view::npos) {
      header.error = "the tags of passage \"" + header.name +
                     "\" are not closed: write them as [tag1 tag2], a \"]\" in a tag as \"\\]\"";
      return header;
    }
    // The tags are split at spaces while still escaped, and each piece is unescaped afterwards.
    // Runs of spaces give no empty tags, and "[]" gives none at all.
    std::string_view tags = line.substr(tagsAt + 1, close - tagsAt - 1);
    while (!tags.empty()) {
      const std::size_t begin = tags.find_first_not_of(' ');
      if (begin == std::string_view::npos) {
        break;
      }
      tags.remove_prefix(begin);
      const std::size_t end = std::min(tags.size(), tags.find(' '));
      header.tags.push_back(Unescaped(tags.substr(0, end)));
      tags.remove_prefix(end);
    }
  }
  return header;
}

// Compared exactly, letter case included: a passage tagged "Script" stays a story passage.
bool IsCodeTag(const std::string& tag) {
  return tag == "script" || tag == "stylesheet";
}

// "<path>:<line>:<column>: <message>" for a byte of the text.
std::string Placed(std::string_view path, std::string_view text, std::size_t offset,
                   const std::string& message) {
  const std::string_view before = text.substr(0, offset);
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t lineStart =
      before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return std::string(path) + ":" + std::to_string(line) + ":" +
         std::to_string(offset - lineStart + 1) + ": " + message;
}

// The string member `key` of a JSON object, or empty.
std::string StringMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

// Twee is text that is neither markup nor JSON and has a line that starts with "::" (notes may
// stand before the first passage).
bool LooksLikeTwee(std::string_view text) {
  text = WithoutMark(text);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // Comes before the search for "::", since a page's text may well hold a line that starts with
  // "::". Blank text is not Twee either.
  if (first == std::string_view::npos || text[first] == '{' || text[first] == '[' ||
      text[first] == '<') {
    return false;
  }
  return text.substr(0, 2) == "::" || text.find("\n::") != std::string_view::npos;
}

// JsonExport is also the answer for text that is neither markup nor Twee, empty text included;
// TwineJson is never returned here.
StoryForm FormOfText(std::string_view text) {
  if (LooksLikeHtml(text)) {
    return StoryForm::TwineHtml;
  }
  return LooksLikeTwee(text) ? StoryForm::Twee : StoryForm::JsonExport;
}

std::string_view FormName(StoryForm form) {
  switch (form) {
  case StoryForm::JsonExport:
    return "the JSON export";
  case StoryForm::TwineHtml:
    return "Twine's published HTML";
  case StoryForm::Twee:
    return "Twee 3";
  case StoryForm::TwineJson:
    return "Twine's JSON story";
  }
  return "";
}

bool IsTwineJson(const Platform::Json::Node& root) {
  if (!root.IsObject() || !root.Member("startnode").IsMissing()) {
    return false;
  }
  if (!root.Member("start").IsString() && !root.Member("formatVersion").IsString() &&
      !root.Member("format").IsString()) {
    return false;
  }
  const Platform::Json::Node passages = root.Member("passages");
  if (!passages.IsArray()) {
    return false;
  }
  // One passage with "links" or "pid" is enough to make it the export. An empty list passes, as
  // nothing in it speaks against the story form.
  for (const Platform::Json::Node passage : passages) {
    if (!passage.Member("links").IsMissing() || !passage.Member("pid").IsMissing()) {
      return false;
    }
  }
  return true;
}

std::shared_ptr<TwineImport> ImportTwee(std::string_view file, std::string_view path,
                                        bool startAsStart) {
  auto imported = std::make_shared<SourceImport>();
  SourceImport& story = *imported;
  std::vector<SourcePassage> passages;
  std::optional<std::size_t> dataAt; // where StoryData's text begins
  std::string data;
  // Passages are read header by header: a header is a line that starts with "::"; the text
  // before the first one is not part of the story.
  const std::string_view text = file;
  // The mark is skipped by index and not cut off, so every offset kept below stays an offset into
  // the file.
  std::size_t at = text.substr(0, ByteOrderMark.size()) == ByteOrderMark ? ByteOrderMark.size() : 0;
  while (at < text.size() && text.substr(at, 2) != "::") {
    const std::size_t lineBreak = text.find('\n', at);
    at = lineBreak == std::string_view::npos ? text.size() : lineBreak + 1;
  }
  if (at >= text.size()) {
    at = std::string_view::npos;
  }
  while (at != std::string_view::npos) {
    const std::size_t lineEnd = std::min(text.size(), text.find('\n', at));
    const TweeHeader header = ReadHeader(text.substr(at, lineEnd - at));
    if (!header.error.empty()) {
      story.error = Placed(path, text, at, header.error);
      return imported;
    }
    const std::size_t bodyStart = std::min(text.size(), lineEnd + 1);
    std::size_t next = bodyStart;
    while (next < text.size() && text.substr(next, 2) != "::") {
      const std::size_t lineBreak = text.find('\n', next);
      next = lineBreak == std::string_view::npos ? text.size() : lineBreak + 1;
    }
    // Only the end is trimmed. Blank lines at the beginning stay in the text, because `textStart`
    // must be the file offset of its first byte.
    const std::string_view body = TrimmedEnd(text.substr(bodyStart, next - bodyStart));
    // The special names are tested before the tags, so they are never story passages whatever tags
    // they carry. When one appears twice, the last one counts.
    if (header.name == "StoryTitle") {
      story.storyName = std::string(body);
    } else if (header.name == "StoryData") {
      dataAt = bodyStart;
      data = std::string(body);
    } else if (std::none_of(header.tags.begin(), header.tags.end(), IsCodeTag)) {
      // Passages tagged script or stylesheet are the story's code and style, not passages.
      passages.push_back({.name = header.name,
                          .text = std::string(body),
                          .tags = header.tags,
                          .textStart = bodyStart});
    }
    at = next < text.size() ? next : std::string_view::npos;
  }
  std::string start(StartName);
  if (dataAt) {
    // Parsing without exceptions gives a discarded value for broken or empty text; that is not an
    // object, so the same check reports both cases.
    const nlohmann::json storyData = nlohmann::json::parse(data, nullptr, false);
    if (!storyData.is_object()) {
      story.error = Placed(path, text, *dataAt,
                           "StoryData is not a JSON object: write it as {\"ifid\": \"…\", "
                           "\"format\": \"SugarCube\", \"format-version\": \"2.36.1\", "
                           "\"start\": \"First passage\"}");
      return imported;
    }
    story.format = StringMember(storyData, "format");
    story.formatVersion = StringMember(storyData, "format-version");
    if (const std::string named = StringMember(storyData, "start"); !named.empty()) {
      start = named;
    }
  }
  if (passages.empty()) {
    story.error = std::string(path) +
                  ": the Twee file has no story passages: each passage begins with a line "
                  "\":: Name\" followed by its text";
    return imported;
  }
  WriteExport(story, passages, start, startAsStart);
  // An empty `startName` means WriteExport found no passage called `start`. A story that names no
  // start passage and has no "Start" is let through, its export without "startnode".
  if (story.startName.empty() && start != StartName) {
    story.error = std::string(path) + ": StoryData names the start passage \"" + start +
                  "\", but no passage has that name: name an existing passage in \"start\"";
    return imported;
  }
  // A passage's text is the file's bytes as they stand: one anchor at its end places each byte.
  story.anchors.resize(passages.size());
  story.passages.resize(passages.size());
  for (std::size_t i = 0; i < passages.size(); ++i) {
    const SourcePassage& passage = passages[i];
    // For a 10-byte text at byte 40 the anchor is {10, 50}. PageOffset(3) goes back 7 bytes from
    // 50 and gives 43.
    story.anchors[i] = {passage.text.size(), passage.textStart + passage.text.size()};
    story.passages[i] = {.start = passage.textStart, .points = {&story.anchors[i], 1}};
  }
  return imported;
}

// Looks at every header line, those of special and code passages too, and keeps file order and
// duplicates. Headers with an error or unreadable metadata are passed over silently, as ImportTwee
// is the one to report header errors.
std::vector<std::pair<std::string, std::string>> TweePositions(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> positions;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lineEnd = std::min(text.size(), text.find('\n', at));
    const std::string_view line = text.substr(at, lineEnd - at);
    // Only the first line can have a byte order mark before its "::".
    if (line.substr(0, 2) == "::" || (at == 0 && WithoutMark(line).substr(0, 2) == "::")) {
      const TweeHeader header = ReadHeader(WithoutMark(line));
      if (header.error.empty() && !header.metadata.empty()) {
        // The metadata runs to the end of the line, so any text after the closing "}" makes the
        // parse fail and the position is left out.
        const nlohmann::json metadata = nlohmann::json::parse(header.metadata, nullptr, false);
        if (metadata.is_object()) {
          if (std::string position = StringMember(metadata, "position"); !position.empty()) {
            positions.emplace_back(header.name, std::move(position));
          }
        }
      }
    }
    // Steps past the line break; after a last line without one, `at` exceeds the size and the loop
    // ends.
    at = lineEnd + 1;
  }
  return positions;
}

std::shared_ptr<TwineImport> ImportTwineJson(const Platform::Json::Node& root,
                                             std::string_view path, bool startAsStart) {
  auto imported = std::make_shared<SourceImport>();
  SourceImport& story = *imported;
  // Copies the string out of the node, and gives an empty one when the node holds no string, so a
  // passage without "text" is read as an empty passage.
  const auto text = [](const Platform::Json::Node& node) {
    const std::optional<std::string_view> value = node.String();
    return value ? std::string(*value) : std::string();
  };
  story.storyName = text(root.Member("name"));
  story.format = text(root.Member("format"));
  story.formatVersion = text(root.Member("formatVersion"));
  std::vector<SourcePassage> passages;
  std::size_t index = 0;
  for (const Platform::Json::Node passage : root.Member("passages")) {
    ++index;
    if (!passage.IsObject() || !passage.Member("name").IsString()) {
      story.error = std::string(path) + ": passage " + std::to_string(index) +
                    " of Twine's JSON story is not an object with a \"name\" string";
      return imported;
    }
    std::vector<std::string> tags;
    // Tags that are not strings are skipped, not reported.
    for (const Platform::Json::Node tag : passage.Member("tags")) {
      if (const auto name = tag.String()) {
        tags.emplace_back(*name);
      }
    }
    passages.push_back({.name = text(passage.Member("name")),
                        .text = text(passage.Member("text")),
                        .tags = std::move(tags)});
  }
  std::string start = text(root.Member("start"));
  // A missing or empty "start" falls back to "Start", which keeps the check after WriteExport from
  // rejecting a story that names no start passage.
  if (start.empty()) {
    start = std::string(StartName);
  }
  WriteExport(story, passages, start, startAsStart);
  if (story.startName.empty() && start != StartName) {
    story.error = std::string(path) + ": \"start\" names the passage \"" + start +
                  "\", but no passage has that name: name an existing passage in \"start\"";
  }
  return imported;
}

} // namespace Orvanel::Story
