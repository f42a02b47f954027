/*
 * Reads and writes a story as a compact text in which every count and length stands before the
 * bytes it measures, so texts are cut out by size and never escaped. Reading runs one cursor over
 * the header fields and then the passages, and from the result can also write a JSON export and
 * build the passage table in parallel. Writing takes either a Twine import or a JSON document and
 * brings both to the same raw passages. Reader and writer must change together, and both lean on
 * ReadTwineLinks, since links that a passage's own text already yields are not stored.
 */
#include "story/compact_story.hpp"

#include <algorithm>
#include <charconv>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/parallel.hpp"
#include "story/story_parser.hpp"

namespace Orvanel::Story {

namespace {

void AppendJson(std::string& out, std::string_view text) {
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AppendCount(std::string& out, std::size_t value) {
  out += std::to_string(value);
}

// Reads the file front to back; the first fault stops it with the byte it was found at.
class Cursor {
public:
  Cursor(std::string_view text, std::string_view path) : text(text), path(path) {}

  // A decimal count followed by `end`.
  bool Count(std::size_t& value, char end) {
    // Digits only: a sign, an empty number or a value too large for size_t fails. The end
    // character must follow within the text, so a count cut off by the end of the file is refused
    // too. On failure the position stays put, and the message names the byte where the count
    // begins.
    const char* first = text.data() + at;
    const char* last = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(first, last, value);
    if (fault != std::errc() || stop == last || *stop != end) {
      return Fail("a count was expected");
    }
    at = static_cast<std::size_t>(stop - text.data()) + 1;
    return true;
  }
  // A mismatch is no fault here, which lets ReadPassage test for the optional marks '-' and '=';
  // Expect is the variant that reports.
  bool Is(char c) {
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  bool Expect(char c) { return Is(c) || Fail(std::string("\"") + c + "\" was expected"); }
  bool Word(std::string_view& word) {
    const std::size_t space = text.find(' ', at);
    if (space == std::string_view::npos) {
      return Fail("a field name was expected");
    }
    word = text.substr(at, space - at);
    at = space + 1;
    return true;
  }
  bool Bytes(std::size_t count, std::string_view& out) {
    // Compared by subtraction because at + count could wrap around for a huge count. The
    // subtraction itself cannot, as the position never passes the end of the text.
    if (count > text.size() - at) {
      return Fail("the file ends inside a text of " + std::to_string(count) + " bytes");
    }
    out = text.substr(at, count);
    at += count;
    return true;
  }
  bool Fail(const std::string& why) {
    // Only the first fault is kept, since later ones would follow from it. The result is false in
    // every case, so callers can return it or chain it with ||.
    if (error.empty()) {
      error = std::string(path) + ": not a readable compact story at byte " + std::to_string(at) +
              ": " + why + " (publish the story again)";
    }
    return false;
  }
  bool AtEnd() const { return at == text.size(); }

  std::string error;

private:
  std::string_view text;
  std::string_view path;
  std::size_t at = 0;
};

// Reads one record, such as "5 11 =" and a line end, then "StartHello world" and a line end: a
// name of 5 bytes directly followed by a text of 11. A '-' in place of the name's size means no
// name at all, while 0 means an empty one. The views put into raw point into the file's text.
bool ReadPassage(Cursor& in, RawPassage& raw) {
  std::size_t nameBytes = 0;
  std::size_t textBytes = 0;
  const bool named = !in.Is('-');
  if (named ? !in.Count(nameBytes, ' ') : !in.Expect(' ')) {
    return false;
  }
  if (!in.Count(textBytes, ' ')) {
    return false;
  }
  const bool ownLinks = in.Is('=');
  std::size_t links = 0;
  if (ownLinks ? !in.Expect('\n') : !in.Count(links, '\n')) {
    return false;
  }
  std::string_view name;
  if ((named && !in.Bytes(nameBytes, name)) || !in.Bytes(textBytes, raw.text) || !in.Expect('\n')) {
    return false;
  }
  raw.name = named ? std::optional<std::string_view>(name) : std::nullopt;
  raw.links.clear();
  if (ownLinks) {
    ReadTwineLinks(raw.text, raw.links);
    return true;
  }
  for (std::size_t k = 0; k < links; ++k) {
    std::size_t captionBytes = 0;
    std::size_t targetBytes = 0;
    // One stored link is "2 4", a line end, "GoHall" and a line end: caption "Go", target "Hall".
    RawLink link;
    if (!in.Count(captionBytes, ' ') || !in.Count(targetBytes, '\n') ||
        !in.Bytes(captionBytes, link.name) || !in.Bytes(targetBytes, link.link) ||
        !in.Expect('\n')) {
      return false;
    }
    raw.links.push_back(link);
  }
  return true;
}

// The JSON export the passages stand for, for the tools that walk its tree.
void WriteJson(TwineImport& story) {
  std::string& json = story.json;
  // Only a guess to avoid repeated growth: a quarter of each text for escapes and 64 bytes for the
  // keys around it. Longer output still fits, as the string grows.
  std::size_t size = 64;
  for (const RawPassage& raw : story.raw) {
    size += raw.text.size() + raw.text.size() / 4 + 64;
  }
  json.reserve(size);
  json += "{\"passages\": [";
  for (std::size_t i = 0; i < story.raw.size(); ++i) {
    const RawPassage& raw = story.raw[i];
    json += i == 0 ? "\n{\"text\": " : ",\n{\"text\": ";
    AppendJson(json, raw.text);
    json += ", \"links\": [";
    for (std::size_t k = 0; k < raw.links.size(); ++k) {
      json += k == 0 ? "{\"name\": " : ", {\"name\": ";
      AppendJson(json, raw.links[k].name);
      json += ", \"link\": ";
      AppendJson(json, raw.links[k].link);
      json += '}';
    }
    json += ']';
    // The member is left out for a passage without a name, so that it stays distinct from one
    // whose name is empty.
    if (raw.name) {
      json += ", \"name\": ";
      AppendJson(json, *raw.name);
    }
    json += '}';
  }
  json += "\n]";
  for (const auto& [key, value] : {std::pair{"name", &story.storyName}, {"ifid", &story.ifid}}) {
    if (!value->empty()) {
      json += std::string(", \"") + key + "\": ";
      AppendJson(json, *value);
    }
  }
  json += "}\n";
}

void AppendField(std::string& out, std::string_view key, std::string_view value) {
  // A field left out reads back as an empty string, so nothing is lost. Otherwise "name" with
  // "Nora" becomes "name 4", a line end, "Nora" and a line end; the key must not contain a space,
  // because Cursor::Word stops at the first one.
  if (value.empty()) {
    return;
  }
  out += key;
  out += ' ';
  AppendCount(out, value.size());
  out += '\n';
  out += value;
  out += '\n';
}

void AppendPassage(std::string& out, const RawPassage& raw, std::vector<RawLink>& own) {
  own.clear();
  ReadTwineLinks(raw.text, own);
  // Order counts as well as content. When '=' is written, the reader derives the links from the
  // text again, so a change to what ReadTwineLinks finds also changes the links of files already
  // written.
  const bool sameLinks =
      own.size() == raw.links.size() &&
      std::equal(own.begin(), own.end(), raw.links.begin(), [](const RawLink& a, const RawLink& b) {
        return a.name == b.name && a.link == b.link;
      });
  if (raw.name) {
    AppendCount(out, raw.name->size());
  } else {
    out += '-';
  }
  out += ' ';
  AppendCount(out, raw.text.size());
  out += ' ';
  if (sameLinks) {
    out += '=';
  } else {
    AppendCount(out, raw.links.size());
  }
  out += '\n';
  if (raw.name) {
    out += *raw.name;
  }
  out += raw.text;
  out += '\n';
  if (sameLinks) {
    return;
  }
  for (const RawLink& link : raw.links) {
    AppendCount(out, link.name.size());
    out += ' ';
    AppendCount(out, link.link.size());
    out += '\n';
    out += link.name;
    out += link.link;
    out += '\n';
  }
}

// The passage table read in stretches on every core, joined in order: what BuildLevelTable of the
// passages gives, sooner. Left unread when a stretch's strings would not fit a part's offsets.
void ReadTable(TwineImport& story) {
  constexpr std::size_t PassagesPerStretch = 2048;
  constexpr std::size_t StretchTextLimit = std::size_t{1} << 31;
  // For example, 5000 passages on 8 lanes give 3 stretches of 1667, 1667 and 1666 passages. Up to
  // 2048 passages make a single stretch, which is not worth splitting.
  const std::size_t stretches = std::min<std::size_t>(
      (story.raw.size() + PassagesPerStretch - 1) / PassagesPerStretch, Platform::ParallelLanes());
  if (stretches < 2) {
    return; // built from the passages when asked for
  }
  const std::size_t per = (story.raw.size() + stretches - 1) / stretches;
  const std::span<const RawPassage> passages(story.raw);
  const auto stretch = [&](std::size_t k) {
    const std::size_t first = std::min(k * per, passages.size());
    return passages.subspan(first, std::min(per, passages.size() - first));
  };
  // All stretches are measured before any is read, so the table is either built whole or not
  // touched.
  for (std::size_t k = 0; k < stretches; ++k) {
    std::size_t bytes = 0;
    for (const RawPassage& raw : stretch(k)) {
      bytes += raw.text.size() + raw.name.value_or("").size() + 64;
    }
    if (bytes >= StretchTextLimit) {
      return;
    }
  }
  // Sized beforehand so that each lane writes only its own element and needs no lock; the index
  // also keeps story order, whichever lane finishes first.
  std::vector<TablePart> parts(stretches);
  Platform::ForEachPart(stretches, [&](std::size_t k) { ReadTablePart(stretch(k), parts[k]); });
  story.table = JoinTableParts(parts, story.raw);
}

} // namespace

bool LooksLikeCompactStory(std::string_view text) {
  return text.starts_with(CompactStoryMagic);
}

// Never returns null: a file that cannot be read gives an import holding nothing but its error.
// The raw passages of a good one are views into `text`, which must therefore outlive them.
std::shared_ptr<TwineImport> ReadCompactStory(std::string_view text, std::string_view path,
                                              bool writeJson, bool readTable) {
  auto story = std::make_shared<TwineImport>();
  Cursor in(text, path);
  std::string_view magic;
  (void)in.Bytes(CompactStoryMagic.size(), magic);
  std::size_t count = 0;
  // Header fields may come in any order, but "passages" ends them: its number is the count of
  // records that follow, not the size of a value. A file without it runs into a fault here.
  while (in.error.empty()) {
    std::string_view key;
    if (!in.Word(key)) {
      break;
    }
    std::size_t size = 0;
    if (!in.Count(size, '\n')) {
      break;
    }
    if (key == "passages") {
      count = size;
      break;
    }
    std::string_view value;
    if (!in.Bytes(size, value) || !in.Expect('\n')) {
      break;
    }
    // Fields this reader does not know are left for later versions.
    if (key == "name") {
      story->storyName = std::string(value);
    } else if (key == "ifid") {
      story->ifid = std::string(value);
    } else if (key == "format") {
      story->format = std::string(value);
    } else if (key == "format-version") {
      story->formatVersion = std::string(value);
    }
  }
  // Each passage takes at least a few bytes: a count beyond that is a damaged file, not a reason
  // to reserve memory for it.
  if (in.error.empty() && count > text.size() / 4) {
    // The smallest record, "- 0 =" with its two line ends, takes 7 bytes, so the bound of one
    // passage per 4 bytes turns away no intact file.
    in.Fail("more passages than the file can hold");
  }
  if (in.error.empty()) {
    story->raw.resize(count);
    // The condition does the work: it reads record after record and stops at the first that fails,
    // leaving the fault in in.error.
    for (std::size_t i = 0; i < count && ReadPassage(in, story->raw[i]); ++i) {
    }
  }
  if (in.error.empty() && !in.AtEnd()) {
    in.Fail("text after the last passage");
  }
  if (!in.error.empty()) {
    // A fresh import, so that no half-read passages leave together with the error.
    auto refused = std::make_shared<TwineImport>();
    refused->error = in.error;
    return refused;
  }
  story->startName = "Start";
  story->passages.resize(story->raw.size());
  const char* base = text.data();
  for (std::size_t i = 0; i < story->raw.size(); ++i) {
    // The byte offset of the passage's text within the file. It holds for an empty text too, whose
    // view still points at its place.
    story->passages[i].start = static_cast<std::size_t>(story->raw[i].text.data() - base);
  }
  if (writeJson) {
    WriteJson(*story);
  }
  if (readTable) {
    ReadTable(*story);
  }
  return story;
}

StoryIdentity IdentityOf(const LoadedDocument& story) {
  // The Twine import wins when both are present. With neither, both parts stay empty and
  // WriteCompactStory leaves their fields out.
  if (story.twine) {
    return {.name = story.twine->storyName, .ifid = story.twine->ifid};
  }
  StoryIdentity identity;
  if (story.document) {
    const Platform::Json::Node root = story.document->Root();
    identity.name = std::string(root.Member("name").String().value_or(""));
    identity.ifid = std::string(root.Member("ifid").String().value_or(""));
  }
  return identity;
}

std::string WriteCompactStory(const LoadedDocument& story) {
  std::string out;
  const StoryIdentity identity = IdentityOf(story);
  out += CompactStoryMagic;
  AppendField(out, "name", identity.name);
  AppendField(out, "ifid", identity.ifid);
  if (story.twine) {
    // The format decides what of a passage is code, left out of what the reader sees.
    AppendField(out, "format", story.twine->format);
    AppendField(out, "format-version", story.twine->formatVersion);
  }
  std::vector<RawLink> own;
  // With a document present the passages come from it, even if a Twine import supplied the
  // identity and format above.
  if (story.twine && !story.document) {
    out += "passages ";
    AppendCount(out, story.twine->raw.size());
    out += '\n';
    for (const RawPassage& raw : story.twine->raw) {
      AppendPassage(out, raw, own);
    }
    return out;
  }
  // A JSON export, read as the table builder reads it: what is not a string reads as empty (a
  // name that is not one as none), "links" that is not an array as none.
  out += "passages ";
  AppendCount(out, story.passages.Size());
  out += '\n';
  // One object serves all passages, so text, name and links must each be set anew in every round.
  RawPassage raw;
  for (const Platform::Json::Node passage : story.passages) {
    raw.text = passage.Member("text").String().value_or(std::string_view());
    raw.name = passage.Member("name").String();
    raw.links.clear();
    const Platform::Json::Node links = passage.Member("links");
    if (links.IsArray()) {
      for (const Platform::Json::Node link : links) {
        raw.links.push_back({.name = link.Member("name").String().value_or(std::string_view()),
                             .link = link.Member("link").String().value_or(std::string_view())});
      }
    }
    AppendPassage(out, raw, own);
  }
  return out;
}

} // namespace Orvanel::Story
