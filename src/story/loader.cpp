/*
 * Keeps one story source, either a file path or a text handed in, and parses it on demand.
 * LoadFile only checks that the file opens; the first Load or PaddedText reads its bytes, while
 * TableFromFile can build the table before that without keeping them. ReleaseText drops what a
 * later call can read again. A recorded read error stops further reads until a new source is set.
 */
#include "story/loader.hpp"

#include "story/story_parser.hpp"

namespace Orvanel::Story::JSON {

Loader::Loader() {
  if (instance == nullptr) {
    instance = this;
  } else {
    Destroy();
  }
  DontDestroyOnLoad();
}

Loader::~Loader() {
  // A duplicate never registered itself, so its destruction leaves the first object's registration
  // in place.
  if (instance == this) {
    instance = nullptr;
  }
}

// PaddedText hands out file bytes without measuring the room behind them, so it relies on this.
static_assert(Platform::FileBytes::TrailingZeros >= Platform::Json::Padding);

void Loader::ReadFile() {
  storyText.reset();
  readError.clear();
  storyBytes = Platform::FileBytes::Read(*storyFile, readError, maxBytes);
}

bool Loader::LoadFile(const std::filesystem::path& path) {
  storyPath = path.string();
  storyFile = path;
  storyText.reset();
  storyBytes.reset();
  readError.clear();
  // Only opened here: the table is read from it a piece at a time when it is asked for, and
  // the text is read whole only when some reader needs it so.
  Platform::FilePieces::Open(path, maxBytes, readError);
  return readError.empty();
}

std::optional<std::shared_ptr<const LevelTable>> Loader::TableFromFile() {
  if (!storyFile || storyBytes || storyText || !readError.empty()) {
    return std::nullopt;
  }
  // Kept out of readError, where a message would stop Load from reading the file.
  std::string error; // worded again by the whole reading that follows a failure
  const std::unique_ptr<Platform::FilePieces> file =
      Platform::FilePieces::Open(*storyFile, maxBytes, error);
  if (!file) {
    return std::shared_ptr<const LevelTable>();
  }
  return BuildLevelTableInPieces(
      [&](char* into, std::size_t count) { return file->Next(into, count, error); },
      static_cast<std::size_t>(file->Size()));
}

void Loader::SetText(std::string text, std::string path) {
  storyText = WithReaderPadding(std::move(text));
  storyPath = std::move(path);
  // With no file to read again, ReleaseText leaves this text alone.
  storyFile.reset();
  storyBytes.reset();
  readError.clear();
}

void Loader::ReleaseText() {
  if (storyFile) {
    storyBytes.reset();
    storyText.reset();
  }
}

std::optional<std::string_view> Loader::PaddedText() {
  if (!storyBytes && !storyText && storyFile && readError.empty()) {
    ReadFile();
  }
  if (storyBytes) {
    return storyBytes->Text();
  }
  // storyText is public, so a text assigned without SetText may lack the spare capacity.
  if (storyText && storyText->capacity() - storyText->size() >= Platform::Json::Padding) {
    return std::string_view(*storyText);
  }
  return std::nullopt;
}

LoadedDocument Loader::Load(HtmlReading reading) {
  if (!storyBytes && !storyText && storyFile && readError.empty()) {
    ReadFile();
  }
  if (storyBytes) {
    return LoadDocumentInPlace(storyBytes->Text(), storyPath, DocumentKind::Story, reading);
  }
  if (!storyText) {
    LoadedDocument missing;
    missing.error = !readError.empty() ? readError : storyPath + ": no story document is assigned";
    return missing;
  }
  return LoadDocument(*storyText, storyPath, DocumentKind::Story, reading);
}

} // namespace Orvanel::Story::JSON
