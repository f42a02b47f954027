#pragma once
// Self-voicing: reads the passage (name plate, then text) when it is shown, a panel or dialog when
// it opens (its title, and the texts it is read by: the ending card's run and endings found), the
// picker's facts when it opens, a line that shows a new text (a refusal, a counter's change), and
// the caption of the button the keyboard focus moves to. A new passage or panel cuts what was
// being said; a line or caption waits for what is said before it. A passage shown under a panel
// (the first one, under the welcome panel) is read when the panel closes.
#include <functional>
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
    std::vector<const Platform::Label*> texts = {}; // read after the title, when shown
    // Shown over the passage, which it leaves in view (the ending card): read after it, no cut.
    bool overPassage = false;
  };
  // A label read when it shows a new text, after `prefix` ("Money").
  struct Line {
    const Platform::Label* label;
    std::u16string prefix;
  };

  std::shared_ptr<Platform::ISpeech> speech; // null: no voice here
  const Platform::Label* mainText = nullptr;
  const Platform::Label* nameText = nullptr;
  std::vector<Panel> panels; // bottom to top
  std::vector<Line> lines;
  // The picker's texts while it is open (its rows as "Rent: 400 up front"), else none.
  std::function<std::vector<std::u16string>()> picker;

  // "" when it can speak, else why not.
  std::string Unavailable() const;
  void SetOn(bool on);
  bool On() const { return on; }

  void Update() override;

  // What a button is called aloud: its caption, or its name when the caption is only a sign.
  static std::u16string Spoken(const Platform::Button& button);

private:
  void ReadPanel(const Panel& panel);
  void ReadLines(bool say);

  bool on = false;
  std::u16string passage; // the passage last read
  const Platform::Object* panel = nullptr;
  std::vector<std::u16string> pickerShown;
  std::vector<std::u16string> linesShown; // by line, "" while hidden
  std::uint64_t focusChanges = 0;
};

} // namespace Orvanel::UI
