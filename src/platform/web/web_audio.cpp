/*
 * Passes music, sound, pause and volume requests to the page's OrvanelAudio object. The
 * constructor reads the list of music names once, and PlayMusic checks against it through
 * HasMusic. Sounds have no such list, so PlaySound checks only the form of the name.
 */
#include "platform/web/web_audio.hpp"

#include <emscripten.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace {

EM_JS(void, orvanel_audio_music, (const char* name, double fade, int once),
      { OrvanelAudio.music(UTF8ToString(name), fade, once); });
EM_JS(void, orvanel_audio_sound, (const char* name), { OrvanelAudio.sound(UTF8ToString(name)); });
EM_JS(void, orvanel_audio_pause, (int paused), { OrvanelAudio.pause(paused); });
EM_JS(void, orvanel_audio_volumes, (double music, double sounds),
      { OrvanelAudio.volumes(music, sounds); });

} // namespace

namespace Orvanel::Platform::Web {

WebAudio::WebAudio(const std::string& musicList) {
  std::ifstream in(musicList);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions off, malformed text gives a discarded value, which is not an array. A missing
  // file reads as empty text and ends in the same error, with `names` left empty.
  nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
  if (!list.is_array()) {
    Log::Error("No music list in " + musicList + ": the game plays no music.");
    return;
  }
  for (const nlohmann::json& name : list) {
    if (name.is_string()) {
      names.insert(name.get<std::string>());
    }
  }
}

bool WebAudio::HasMusic(const std::string& name) const {
  return names.count(name) != 0 && IsValidAssetKey(ToUtf16(name));
}

void WebAudio::PlayMusic(const std::string& name, double fadeSeconds, bool once) {
  // An empty name goes to the page without a lookup. An unlisted name is dropped before the call,
  // so the page hears nothing of it.
  if (name.empty() || HasMusic(name)) {
    orvanel_audio_music(name.c_str(), fadeSeconds, once ? 1 : 0);
  }
}

void WebAudio::PlaySound(const std::string& name) {
  if (IsValidAssetKey(ToUtf16(name))) {
    orvanel_audio_sound(name.c_str());
  }
}

void WebAudio::SetPaused(bool paused) {
  orvanel_audio_pause(paused ? 1 : 0);
}

void WebAudio::SetVolumes(double music, double sounds) {
  orvanel_audio_volumes(music, sounds);
}

} // namespace Orvanel::Platform::Web
