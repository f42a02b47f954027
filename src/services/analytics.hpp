#pragma once
// The analytics facade. (Skeleton of the members other subsystems call; services own the rest.)
#include "platform/engine.hpp"

namespace Orvanel {

class Analytics : public Platform::Object {
public:
  static inline Analytics* instance = nullptr;
  void MainMenu();
};

} // namespace Orvanel
