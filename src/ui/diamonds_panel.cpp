#include "ui/diamonds_panel.hpp"

#include "platform/log.hpp"
#include "ui/mediator.hpp"

namespace Orvanel::UI {

void DiamondsPanel::Start() {
  mediator = Mediator::Find();
}

void DiamondsPanel::Init() {
  if (free == nullptr) {
    Platform::Log::Error("The diamonds panel has no free-diamond button.");
    return;
  }
  if (freeHandler != 0) {
    return; // wired once
  }
  freeHandler = free->AddClickHandler([this] {
    // The panel may be tapped on the frame it was first shown, before its own first frame.
    if (mediator == nullptr) {
      mediator = Mediator::Find();
    }
    if (mediator == nullptr) {
      Platform::Log::Error("The diamonds panel found no Mediator.");
      return;
    }
    mediator->AddRewardedDimond();
  });
}

void DiamondsPanel::Open() {
  SetActive(true);
}

void DiamondsPanel::Close() {
  SetActive(false);
}

} // namespace Orvanel::UI
