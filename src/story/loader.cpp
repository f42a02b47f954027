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
  FileText file = ReadTextFile(path);
  storyText = std::move(file.text);
  readError = std::move(file.error);
  return storyText.has_value();
}

void Loader::SetText(std::string text, std::string path) {
  storyText = WithReaderPadding(std::move(text));
  storyPath = std::move(path);
  readError.clear();
}

LoadedDocument Loader::Load() const {
  if (!storyText) {
    LoadedDocument missing;
    missing.error = !readError.empty() ? readError : storyPath + ": no story document is assigned";
    return missing;
  }
  return LoadDocument(*storyText, storyPath);
}

} // namespace Orvanel::Story::JSON
