#pragma once
// The browser's voice (speechSynthesis): Say queues an utterance, Stop cancels what is said and
// what is queued, as the desktop's voice does.
#include <string>

#include "platform/speech.hpp"

namespace Orvanel::Platform::Web {

class WebSpeech : public ISpeech {
public:
  std::string Unavailable() const override;
  bool SetLanguage(const std::string& language) override;
  void Say(std::u16string_view text) override;
  void Stop() override;

private:
  std::string language; // a BCP 47 tag ("pt-BR"); "" for the browser's own choice
};

} // namespace Orvanel::Platform::Web
