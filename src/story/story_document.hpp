#pragma once
// Reading a story or info book document: the file's text and its JSON tree. Every failure is one
// message that starts with the document's file name.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_bytes.hpp"
#include "platform/json.hpp"
#include "story/level_type.hpp"
#include "story/story_parser.hpp"
#include "story/twine_html.hpp"

namespace Orvanel::Story {

struct FileText {
  std::optional<std::string> text; // absent when the file could not be read
  std::string error;               // "<file>: cannot read ...: <reason>"
};

// The whole file, with room after it for the JSON reader to work in place. Only a regular file of
// at most `limit` bytes is read (see Platform::FileBytes).
FileText ReadTextFile(const std::filesystem::path& path,
                      std::uint64_t limit = Platform::DefaultFileBytesLimit);
// `text` with that room, moved when it already has it.
std::string WithReaderPadding(std::string text);

struct LoadedDocument {
  std::shared_ptr<const Platform::Json::Document> document;
  // The root's "passages": Missing when the root has none, which reads as no passages.
  Platform::Json::Node passages;
  std::string error; // empty on success
  // Set when the file is Twine's published HTML: its passages, where each stands in the page, the
  // start passage, and (read as HtmlReading::Json) the JSON text `document` was parsed from.
  std::shared_ptr<const TwineImport> twine;

  bool ok() const { return error.empty(); }
};

// Reads Twine's published HTML as the JSON export it stands for. Refuses text that is not JSON, a
// root that is not an object and "passages" that is not an array. A story begins at "Start":
// Twine's start passage is read under that name when no passage has it. An info book has no start,
// and its passages keep their names.
enum class DocumentKind { Story, InfoBook };
// How Twine's page is read: as the JSON export it stands for, whose tree ("passages") every tool
// walks, or only as its passages (`twine->raw`), which is all a passage table needs: then there
// is no tree, `passages` is Missing and the table comes from LevelTableOf.
enum class HtmlReading { Json, PassagesOnly };
LoadedDocument LoadDocument(const std::string& text, std::string_view path,
                            DocumentKind kind = DocumentKind::Story,
                            HtmlReading reading = HtmlReading::Json);
// The same for text followed by the reader's padding (a file read by FileBytes), read in place.
LoadedDocument LoadDocumentInPlace(std::string_view text, std::string_view path,
                                   DocumentKind kind = DocumentKind::Story,
                                   HtmlReading reading = HtmlReading::Json);

// The passage table of a loaded story, from Twine's passages when it was read without a tree.
std::shared_ptr<const JSON::LevelTable> LevelTableOf(const LoadedDocument& document,
                                                     std::vector<StoryProblem>* problems = nullptr);

} // namespace Orvanel::Story
