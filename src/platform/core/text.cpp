// The text conversions of platform/text.hpp, the same in every build: the codec is the game's own
// (platform/utf.hpp), so the window, the terminal and the browser replace bad bytes alike.
#include "platform/text.hpp"

#include "platform/utf.hpp"

namespace Orvanel::Platform {

std::u16string ToUtf16(std::string_view utf8) {
  return Utf::ToUtf16(utf8);
}

std::string ToUtf8(std::u16string_view utf16) {
  return Utf::ToUtf8(utf16);
}

std::string ToUtf8Or(const std::optional<std::u16string>& utf16, std::string_view absent) {
  return utf16 ? ToUtf8(*utf16) : std::string(absent);
}

} // namespace Orvanel::Platform
