#pragma once
// The settings panel: text size, fast transitions, key hints, prices on the choices, (where the
// front end has it) fullscreen, high contrast, line spacing, the font, reduced motion, the
// voice, and the music and sounds volumes and mute all. Each button shows its value and steps to
// the next one when pressed; every change is handed to `changed` at once, which applies and keeps
// it. A keeping that failed is said on the panel.
#include <functional>
#include <string>

#include "platform/ui.hpp"
#include "ui/reader_settings.hpp"

namespace Orvanel::UI {

class SettingsPanel : public Platform::Object {
public:
  Platform::Button* textSize = nullptr;
  Platform::Button* fastTransitions = nullptr;
  Platform::Button* keyHints = nullptr;
  Platform::Button* fullscreen = nullptr;
  Platform::Button* showCosts = nullptr;
  Platform::Button* highContrast = nullptr;
  Platform::Button* lineSpacing = nullptr;
  Platform::Button* font = nullptr;
  Platform::Button* reduceMotion = nullptr;
  Platform::Button* voice = nullptr; // optional
  // Optional: the music and sounds volumes (each steps through VolumeSteps) and mute all.
  Platform::Button* musicVolume = nullptr;
  Platform::Button* soundsVolume = nullptr;
  Platform::Button* mute = nullptr;
  Platform::Button* close = nullptr;
  // Why the voice cannot speak here ("" when it can): its switch says so instead of turning on.
  // `voiceProblem`, when set, is asked each time the voice is to be turned on.
  std::string voiceMissing;
  std::function<std::string()> voiceProblem;
  Platform::Label* status = nullptr; // empty, or why a choice could not be kept

  ReaderSettings current;
  // Applies and keeps a choice; returns "" or why it could not be kept.
  std::function<std::string(const ReaderSettings&)> changed;

  // Call once the fields are set.
  void Wire();
  void Open();
  void Close() { SetActive(false); }
  void Toggle();
  // The voice on or off (its switch, and the key V anywhere); says why not when it cannot speak,
  // and returns that ("" when it switched).
  std::string ToggleVoice();
  // Shows `settings` without handing them on (they came from elsewhere: F11, the start).
  void Show(const ReaderSettings& settings);

  void Update() override;

  static std::u16string TextSizeName(double scale);
  static std::u16string FontName(const std::string& font);
  // The step after `percent` in VolumeSteps, round to 0.
  static int NextVolume(int percent);

private:
  void Change(ReaderSettings next);
  void Refresh();
};

} // namespace Orvanel::UI
