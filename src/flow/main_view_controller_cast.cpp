// Cast and scenery: turning a passage's story keys (an "office", a hired role) into the picture
// keys on stage and the name plate, loading those pictures, and noting the cast keys a passage
// writes for the next save (main_view_controller_save.cpp).
#include <string>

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

// The person saved for the role by an earlier passage (or the store's default).
std::u16string SavedHire(const Cast::RoleHires& role) {
  const SavedRole* saved = SavedRoleOf(role);
  return saved != nullptr ? (SavedData::instance->*(saved->read))() : std::u16string();
}

// The person in `role` as `passage` has it: the tier its own field names, else the saved hire.
std::u16string HiredPerson(const LevelType* passage, const Cast::RoleHires& role) {
  if (passage != nullptr) {
    if (auto name = Cast::HireNameIn(role, *passage)) {
      return std::u16string(*name);
    }
  }
  return SavedHire(role);
}

} // namespace

std::u16string MainViewController::GetBackgroundKey(const std::u16string& backgroundKey) const {
  const LevelType* passage = Current();
  std::u16string key = backgroundKey;
  if (key.empty() && passage != nullptr) {
    key = passage->background;
  }
  if (key != Cast::OfficeBackgroundKey) {
    return key;
  }
  std::u16string office = passage != nullptr ? passage->office : std::u16string();
  if (office.empty()) {
    return SavedData::instance->Office();
  }
  if (auto picture = Cast::OfficeBackground(office)) {
    return std::u16string(*picture);
  }
  return key;
}

bool MainViewController::StoryNamesCast() const {
  const std::shared_ptr<const JSON::LevelTable> table =
      SavedData::instance != nullptr ? SavedData::instance->levels : nullptr;
  if (table == nullptr) {
    return true; // no story: the store's defaults as ever
  }
  if (table == castTable) {
    return tableNamesCast;
  }
  bool named = false;
  if (const JSON::CompactPassages* compact = table->Compact()) {
    // The parser's records: no passage is made into UTF-16 for this.
    for (const JSON::CompactPassages::Record& record : compact->records) {
      named = named || record.character.size > 0 || record.speaking_character.size > 0 ||
              record.clothes.size > 0 || record.background.size > 0 || record.office.size > 0;
    }
  } else {
    for (const LevelType& passage : *table) {
      named = named || !passage.character.empty() || !passage.speaking_character.empty() ||
              !passage.clothes.empty() || !passage.background.empty() || !passage.office.empty();
    }
  }
  castTable = table;
  tableNamesCast = named;
  return named;
}

Platform::Sequence MainViewController::SettingBackground(std::u16string backgroundKey) {
  if (backgroundKey.empty()) {
    co_return;
  }
  Platform::Future<Platform::PictureLoad> load = LoadStagePicture(backgroundKey);
  co_await load;
  if (!load.IsFaulted() && load.Result().ok) {
    background = load.Result().picture;
  }
  if (mediator != nullptr) {
    // The sway belongs to the screen and runs on by itself.
    mediator->StartSequence(mediator->SetBackground(background));
  }
}

Platform::Future<Platform::PictureLoad>
MainViewController::LoadStagePicture(const std::u16string& key) {
  for (const auto& [asked, load] : startPictures) {
    if (asked == key) {
      return load;
    }
  }
  return engine().Assets().LoadPicture(key);
}

std::u16string MainViewController::GetCharacterKey(const std::u16string& characterKey) const {
  if (!characterKey.empty()) {
    if (const Cast::RoleHires* role = Cast::FindRole(characterKey)) {
      return SavedHire(*role);
    }
    return characterKey;
  }
  const LevelType* passage = Current();
  std::u16string c = passage != nullptr ? passage->character : std::u16string();
  if (const Cast::RoleHires* role = Cast::FindRole(c)) {
    return HiredPerson(passage, *role);
  }
  if (c.empty()) {
    return characterName; // a passage without a speaker keeps the portrait on stage
  }
  return c;
}

Platform::Sequence MainViewController::SettingCharacter(std::u16string characterKey) {
  if (characterKey.empty() && !StoryNamesCast()) {
    co_return; // nobody speaks in this story: the stage stays empty
  }
  characterName = characterKey;
  Platform::Future<Platform::PictureLoad> load = LoadStagePicture(characterKey);
  co_await load;
  if (!load.IsFaulted() && load.Result().ok) {
    character = load.Result().picture;
  }
  if (mediator != nullptr) {
    Platform::Sequence bringIn = mediator->SetCharacterInScreen(character, characterKey);
    co_await bringIn;
  }
}

void MainViewController::SetNameText() {
  const LevelType* passage = Current();
  std::u16string c = passage != nullptr ? passage->character : std::u16string();
  std::u16string plate;
  if (c.empty()) {
    plate = Cast::NoSpeakerPlate;
  } else if (const Cast::RoleHires* role = Cast::FindRole(c)) {
    plate = HiredPerson(passage, *role);
  } else if (auto known = Cast::FixedNamePlate(c)) {
    plate = *known;
  } else {
    plate = c;
  }
  if (mediator != nullptr) {
    mediator->SetName(plate);
  }
}

// The cast keys a passage writes: only those it names. A save that failed leaves its keys
// pending, so the next save that lands writes them too and the store ends as if none was lost.
void MainViewController::NoteCastWrites(const LevelType& passage) {
  if (!passage.background.empty()) {
    pendingCast.background = passage.background;
  }
  if (auto office = Cast::OfficeBackground(passage.office)) {
    pendingCast.office = std::u16string(*office);
  }
  if (!passage.character.empty()) {
    pendingCast.character = passage.character;
  }
  if (!passage.clothes.empty()) {
    pendingCast.clothes = passage.clothes;
  }
  for (std::size_t r = 0; r < Cast::HireTable.size(); ++r) {
    if (auto hire = Cast::HireNameIn(Cast::HireTable[r], passage)) {
      pendingCast.hires[r] = std::u16string(*hire);
    }
  }
}

} // namespace Orvanel::Story::ViewController::MainVC
