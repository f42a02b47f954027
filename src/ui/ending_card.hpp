#pragma once
// The card that slides in over the choices once an ending's text is shown: the ending's title,
// the run's summary, how many of the story's endings have been found, "Play again" (a restart it
// confirms itself) and "Backlog" (the passages read). And the menu's list of endings: the found
// ones by name, the others as "???".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sequence.hpp"
#include "platform/ui.hpp"

namespace Orvanel::UI {

class Mediator;
class HistoryPanel;
class PassageScroll;

struct EndingSummary {
  std::u16string title; // the ending passage's name
  std::int64_t passages = 0;
  std::int64_t choices = 0;
  std::int32_t money = 0;
  std::int32_t audience = 0;
  std::int32_t subscribers = 0;
  float rating = 0;
  std::int64_t milliseconds = 0;
  std::size_t found = 0; // endings found of this story, this one included
  std::size_t total = 0; // the story's endings
};

// "45 s", "3 min 05 s", "1 h 02 min".
std::u16string PlayTimeText(std::int64_t milliseconds);
// "Endings found: 2 of 5".
std::u16string EndingsFoundText(std::size_t found, std::size_t total);
// The summary's lines, as the card shows them.
std::vector<std::u16string> SummaryLines(const EndingSummary& summary);

class EndingCard : public Platform::Object {
public:
  static constexpr float Height = 800; // at least; it grows with a summary in large text
  static constexpr float HiddenY = -(Height + 40);
  // The lines from the card's top down: "THE END", the title, the summary; then the room for
  // the count of endings and the buttons.
  static constexpr float TopPadding = 34;
  static constexpr float LineGap = 8;
  static constexpr float FootRoom = 290;
  static constexpr float TextInset = 60; // left and right
  static constexpr double SlideSeconds = 0.5;

  // Set by the screen author.
  Platform::Label* heading = nullptr; // optional: "THE END" above the title
  Platform::Label* title = nullptr;
  Platform::Label* summary = nullptr;
  Platform::Label* found = nullptr;
  Platform::Button* playAgain = nullptr;
  Platform::Button* backlog = nullptr;
  // The card's own confirmation of "Play again".
  Platform::Label* question = nullptr;
  Platform::Button* yes = nullptr;
  Platform::Button* no = nullptr;
  Mediator* mediator = nullptr;
  HistoryPanel* history = nullptr;
  // The choice panel: it rises above the card while the card is shown, so the text stays in view.
  Platform::RectTransform* choicePanel = nullptr;
  PassageScroll* passage = nullptr; // optional: its text makes room for the card
  bool reduceMotion = false;        // it is put up in place of sliding in

  // Call once the fields are set.
  void Wire();
  void Show(const EndingSummary& ending);
  void Hide();
  const std::optional<EndingSummary>& Shown() const { return shown; }
  bool Asking() const { return asking; }

  void AskPlayAgain();
  void CancelPlayAgain();
  void PlayAgain();
  void OpenBacklog();

  // The summary sets the card's height; the choice panel stands on it.
  void Update() override;

private:
  void SetAsking(bool value);
  float TextHeight(const Platform::Label& label) const;
  float Arrange();             // places the lines; the card's height for them
  void MakeRoom(float height); // the passage's text keeps clear of a card this high
  Platform::Sequence Refit();
  std::optional<EndingSummary> shown;
  bool asking = false;
  bool lifted = false; // the choice panel stands above the card
};

// The menu's "Endings": every ending of the story, found ones by name, the others as "???".
class EndingsPanel : public Platform::Object {
public:
  struct Entry {
    std::u16string name;
    bool found = false;
  };

  Platform::Label* list = nullptr;
  Platform::Label* count = nullptr;
  Platform::Button* close = nullptr;
  std::function<std::vector<Entry>()> entries; // read each time the panel opens

  void Wire();
  void Open();
  void Close() { SetActive(false); }
  // The lines the list shows now.
  std::vector<std::u16string> Lines() const { return lines; }

private:
  std::vector<std::u16string> lines;
};

} // namespace Orvanel::UI
