#pragma once
// Self-voicing: reads the passage (name plate, then text) when it is shown, the title of a panel
// or dialog when it opens, and the caption of the button the keyboard focus moves to. A new
// passage or panel cuts what was being said; a caption waits for what is said before it.
#include <memory>
#include <string>
#include <vector>

#include "platform/speech.hpp"
#include "platform/ui.hpp"

namespace Orvanel::UI {

class Narrator : public Platform::Object {
public:
  struct Panel {
    Platform::Object* panel;
    const Platform::Label* title; // may be null: the panel is read by its buttons only
  };

  std::shared_ptr<Platform::ISpeech> speech; // null: no voice here
  const Platform::Label* mainText = nullptr;
  const Platform::Label* nameText = nullptr;
  std::vector<Panel> panels; // bottom to top

  // "" when it can speak, else why not.
  std::string Unavailable() const;
  void SetOn(bool on);
  bool On() const { return on; }

  void Update() override;

  // What a button is called aloud: its caption, or its name when the caption is only a sign.
  static std::u16string Spoken(const Platform::Button& button);

private:
  bool on = false;
  std::u16string passage;
  const Platform::Object* panel = nullptr;
  std::uint64_t focusChanges = 0;
};

} // namespace Orvanel::UI
