#pragma once
// What the game must tell the player outside the story: a notice shown once (a damaged save set
// aside, a story that lost the saved passage) and a banner that stays while progress is not
// being saved.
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
