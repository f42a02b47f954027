#pragma once
// The one UTF-8/UTF-16 codec of the game, header-only so the story parser's hot loop inlines it.
// Plain ASCII is copied eight bytes at a time. Malformed input never fails: each bad sequence
// (overlong form, surrogate, value past U+10FFFF, a sequence cut short, a stray continuation
// byte) becomes one U+FFFD per maximal bad subpart, as browsers decode, and a lone surrogate of
// UTF-16 becomes U+FFFD in UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Orvanel::Platform::Utf {

inline constexpr char32_t Replacement = 0xFFFD;

inline bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0U) == 0x80U;
}

inline bool IsSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// Fixed-size blocks so that the compiler turns the loop into vector code.
inline bool IsAscii(std::string_view text) {
  constexpr std::size_t Block = 16;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  unsigned high = 0;
  std::size_t i = 0;
  for (; i + Block <= text.size(); i += Block) {
    for (std::size_t k = 0; k < Block; ++k) {
      high |= bytes[i + k];
    }
  }
  for (; i < text.size(); ++i) {
    high |= bytes[i];
  }
  return (high & 0x80U) == 0;
}

// One code point read from the front of some UTF-8 (or UTF-16) text.
struct Decoded {
  char32_t point = Replacement; // U+FFFD for a bad sequence
  std::size_t length = 1;       // bytes (or code units) used, at least one
  bool bad = true;              // a bad sequence (its point is U+FFFD)
  bool cutShort = false;        // bad only because the bytes ended inside a sequence
};

// `left` is at least 1. The second byte's range rules out overlong forms, surrogates and values
// past U+10FFFF before any bits are put together, so a bad sequence ends at the first byte that
// cannot belong to it (that byte starts the next read).
inline Decoded DecodeOne(const unsigned char* read, std::size_t left) {
  const unsigned char lead = read[0];
  if (lead < 0x80) {
    return {lead, 1, false, false};
  }
  std::size_t length = 0;
  char32_t point = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0FU;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07U;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return {}; // a continuation byte or a byte that never starts a sequence
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= left) {
      return {Replacement, k, true, true};
    }
    const unsigned char byte = read[k];
    if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) {
      return {Replacement, k, true, false};
    }
    point = (point << 6) | (byte & 0x3FU);
  }
  return {point, length, false, false};
}

inline Decoded DecodeOne(std::string_view utf8) {
  return DecodeOne(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size());
}

// One code point read from the front of some UTF-16 (`left` at least 1): a surrogate pair, or a
// lone surrogate as a bad one-unit sequence.
inline Decoded DecodeOne(const char16_t* read, std::size_t left) {
  const char32_t unit = read[0];
  if (!IsSurrogate(unit)) {
    return {unit, 1, false, false};
  }
  if (unit <= 0xDBFF && left >= 2 && read[1] >= 0xDC00 && read[1] <= 0xDFFF) {
    return {0x10000 + ((unit - 0xD800) << 10) + (read[1] - 0xDC00U), 2, false, false};
  }
  return {Replacement, 1, true, unit <= 0xDBFF && left == 1};
}

inline Decoded DecodeOne(std::u16string_view utf16) {
  return DecodeOne(utf16.data(), utf16.size());
}

// Writes one code point as one or two code units; returns the end of what it wrote.
inline char16_t* WriteUtf16(char16_t* write, char32_t point) {
  if (point < 0x10000) {
    *write++ = static_cast<char16_t>(point);
    return write;
  }
  point -= 0x10000;
  *write++ = static_cast<char16_t>(0xD800 + (point >> 10));
  *write++ = static_cast<char16_t>(0xDC00 + (point & 0x3FF));
  return write;
}

// A code point from outside (a key, a numeric entity): surrogates and values past U+10FFFF
// become U+FFFD.
inline void AppendCodePoint(std::u16string& out, char32_t point) {
  if (point > 0x10FFFF || IsSurrogate(point)) {
    point = Replacement;
  }
  char16_t units[2];
  out.append(units, WriteUtf16(units, point));
}

