#pragma once
// The info book: the one LoaderInfo holds the text of the document that describes the options the
// screenplay picker shows.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/engine.hpp"
#include "story/story_document.hpp"

namespace Orvanel::Story::JSON::Info {

class LoaderInfo : public Platform::Object {
public:
  static inline LoaderInfo* instance = nullptr;

  LoaderInfo();
  ~LoaderInfo() override;

  // The info book export; absent while none is assigned or when its file could not be read.
  std::optional<std::string> infoText;
  std::string infoPath = "info book"; // names the document in messages
  // The largest file read (the setting story.max_mib); a larger one is refused by name.
  std::uint64_t maxBytes = Platform::DefaultFileBytesLimit;

  bool LoadFile(const std::filesystem::path& path);
  void SetText(std::string text, std::string path);

  // Parsed again at every call: nothing is cached between openings of the picker.
  LoadedDocument Load() const;

private:
  std::string readError;
};

} // namespace Orvanel::Story::JSON::Info
