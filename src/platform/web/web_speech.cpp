/*
 * Hands text to the browser's speech synthesis in the language last accepted. SetLanguage turns a
 * locale name into a language tag and keeps it only if the page says it can speak it; Say passes
 * that tag along with each text.
 */
#include "platform/web/web_speech.hpp"

#include <emscripten.h>

#include <algorithm>

#include "platform/text.hpp"
#include "platform/web/js_bridge.hpp"

namespace {
EM_JS(char*, orvanel_speech_unavailable, (),
      { return Orvanel.allocText(Orvanel.speechUnavailable()); });
EM_JS(int, orvanel_speech_speaks, (const char* language),
      { return Orvanel.speechSpeaks(UTF8ToString(language)) ? 1 : 0; });
EM_JS(void, orvanel_speech_say, (const char16_t* text, int length, const char* language),
      { Orvanel.speechSay(Orvanel.str16(text, length), UTF8ToString(language)); });
EM_JS(void, orvanel_speech_stop, (), { Orvanel.speechStop(); });
} // namespace

namespace Orvanel::Platform::Web {

std::string WebSpeech::Unavailable() const {
  return TakeJsText(orvanel_speech_unavailable());
}

bool WebSpeech::SetLanguage(const std::string& wanted) {
  // "pt_BR.UTF-8" -> "pt-BR"
  std::string tag = wanted.substr(0, wanted.find_first_of(".@"));
  std::replace(tag.begin(), tag.end(), '_', '-');
  // A refusal leaves the earlier language in use. "sr_RS@latin" is asked for as "sr-RS", and a
  // name that starts with a dot is empty by now.
  if (tag.empty() || orvanel_speech_speaks(tag.c_str()) == 0) {
    return false;
  }
  language = tag;
  return true;
}

void WebSpeech::Say(std::u16string_view text) {
  if (!text.empty()) {
    orvanel_speech_say(text.data(), static_cast<int>(text.size()), language.c_str());
  }
}

void WebSpeech::Stop() {
  orvanel_speech_stop();
}

} // namespace Orvanel::Platform::Web
