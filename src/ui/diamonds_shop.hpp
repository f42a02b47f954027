#pragma once
// What the Mediator knows of the diamonds panel.
#include <vector>

#include "platform/ui.hpp"

namespace Orvanel::UI {

class Mediator;

class IDiamondsShop {
public:
  virtual ~IDiamondsShop() = default;
  // The panel's own diamond-count labels.
  virtual const std::vector<Platform::Label*>& DiamondsTexts() const = 0;
  virtual UI::Mediator* GetMediator() const = 0; // the "Mediator" property
  virtual void SetMediator(UI::Mediator* value) = 0;
  // Wires the free-diamond button.
  virtual void Init() = 0;
  virtual void Open() = 0;
};

} // namespace Orvanel::UI
