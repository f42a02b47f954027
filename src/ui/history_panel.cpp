/*
 * Holds the passages read in two forms: `entries` is what the panel shows, `unkept` the queue of
 * writes still owed to the store. Record and ChoiceTaken add to both, Keep plays the queue into
 * the store, and Landed drops the written part after a commit.
 */
#include "ui/history_panel.hpp"

#include "platform/log.hpp"
#include "ui/line_scroll.hpp"

namespace Orvanel::UI {

void HistoryPanel::Start() {
  // Reading once matters: a second read would replace entries not yet in the store.
  if (!read) {
    read = true;
    entries = store->Entries();
  }
}

void HistoryPanel::Record(const std::u16string& speaker, const std::u16string& shown) {
  Start(); // before the first frame: the kept entries come first
  Platform::BacklogEntry entry{speaker, shown, u""};
  if (shown.empty() || (!entries.empty() && entries.back() == entry)) {
    return;
  }
  entries.push_back(entry);
  if (entries.size() > Platform::IBacklogStore::Capacity) {
    entries.erase(entries.begin());
  }
  unkept.push_back({entry, u""});
  Refresh();
}

void HistoryPanel::ChoiceTaken(const std::u16string& caption) {
  Start();
  if (entries.empty()) {
    return;
  }
  entries.back().choice = caption;
  unkept.push_back({std::nullopt, caption});
  Refresh();
}

bool HistoryPanel::Keep() {
  // The queue itself stays whole until Landed. If the second of three writes fails, `written` is
  // 1, and a commit then removes one and leaves two.
  written = 0;
  for (const Write& write : unkept) {
    if (!(write.entry ? store->Append(*write.entry) : store->SetLastChoice(write.choice))) {
      Platform::Log::Error("Backlog: the passage read could not be kept for the next launch");
      return false; // the rest waits: written out of order, a caption would land on another entry
    }
    ++written;
  }
  return true;
}

void HistoryPanel::Landed(bool committed) {
  if (committed) {
    unkept.erase(unkept.begin(), unkept.begin() + static_cast<std::ptrdiff_t>(written));
  }
  written = 0;
}

bool HistoryPanel::Clear() {
  entries.clear();
  // Old writes left in the queue would return to the store at the next Keep.
  unkept.clear();
  written = 0;
  Refresh();
  return store->Clear();
}

void HistoryPanel::Open() {
  Start();
  SetActive(true);
  Refresh();
  if (scroll != nullptr) {
    scroll->ToEnd(); // the newest at the bottom
  }
}

void HistoryPanel::Toggle() {
  if (activeSelf()) {
    Close();
  } else {
    Open();
  }
}

void HistoryPanel::Refresh() {
  if (text != nullptr && activeSelf()) {
    // Asked before the text changes, since new text moves the end. A reader who has scrolled up is
    // left in place.
    bool atEnd = scroll == nullptr || scroll->AtEnd();
    text->text = Text(entries);
    if (scroll != nullptr && atEnd) {
      scroll->ToEnd();
    }
  }
}

std::u16string HistoryPanel::Text(const std::vector<Platform::BacklogEntry>& entries) {
  if (entries.empty()) {
    return u"Nothing read yet.";
  }
  std::u16string out;
  for (const Platform::BacklogEntry& entry : entries) {
    if (!out.empty()) {
      out += u"\n\n";
    }
    // An empty speaker or "..." gets no name line.
    if (!entry.speaker.empty() && entry.speaker != u"...") {
      out += entry.speaker + u":\n";
    }
    out += entry.text;
    if (!entry.choice.empty()) {
      out += u"\n\u25B8 " + entry.choice;
    }
  }
  return out;
}

} // namespace Orvanel::UI
