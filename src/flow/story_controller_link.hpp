#pragma once
// The story controller as the views see it: a UI::IStoryController that forwards to the
// controller's single instance. The instance registers it with the views while it lives.
#include "ui/story_controller_link.hpp"

namespace Orvanel::Story::ViewController::MainVC {

UI::IStoryController& InstanceStoryController();

} // namespace Orvanel::Story::ViewController::MainVC
