// Layering: story reaches save here, as the passage table lives in SavedData::instance->levels.
#include "story/level_engine.hpp"

#include <memory>
#include <new>

#include "platform/log.hpp"
#include "platform/parallel.hpp"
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

namespace {

// The table read passage by passage, when the story's text allows it: on one core as on many,
// no tree of the whole document is built, and a story file is read a piece at a time.
std::shared_ptr<const LevelTable> QuickTable() {
  if (auto table = Loader::instance->TableFromFile()) {
    return *table;
  }
  const std::optional<std::string_view> text = Loader::instance->PaddedText();
  return text ? BuildLevelTableInPlace(*text) : nullptr;
}

} // namespace

bool LevelEngine::SetUpText() {
  try {
    return ReadTable();
  } catch (const std::bad_alloc&) {
    // A story too large for this machine's memory: told, not a crash; the old table stays.
    lastError = (Loader::instance != nullptr ? Loader::instance->storyPath : "story") +
                ": not enough memory to read the story; story.max_mib bounds the size read";
    if (Loader::instance != nullptr) {
      Loader::instance->ReleaseText();
    }
  }
  Platform::Log::Error(lastError);
  return false;
}

bool LevelEngine::ReadTable() {
  lastError.clear();
  if (Loader::instance == nullptr) {
    lastError = "story: no story loader exists";
  } else if (SavedData::instance == nullptr) {
    lastError = Loader::instance->storyPath + ": no saved-state store to hold the passages";
  } else if (auto table = QuickTable()) {
    SavedData::instance->levels = std::move(table);
    Loader::instance->ReleaseText();
    return true;
  } else {
    // Read whole: Twine's page goes straight to its passages (the game needs no JSON tree of
    // it); an export the quick reading did not take is parsed whole, which also words its fault.
    LoadedDocument document = Loader::instance->Load(HtmlReading::PassagesOnly);
    if (document.ok()) {
      SavedData::instance->levels = LevelTableOf(document);
      // The table holds copies of what it keeps: neither the document nor its text is needed.
      // A long page's reading is let go of beside the game going on.
      Platform::ReleaseLater(std::make_shared<const LoadedDocument>(std::move(document)));
      Loader::instance->ReleaseText();
      return true;
    }
    lastError = document.error;
  }
  Platform::Log::Error(lastError);
  return false;
}

} // namespace Orvanel::Story::JSON
