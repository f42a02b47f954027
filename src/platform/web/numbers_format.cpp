// The culture's number text through the browser's Intl.NumberFormat (no ICU on the web): at most
// so many significant digits, no trailing zeros, no grouping. A culture the browser does not
// know falls back to the root culture's text, as the desktop does.
#include "platform/numbers_format.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text.hpp"
#include "platform/web/js_bridge.hpp"

namespace {

EM_JS(char*, orvanel_format_significant, (double value, int digits, const char* locale), {
  return Orvanel.allocText(Orvanel.formatSignificant(value, digits, UTF8ToString(locale)));
});

EM_JS(char*, orvanel_format_whole, (double value, const char* locale),
      { return Orvanel.allocText(Orvanel.formatWhole(value, UTF8ToString(locale))); });

std::string currentLocale; // empty: not set; the page's language then

EM_JS(char*, orvanel_page_locale, (), { return Orvanel.allocText(Orvanel.pageLocale()); });

} // namespace

namespace Orvanel::Platform {

std::u16string FormatSignificant(double value, int significantDigits, std::string_view locale) {
  if (std::isnan(value)) {
    return u"NaN";
  }
  if (std::isinf(value)) {
    return value > 0 ? u"\u221E" : u"-\u221E";
  }
  significantDigits = std::clamp(significantDigits, 1, 17);
  std::string name(locale);
  std::string text =
      Web::TakeJsText(orvanel_format_significant(value, significantDigits, name.c_str()));
  if (text.empty()) {
    return u"?";
  }
  return ToUtf16(text);
}

std::u16string FormatWhole(std::int64_t value, std::string_view locale) {
  std::string name(locale);
  // Whole numbers of the game (32-bit counters) are exact in a double.
  std::string text =
      Web::TakeJsText(orvanel_format_whole(static_cast<double>(value), name.c_str()));
  return text.empty() ? ToUtf16(std::to_string(value)) : ToUtf16(text);
}

void SetCurrentLocale(std::string_view locale) {
  currentLocale = std::string(locale);
}

std::string CurrentLocale() {
  if (currentLocale.empty()) {
    currentLocale = Web::TakeJsText(orvanel_page_locale());
  }
  return currentLocale;
}

} // namespace Orvanel::Platform
