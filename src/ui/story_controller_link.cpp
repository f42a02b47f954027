/*
 * Holds two controller pointers and hands out the override before the registered one. They are
 * stored apart, so clearing the override brings back whatever is registered by then. Neither
 * pointer is owned here.
 */
#include "ui/story_controller_link.hpp"

namespace Orvanel::UI {

namespace {

IStoryController* overrideController = nullptr;
IStoryController* registeredController = nullptr;

} // namespace

IStoryController* StoryController() {
  if (overrideController != nullptr) {
    return overrideController;
  }
  return registeredController;
}

void SetStoryController(IStoryController* controller) {
  registeredController = controller;
}

void SetStoryControllerOverride(IStoryController* controller) {
  overrideController = controller;
}

} // namespace Orvanel::UI
