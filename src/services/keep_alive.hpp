#pragma once
// Marking an object to survive scene loads. The engine keeps only roots, and marking a child
// moves it to the root; a service that already sits under a kept-alive parent stays where the
// boot screen put it.
#include "platform/engine.hpp"

namespace Orvanel::Services {

inline bool UnderKeptAncestor(const Platform::Object& object) {
  for (const Platform::Object* o = object.parent(); o != nullptr; o = o->parent()) {
    if (o->keptAlive()) {
      return true;
    }
  }
  return false;
}

inline void KeepAcrossScenes(Platform::Object& object) {
  if (!UnderKeptAncestor(object)) {
    object.DontDestroyOnLoad();
  }
}

} // namespace Orvanel::Services
