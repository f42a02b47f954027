#pragma once
// The endings a player has found and the record of the run under way (passages read, choices
// made, time played), kept in the game's own store beside the saved progress. One object for the
// whole run of the app, like the saved-state store. A restart of the story begins a new run and
// keeps the endings; erasing all progress forgets both.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/endings_store.hpp"
#include "platform/engine.hpp"
#include "story/level_type.hpp"

namespace Orvanel::Save {

using Story::JSON::LevelTable;

class EndingsBook : public Platform::Object {
public:
  static inline EndingsBook* instance = nullptr;

  // Without a store the book keeps its record in memory only.
  explicit EndingsBook(std::shared_ptr<Platform::IEndingsStore> store = nullptr);
  ~EndingsBook() override;

  // Counts the time the player spends: the reader's clock (a hidden game's time stands still,
  // a hurried passage change is not hurried here).
  void Update() override;

  // Endings.
  std::vector<std::u16string> Found() const;
  bool RecordEnding(const std::u16string& name);
  struct Entry {
    std::u16string name;
    bool found = false;
  };
  // The story's endings (see ReachableEndings) in document order, each marked found or not.
  std::vector<Entry> Entries(const LevelTable& table) const;

  // The run.
  struct Run {
    std::int64_t passages = 1; // "Start" is read before any choice
    std::int64_t choices = 0;
    std::int64_t milliseconds = 0;
  };
  Run CurrentRun() const;
  void CountChoice();
  // A passage read (a completed transition); writes the whole run record, time included.
  void CountPassage();
  // A restart: nothing read yet (the restart's own transition counts "Start"), no choices, no time.
  void StartRun();
  void SaveRun();

  // Erasing all progress. False when the store could not save it.
  bool Erase();

private:
  std::shared_ptr<Platform::IEndingsStore> store;
  Run run;
  Platform::Ticks lastSeen = -1;
};

} // namespace Orvanel::Save
