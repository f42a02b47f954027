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
  // Turned on: read what is on the screen now, from the passage on; lines already shown and the
  // picker already open stay unread.
  passage.clear();
  panel = nullptr;
  pickerShown = picker ? picker() : std::vector<std::u16string>{};
  linesShown.clear();
  ReadLines(false);
  focusChanges = engine().Focus().Changes() - 1;
}

std::u16string Narrator::Spoken(const Platform::Button& button) {
  return Platform::SpokenName(button);
}

void Narrator::ReadPanel(const Panel& p) {
  if (!p.overPassage) {
    speech->Stop();
  }
  if (p.title != nullptr && !p.title->text.empty()) {
    speech->Say(p.title->text);
  }
  for (const Platform::Label* text : p.texts) {
    if (text->activeInHierarchy() && !text->text.empty()) {
      speech->Say(text->text);
    }
  }
}

// Says each line that shows a new text (or the same text again, after it was hidden), or with
// `say` false only notes them.
void Narrator::ReadLines(bool say) {
  linesShown.resize(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Platform::Label& label = *lines[i].label;
    std::u16string now = label.activeInHierarchy() ? label.text : std::u16string();
    if (now == linesShown[i]) {
      continue;
    }
    linesShown[i] = now;
    if (say && !now.empty()) {
      speech->Say(lines[i].prefix.empty() ? now : lines[i].prefix + u" " + now);
    }
  }
}

void Narrator::Update() {
  if (!on) {
    return;
  }
  // The topmost open panel.
  const Panel* top = nullptr;
  for (const Panel& p : panels) {
    if (p.panel->activeInHierarchy()) {
      top = &p;
    }
  }
  const Platform::Object* topPanel = top != nullptr ? top->panel : nullptr;
  bool passageInView = top == nullptr || top->overPassage;
  // The passage first: a card over it is read after it.
  if (passageInView && mainText != nullptr && mainText->text != passage &&
      !mainText->text.empty()) {
    passage = mainText->text;
    speech->Stop(); // the old passage is over
    if (nameText != nullptr && !nameText->text.empty()) {
      speech->Say(nameText->text + u".");
    }
    speech->Say(mainText->Shown()); // the words, not the tags
  }
  if (topPanel != panel) {
    panel = topPanel;
    if (top != nullptr) {
      ReadPanel(*top);
    }
  }
  if (picker) {
    std::vector<std::u16string> facts = picker();
    if (facts != pickerShown) {
      pickerShown = facts;
      if (!facts.empty()) {
        speech->Stop();
        for (const std::u16string& fact : facts) {
          speech->Say(fact);
        }
      }
    }
  }
  ReadLines(true);
  Platform::KeyboardFocus& focus = engine().Focus();
  if (focus.Changes() != focusChanges) {
    focusChanges = focus.Changes();
    if (const Platform::Button* ring = focus.Ring()) {
      speech->Say(Spoken(*ring));
    }
  }
}

} // namespace Orvanel::UI
