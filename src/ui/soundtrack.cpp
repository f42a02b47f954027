/*
 * Decides which piece of music and which short sounds play, and passes them to the audio object
 * when there is one; its own records are kept either way. Scene and the ending calls choose a
 * piece and go through PlayMusic, sounds go through Play, and Update polls for pausing, speech and
 * open panels, acting only on changes. The static Cue reaches the instance made last.
 */
#include "ui/soundtrack.hpp"

#include <algorithm>

namespace Orvanel::UI {

Soundtrack::Soundtrack() {
  current = this;
}

Soundtrack::~Soundtrack() {
  // An older instance destroyed after a newer one was made leaves the newer in place.
  if (current == this) {
    current = nullptr;
  }
}

void Soundtrack::Cue(const char* sound) {
  if (current != nullptr) {
    current->Play(sound);
  }
}

void Soundtrack::Scene(const std::string& key) {
  std::string loop;
  if (audio && audio->HasMusic(key) && key != ClosingPiece) {
    loop = key;
  } else if (audio && audio->HasMusic(DefaultLoop)) {
    loop = DefaultLoop;
  }
  sceneLoop = loop;
  // During an ending the loop is only remembered; EndingHidden starts it.
  if (!ending) {
    // The sway plays at the engine's speed (faster with fast transitions): so does the fade.
    double speed = engine().Speed() > 0 ? engine().Speed() : 1;
    // At speed 3 the fade takes a third of FadeSeconds.
    PlayMusic(loop, FadeSeconds / speed, false);
  }
}

void Soundtrack::EndingShown() {
  if (ending) {
    return;
  }
  ending = true;
  Play(Sounds::Ending);
  if (audio && audio->HasMusic(ClosingPiece)) {
    PlayMusic(ClosingPiece, EndingFadeSeconds, true);
  }
}

void Soundtrack::EndingHidden() {
  if (!ending) {
    return;
  }
  ending = false;
  PlayMusic(sceneLoop, EndingFadeSeconds, false);
}

void Soundtrack::PlayMusic(const std::string& name, double fadeSeconds, bool once) {
  if (name == playing) {
    return; // the same loop plays on
  }
  playing = name;
  if (audio) {
    audio->PlayMusic(name, fadeSeconds, once);
  }
}

void Soundtrack::Play(const char* sound) {
  // One of each a frame: three counters going up at once are one sound.
  if (cueFrame != engine().FrameCount()) {
    cueFrame = engine().FrameCount();
    cuedThisFrame.clear();
  }
  if (std::find(cuedThisFrame.begin(), cuedThisFrame.end(), sound) != cuedThisFrame.end()) {
    return;
  }
  cuedThisFrame.emplace_back(sound);
  // The oldest sound is dropped at the limit, so the list stays bounded when nobody takes it.
  if (started.size() >= MostKept) {
    started.erase(started.begin());
  }
  started.emplace_back(sound);
  if (audio) {
    audio->PlaySound(sound);
  }
}

void Soundtrack::SetLevels(int musicPercent, int soundsPercent, bool mute) {
  // 150 counts as 100 and gives a gain of 1.
  musicGain = mute ? 0 : std::clamp(musicPercent, 0, 100) / 100.0;
  soundsGain = mute ? 0 : std::clamp(soundsPercent, 0, 100) / 100.0;
  ApplyVolumes();
}

void Soundtrack::ApplyVolumes() {
  if (audio) {
    // Only the music is lowered under speech.
    audio->SetVolumes(ducked ? musicGain * DuckedGain : musicGain, soundsGain);
  }
}

std::vector<std::string> Soundtrack::TakeSounds() {
  std::vector<std::string> taken;
  taken.swap(started);
  return taken;
}

void Soundtrack::Update() {
  bool hidden = engine().TimeScale() == 0;
  if (hidden != paused) {
    paused = hidden;
    if (audio) {
      audio->SetPaused(paused);
    }
  }
  bool voice = speaking && speaking();
  if (voice != ducked) {
    ducked = voice;
    ApplyVolumes();
  }
  if (!openPanels) {
    return;
  }
  std::vector<std::string> now = openPanels();
  // The first poll only records, so panels already open at the start make no sound.
  if (panelsSeen) {
    bool opened = std::any_of(now.begin(), now.end(), [this](const std::string& name) {
      return std::find(panelsOpen.begin(), panelsOpen.end(), name) == panelsOpen.end();
    });
    bool closed =
        std::any_of(panelsOpen.begin(), panelsOpen.end(), [&now](const std::string& name) {
          return std::find(now.begin(), now.end(), name) == now.end();
        });
    // Opening wins: when one panel replaces another between two polls, only the open sound plays.
    if (opened) {
      Play(Sounds::PanelOpen);
    } else if (closed) {
      Play(Sounds::PanelClose);
    }
  }
  panelsSeen = true;
  panelsOpen = std::move(now);
}

} // namespace Orvanel::UI
