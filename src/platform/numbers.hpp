#pragma once
// Numbers written in story files. They are data written once by an author, so they parse the same
// on every device, whatever the player's culture:
// - integers: optional white space, an optional "+" or "-", decimal digits, optional white space,
//   within the 32-bit range;
// - decimals: the same, with "." as the decimal separator, "," between digits of the whole part
//   as a group separator and an optional exponent ("e" or "E", optional sign, digits).
// White space is the tab, line feed, vertical tab, form feed, carriage return and the blank.
#include <cstdint>
#include <optional>
#include <string_view>

namespace Orvanel::Platform {

std::optional<std::int32_t> ParseInt32(std::string_view text);
std::optional<std::int32_t> ParseInt32(std::u16string_view text);
// Nothing when the value is not finite as a 32-bit float; a value too small for it reads as 0.
std::optional<float> ParseFloat32(std::string_view text);
std::optional<float> ParseFloat32(std::u16string_view text);
std::optional<double> ParseFloat64(std::string_view text);
std::optional<double> ParseFloat64(std::u16string_view text);

} // namespace Orvanel::Platform
