#include "story/loader.hpp"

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
  if (instance == this) {
    instance = nullptr;
  }
}

static_assert(Platform::MappedFile::TrailingZeros >= Platform::Json::Padding);

void Loader::ReadFile() {
  std::string mapError;
  storyMap = mapFile ? Platform::MappedFile::Open(*storyFile, mapError) : nullptr;
  if (storyMap) {
    storyText.reset();
    readError.clear();
    return;
  }
  // Read the ordinary way, which also words what is wrong with the file.
  FileText file = ReadTextFile(*storyFile);
  storyText = std::move(file.text);
  readError = std::move(file.error);
}

bool Loader::LoadFile(const std::filesystem::path& path) {
  storyPath = path.string();
  storyFile = path;
  ReadFile();
  return storyMap || storyText;
}

void Loader::SetText(std::string text, std::string path) {
  storyText = WithReaderPadding(std::move(text));
  storyPath = std::move(path);
  storyFile.reset();
  storyMap.reset();
  readError.clear();
}

void Loader::ReleaseText() {
  if (storyFile) {
    storyMap.reset();
    storyText.reset();
  }
}

std::optional<std::string_view> Loader::PaddedText() {
  if (!storyMap && !storyText && storyFile && readError.empty()) {
    ReadFile();
  }
  if (storyMap) {
    return storyMap->Text();
  }
  if (storyText && storyText->capacity() - storyText->size() >= Platform::Json::Padding) {
    return std::string_view(*storyText);
  }
  return std::nullopt;
}

LoadedDocument Loader::Load(HtmlReading reading) {
  if (!storyMap && !storyText && storyFile && readError.empty()) {
    ReadFile();
  }
  if (storyMap) {
    return LoadDocumentInPlace(storyMap->Text(), storyPath, DocumentKind::Story, reading);
  }
  if (!storyText) {
    LoadedDocument missing;
    missing.error = !readError.empty() ? readError : storyPath + ": no story document is assigned";
    return missing;
  }
  return LoadDocument(*storyText, storyPath, DocumentKind::Story, reading);
}

} // namespace Orvanel::Story::JSON
