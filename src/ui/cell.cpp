#include "ui/cell.hpp"

#include <algorithm>
#include <cmath>

#include "platform/log.hpp"
#include "platform/text.hpp"
#include "ui/input_gate.hpp"
#include "ui/mediator.hpp"
#include "ui/screenplay.hpp"
#include "ui/story_controller_link.hpp"

namespace Assets::Scripts::Story::ViewController {

namespace Platform = Orvanel::Platform;

Cell::Cell() {
  color = plainColor;
  rectTransform().sizeDelta.y = minHeight;
  cellText = &AddChild<Platform::Label>();
  cellText->name = "caption";
  cellText->color = Platform::Colors::White;
  cellText->fontSize = 40;
  cellText->align = Platform::TextAlign::Center;
  // Centred vertically, inset by the padding, as high as its wrapped text.
  auto& caption = cellText->rectTransform();
  caption.SetAnchors({0, 0.5F}, {1, 0.5F});
  caption.sizeDelta = {-2 * captionPadding, 0};
  cellText->fitHeight = true;
  AddClickHandler([this] { SetLevel(); });
}

void Cell::SetData(const Links& record, const std::u16string& infoLink, CellType type) {
  cellText->text = record.name;
  link = record.link;
  info_link = infoLink;
  cellType = type;
  color = type == CellType::Info_Link ? infoColor : plainColor;
  FitToCaption();
}

void Cell::SetLevel() {
  if (Orvanel::UI::ChoicesBlocked(mediator)) {
    return; // a second tap while the first one's change or picker is under way
  }
  switch (cellType) {
  case CellType::Info_Link:
    if (mediator == nullptr || mediator->screenplay == nullptr) {
      Platform::Log::Error("Choice " + Platform::Log::Value(link) + " has no picker to open.");
      return;
    }
    mediator->screenplay->Open(link, info_link);
    return;
  case CellType::Default:
    if (auto* controller = Orvanel::UI::StoryController()) {
      controller->SetLevel(link);
    } else {
      Platform::Log::Error("Choice " + Platform::Log::Value(link) + ": no story controller.");
    }
    return;
  }
}

// Sized now rather than at layout, so that a panel fitting itself one frame later reads the new
// height of every button.
void Cell::FitToCaption() {
  auto& rect = rectTransform();
  float width = captionWidth > 0 ? captionWidth : rect.rect().width - 2 * captionPadding;
  Platform::TextSize size =
      engine().Font().Measure(cellText->text, cellText->fontSize, width, cellText->bold);
  const float caption = std::ceil(size.height * cellText->lineSpacing);
  rect.sizeDelta.y = std::max(minHeight, caption + 2 * captionPadding + topInset);
}

} // namespace Assets::Scripts::Story::ViewController
