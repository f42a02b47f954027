#pragma once
// The backlog: every passage read, oldest at the top, scrolled to the newest at the bottom: the
// speaker's name plate, the whole text with its paragraphs and the caption of the choice taken
// from it. It is kept (the last 500 entries) in the data folder apart from the story's saved keys,
// so it survives a restart of the game; erasing all progress clears it.
//
// The panel shows the backlog as one text in a window of lines: the wheel, a drag, PageUp and
// PageDown, Home and End move it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backlog_store.hpp"
#include "platform/ui.hpp"

namespace Orvanel::UI {

class LineScroll;

class HistoryPanel : public Platform::Object {
public:
  Platform::Label* text = nullptr; // the backlog, in a window of lines
  LineScroll* scroll = nullptr;
  Platform::Button* close = nullptr;
  // Where the backlog is kept; a memory one until the app gives the data folder's.
  std::shared_ptr<Platform::IBacklogStore> store = std::make_shared<Platform::MemoryBacklogStore>();

  void Start() override; // reads the kept backlog

  // A passage on screen: added after the last entry, unless it is the last one again (the game
  // resumed at it).
  void Record(const std::u16string& speaker, const std::u16string& text);
  // The caption of the choice taken from the passage on screen.
  void ChoiceTaken(const std::u16string& caption);
  // Both show at once and reach the store only with Keep: the story controller keeps them in
  // the transaction that saves the passage, so that the kept backlog never runs ahead of the
  // saved position (a quit between a choice and its save leaves neither). Writes in order up to
  // the first write the store does not take; false then.
  bool Keep();
  // Whether the transaction Keep wrote in was committed. Rolled back, what it wrote is given to
  // the store again at the next Keep, so a lost save loses no entry once a later one lands.
  void Landed(bool committed);
  // Forgets the backlog (erasing all progress). False when the store could not.
  bool Clear();
  const std::vector<Platform::BacklogEntry>& Entries() const { return entries; }

  void Open();
  void Close() { SetActive(false); }
  void Toggle();

  // The backlog as the panel shows it.
  static std::u16string Text(const std::vector<Platform::BacklogEntry>& entries);

private:
  void Refresh();
  std::vector<Platform::BacklogEntry> entries;
  // What the store has not been given yet, in order: entries to add, or a caption for the last.
  struct Write {
    std::optional<Platform::BacklogEntry> entry;
    std::u16string choice;
  };
  std::vector<Write> unkept;
  std::size_t written = 0; // how many of `unkept` the last Keep wrote
  bool read = false;
};

} // namespace Orvanel::UI
