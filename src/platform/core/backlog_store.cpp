/*
 * Keeps the backlog in a vector with the newest entry at the back; nothing is written out, so each
 * change reports success.
 */
#include "platform/backlog_store.hpp"

namespace Orvanel::Platform {

bool MemoryBacklogStore::Append(const BacklogEntry& entry) {
  entries.push_back(entry);
  if (entries.size() > Capacity) {
    // With 500 entries held, an append makes 501 and one leaves the front.
    entries.erase(entries.begin(), entries.begin() + static_cast<long>(entries.size() - Capacity));
  }
  return true;
}

bool MemoryBacklogStore::SetLastChoice(std::u16string_view choice) {
  if (!entries.empty()) {
    entries.back().choice = choice;
  }
  return true;
}

bool MemoryBacklogStore::Clear() {
  entries.clear();
  return true;
}

} // namespace Orvanel::Platform
