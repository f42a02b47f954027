#pragma once
// The other forms a Twine story comes in besides the published page and the JSON export: Twee 3
// source text and the JSON form of the twine-specs documents. Each is read into the same import
// the published page gives (its passages written as the JSON export they stand for, the start
// passage, where each passage's text stands in the file), so every reader of a story takes all
// four forms alike.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.hpp"
#include "story/twine_html.hpp"

namespace Orvanel::Story {

enum class StoryForm { JsonExport, TwineHtml, Twee, TwineJson };

// The form of a story's text, from its first characters: markup is Twine's page, a line that
// starts with "::" is Twee. A JSON text is the export until its root is read (see IsTwineJson).
StoryForm FormOfText(std::string_view text);
bool LooksLikeTwee(std::string_view text);

// Whether a JSON root is the twine-specs story object rather than the JSON export: it names its
// start passage or story format, has no "startnode", and no passage has export "links" or "pid".
bool IsTwineJson(const Platform::Json::Node& root);

// `startAsStart`: the story's start passage is read as "Start" when no passage has that name.
std::shared_ptr<TwineImport> ImportTwee(std::string_view text, std::string_view path,
                                        bool startAsStart = true);
std::shared_ptr<TwineImport> ImportTwineJson(const Platform::Json::Node& root,
                                             std::string_view path, bool startAsStart = true);

// Where Twine placed each passage on its story map: the "position" ("x,y") of each passage
// header's metadata, as (name, position), for the headers that give one.
std::vector<std::pair<std::string, std::string>> TweePositions(std::string_view text);

// "Twine's published HTML", "Twee 3", ... for messages.
std::string_view FormName(StoryForm form);

} // namespace Orvanel::Story
