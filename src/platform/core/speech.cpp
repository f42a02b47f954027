/*
 * Picks the words to speak for a button: its caption if that holds a word, else its name.
 */
#include "platform/speech.hpp"

#include <algorithm>

#include "platform/text.hpp"

namespace Orvanel::Platform {

std::u16string SpokenName(const Button& button) {
  std::u16string caption = button.Caption();
  // A caption like "+" has no such character.
  bool word = std::any_of(caption.begin(), caption.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c >= 0xC0;
  });
  return word ? caption : ToUtf16(button.name);
}

} // namespace Orvanel::Platform
