#pragma once
// One choice button: a plain choice moves the story, a choice with an info link opens the
// screenplay picker first.
#include <string>

#include "platform/ui.hpp"
#include "story/cell_type.hpp"
#include "story/level_type.hpp"

namespace Orvanel::UI {
class Mediator;
}

namespace Assets::Scripts::Story::ViewController {

class Cell : public Orvanel::Platform::Button {
public:
  using Links = Orvanel::Story::JSON::Links;

  Orvanel::Platform::Label* cellText = nullptr; // the caption
  Orvanel::UI::Mediator* mediator = nullptr;
  std::u16string link;
  std::u16string info_link;
  CellType cellType = CellType::Default;
  // The price shown after the caption where there are no chips to see (the terminal), or empty.
  std::u16string costNote;

  // Look, set by the screen author. The height follows the caption: at least minHeight, else the
  // wrapped caption plus padding above and below.
  float minHeight = 120;
  float captionPadding = 24;
  float topInset = 0;     // room at the top for what stands on the button's edge (price chips)
  float captionWidth = 0; // wrap width of the caption; 0: the laid-out width less the padding
  Orvanel::Platform::Color plainColor{58, 96, 190, 255};
  Orvanel::Platform::Color infoColor{34, 128, 118, 255};

  // Creates its caption label and wires its click to SetLevel.
  Cell();

  void SetData(const Links& record, const std::u16string& infoLink, CellType type);
  void SetLevel();
  std::u16string Caption() const override { return cellText->text + costNote; }

  // The height follows the caption again (its size changed: the reader's text size).
  void FitToCaption();
};

} // namespace Assets::Scripts::Story::ViewController
