#pragma once
// Builds the passage table from the story document and installs it for the whole game.
#include <string>

#include "platform/engine.hpp"

namespace Orvanel::Story::JSON {

class LevelEngine : public Platform::Object {
public:
  static inline LevelEngine* instance = nullptr;

  LevelEngine();
  ~LevelEngine() override;

  // Parses Loader::instance's document into a new table and installs it in
  // SavedData::instance->levels in one assignment. On failure (no document, unreadable file,
  // not JSON, wrong shape) it returns false, logs the error once and keeps it in lastError, and
  // the previous table stays.
  bool SetUpText();

  // Names the file and, for JSON, the position; empty after a success.
  std::string lastError;

private:
  bool ReadTable();
};

} // namespace Orvanel::Story::JSON