inline void AppendUtf16(std::u16string& out, std::string_view utf8) {
  if (utf8.empty()) {
    return;
  }
  const std::size_t base = out.size();
  out.resize(base + utf8.size()); // never more code units than bytes
  char16_t* write = out.data() + base;
  const auto* read = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* const end = read + utf8.size();
  while (read != end) {
    if (end - read >= 8) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, read, 8);
      if ((chunk & 0x8080808080808080ULL) == 0) {
        for (int i = 0; i < 8; ++i) {
          write[i] = read[i];
        }
        read += 8;
        write += 8;
        continue;
      }
    }
    const unsigned char lead = *read;
    if (lead < 0x80) {
      *write++ = lead;
      ++read;
      continue;
    }
    // Good two- and three-byte letters (accents, Cyrillic, dashes, quotes) without the general
    // decoder's range checks; anything else takes the general way.
    const std::ptrdiff_t left = end - read;
    if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && IsContinuation(read[1])) {
      *write++ = static_cast<char16_t>(((lead & 0x1FU) << 6) | (read[1] & 0x3FU));
      read += 2;
      continue;
    }
    if (lead >= 0xE1 && lead <= 0xEC && left >= 3 && IsContinuation(read[1]) &&
        IsContinuation(read[2])) {
      *write++ = static_cast<char16_t>(((lead & 0x0FU) << 12) | ((read[1] & 0x3FU) << 6) |
                                       (read[2] & 0x3FU));
      read += 3;
      continue;
    }
    const Decoded one = DecodeOne(read, static_cast<std::size_t>(left));
    write = WriteUtf16(write, one.point);
    read += one.length;
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
}

inline std::u16string ToUtf16(std::string_view utf8) {
  if (IsAscii(utf8)) {
    // Each byte is one code unit; the range constructor allocates once and copies.
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    return std::u16string(bytes, bytes + utf8.size());
  }
  std::u16string out;
  AppendUtf16(out, utf8);
  return out;
}

// Bytes a code point takes in UTF-8.
inline std::size_t Utf8Length(char32_t point) {
  return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
}

inline void AppendUtf8(std::string& out, char32_t point) {
  if (point > 0x10FFFF || IsSurrogate(point)) {
    point = Replacement;
  }
  if (point < 0x80) {
    out.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (point >> 6)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

inline std::string ToUtf8(std::u16string_view utf16) {
  std::string out(utf16.size() * 3, '\0'); // never more than three bytes a code unit
  char* write = out.data();
  const char16_t* read = utf16.data();
  const char16_t* const end = read + utf16.size();
  while (read != end) {
    const char32_t unit = *read;
    if (unit < 0x80) {
      *write++ = static_cast<char>(unit);
      ++read;
    } else if (unit < 0x800) {
      *write++ = static_cast<char>(0xC0 | (unit >> 6));
      *write++ = static_cast<char>(0x80 | (unit & 0x3F));
      ++read;
    } else {
      const Decoded one = DecodeOne(read, static_cast<std::size_t>(end - read));
      const char32_t point = one.point; // a lone surrogate is U+FFFD by now
      if (point < 0x10000) {
        *write++ = static_cast<char>(0xE0 | (point >> 12));
      } else {
        *write++ = static_cast<char>(0xF0 | (point >> 18));
        *write++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      }
      *write++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      *write++ = static_cast<char>(0x80 | (point & 0x3F));
      read += one.length;
    }
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
  return out;
}

// Whether the bytes hold no bad sequence (such text may be copied as it is).
inline bool IsWellFormed(std::string_view utf8) {
  if (IsAscii(utf8)) {
    return true;
  }
  const auto* read = reinterpret_cast<const unsigned char*>(utf8.data());
  const unsigned char* const end = read + utf8.size();
  while (read != end) {
    if (*read < 0x80) {
      ++read;
      continue;
    }
    const Decoded one = DecodeOne(read, static_cast<std::size_t>(end - read));
    if (one.bad) {
      return false;
    }
    read += one.length;
  }
  return true;
}

} // namespace Orvanel::Platform::Utf
