#pragma once
// Music and short sounds by name. Music `name` is `music/<name>.ogg` below the assets folder and
// is streamed (two loops at most, while one fades into the other); a sound `name` is
// `sounds/<name>.ogg`, decoded once and kept. A name is an asset key, never a path.
//
// Nothing here blocks or fails loudly: without a sound device everything plays silent.
#include <filesystem>
#include <string>

namespace Orvanel::Platform {

class IAudio {
public:
  virtual ~IAudio() = default;
  // Whether the assets have music called `name`.
  virtual bool HasMusic(const std::string& name) const = 0;
  // Fades from what plays to `name` over `fadeSeconds` (both at once); "" fades to silence.
  // A loop repeats until the next call; a piece played `once` ends by itself.
  virtual void PlayMusic(const std::string& name, double fadeSeconds, bool once) = 0;
  virtual void PlaySound(const std::string& name) = 0;
  // Holds music and sounds where they are, and lets them go on.
  virtual void SetPaused(bool paused) = 0;
  // Gains from 0 to 1 (mute is 0 for both).
  virtual void SetVolumes(double music, double sounds) = 0;
};

// Knows which music the assets folder has and plays nothing: the terminal, headless play and a
// machine without a sound device.
class SilentAudio : public IAudio {
public:
  explicit SilentAudio(std::filesystem::path assetsRoot) : root(std::move(assetsRoot)) {}
  bool HasMusic(const std::string& name) const override;
  void PlayMusic(const std::string& name, double fadeSeconds, bool once) override;
  void PlaySound(const std::string& name) override;
  void SetPaused(bool paused) override;
  void SetVolumes(double music, double sounds) override;

protected:
  // The file of `name` in `folder` ("music" or "sounds"), or empty when the name is not a key.
  std::filesystem::path FileOf(const char* folder, const std::string& name) const;

private:
  std::filesystem::path root;
};

} // namespace Orvanel::Platform
