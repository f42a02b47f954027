#include "platform/line_breaks.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace Orvanel::Platform {

namespace {

// The breaks of `text`, opened by the caller over its code units (native indexes are offsets).
std::vector<std::size_t> Breaks(UText* text, UErrorCode status, std::size_t size) {
  std::vector<std::size_t> breaks;
  // One iterator per thread: making one reads the rules, and an iterator is not shared safely.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode made = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> line(
        icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), made));
    return U_SUCCESS(made) ? std::move(line) : nullptr;
  }();
  if (iterator != nullptr && U_SUCCESS(status)) {
    iterator->setText(text, status);
  }
  if (iterator != nullptr && U_SUCCESS(status)) {
    for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next()) {
      breaks.push_back(static_cast<std::size_t>(at));
    }
    // The iterator keeps reading the text it was given: let go of it before the text goes.
    iterator->setText(icu::UnicodeString());
  }
  utext_close(text);
  if (breaks.empty() || breaks.back() != size) {
    breaks.push_back(size); // without a breaker the paragraph is one unbreakable piece
  }
  return breaks;
}

} // namespace

std::vector<std::size_t> LineBreakOpportunities(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  return Breaks(text, status, utf8.size());
}

std::vector<std::size_t> LineBreakOpportunities(std::u16string_view utf16) {
  UErrorCode status = U_ZERO_ERROR;
  UText* text =
      utext_openUChars(nullptr, utf16.data(), static_cast<int64_t>(utf16.size()), &status);
  return Breaks(text, status, utf16.size());
}

} // namespace Orvanel::Platform
