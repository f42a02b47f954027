#pragma once
// Twine's own published HTML (Build > Publish to File), whatever story format made it: the
// tw-storydata element and a passage per tw-passagedata, read as the passages the table builder
// takes, and written in the JSON export's shape when a tool asks for that text.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/html.hpp"
#include "story/story_parser.hpp"

namespace Orvanel::Story {

// One [[...]] form of a passage text as Twine reads it: "[[Caption->Target]]",
// "[[Target<-Caption]]", "[[Caption|Target]]" and "[[Target]]"; a setter after "][" goes.
struct TwineLink {
  std::string name; // as the JSON export writes it: the caption, or "Caption|Target" as written
  std::string link; // the target, or "Caption|Target" as written (the loader splits at the "|")
  std::size_t offset = 0; // where the "[[" stands in the text, in bytes
  std::size_t length = 0; // up to and including the "]]"
};
std::vector<TwineLink> ReadTwineLinks(std::string_view text);
// The same forms as the table builder takes them: views into `text`, appended to `links`.
void ReadTwineLinks(std::string_view text, std::vector<RawLink>& links);

// Where the text of one passage stands in the page: pairs of (offset in the decoded text, offset
// in the page) at which the two agree, after (0, start); between two pairs the text is as the
// page writes it.
struct TextAnchors {
  std::size_t start = 0;                                       // where the text begins in the page
  std::span<const std::pair<std::size_t, std::size_t>> points; // in the import's page storage
  // The byte offset in the page of the byte at `offset` in the decoded text.
  std::size_t PageOffset(std::size_t offset) const;
};

struct TwineImport {
  // {"passages": [...]}, the passages in page order; written only when asked for, empty on failure
  std::string json;
  std::string error; // "<path>: ..." when the page holds no Twine story
  std::string storyName;
  std::string format;        // the story format that made it ("Harlowe"), empty when unnamed
  std::string formatVersion; // its version ("3.3.8"), empty when unnamed
  std::string ifid;          // the tw-storydata's ifid attribute, when it has one
  // Twine's start passage (by the startnode attribute) and whether it was read as "Start": it is
  // when no passage has that name, and links to it lead to "Start" too.
  std::string startName;
  bool startRenamed = false;
  std::vector<TextAnchors> passages; // one per passage, in page order
  // The passages as the table builder reads them, each exactly as its JSON export passage would
  // read: views into `page` (and into constant text), valid while this import lives.
  std::vector<RawPassage> raw;
  Platform::Html::Page page; // what the HTML reader found
  // The passage table of `raw`, when it was asked for and read beside a long page's reading (null
  // otherwise: then it is built from `raw`).
  std::shared_ptr<const JSON::LevelTable> table;
};

// True when the text starts with markup rather than JSON.
bool LooksLikeHtml(std::string_view text);

// `startAsStart`: Twine's start passage is read as "Start" when no passage has that name.
// `writeJson`: also write the JSON export's text. The import is handed back where it stays, as
// its passages point into it.
std::shared_ptr<TwineImport> ImportTwineHtml(std::string_view page, std::string_view path,
                                             bool startAsStart = true, bool writeJson = true);

struct TwineReading {
  bool startAsStart = true;
  bool writeJson = true;
  // Also read the passage table (`table`): a long page's passages go into parts of it as soon as
  // each stretch of the page is read.
  bool readTable = false;
  // How the page is read in stretches (the sizes only; tests read small pages in stretches).
  Platform::Html::Stretches stretches;
};
std::shared_ptr<TwineImport> ImportTwineHtml(std::string_view page, std::string_view path,
                                             const TwineReading& reading);

} // namespace Orvanel::Story
