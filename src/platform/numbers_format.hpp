#pragma once
// Numbers written for the player, in the player's culture: its separators, always ASCII digits
// (as the money and the statistics are written), whatever digits the culture counts in.
#include <cstdint>
#include <string>
#include <string_view>

namespace Orvanel::Platform {

// `value` with at most `significantDigits` significant digits, no trailing zeros, no grouping,
// the decimal separator of `locale` (an ICU-style name such as "en_US" or "de_DE"; an unknown
// one falls back to the root culture). Not finite: "NaN", "∞" or "-∞".
std::u16string FormatSignificant(double value, int significantDigits, std::string_view locale);

// A whole number with the culture's digit grouping ("2,000,000" in en_US, "2.000.000" in de_DE),
// a leading minus sign when negative.
std::u16string FormatWhole(std::int64_t value, std::string_view locale);

// The culture used when the game names none: set once at start-up from the settings.
void SetCurrentLocale(std::string_view locale);
std::string CurrentLocale();

} // namespace Orvanel::Platform
