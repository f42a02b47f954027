// UTF-8 and UTF-16 without ICU: invalid sequences (overlong forms, surrogates, values past
// U+10FFFF, truncated sequences, lone surrogates) become U+FFFD, one per maximal bad subpart.
#include "platform/text.hpp"

#include <cstdint>

namespace Orvanel::Platform {
namespace {

constexpr char32_t Replacement = 0xFFFD;

// Code points below 0x10000 take one unit, the rest a surrogate pair. U+1F600 leaves 0xF600 after
// the subtraction, so the pair is 0xD83D, 0xDE00. A value past U+10FFFF would push the first half
// out of the high surrogate range, so callers must rule it out.
void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// The lead byte's high bits tell the length, and each later byte carries six bits: U+20AC becomes
// E2 82 AC. Surrogates are not checked here; ToUtf8 replaces them first.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

} // namespace

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, since no sequence gives more UTF-16 units than it has bytes.
  out.reserve(utf8.size());
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int length = 0;
    char32_t c = 0;
    // These bounds hold for the second byte only; later ones may be anything from 80 to BF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0F;
      // After E0 a smaller second byte would be an overlong form; after ED a larger one would
      // encode a surrogate.
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07;
      // F0 has the same overlong limit, and F4 8F is the last start that stays within U+10FFFF.
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      // Stray continuation bytes, C0, C1 and F5 upwards cannot start a sequence.
      out.push_back(Replacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool good = true;
    for (int k = 1; k < length; ++k, ++j) {
      if (j >= n) {
        good = false;
        break;
      }
      const auto byte = static_cast<std::uint8_t>(utf8[j]);
      const std::uint8_t min = k == 1 ? low : 0x80;
      const std::uint8_t max = k == 1 ? high : 0xBF;
      if (byte < min || byte > max) {
        good = false;
        break;
      }
      c = (c << 6) | (byte & 0x3F);
    }
    if (!good) {
      out.push_back(Replacement);
      // The breaking byte is read again as a lead: E2 82 41 gives one U+FFFD, then "A".
      i = j; // the bad subpart up to the byte that broke it
      continue;
    }
    AppendUtf16(out, c);
    i = j;
  }
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // Undoes the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = Replacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// Only a missing value gives the substitute; a present but empty text stays empty.
std::string ToUtf8Or(const std::optional<std::u16string>& utf16, std::string_view absent) {
  return utf16 ? ToUtf8(*utf16) : std::string(absent);
}

} // namespace Orvanel::Platform
