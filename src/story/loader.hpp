#pragma once
// The story document: the one Loader holds the text of the story export and names its file in
// every message about it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine.hpp"
#include "platform/mapped_file.hpp"
#include "story/story_document.hpp"

namespace Orvanel::Story::JSON {

class Loader : public Platform::Object {
public:
  static inline Loader* instance = nullptr;

  Loader();
  ~Loader() override;

  // The story export given by SetText, or read from a file that could not be mapped; absent
  // while none is assigned, when the file could not be read, and while the file is mapped.
  std::optional<std::string> storyText;
  std::string storyPath = "story"; // names the document in messages
  // Whether the story file is mapped rather than copied. A file an author may rewrite while the
  // game reads it (live reload) is copied: a mapped file cut short under the reader would stop
  // the game.
  bool mapFile = true;

  // Reads the story file. On failure the text is absent and Load reports why.
  bool LoadFile(const std::filesystem::path& path);
  void SetText(std::string text, std::string path);

  // The parsed document and its "passages", or the error that names the file. A text let go of
  // by ReleaseText is read from its file again.
  LoadedDocument Load(HtmlReading reading = HtmlReading::Json);

  // The story's text when it is there and followed by the JSON reader's padding (a mapped file,
  // or text read or set here), reading the file again if it was let go of; nothing otherwise.
  std::optional<std::string_view> PaddedText();

  // Lets go of a text read from a file once the passages are built from it: at 100,000 passages
  // it is as large as the passage table. Text given by SetText stays.
  void ReleaseText();

private:
  std::string readError;
  std::optional<std::filesystem::path> storyFile; // the file the text came from
  std::unique_ptr<Platform::MappedFile> storyMap; // the file's bytes, when they could be mapped
  void ReadFile();
};

} // namespace Orvanel::Story::JSON
