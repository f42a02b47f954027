/*
 * Converts between UTF-8 and UTF-16 with ICU, sizing the output for the worst case so that one
 * pass is enough, then trimming it to the length written.
 */
#include "platform/text.hpp"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

namespace Orvanel::Platform {

std::u16string ToUtf16(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  // A UTF-8 byte gives at most one UTF-16 unit; the extra unit is for ICU's terminator.
  std::u16string out(utf8.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) {
    return {};
  }
  out.resize(static_cast<size_t>(length));
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  if (utf16.empty()) {
    return {};
  }
  // A lone unit takes at most 3 bytes, and a surrogate pair 4 for its two.
  std::string out(utf16.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
                     static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) {
    return {};
  }
  out.resize(static_cast<size_t>(length));
  return out;
}

std::string ToUtf8Or(const std::optional<std::u16string>& utf16, std::string_view absent) {
  return utf16 ? ToUtf8(*utf16) : std::string(absent);
}

} // namespace Orvanel::Platform
