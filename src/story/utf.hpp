#pragma once
// UTF-8 to UTF-16 for the story parser. The JSON reader has already checked its strings, so this
// is mostly plain ASCII copied eight bytes at a time; anything malformed still becomes U+FFFD.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Orvanel::Story::Utf {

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
    int length = 0;
    std::uint32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07;
    }
    bool valid = length > 0 && end - read >= length;
    for (int i = 1; valid && i < length; ++i) {
      valid = (read[i] & 0xC0) == 0x80;
      point = (point << 6) | (read[i] & 0x3F);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid &&
        (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))) {
      valid = false;
    }
    if (!valid) {
      *write++ = u'\uFFFD';
      ++read;
      // Skip the continuation bytes of the broken sequence.
      while (read != end && (*read & 0xC0) == 0x80) {
        ++read;
      }
      continue;
    }
    read += length;
    if (point >= 0x10000) {
      point -= 0x10000;
      *write++ = static_cast<char16_t>(0xD800 + (point >> 10));
      *write++ = static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    } else {
      *write++ = static_cast<char16_t>(point);
    }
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

// Every double-quote character goes, not only enclosing ones.
inline std::u16string ToUtf16WithoutQuotes(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  if (utf8.find('"') == std::string_view::npos) {
    return ToUtf16(utf8);
  }
  std::string unquoted;
  unquoted.reserve(utf8.size());
  for (const char c : utf8) {
    if (c != '"') {
      unquoted.push_back(c);
    }
  }
  return ToUtf16(unquoted);
}

} // namespace Orvanel::Story::Utf
