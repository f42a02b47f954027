#include "ui/narrator.hpp"

#include <algorithm>

#include "platform/focus.hpp"
#include "platform/text.hpp"

namespace Orvanel::UI {

std::string Narrator::Unavailable() const {
  if (!speech) {
    return "this game has no voice here";
  }
  return speech->Unavailable();
}

void Narrator::SetOn(bool value) {
  if (value && !Unavailable().empty()) {
    value = false;
  }
  if (on == value) {
    return;
  }
  on = value;
  speech->Stop();
  // Turned on: read what is on the screen now, from the passage on.
  passage.clear();
  panel = nullptr;
  focusChanges = engine().Focus().Changes() - 1;
}

std::u16string Narrator::Spoken(const Platform::Button& button) {
  std::u16string caption = button.Caption();
  bool word = std::any_of(caption.begin(), caption.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c >= 0xC0;
  });
  return word ? caption : Platform::ToUtf16(button.name);
}

void Narrator::Update() {
  if (!on) {
    return;
  }
  // The topmost open panel.
  const Platform::Object* top = nullptr;
  const Platform::Label* title = nullptr;
  for (const Panel& p : panels) {
    if (p.panel->activeInHierarchy()) {
      top = p.panel;
      title = p.title;
    }
  }
  if (top != panel) {
    panel = top;
    if (top != nullptr) {
      speech->Stop();
      if (title != nullptr && !title->text.empty()) {
        speech->Say(title->text);
      }
    }
  }
  if (mainText != nullptr && mainText->text != passage) {
    passage = mainText->text;
    if (top == nullptr && !passage.empty()) {
      speech->Stop(); // the old passage is over
      if (nameText != nullptr && !nameText->text.empty()) {
        speech->Say(nameText->text + u".");
      }
      speech->Say(mainText->Shown()); // the words, not the tags
    }
  }
  Platform::KeyboardFocus& focus = engine().Focus();
  if (focus.Changes() != focusChanges) {
    focusChanges = focus.Changes();
    if (const Platform::Button* ring = focus.Ring()) {
      speech->Say(Spoken(*ring));
    }
  }
}

} // namespace Orvanel::UI
