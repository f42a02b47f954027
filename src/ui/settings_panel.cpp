/*
 * Keeps one settings value and turns button presses into changes of it. A click handler copies the
 * value, alters one field and passes the copy to Change, which stores it, hands it to the
 * callback, writes the result to the status label and redraws the captions. Turning the voice on
 * can be refused before it gets that far. Update also compares the stored fullscreen flag with the
 * window's, and a difference takes the same path as a press.
 */
#include "ui/settings_panel.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log.hpp"
#include "platform/text.hpp"

namespace Orvanel::UI {
namespace {

// Writes to the first label among the button's direct children. A null button is skipped, so
// Refresh can pass the optional ones without checking.
void SetCaption(Platform::Button* button, const std::u16string& text) {
  if (button == nullptr) {
    return;
  }
  for (const auto& child : button->children()) {
    if (auto* label = dynamic_cast<Platform::Label*>(child.get())) {
      label->text = text;
      return;
    }
  }
}

std::u16string OnOff(bool on) {
  return on ? u"On" : u"Off";
}

// The scale after `scale` in the list, round to the first.
double NextScale(double scale) {
  auto at = std::find_if(TextScales.begin(), TextScales.end(),
                         [scale](double s) { return std::fabs(s - scale) < 1e-6; });
  // `++at` runs only when the scale was found, so the end is never stepped past. 1.0 gives 1.25,
  // 1.25 wraps to 0.9, and an unlisted 1.1 also gives 0.9.
  if (at == TextScales.end() || ++at == TextScales.end()) {
    return TextScales.front();
  }
  return *at;
}

double NextSpacing(double spacing) {
  auto at = std::find_if(LineSpacings.begin(), LineSpacings.end(),
                         [spacing](double s) { return std::fabs(s - spacing) < 1e-6; });
  if (at == LineSpacings.end() || ++at == LineSpacings.end()) {
    return LineSpacings.front();
  }
  return *at;
}

// The limits lie midway between the steps, so an unlisted spacing gets the nearest name: 1.3 reads
// 1.25. NextSpacing finds no match for it and goes to 1.
std::u16string SpacingName(double spacing) {
  if (spacing > 1.375) {
    return u"1.5";
  }
  return spacing > 1.125 ? u"1.25" : u"1";
}

} // namespace

std::u16string SettingsPanel::FontName(const std::string& font) {
  return font == "opendyslexic" ? u"OpenDyslexic" : u"Bundled";
}

// Takes the first step strictly above the percentage, which relies on VolumeSteps rising: 60 gives
// 75, 75 gives 100, and 100 finds none and wraps to 0.
int SettingsPanel::NextVolume(int percent) {
  for (int step : VolumeSteps) {
    if (step > percent) {
      return step;
    }
  }
  return VolumeSteps.front();
}

std::u16string SettingsPanel::TextSizeName(double scale) {
  if (scale < 1 - 1e-6) {
    return u"Small";
  }
  return scale > 1 + 1e-6 ? u"Large" : u"Normal";
}

// The buttons wired without a null check must be set before this runs. The handlers keep `this`,
// so the panel has to outlive any press of its buttons.
void SettingsPanel::Wire() {
  textSize->AddClickHandler([this] {
    ReaderSettings next = current;
    next.textScale = NextScale(current.textScale);
    Change(next);
  });
  fastTransitions->AddClickHandler([this] {
    ReaderSettings next = current;
    next.fastTransitions = !current.fastTransitions;
    Change(next);
  });
  keyHints->AddClickHandler([this] {
    ReaderSettings next = current;
    next.keyHints = !current.keyHints;
    Change(next);
  });
  fullscreen->AddClickHandler([this] {
    ReaderSettings next = current;
    next.fullscreen = !current.fullscreen;
    Change(next);
  });
  showCosts->AddClickHandler([this] {
    ReaderSettings next = current;
    next.showCosts = !current.showCosts;
    Change(next);
  });
  highContrast->AddClickHandler([this] {
    ReaderSettings next = current;
    next.highContrast = !current.highContrast;
    Change(next);
  });
  lineSpacing->AddClickHandler([this] {
    ReaderSettings next = current;
    next.lineSpacing = NextSpacing(current.lineSpacing);
    Change(next);
  });
  font->AddClickHandler([this] {
    ReaderSettings next = current;
    next.font = current.font == Fonts[0] ? Fonts[1] : Fonts[0];
    Change(next);
  });
  reduceMotion->AddClickHandler([this] {
    ReaderSettings next = current;
    next.reduceMotion = !current.reduceMotion;
    Change(next);
  });
  if (voice != nullptr) {
    voice->AddClickHandler([this] { ToggleVoice(); });
  }
  if (musicVolume != nullptr) {
    musicVolume->AddClickHandler([this] {
      ReaderSettings next = current;
      next.musicVolume = NextVolume(current.musicVolume);
      Change(next);
    });
  }
  if (soundsVolume != nullptr) {
    soundsVolume->AddClickHandler([this] {
      ReaderSettings next = current;
      next.soundsVolume = NextVolume(current.soundsVolume);
      Change(next);
    });
  }
  if (mute != nullptr) {
    mute->AddClickHandler([this] {
      ReaderSettings next = current;
      next.mute = !current.mute;
      Change(next);
    });
  }
  close->AddClickHandler([this] { Close(); });
}

std::string SettingsPanel::ToggleVoice() {
  // Asked only on the way to on; the answer replaces the earlier reason, so an empty one lifts the
  // refusal. Turning off is never refused.
  if (!current.voice && voiceProblem) {
    voiceMissing = voiceProblem();
  }
  if (!voiceMissing.empty() && !current.voice) {
    if (status != nullptr) {
      status->text = u"No voice: " + Platform::ToUtf16(voiceMissing);
    }
    Refresh();
    return voiceMissing;
  }
  ReaderSettings next = current;
  next.voice = !current.voice;
  Change(next);
  return {};
}

void SettingsPanel::Open() {
  SetActive(true);
  Refresh();
}

void SettingsPanel::Toggle() {
  if (activeSelf()) {
    Close();
  } else {
    Open();
  }
}

// The status label keeps its text. Where fullscreen is available, a flag here that differs from
// the window's is still corrected and handed on by Update.
void SettingsPanel::Show(const ReaderSettings& settings) {
  current = settings;
  Refresh();
}

void SettingsPanel::Update() {
  // The fullscreen switch is there only with a window, and shows what it is now (F11 too).
  const Platform::Engine::Display& screen = engine().Screen();
  fullscreen->SetActive(screen.fullscreenAvailable);
  // What a front end that prints plain text cannot do is not offered there.
  for (Platform::Button* look : {textSize, lineSpacing, font, keyHints}) {
    if (look != nullptr) {
      look->SetActive(!screen.plainText);
    }
  }
  // F11, or a window that could not, changes the setting kept as the switch would.
  if (screen.fullscreenAvailable && screen.fullscreen != current.fullscreen) {
    // Change stores the window's state, so the next comparison finds no difference and the
    // callback is not called every frame.
    ReaderSettings next = current;
    next.fullscreen = screen.fullscreen;
    Change(next);
  }
}

void SettingsPanel::Change(ReaderSettings next) {
  // Stored before the callback answers: a choice that could not be kept still stays in force here
  // and on the captions, with the reason in the status label.
  current = next;
  std::string error = changed ? changed(current) : std::string();
  if (status != nullptr) {
    status->text = error.empty() ? u"" : Platform::ToUtf16(error);
  }
  Refresh();
}

void SettingsPanel::Refresh() {
  SetCaption(textSize, u"Text size: " + TextSizeName(current.textScale));
  SetCaption(fastTransitions, u"Fast transitions: " + OnOff(current.fastTransitions));
  SetCaption(keyHints, u"Key hints: " + OnOff(current.keyHints));
  SetCaption(fullscreen, u"Fullscreen: " + OnOff(current.fullscreen));
  SetCaption(showCosts, u"Prices on choices: " + OnOff(current.showCosts));
  SetCaption(highContrast, u"High contrast: " + OnOff(current.highContrast));
  SetCaption(lineSpacing, u"Line spacing: " + SpacingName(current.lineSpacing));
  SetCaption(font, u"Font: " + FontName(current.font));
  SetCaption(reduceMotion, u"Reduce motion: " + OnOff(current.reduceMotion));
  SetCaption(musicVolume,
             u"Music: " + Platform::ToUtf16(std::to_string(current.musicVolume)) + u" %");
  SetCaption(soundsVolume,
             u"Sounds: " + Platform::ToUtf16(std::to_string(current.soundsVolume)) + u" %");
  SetCaption(mute, u"Mute all: " + OnOff(current.mute));
  // Unavailable appears only while the voice is off; a voice that is on reads On even with a
  // reason recorded.
  SetCaption(voice, voiceMissing.empty() || current.voice ? u"Voice: " + OnOff(current.voice)
                                                          : std::u16string(u"Voice: unavailable"));
}

} // namespace Orvanel::UI
