#pragma once
// Music and sounds in the browser through WebAudio (web/web_audio.js). Music is streamed from
// `music/<name>.ogg` beside the page and faded with gain nodes; short sounds are fetched,
// decoded once and kept. Browsers start sound only after a gesture: the page starts it on the
// first tap or key, and the music asked for before then begins at that moment.
#include <set>
#include <string>

#include "platform/audio.hpp"

namespace Orvanel::Platform::Web {

class WebAudio : public IAudio {
public:
  // `musicList`: a JSON array of the music names the page has (made by the build).
  explicit WebAudio(const std::string& musicList);
  bool HasMusic(const std::string& name) const override;
  void PlayMusic(const std::string& name, double fadeSeconds, bool once) override;
  void PlaySound(const std::string& name) override;
  void SetPaused(bool paused) override;
  void SetVolumes(double music, double sounds) override;

private:
  std::set<std::string> names;
};

} // namespace Orvanel::Platform::Web
