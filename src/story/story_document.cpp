#include "story/story_document.hpp"

#include "platform/file_bytes.hpp"
#include "story/compact_story.hpp"

namespace Orvanel::Story {

std::string WithReaderPadding(std::string text) {
  if (text.capacity() - text.size() < Platform::Json::Padding) {
    text.reserve(text.size() + Platform::Json::Padding);
  }
  return text;
}

FileText ReadTextFile(const std::filesystem::path& path, std::uint64_t limit) {
  FileText result;
  std::string text;
  const bool read = Platform::ReadRegularFile(path, limit, result.error, [&text](std::size_t size) {
    text.resize(size + Platform::FileBytes::TrailingZeros);
    return text.data();
  });
  if (read) {
    text.resize(text.size() - Platform::FileBytes::TrailingZeros); // the room stays reserved
    result.text = WithReaderPadding(std::move(text));
  }
  return result;
}

namespace {

LoadedDocument Checked(std::unique_ptr<Platform::Json::Document> document,
                       const Platform::Json::ParseError& parseError, std::string_view path) {
  LoadedDocument loaded;
  if (!document) {
    loaded.error = std::string(path) + ": " + parseError.Describe();
    return loaded;
  }
  const Platform::Json::Node root = document->Root();
  if (!root.IsObject()) {
    loaded.error = std::string(path) +
                   ": the document is not a JSON object; a story export looks like "
                   "{\"passages\": [...]}";
    return loaded;
  }
  const Platform::Json::Node passages = root.Member("passages");
  if (!passages.IsMissing() && !passages.IsArray()) {
    loaded.error = std::string(path) + ": \"passages\" is not a JSON array of passages";
    return loaded;
  }
  loaded.passages = passages;
  loaded.document = std::move(document);
  return loaded;
}

// Twine's published page: its passages, and the JSON export it stands for when asked for.
LoadedDocument FromHtml(std::string_view page, std::string_view path, DocumentKind kind,
                        HtmlReading reading) {
  std::shared_ptr<TwineImport> twine =
      ImportTwineHtml(page, path,
                      TwineReading{.startAsStart = kind == DocumentKind::Story,
                                   .writeJson = reading == HtmlReading::Json,
                                   .readTable = reading == HtmlReading::PassagesOnly});
  if (!twine->error.empty()) {
    LoadedDocument refused;
    refused.error = twine->error;
    return refused;
  }
  if (reading == HtmlReading::PassagesOnly) {
    LoadedDocument loaded;
    loaded.twine = std::move(twine);
    return loaded;
  }
  twine->json = WithReaderPadding(std::move(twine->json));
  LoadedDocument loaded = LoadDocument(twine->json, path);
  loaded.twine = std::move(twine);
  return loaded;
}

// A compact story: its passages, and the JSON export it stands for when asked for.
LoadedDocument FromCompact(std::string_view text, std::string_view path, HtmlReading reading) {
  std::shared_ptr<TwineImport> story = ReadCompactStory(text, path, reading == HtmlReading::Json,
                                                        reading == HtmlReading::PassagesOnly);
  if (!story->error.empty()) {
    LoadedDocument refused;
    refused.error = story->error;
    return refused;
  }
  if (reading == HtmlReading::PassagesOnly) {
    LoadedDocument loaded;
    loaded.twine = std::move(story);
    return loaded;
  }
  story->json = WithReaderPadding(std::move(story->json));
  LoadedDocument loaded = LoadDocument(story->json, path);
  loaded.twine = std::move(story);
  return loaded;
}

} // namespace

LoadedDocument LoadDocument(const std::string& text, std::string_view path, DocumentKind kind,
                            HtmlReading reading) {
  if (LooksLikeHtml(text)) {
    return FromHtml(text, path, kind, reading);
  }
  if (LooksLikeCompactStory(text)) {
    return FromCompact(text, path, reading);
  }
  Platform::Json::ParseError parseError;
  auto document = Platform::Json::Document::Parse(text, parseError);
  return Checked(std::move(document), parseError, path);
}

LoadedDocument LoadDocumentInPlace(std::string_view text, std::string_view path, DocumentKind kind,
                                   HtmlReading reading) {
  if (LooksLikeHtml(text)) {
    return FromHtml(text, path, kind, reading);
  }
  if (LooksLikeCompactStory(text)) {
    return FromCompact(text, path, reading);
  }
  Platform::Json::ParseError parseError;
  auto document = Platform::Json::Document::ParseInPlace(text, parseError);
  return Checked(std::move(document), parseError, path);
}

std::shared_ptr<const JSON::LevelTable> LevelTableOf(const LoadedDocument& document,
                                                     std::vector<StoryProblem>* problems) {
  if (document.twine && !document.document) {
    // The table read beside the page holds no problems: asked for them, it is read again.
    if (document.twine->table && problems == nullptr) {
      return document.twine->table;
    }
    return BuildLevelTable(document.twine->raw, problems);
  }
  return BuildLevelTable(document.passages, problems);
}

} // namespace Orvanel::Story
