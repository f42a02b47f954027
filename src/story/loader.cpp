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

bool Loader::LoadFile(const std::filesystem::path& path) {
  storyPath = path.string();
  storyFile = path;
  FileText file = ReadTextFile(path);
  storyText = std::move(file.text);
  readError = std::move(file.error);
  return storyText.has_value();
}

void Loader::SetText(std::string text, std::string path) {
  storyText = WithReaderPadding(std::move(text));
  storyPath = std::move(path);
  storyFile.reset();
  readError.clear();
}

void Loader::ReleaseText() {
  if (storyFile) {
    storyText.reset();
  }
}

LoadedDocument Loader::Load() {
  if (!storyText && storyFile && readError.empty()) {
    FileText file = ReadTextFile(*storyFile);
    storyText = std::move(file.text);
    readError = std::move(file.error);
  }
  if (!storyText) {
    LoadedDocument missing;
    missing.error = !readError.empty() ? readError : storyPath + ": no story document is assigned";
    return missing;
  }
  return LoadDocument(*storyText, storyPath);
}

} // namespace Orvanel::Story::JSON
