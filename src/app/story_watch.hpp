#pragma once
// --watch: the story and the info book read again when either file changes on disk, so an author
// sees an edit without restarting. A persistent object that looks at the two files a few times a
// second of game time.
#include <cstdint>
#include <filesystem>

#include "platform/engine.hpp"

namespace Orvanel::App {

class StoryWatch : public Platform::Object {
public:
  // Frames between two looks at the files (a quarter second at 60 frames a second).
  static constexpr int FramesBetweenLooks = 15;

  StoryWatch(std::filesystem::path story, std::filesystem::path info);
  void Update() override;

private:
  struct Stamp {
    bool exists = false;
    std::filesystem::file_time_type written{};
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp StampOf(const std::filesystem::path& file);
  void Reload();

  std::filesystem::path storyFile;
  std::filesystem::path infoFile;
  Stamp story;
  Stamp info;
  int frames = 0;
  // A change is read once the files have stood still for one look: an editor that writes in
  // pieces is not caught half way.
  bool changed = false;
  bool waiting = false; // read, but the controller asked to be asked again
};

} // namespace Orvanel::App
