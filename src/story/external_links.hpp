#pragma once
// A link whose target is a web address ("[[Manual|https://example.org/manual]]") leaves the
// story: the game opens it in the browser rather than looking for a passage of that name.
#include <string_view>

namespace Orvanel::Story {

// An http or https address with a host and nothing a browser would not take as one (no blanks or
// control characters). Other schemes (file:, javascript:, ...) are never opened from a story.
template <class Char> bool IsExternalAddress(std::basic_string_view<Char> target) {
  const auto startsWith = [&](std::string_view scheme) {
    if (target.size() <= scheme.size()) {
      return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      const Char c = target[i];
      const Char lower = c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
      if (lower != static_cast<Char>(scheme[i])) {
        return false;
      }
    }
    return true;
  };
  if (!startsWith("http://") && !startsWith("https://")) {
    return false;
  }
  for (const Char c : target) {
    if (c <= ' ' || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\') {
      return false;
    }
  }
  const std::size_t host = target.find(static_cast<Char>('/')) + 2;
  return host < target.size() && target[host] != '/';
}

inline bool IsExternalAddress(std::string_view target) {
  return IsExternalAddress<char>(target);
}
inline bool IsExternalAddress(std::u16string_view target) {
  return IsExternalAddress<char16_t>(target);
}

} // namespace Orvanel::Story
