#pragma once
// What the game plays: the loop of the background on stage (found by the background's key in the
// assets' music folder, else the default loop, else nothing), faded into the next over the
// background's change and kept across passages with the same background; a closing piece on the
// ending card; and short sounds for what the player does. Music and sounds stand still while game
// time does (the game hidden) and the music ducks under the voice.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.hpp"
#include "platform/engine.hpp"

namespace Orvanel::UI {

namespace Sounds {
inline constexpr const char* Choice = "choice";
inline constexpr const char* Refusal = "refusal";
inline constexpr const char* Diamond = "diamond";
inline constexpr const char* Up = "up";
inline constexpr const char* Down = "down";
inline constexpr const char* Picker = "picker";
inline constexpr const char* PanelOpen = "panel_open";
inline constexpr const char* PanelClose = "panel_close";
inline constexpr const char* Ending = "ending";
} // namespace Sounds

class Soundtrack : public Platform::Object {
public:
  static constexpr double FadeSeconds = 2.5;     // as long as the background's sway
  static constexpr double EndingFadeSeconds = 1; // into the closing piece
  static constexpr double DuckedGain = 0.35;     // of the music while the voice speaks
  static constexpr const char* DefaultLoop = "default";
  static constexpr const char* ClosingPiece = "ending";
  static constexpr std::size_t MostKept = 64; // sounds remembered for TakeSounds

  // Set by the screen author: the output (required); whether the voice speaks now; the names of
  // the panels open now (their opening and closing sounds).
  std::shared_ptr<Platform::IAudio> audio;
  std::function<bool()> speaking;
  std::function<std::vector<std::string>()> openPanels;

  Soundtrack();
  ~Soundtrack() override;
  Soundtrack(const Soundtrack&) = delete;
  Soundtrack& operator=(const Soundtrack&) = delete;

  // The stage shows the background `key` now.
  void Scene(const std::string& key);
  // The ending card came or went.
  void EndingShown();
  void EndingHidden();
  void Play(const char* sound);
  // Percentages from 0 to 100; mute silences both.
  void SetLevels(int musicPercent, int soundsPercent, bool mute);

  // The loop or piece playing, "" for none.
  const std::string& Music() const { return playing; }
  // The sounds started since the last call, oldest first.
  std::vector<std::string> TakeSounds();

  // The screen's soundtrack, or null (views cue their sounds through it).
  static Soundtrack* Find() { return current; }
  // Cues `sound` on the screen's soundtrack, if there is one.
  static void Cue(const char* sound);

  void Update() override;

private:
  void PlayMusic(const std::string& name, double fadeSeconds, bool once);
  void ApplyVolumes();

  std::string sceneLoop; // the background's loop, kept under the closing piece
  std::string playing;
  bool ending = false;
  bool paused = false;
  bool ducked = false;
  double musicGain = 0.6;
  double soundsGain = 0.8;
  std::vector<std::string> started;
  std::uint64_t cueFrame = 0;
  std::vector<std::string> cuedThisFrame;
  std::vector<std::string> panelsOpen;
  bool panelsSeen = false;
  static inline Soundtrack* current = nullptr;
};

} // namespace Orvanel::UI
