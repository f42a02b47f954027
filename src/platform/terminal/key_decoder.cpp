/*
 * Splits terminal bytes into keys, in order of arrival. Each turn of the loop looks at one leading
 * byte and takes an escape sequence, a control byte or a UTF-8 character. It then either moves
 * past what it took or, when the data ends too early, stores the tail in `pending` and stops, so
 * the next call decodes that tail again from its start.
 */
#include "platform/terminal/key_decoder.hpp"

#include <unicode/uchar.h>

namespace Orvanel::Platform::Terminal {
namespace {

// Digits and ';' lie below 0x40, so in ESC [ 5 ~ the scan passes '5' and ends at '~'.
bool IsFinalByte(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}

Key ArrowKey(char final) {
  switch (final) {
  case 'A':
    return Key::Up;
  case 'B':
    return Key::Down;
  case 'C':
    return Key::Right;
  case 'D':
    return Key::Left;
  case 'Z':
    return Key::BackTab; // Shift+Tab
  default:
    return Key::None; // function keys: not game keys
  }
}

// Continuation bytes, 0xC0 and 0xC1 (overlong forms only) and 0xF5 upwards give 0.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead < 0xE0) {
    return 2;
  }
  if (lead >= 0xE0 && lead < 0xF0) {
    return 3;
  }
  if (lead >= 0xF0 && lead < 0xF5) {
    return 4;
  }
  return 0; // not a lead byte
}

// Decodes one UTF-8 character of `n` bytes; U+FFFD when malformed.
char32_t DecodeUtf8(std::string_view s, std::size_t n) {
  auto lead = static_cast<unsigned char>(s[0]);
  // The shift leaves the lead byte's payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07
  // for four. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
  char32_t c = n == 1 ? lead : (lead & (0x7F >> n));
  for (std::size_t k = 1; k < n; ++k) {
    auto b = static_cast<unsigned char>(s[k]);
    if ((b & 0xC0) != 0x80) {
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  return c;
}

} // namespace

KeyDecoder::Result KeyDecoder::Feed(std::string_view bytes) {
  std::string data = pending + std::string(bytes);
  pending.clear();
  Result result;
  std::size_t i = 0;
  while (i < data.size()) {
    auto b = static_cast<unsigned char>(data[i]);
    if (b == 0x1B) {
      if (i + 1 < data.size() && (data[i + 1] == '[' || data[i + 1] == 'O')) {
        // Starts after the introducer, because '[' and 'O' are themselves in the final-byte range.
        std::size_t j = i + 2;
        while (j < data.size() && !IsFinalByte(static_cast<unsigned char>(data[j]))) {
          ++j;
        }
        if (j >= data.size()) {
          pending = data.substr(i); // the rest of the sequence comes with the next read
          break;
        }
        std::string_view parameters = std::string_view(data).substr(i + 2, j - i - 2);
        // Parameters are ignored here, so ESC [ 1;5 A is still Up.
        if (Key key = ArrowKey(data[j]); key != Key::None) {
          result.keys.push_back(key);
        } else if (data[j] == '~' && (parameters == "5" || parameters == "6")) {
          result.keys.push_back(parameters == "5" ? Key::PageUp : Key::PageDown);
        } else if (data[j] == 'H' || (data[j] == '~' && (parameters == "1" || parameters == "7"))) {
          result.keys.push_back(Key::Home);
        } else if (data[j] == 'F' || (data[j] == '~' && (parameters == "4" || parameters == "8"))) {
          result.keys.push_back(Key::End);
        }
        // An unrecognised sequence is skipped whole, or its letters and digits would arrive as
        // typed keys.
        i = j + 1;
        continue;
      }
      result.keys.push_back(Key::Escape);
      ++i;
      continue;
    }
    if (b == '\r' || b == '\n') {
      result.keys.push_back(Key::Enter);
      i += (b == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (b == 0x7F || b == 0x08) {
      result.keys.push_back(Key::Backspace);
      ++i;
      continue;
    }
    if (b == '\t') {
      result.keys.push_back(Key::Tab);
      ++i;
      continue;
    }
    // Decoding goes on after Ctrl-D, so keys around it in the same read are still returned.
    if (b == 0x04) {
      result.endOfInput = true;
      ++i;
      continue;
    }
    if (b < 0x20) {
      ++i;
      continue;
    }
    std::size_t n = Utf8Length(b);
    if (n == 0) {
      ++i;
      continue;
    }
    if (i + n > data.size()) {
      pending = data.substr(i);
      break;
    }
    char32_t c = DecodeUtf8(std::string_view(data).substr(i, n), n);
    i += n;
    // U+FFFD marks malformed input, so a genuine one yields no key either.
    if (c != 0xFFFD) {
      result.keys.push_back(KeyOf(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)))));
    }
  }
  return result;
}

} // namespace Orvanel::Platform::Terminal
