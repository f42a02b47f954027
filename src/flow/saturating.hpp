#pragma once
// Counters stop at the 32-bit limits instead of overflowing.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace Orvanel::Story::ViewController::MainVC {

inline std::int32_t SaturatingAdd(std::int32_t value, std::int32_t count) {
  constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
  std::int64_t sum = std::int64_t{value} + std::int64_t{count};
  return static_cast<std::int32_t>(std::clamp(sum, lowest, highest));
}

} // namespace Orvanel::Story::ViewController::MainVC
