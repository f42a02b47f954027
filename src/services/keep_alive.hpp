#pragma once
// Marking a service to survive scene loads. The engine keeps roots only (marking a child would
// move it to the root), so a service placed under a parent keeps its place and marks the root it
// belongs to: the whole tree it sits in survives, as the boot screen's service parent must anyway.
#include "platform/engine.hpp"

namespace Orvanel::Services {

inline void KeepAcrossScenes(Platform::Object& object) {
  Platform::Object* root = &object;
  while (root->parent() != nullptr) {
    root = root->parent();
  }
  root->DontDestroyOnLoad();
}

} // namespace Orvanel::Services
