#pragma once
// What the game must tell the player outside the story: a notice shown once (a damaged save set
// aside, a story that lost the saved passage), a banner that stays while progress is not being
// saved, and a card over the stage while the story does not load.
#include <string>

#include "platform/ui.hpp"

namespace Orvanel::UI {

// A card over the game with a message and an OK button. A second notice while one is open is
// added below the first, so none is lost.
class NoticePanel : public Platform::Object {
public:
  Platform::Label* message = nullptr;
  Platform::Button* close = nullptr;

  void Tell(const std::u16string& text) {
    if (activeSelf() && !message->text.empty()) {
      message->text += u"\n\n" + text;
    } else {
      message->text = text;
    }
    SetActive(true);
  }
  void Close() { SetActive(false); }
};

// Over the stage, beneath the panels (the menu still opens): what is wrong with the story, shown
// until it loads. It has nothing to close: there is nothing to play under it.
class StoryErrorCard : public Platform::Object {
public:
  Platform::Label* title = nullptr;
  Platform::Label* message = nullptr;

  void Show(const std::u16string& headline, const std::u16string& text) {
    title->text = headline;
    message->text = text;
    SetActive(true);
  }
  void Hide() { SetActive(false); }
};

// A strip at the bottom of the top bar; hidden while its text is empty.
class SaveBanner : public Platform::Object {
public:
  Platform::Label* text = nullptr;

  void Show(const std::u16string& problem) {
    text->text = problem;
    SetActive(!problem.empty());
  }
};

} // namespace Orvanel::UI
