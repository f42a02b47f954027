#pragma once
// The backlog of the page, in one entry of the browser's local storage beside the preferences: a
// JSON array of [speaker, text, choice], oldest first, rewritten whole by each change (one storage
// write: a closed tab keeps the old list or the new one). An entry that cannot be read is kept
// aside under "<name>.damaged" and the backlog starts empty, with an error line.
#include <string>
#include <vector>

#include "platform/backlog_store.hpp"

namespace Orvanel::Platform::Web {

class WebBacklogStore final : public IBacklogStore {
public:
  explicit WebBacklogStore(std::string storageKey = "orvanel.backlog");

  std::vector<BacklogEntry> Entries() override { return memory.Entries(); }
  bool Append(const BacklogEntry& entry) override;
  bool SetLastChoice(std::u16string_view choice) override;
  bool Clear() override;

private:
  bool Save(); // false (and an error line) when the browser refused the write

  std::string storageKey;
  MemoryBacklogStore memory;
};

} // namespace Orvanel::Platform::Web
