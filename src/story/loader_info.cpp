/*
 * Keeps the info book's text, read whole from a file or handed in, and parses it on each Load.
 * Without a text, Load returns a document that carries only an error.
 */
#include "story/loader_info.hpp"

namespace Orvanel::Story::JSON::Info {

LoaderInfo::LoaderInfo() {
  if (instance == nullptr) {
    instance = this;
  } else {
    Destroy();
  }
  DontDestroyOnLoad();
}

LoaderInfo::~LoaderInfo() {
  if (instance == this) {
    instance = nullptr;
  }
}

bool LoaderInfo::LoadFile(const std::filesystem::path& path) {
  infoPath = path.string();
  FileText file = ReadTextFile(path, maxBytes);
  // A failed read also replaces any earlier text with nothing, so Load reports the error instead
  // of parsing the old book.
  infoText = std::move(file.text);
  readError = std::move(file.error);
  return infoText.has_value();
}

void LoaderInfo::SetText(std::string text, std::string path) {
  infoText = WithReaderPadding(std::move(text));
  infoPath = std::move(path);
  readError.clear();
}

LoadedDocument LoaderInfo::Load() const {
  if (!infoText) {
    LoadedDocument missing;
    missing.error = !readError.empty() ? readError : infoPath + ": no info book is assigned";
    return missing;
  }
  return LoadDocument(*infoText, infoPath, DocumentKind::InfoBook);
}

} // namespace Orvanel::Story::JSON::Info
