#pragma once
// The story document: the one Loader holds the text of the story export and names its file in
// every message about it.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/engine.hpp"
#include "story/story_document.hpp"

namespace Orvanel::Story::JSON {

class Loader : public Platform::Object {
public:
  static inline Loader* instance = nullptr;

  Loader();
  ~Loader() override;

  // The story export; absent while none is assigned or when its file could not be read.
  std::optional<std::string> storyText;
  std::string storyPath = "story"; // names the document in messages

  // Reads the story file. On failure the text is absent and Load reports why.
  bool LoadFile(const std::filesystem::path& path);
  void SetText(std::string text, std::string path);

  // The parsed document and its "passages", or the error that names the file.
  LoadedDocument Load() const;

private:
  std::string readError;
};

} // namespace Orvanel::Story::JSON
