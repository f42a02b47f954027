#pragma once
// The saved-state store and the in-memory passage table.
#include <memory>

#include "platform/engine.hpp"
#include "story/level_type.hpp"

namespace Orvanel::Story::JSON {

class SavedData : public Platform::Object {
public:
  // The one object; every user reaches the table and the saved state through it.
  static inline SavedData* instance = nullptr;

  SavedData();
  ~SavedData() override;

  // The passage table, absent until the first parse. A parse installs a whole new table at once.
  std::shared_ptr<const LevelTable> levels;
};

} // namespace Orvanel::Story::JSON
