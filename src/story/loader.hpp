#pragma once
// The story document: the one Loader holds the text of the story export and names its file in
// every message about it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine.hpp"
#include "platform/file_bytes.hpp"
#include "story/level_type.hpp"
#include "story/story_document.hpp"

namespace Orvanel::Story::JSON {

class Loader : public Platform::Object {
public:
  static inline Loader* instance = nullptr;

  Loader();
  ~Loader() override;

  // The story export given by SetText; absent while none is given and while the text is read
  // from a file.
  std::optional<std::string> storyText;
  std::string storyPath = "story"; // names the document in messages
  // The largest story file read (the setting story.max_mib); a larger one is refused by name.
  std::uint64_t maxBytes = Platform::DefaultFileBytesLimit;

  // Takes the story file: false when it cannot be read (missing, not a regular file, over
  // maxBytes), which Load reports by name.
  bool LoadFile(const std::filesystem::path& path);
  void SetText(std::string text, std::string path);

  // The parsed document and its "passages", or the error that names the file. A text let go of
  // by ReleaseText is read from its file again.
  LoadedDocument Load(HtmlReading reading = HtmlReading::Json);

  // The story's text when it is there and followed by the JSON reader's padding (a file read,
  // or text set here), reading the file again if it was let go of; nothing otherwise.
  std::optional<std::string_view> PaddedText();

  // The passage table read from the story file a piece at a time, its whole text never held;
  // null when it is not a JSON export this reading takes or cannot be read (the whole reading by
  // Load then words why); nothing when the story is not a file still to be read.
  std::optional<std::shared_ptr<const LevelTable>> TableFromFile();

  // Lets go of a text read from a file once the passages are built from it: at 100,000 passages
  // it is as large as the passage table. Text given by SetText stays.
  void ReleaseText();

private:
  std::string readError;
  std::optional<std::filesystem::path> storyFile;  // the file the text came from
  std::unique_ptr<Platform::FileBytes> storyBytes; // the file's bytes, once read
  void ReadFile();
};

} // namespace Orvanel::Story::JSON
