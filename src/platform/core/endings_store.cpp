/*
 * Keeps found names and counters in lists searched from the front. Names stay in the order they
 * were first found, and changes report success.
 */
#include "platform/endings_store.hpp"

#include <algorithm>

namespace Orvanel::Platform {

bool MemoryEndingsStore::AddFound(std::u16string_view name) {
  // A name already found is not added again, yet still counts as kept.
  if (std::find(found.begin(), found.end(), name) == found.end()) {
    found.emplace_back(name);
  }
  return true;
}

std::optional<std::int64_t> MemoryEndingsStore::Counter(std::string_view name) {
  for (const auto& [key, value] : counters) {
    if (key == name) {
      return value;
    }
  }
  // Empty tells a counter never set from one set to 0.
  return std::nullopt;
}

bool MemoryEndingsStore::SetCounter(std::string_view name, std::int64_t value) {
  for (auto& [key, stored] : counters) {
    if (key == name) {
      stored = value;
      return true;
    }
  }
  counters.emplace_back(std::string(name), value);
  return true;
}

bool MemoryEndingsStore::Clear() {
  found.clear();
  counters.clear();
  return true;
}

} // namespace Orvanel::Platform
