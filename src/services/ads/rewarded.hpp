#pragma once
// The rewarded diamond ad. (Skeleton of the members other subsystems call; services own the rest.)
#include "platform/engine.hpp"

namespace Orvanel::Ad {

class Rewarded : public Platform::Object {
public:
  static inline Rewarded* instance = nullptr;
  void ShowDiamondAd();
};

} // namespace Orvanel::Ad
