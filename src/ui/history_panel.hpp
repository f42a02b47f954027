#pragma once
// The texts of the last ten passages read, newest first, on a TableView.
#include <deque>
#include <string>

#include "platform/ui.hpp"

namespace Assets::Scripts::Story::ViewController {
class TableView;
}

namespace Orvanel::UI {

class HistoryPanel : public Platform::Object {
public:
  static constexpr std::size_t Capacity = 10;
  static constexpr std::size_t ExcerptLength = 160; // code units shown of each text

  Assets::Scripts::Story::ViewController::TableView* table = nullptr;
  Platform::Button* close = nullptr;

  // A passage text as it is shown; the same text twice in a row is kept once.
  void Record(const std::u16string& text);
  const std::deque<std::u16string>& Texts() const { return texts; } // newest first

  void Open();
  void Close() { SetActive(false); }
  void Toggle();

  void Update() override;

  // The text cut to `length` code units at a word break if there is one near, never inside a
  // surrogate pair, with "…" when cut; line breaks become blanks.
  static std::u16string Excerpt(const std::u16string& text, std::size_t length);

private:
  void Refresh();
  std::deque<std::u16string> texts;
  bool dirty = true;
};

} // namespace Orvanel::UI
