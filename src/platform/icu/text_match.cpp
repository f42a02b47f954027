/*
 * Gives two ways to match text without regard to case: folding that leaves each index where it
 * was, and a count of a literal needle that stands between word boundaries.
 */
#include "platform/text_match.hpp"

#include <limits>
#include <memory>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace Orvanel::Platform {

std::u16string FoldCaseSameLength(std::u16string_view text) {
  std::u16string folded(text);
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t start = i;
    UChar32 c = 0;
    U16_NEXT(text.data(), i, length, c);
    const UChar32 fold = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    // A fold that needs a different number of code units is skipped and the character stays as it
    // was. That way an index into the folded text is also an index into the original.
    if (U16_LENGTH(fold) != i - start) {
      continue;
    }
    int32_t out = start;
    U16_APPEND_UNSAFE(folded.data(), out, fold);
  }
  return folded;
}

namespace {

// Every ASCII character that is not a letter or a digit is escaped, which is always literal.
icu::UnicodeString LiteralPattern(std::u16string_view needle) {
  icu::UnicodeString pattern;
  for (const char16_t unit : needle) {
    const bool asciiSymbol =
        unit < 0x80 && !((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                         (unit >= u'0' && unit <= u'9'));
    if (asciiSymbol) {
      pattern.append(u'\\');
    }
    // Letters and digits go in bare, because a backslash could give them a meaning, as in "\b".
    pattern.append(unit);
  }
  return pattern;
}

} // namespace

// The needle "cat" is found twice in "Cat, cat" and not at all in "concatenate". A pattern that
// doesn't compile counts as 0.
std::int32_t CountWholeWords(std::u16string_view text, std::u16string_view needle) {
  icu::UnicodeString pattern(u"\\b");
  pattern.append(LiteralPattern(needle));
  pattern.append(u"\\b");
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(pattern, UREGEX_CASE_INSENSITIVE, status));
  if (U_FAILURE(status) || !compiled) {
    return 0;
  }
  icu::UnicodeString input;
  if (!text.empty()) {
    // `input` only borrows the characters of `text`, and the matcher refers to `input`, so both
    // must outlive the matching.
    input.setTo(false, text.data(), static_cast<int32_t>(text.size()));
  }
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
  if (U_FAILURE(status) || !matcher) {
    return 0;
  }
  std::int32_t count = 0;
  while (matcher->find(status) && U_SUCCESS(status)) {
    if (count < std::numeric_limits<std::int32_t>::max()) {
      ++count;
    }
  }
  return count;
}

} // namespace Orvanel::Platform
