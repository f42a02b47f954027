#include "platform/line_breaks.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace Orvanel::Platform {

std::vector<std::size_t> LineBreakOpportunities(std::string_view utf8) {
  std::vector<std::size_t> breaks;
  // One iterator per thread: making one reads the rules, and an iterator is not shared safely.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  UErrorCode status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
  if (iterator != nullptr && U_SUCCESS(status)) {
    iterator->setText(text, status);
  }
  if (iterator == nullptr || U_FAILURE(status)) {
    utext_close(text);
    breaks.push_back(utf8.size()); // no breaker: the paragraph is one unbreakable piece
    return breaks;
  }
  for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next()) {
    breaks.push_back(static_cast<std::size_t>(at)); // native indexes of UTF-8 text are bytes
  }
  // The iterator keeps reading the text it was given: let go of it before the text goes.
  iterator->setText(icu::UnicodeString());
  utext_close(text);
  if (breaks.empty() || breaks.back() != utf8.size()) {
    breaks.push_back(utf8.size());
  }
  return breaks;
}

} // namespace Orvanel::Platform
