#pragma once
// Numbers written for the player, in the player's culture.
#include <string>
#include <string_view>

namespace Orvanel::Platform {

// `value` with at most `significantDigits` significant digits, no trailing zeros, no grouping,
// the decimal separator of `locale` (an ICU-style name such as "en_US" or "de_DE"; an unknown
// one falls back to the root culture). Not finite: "NaN", "∞" or "-∞".
std::u16string FormatSignificant(double value, int significantDigits, std::string_view locale);

// The culture used when the game names none: set once at start-up from the settings.
void SetCurrentLocale(std::string_view locale);
std::string CurrentLocale();

} // namespace Orvanel::Platform
