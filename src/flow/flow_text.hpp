#pragma once
// Counters as the labels show them: plain decimal, a leading minus sign when negative.
#include <cstdint>
#include <string>

#include "platform/text.hpp"

namespace Orvanel::Story::ViewController::MainVC {

inline std::u16string DecimalText(std::int32_t value) {
  return Platform::ToUtf16(std::to_string(value));
}

} // namespace Orvanel::Story::ViewController::MainVC
