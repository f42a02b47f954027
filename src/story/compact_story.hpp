#pragma once
// The story as published for readers: only what the game reads of each passage (name, text and
// the links the text does not already say), each string written as it is behind its length, so
// it is smaller than the JSON export, still plain text for gzip, and read in one pass without
// unescaping. The file:
//
//   orvanel-story-data 1\n
//   name <bytes>\n<story name>\n          (optional, as "ifid" is)
//   ifid <bytes>\n<ifid>\n
//   format <bytes>\n<format>\n           (optional, as is "format-version")
//   passages <count>\n
//   then per passage:  <name bytes, or - when it has none> <text bytes> <links, or =>\n
//                      <name><text>\n
//   and for a passage whose links are not the text's own [[...]] forms, per link:
//                      <name bytes> <link bytes>\n<name><link>\n
//
// "=" says the links are those Twine reads from the text, as its published page has them.
#include <memory>
#include <string>
#include <string_view>

#include "story/story_document.hpp"
#include "story/twine_html.hpp"

namespace Orvanel::Story {

inline constexpr std::string_view CompactStoryMagic = "orvanel-story-data 1\n";

// True when the text starts as a compact story does.
bool LooksLikeCompactStory(std::string_view text);

// The passages of a compact story, as the table builder takes them, in the shape of Twine's
// import (so every reader of a story reads it), with the JSON export it stands for when
// `writeJson`. Its passages are views into `text`, which must outlive the import (as a JSON
// document read in place must outlive its text). On failure `error` names the file and the byte
// where the reading stopped.
// With `readTable`, a long story's passage table is read too (`table`), on every core.
std::shared_ptr<TwineImport> ReadCompactStory(std::string_view text, std::string_view path,
                                              bool writeJson, bool readTable = false);

// The compact form of a loaded story (a JSON export, Twine's page or a compact story), read back
// as the same passage table: what the table builder reads as empty (a text that is not a string,
// say) is written empty.
std::string WriteCompactStory(const LoadedDocument& story);

// The story's own id: its IFID, else its name, else empty.
struct StoryIdentity {
  std::string name;
  std::string ifid;
};
StoryIdentity IdentityOf(const LoadedDocument& story);

} // namespace Orvanel::Story
