// Case folding and whole-word counting with the browser's Unicode tables (no ICU on the web).
// A word character is what ICU's regular expressions call one: a letter or other alphabetic
// character, a mark, a decimal digit, a connector, or the zero-width joiners.
#include "platform/text_match.hpp"

#include <emscripten.h>

#include <limits>

namespace {

EM_JS(void, orvanel_fold_case, (char16_t* text, int length), {
  const units = HEAPU16.subarray(text >> 1, (text >> 1) + length);
  const source = Orvanel.str16(text, length);
  let i = 0;
  while (i < length) {
    const ch = String.fromCodePoint(source.codePointAt(i));
    const folded = Orvanel.foldChar(ch);
    if (folded.length == ch.length) {
      for (let k = 0; k < ch.length; k++) {
        units[i + k] = folded.charCodeAt(k);
      }
    }
    i += ch.length;
  }
});

EM_JS(int, orvanel_count_whole_words,
      (const char16_t* text, int textLength, const char16_t* needle, int needleLength), {
        const hay = Orvanel.str16(text, textLength);
        const word = Orvanel.str16(needle, needleLength);
        return Orvanel.countWholeWords(hay, word);
      });

} // namespace

namespace Orvanel::Platform {

std::u16string FoldCaseSameLength(std::u16string_view text) {
  std::u16string folded(text);
  if (!folded.empty()) {
    orvanel_fold_case(folded.data(), static_cast<int>(folded.size()));
  }
  return folded;
}

std::int32_t CountWholeWords(std::u16string_view text, std::u16string_view needle) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      needle.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return 0;
  }
  return orvanel_count_whole_words(text.data(), static_cast<int>(text.size()), needle.data(),
                                   static_cast<int>(needle.size()));
}

} // namespace Orvanel::Platform
