/*
 * Stands in for audio without playing anything, while HasMusic still reports whether a track's
 * file exists.
 */
#include <system_error>

#include "platform/assets.hpp"
#include "platform/audio.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform {

std::filesystem::path SilentAudio::FileOf(const char* folder, const std::string& name) const {
  if (!IsValidAssetKey(ToUtf16(name))) {
    // An invalid key gives an empty path, which HasMusic takes as no music.
    return {};
  }
  return root / folder / std::filesystem::u8path(name + ".ogg");
}

bool SilentAudio::HasMusic(const std::string& name) const {
  std::filesystem::path file = FileOf("music", name);
  std::error_code error;
  // With the error code, a file system failure gives false and does not throw.
  return !file.empty() && std::filesystem::is_regular_file(file, error);
}

void SilentAudio::PlayMusic(const std::string& /*name*/, double /*fadeSeconds*/, bool /*once*/) {}
void SilentAudio::PlaySound(const std::string& /*name*/) {}
void SilentAudio::SetPaused(bool /*paused*/) {}
void SilentAudio::SetVolumes(double /*music*/, double /*sounds*/) {}

} // namespace Orvanel::Platform
