#include "story/story_document.hpp"

#include "platform/file_bytes.hpp"
#include "story/compact_story.hpp"

#include "story/story_formats.hpp"
#include "story/story_sources.hpp"

namespace Orvanel::Story {

std::string WithReaderPadding(std::string text) {
  // Spare capacity is what counts: the padding is not part of the text, whose size stays the same.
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
  // A root of {} passes and has no passages, while {"passages": 5} is refused.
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

// A story read by one of the other readers, through the JSON export it stands for.
LoadedDocument FromImport(std::shared_ptr<TwineImport> imported, std::string_view path) {
  if (!imported->error.empty()) {
    LoadedDocument refused;
    refused.error = imported->error;
    return refused;
  }
  imported->json = WithReaderPadding(std::move(imported->json));
  LoadedDocument loaded = LoadDocument(imported->json, path);
  loaded.twine = std::move(imported);
  return loaded;
}

// A JSON document: the export as it is, or Twine's JSON story read as the export it stands for.
LoadedDocument FromJson(std::unique_ptr<Platform::Json::Document> document,
                        const Platform::Json::ParseError& parseError, std::string_view text,
                        std::string_view path, DocumentKind kind) {
  if (!document) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || (text[first] != '{' && text[first] != '[')) {
      // Not even the start of JSON: say which forms a story may take.
      LoadedDocument refused;
      refused.error = std::string(path) + ": " + parseError.Describe() +
                      ": a story is Twine's published HTML, its JSON export or JSON story, or "
                      "Twee 3 text (passages begin with a line \":: Name\")";
      return refused;
    }
  } else if (IsTwineJson(document->Root())) {
    return FromImport(ImportTwineJson(document->Root(), path, kind == DocumentKind::Story), path);
  }
  return Checked(std::move(document), parseError, path);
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
  // The compact form first: its passages hold their text as written, which may look like Twee.
  if (LooksLikeCompactStory(text)) {
    return FromCompact(text, path, reading);
  }
  switch (FormOfText(text)) {
  case StoryForm::TwineHtml:
    return FromHtml(text, path, kind, reading);
  case StoryForm::Twee:
    return FromImport(ImportTwee(text, path, kind == DocumentKind::Story), path);
  default:
    break;
  }
  Platform::Json::ParseError parseError;
  auto document = Platform::Json::Document::Parse(text, parseError);
  return FromJson(std::move(document), parseError, text, path, kind);
}

LoadedDocument LoadDocumentInPlace(std::string_view text, std::string_view path, DocumentKind kind,
                                   HtmlReading reading) {
  // The compact form first: its passages hold their text as written, which may look like Twee.
  if (LooksLikeCompactStory(text)) {
    return FromCompact(text, path, reading);
  }
  switch (FormOfText(text)) {
  case StoryForm::TwineHtml:
    return FromHtml(text, path, kind, reading);
  case StoryForm::Twee:
    return FromImport(ImportTwee(text, path, kind == DocumentKind::Story), path);
  default:
    break;
  }
  Platform::Json::ParseError parseError;
  auto document = Platform::Json::Document::ParseInPlace(text, parseError);
  return FromJson(std::move(document), parseError, text, path, kind);
}

std::shared_ptr<const JSON::LevelTable> LevelTableOf(const LoadedDocument& document,
                                                     std::vector<StoryProblem>* problems) {
  // A story whose format writes code beside the prose (SugarCube, Snowman, Chapbook) is read
  // with that code left out of its display text.
  const StoryFormatKind format =
      document.twine ? FormatKindNamed(document.twine->format) : StoryFormatKind::None;
  const StoryFormatKind code = WritesCode(format) ? format : StoryFormatKind::None;
  const bool hidesCode = code != StoryFormatKind::None;
  if (document.twine && !document.document) {
    // The table read beside the page holds no problems: asked for them, it is read again; nor
    // does it leave out the format's code.
    if (document.twine->table && problems == nullptr && !hidesCode) {
      return document.twine->table;
    }
    return BuildLevelTable(document.twine->raw, problems, code);
  }
  return BuildLevelTable(document.passages, problems, code);
}

} // namespace Orvanel::Story
