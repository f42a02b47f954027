#pragma once
// The diamonds panel: the diamond count, a button that earns a free diamond by watching an ad,
// and a close control.
#include <vector>

#include "platform/ui.hpp"
#include "ui/diamonds_shop.hpp"

namespace Orvanel::UI {

class DiamondsPanel : public Platform::Object, public IDiamondsShop {
public:
  std::vector<Platform::Label*> diamondsTexts;
  Platform::Button* free = nullptr;
  Platform::Button* close = nullptr; // wired to Close() by the screen author

  const std::vector<Platform::Label*>& DiamondsTexts() const override { return diamondsTexts; }
  UI::Mediator* GetMediator() const override { return mediator; }
  void SetMediator(UI::Mediator* value) override { mediator = value; }
  void Init() override;
  void Open() override;
  void Close();

  void Start() override;

private:
  UI::Mediator* mediator = nullptr;
  int freeHandler = 0;
};

} // namespace Orvanel::UI
