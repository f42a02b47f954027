// Layering: story reaches save here, as the passage table lives in SavedData::instance->levels.
#include "story/level_engine.hpp"

#include "platform/log.hpp"
#include "save/saved_data.hpp"
#include "story/loader.hpp"
#include "story/story_parser.hpp"

namespace Orvanel::Story::JSON {

LevelEngine::LevelEngine() {
  if (instance == nullptr) {
    instance = this;
  } else {
    Destroy();
  }
  DontDestroyOnLoad();
}

LevelEngine::~LevelEngine() {
  if (instance == this) {
    instance = nullptr;
  }
}

bool LevelEngine::SetUpText() {
  lastError.clear();
  if (Loader::instance == nullptr) {
    lastError = "story: no story loader exists";
  } else if (SavedData::instance == nullptr) {
    lastError = Loader::instance->storyPath + ": no saved-state store to hold the passages";
  } else {
    // Twine's page goes straight to its passages: the game needs no JSON tree of it.
    LoadedDocument document = Loader::instance->Load(HtmlReading::PassagesOnly);
    if (document.ok()) {
      SavedData::instance->levels = LevelTableOf(document);
      // The table holds copies of what it keeps: neither the document nor its text is needed.
      document = LoadedDocument();
      Loader::instance->ReleaseText();
      return true;
    }
    lastError = document.error;
  }
  Platform::Log::Error(lastError);
  return false;
}

} // namespace Orvanel::Story::JSON
