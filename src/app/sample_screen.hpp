#pragma once
// A small screen that shows the engine at work until the boot scene takes its place: a picture
// loaded by key, a label wrapped to its width by the font's measure, and a button (key 1) that
// slides a panel in and out with tweens. Esc quits.
#include <string>

#include "platform/engine.hpp"
#include "platform/sequence.hpp"
#include "platform/ui.hpp"

namespace Orvanel::App {

class SampleScreen : public Platform::Object {
public:
  static constexpr float PanelClosedX = Platform::CanvasWidth; // wholly off the canvas, right
  static constexpr double SlideSeconds = 0.6;

  explicit SampleScreen(std::u16string pictureKey = u"splash");

  void Start() override;
  void OnDestroy() override;

  void TogglePanel();
  bool PanelOpen() const { return panelOpen; }

  Platform::Image& Picture() const { return *picture; }
  Platform::Label& Text() const { return *text; }
  Platform::Button& SlideButton() const { return *button; }
  Platform::Image& Panel() const { return *panel; }

private:
  Platform::Sequence LoadPicture();

  std::u16string pictureKey;
  Platform::Image* picture = nullptr;
  Platform::Label* text = nullptr;
  Platform::Button* button = nullptr;
  Platform::Image* panel = nullptr;
  bool panelOpen = false;
  int escapeHandler = 0;
};

} // namespace Orvanel::App
