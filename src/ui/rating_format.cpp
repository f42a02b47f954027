/*
 * Formats a rating by widening it to double and keeping 7 significant digits, which hides widening
 * noise such as 0.1F becoming 0.100000001.
 */
#include "ui/rating_format.hpp"

#include "platform/numbers_format.hpp"

namespace Orvanel::UI {

namespace {
constexpr int RatingDigits = 7; // what a 32-bit float holds reliably
}

std::u16string FormatRating(float rating, std::string_view locale) {
  return Platform::FormatSignificant(static_cast<double>(rating), RatingDigits, locale);
}

std::u16string FormatRating(float rating) {
  return FormatRating(rating, Platform::CurrentLocale());
}

} // namespace Orvanel::UI
