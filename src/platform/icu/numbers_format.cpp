/*
 * Writes numbers as UTF-16 text in a locale's manner through ICU, and holds the process-wide
 * locale name under a mutex. A format call turns the locale name it is given into an ICU locale,
 * builds a formatter with that culture's separators and Latin digits, and copies the result out.
 * The formatting functions do not read the stored name, so a caller has to pass it in.
 */
#include "platform/numbers_format.hpp"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace Orvanel::Platform {

namespace {

std::mutex localeMutex;
std::string currentLocale; // empty: not set, read from the environment

// "de_DE.UTF-8@euro" -> "de_DE"; "de-DE" -> "de_DE"; "C"/"POSIX" -> "en_US_POSIX".
std::string Normalise(std::string_view name) {
  std::string out(name.substr(0, name.find_first_of(".@")));
  for (char& c : out) {
    if (c == '-') {
      c = '_';
    }
  }
  // "C.UTF-8" arrives here as "C", and ".UTF-8" as an empty name.
  if (out.empty() || out == "C" || out == "POSIX") {
    return "en_US_POSIX";
  }
  return out;
}

std::string FromEnvironment() {
  // The first variable that is set and not empty wins: an empty LC_ALL still lets LANG decide.
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable); // NOLINT(concurrency-mt-unsafe): read once
    if (value != nullptr && *value != '\0') {
      return value;
    }
  }
  return "C";
}

icu::Locale Culture(std::string_view locale) {
  icu::Locale culture = icu::Locale::createFromName(Normalise(locale).c_str());
  return culture.isBogus() ? icu::Locale::getRoot() : culture;
}

// The culture's separators around ASCII digits: every number on screen is written in the same
// digits as the money, whatever digits the culture counts in.
icu::number::LocalizedNumberFormatter Formatter(std::string_view locale) {
  const icu::Locale culture = Culture(locale);
  UErrorCode status = U_ZERO_ERROR;
  // Read under the culture's own digits, because the symbols loaded for "latn" below may bring
  // other separators.
  const icu::DecimalFormatSymbols own(culture, status);
  icu::Locale latin = culture;
  latin.setKeywordValue("numbers", "latn", status);
  icu::DecimalFormatSymbols symbols(latin, status);
  if (U_FAILURE(status)) {
    return icu::number::NumberFormatter::withLocale(culture);
  }
  for (auto separator : {icu::DecimalFormatSymbols::kDecimalSeparatorSymbol,
                         icu::DecimalFormatSymbols::kGroupingSeparatorSymbol}) {
    symbols.setSymbol(separator, own.getSymbol(separator));
  }
  return icu::number::NumberFormatter::withLocale(latin).symbols(symbols);
}

} // namespace

std::u16string FormatSignificant(double value, int significantDigits, std::string_view locale) {
  if (std::isnan(value)) {
    return u"NaN";
  }
  if (std::isinf(value)) {
    return value > 0 ? u"\u221E" : u"-\u221E";
  }
  // ICU reports an error for a maximum below 1, and 17 digits are enough to tell any two doubles
  // apart.
  significantDigits = std::clamp(significantDigits, 1, 17);
  UErrorCode status = U_ZERO_ERROR;
  // With a minimum of 1, trailing zeros are dropped: 2.50 at 3 digits gives "2.5", and 1234.5 at 2
  // gives "1200".
  icu::UnicodeString text =
      Formatter(locale)
          .precision(icu::number::Precision::minMaxSignificantDigits(1, significantDigits))
          .grouping(UNUM_GROUPING_OFF)
          .formatDouble(value, status)
          .toString(status);
  if (U_FAILURE(status)) {
    return u"?";
  }
  return {text.getBuffer(), static_cast<std::size_t>(text.length())};
}

std::u16string FormatWhole(std::int64_t value, std::string_view locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text =
      Formatter(locale).grouping(UNUM_GROUPING_AUTO).formatInt(value, status).toString(status);
  if (U_FAILURE(status)) {
    return u"?";
  }
  return {text.getBuffer(), static_cast<std::size_t>(text.length())};
}

void SetCurrentLocale(std::string_view locale) {
  std::lock_guard lock(localeMutex);
  currentLocale = std::string(locale);
}

std::string CurrentLocale() {
  std::lock_guard lock(localeMutex);
  // The environment's name is stored on first use, so later changes to the variables go unseen
  // until an empty name is set.
  if (currentLocale.empty()) {
    currentLocale = FromEnvironment();
  }
  return currentLocale;
}

} // namespace Orvanel::Platform
