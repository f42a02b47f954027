/*
 * Feed walks the bytes of one read, placed after whatever the previous read left unfinished, and
 * turns them into keys in the order they arrived. Escape sequences are tried first, then control
 * bytes, and the rest is decoded as UTF-8. An unfinished sequence or character goes to `pending`,
 * the only state kept between calls, so one decoder must get a stream's reads in order.
 */
#include "platform/terminal/key_decoder.hpp"

#include <unicode/uchar.h>

#include "platform/utf.hpp"

namespace Orvanel::Platform::Terminal {
namespace {

// Digits and ';' lie below this range, so a scan over the parameters stops at the first byte
// inside it: ESC [ 5 ~ passes '5' (0x35) and ends at '~' (0x7E).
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
        std::size_t j = i + 2;
        while (j < data.size() && !IsFinalByte(static_cast<unsigned char>(data[j]))) {
          ++j;
        }
        if (j >= data.size()) {
          pending = data.substr(i); // the rest of the sequence comes with the next read
          break;
        }
        std::string_view parameters = std::string_view(data).substr(i + 2, j - i - 2);
        if (Key key = ArrowKey(data[j]); key != Key::None) {
          result.keys.push_back(key);
        } else if (data[j] == '~' && (parameters == "5" || parameters == "6")) {
          result.keys.push_back(parameters == "5" ? Key::PageUp : Key::PageDown);
        } else if (data[j] == 'H' || (data[j] == '~' && (parameters == "1" || parameters == "7"))) {
          result.keys.push_back(Key::Home);
        } else if (data[j] == 'F' || (data[j] == '~' && (parameters == "4" || parameters == "8"))) {
          result.keys.push_back(Key::End);
        }
        // Unrecognised sequences are skipped whole too, or their bytes would reach the game as
        // typed characters.
        i = j + 1;
        continue;
      }
      // Only the ESC byte is consumed, so ESC x gives Escape and then 'x'.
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
    if (b == 0x04) {
      result.endOfInput = true;
      ++i;
      continue;
    }
    if (b < 0x20) {
      ++i;
      continue;
    }
    const Utf::Decoded one = Utf::DecodeOne(std::string_view(data).substr(i));
    if (one.cutShort) {
      pending = data.substr(i); // the rest of the character comes with the next read
      break;
    }
    // Moves on before the check, so malformed bytes are passed over without a key.
    i += one.length;
    if (!one.bad) {
      result.keys.push_back(
          KeyOf(static_cast<char32_t>(u_tolower(static_cast<UChar32>(one.point)))));
    }
  }
  return result;
}

} // namespace Orvanel::Platform::Terminal
