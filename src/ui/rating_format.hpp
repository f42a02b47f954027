#pragma once
// The rating as the labels show it: up to 7 significant digits, no trailing zeros, the decimal
// separator of the player's culture ("12.5", "12,5", "40").
#include <string>
#include <string_view>

namespace Orvanel::UI {

std::u16string FormatRating(float rating, std::string_view locale);
// Under the current culture (Platform::SetCurrentLocale).
std::u16string FormatRating(float rating);

} // namespace Orvanel::UI
