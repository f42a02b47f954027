// Saving: the position, the cast, the hires and the statistics after each passage, in one
// all-or-nothing group, and reading them back at the first frame; the save-problem banner.
#include <string>

#include "flow/flow_text.hpp"
#include "flow/main_view_controller.hpp"
#include "flow/saved_roles.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"
#include "story/cast_tables.hpp"
#include "ui/mediator.hpp"

namespace Orvanel::Story::ViewController::MainVC {

namespace {

using JSON::LevelType;
using JSON::SavedData;

constexpr std::u16string_view StartPassage = u"Start";

} // namespace

// The saved position and statistics, read back at the first frame. A saved position the story no
// longer has (the story was edited since) starts the story over at "Start"; the statistics are
// kept.
void MainViewController::ReadSavedPosition() {
  SavedData& store = *SavedData::instance;
  currentLevel = store.Level();
  money = store.Money();
  diamonds = store.Diamonds();
  audience = store.Audience();
  subscribers = store.Subscribers();
  rating = store.Rating();
  scenesCount = 0;
  if (storyError || LevelType::NextLevel(currentLevel) != nullptr) {
    return;
  }
  Platform::Log::Error("Story: the saved position names the passage " +
                       Platform::Log::Value(currentLevel) + ", which " + StoryFileName() +
                       " does not have; starting at \"Start\"");
  currentLevel = StartPassage;
  Tell(u"The story changed; you are back at the start");
}

void MainViewController::StoreNotWritable(const std::string& reason) {
  SaveFailed(reason);
}

// One all-or-nothing group: a crash leaves the previous passage's save or this one, never a
// position of one passage with the cast or statistics of another. False when it did not land.
bool MainViewController::SaveLevel() {
  if (storyError || SavedData::instance == nullptr) {
    return true; // nothing is kept for a story that cannot be played
  }
  SavedData& store = *SavedData::instance;
  lostOnReload.reset(); // the player chose in the story as it is now
  NoteCastWrites(level);
  SavedData::Group group(store);
  store.Level(level.name.value_or(std::u16string()));
  if (pendingCast.background) {
    store.Background(*pendingCast.background);
  }
  if (pendingCast.office) {
    store.Office(*pendingCast.office);
  }
  if (pendingCast.character) {
    store.Character(*pendingCast.character);
  }
  if (pendingCast.clothes) {
    store.Clothes(*pendingCast.clothes);
  }
  for (std::size_t r = 0; r < Cast::HireTable.size(); ++r) {
    if (pendingCast.hires[r]) {
      if (const SavedRole* saved = SavedRoleOf(Cast::HireTable[r])) {
        (store.*(saved->write))(*pendingCast.hires[r]);
      }
    }
  }
  store.SpeakingCharacter(level.speaking_character);
  store.Money(money);
  store.Diamonds(diamonds);
  store.Audience(audience);
  store.Subscribers(subscribers);
  store.Rating(rating);
  if (firstLaunchPending) {
    store.LaunchFirstTime(1);
  }
  // The backlog's new entry and the choice taken land with the position, or neither does.
  if (mediator != nullptr) {
    mediator->KeepBacklog();
  }
  bool committed = group.Commit();
  if (mediator != nullptr) {
    mediator->BacklogLanded(committed);
  }
  if (!committed) {
    std::string reason = store.LastFailure();
    if (reason.empty()) {
      reason = "the store did not take the save";
    }
    Platform::Log::Error("Story: the progress after passage " +
                         Platform::Log::Value(level.name.value_or(std::u16string())) +
                         " could not be saved (" + reason +
                         "); the previous save is kept and the next passage tries again");
    SaveFailed(reason);
    return false;
  }
  pendingCast = {};
  firstLaunchPending = false;
  SaveLanded();
  return true;
}

void MainViewController::SaveFailed(const std::string& reason) {
  saveProblem = reason;
  ShowSaveProblem();
}

void MainViewController::SaveLanded() {
  if (!saveProblem) {
    return;
  }
  Platform::Log::Info("Story: progress is being saved again");
  saveProblem.reset();
  ShowSaveProblem();
}

void MainViewController::ShowSaveProblem() {
  if (mediator == nullptr) {
    return;
  }
  mediator->SetSaveProblem(saveProblem
                               ? u"Progress is not being saved: " + Platform::ToUtf16(*saveProblem)
                               : std::u16string());
}

} // namespace Orvanel::Story::ViewController::MainVC
