#pragma once
// A voice that reads text aloud (self-voicing). Speaking never blocks a frame: Say queues the text
// and returns; Stop cuts what is being said and everything queued.
#include <string>
#include <string_view>

#include "platform/ui.hpp"

namespace Orvanel::Platform {

class ISpeech {
public:
  virtual ~ISpeech() = default;
  // "" when it can speak, else why not (no speech library, no voice data, no sound output).
  virtual std::string Unavailable() const = 0;
  // The voice of a language ("de", "pt_BR", "en-US"); false, the voice unchanged, when none
  // speaks it.
  virtual bool SetLanguage(const std::string& language) = 0;
  virtual void Say(std::u16string_view text) = 0;
  virtual void Stop() = 0;
  // Whether it is saying something now (the music ducks under it).
  virtual bool Speaking() const { return false; }
};

// What a button is called aloud (the voice, a screen reader): its caption, or its name when the
// caption is only a sign.
std::u16string SpokenName(const Button& button);

} // namespace Orvanel::Platform
