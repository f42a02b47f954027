/*
 * Polls two files by time and size and reloads both once a change has settled. Update compares
 * fresh stamps with the stored ones and calls Reload, which refreshes the loaders and then asks
 * the controller to take the new story. If the controller declines, `waiting` makes later looks
 * repeat only that request.
 */
#include "app/story_watch.hpp"

#include "flow/main_view_controller.hpp"
#include "platform/log.hpp"
#include "story/loader.hpp"
#include "story/loader_info.hpp"

namespace Orvanel::App {

using Story::ViewController::MainVC::MainViewController;

// The paths are declared before the stamps, so they are already set when StampOf reads them here.
StoryWatch::StoryWatch(std::filesystem::path story, std::filesystem::path info)
    : storyFile(std::move(story)), infoFile(std::move(info)), story(StampOf(storyFile)),
      info(StampOf(infoFile)) {
  DontDestroyOnLoad();
  Platform::Log::Info("Watching " + storyFile.string() + " and " + infoFile.string() +
                      " for changes");
}

StoryWatch::Stamp StoryWatch::StampOf(const std::filesystem::path& file) {
  Stamp stamp;
  std::error_code error;
  stamp.written = std::filesystem::last_write_time(file, error);
  if (error) {
    return {};
  }
  stamp.size = std::filesystem::file_size(file, error);
  stamp.exists = !error;
  return stamp;
}

void StoryWatch::Update() {
  if (++frames < FramesBetweenLooks) {
    return;
  }
  frames = 0;
  // Stamps stay untouched while waiting, so an edit made meanwhile still shows as a difference
  // afterwards.
  if (waiting) {
    Reload();
    return;
  }
  // An edit seen at one look sets `changed`; an equal stamp 15 frames later triggers the reload.
  const Stamp nowStory = StampOf(storyFile);
  const Stamp nowInfo = StampOf(infoFile);
  const bool moved = !(nowStory == story) || !(nowInfo == info);
  story = nowStory;
  info = nowInfo;
  if (moved) {
    changed = true; // look once more before reading
    return;
  }
  if (changed) {
    changed = false;
    Reload();
  }
}

void StoryWatch::Reload() {
  if (!waiting) {
    // The texts are replaced at once; a file that cannot be read is reported by the reload.
    if (Story::JSON::Loader::instance != nullptr) {
      Story::JSON::Loader::instance->LoadFile(storyFile);
    }
    if (Story::JSON::Info::LoaderInfo::instance != nullptr) {
      Story::JSON::Info::LoaderInfo::instance->LoadFile(infoFile);
    }
  }
  MainViewController* controller = MainViewController::instance;
  waiting = controller != nullptr && !controller->ReloadStory();
}

} // namespace Orvanel::App
