#pragma once
// Sound through SDL2_mixer. Short sounds are decoded once into mixer chunks and kept; music is
// streamed from its OGG file through the mixer's music hook, two streams at most, so that one
// loop fades into the next while both play. Without a sound device it logs once and plays silent.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio.hpp"

struct Mix_Chunk;

namespace Orvanel::Platform::Sdl {

class MixerAudio : public SilentAudio {
public:
  explicit MixerAudio(std::filesystem::path assetsRoot);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  bool Opened() const { return opened; }
  void PlayMusic(const std::string& name, double fadeSeconds, bool once) override;
  void PlaySound(const std::string& name) override;
  void SetPaused(bool paused) override;
  void SetVolumes(double music, double sounds) override;

  struct Stream; // one music file being decoded

private:
  static void MixMusic(void* self, unsigned char* out, int bytes);
  void Mix(unsigned char* out, int bytes);
  void DropFinished();

  bool opened = false;
  int rate = 0;
  int channels = 0;
  // Shared with the audio thread (MixMusic).
  mutable std::mutex lock;
  std::vector<std::unique_ptr<Stream>> streams;  // the newest last
  std::vector<std::unique_ptr<Stream>> finished; // silent now, freed on the main thread
  double musicGain = 1;
  bool paused = false;
  std::vector<short> scratch;
  // Main thread only.
  std::map<std::string, Mix_Chunk*> chunks;
};

} // namespace Orvanel::Platform::Sdl
