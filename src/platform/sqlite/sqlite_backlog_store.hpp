#pragma once
// The backlog in a table of the preferences database, next to (never inside) the `prefs` table of
// the story's saved keys:
//   backlog(id INTEGER PRIMARY KEY, speaker TEXT, text TEXT, choice TEXT)  -- id: reading order
// It uses the preferences' own connection, so erasing all progress clears it in the same
// transaction.
#include <memory>

#include "platform/backlog_store.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"

namespace Orvanel::Platform {

class SqliteBacklogStore final : public IBacklogStore {
public:
  // Creates the table when needed. One that cannot be made is logged, and nothing is kept.
  explicit SqliteBacklogStore(std::shared_ptr<SqlitePreferences> prefs);

  std::vector<BacklogEntry> Entries() override;
  bool Append(const BacklogEntry& entry) override;
  bool SetLastChoice(std::u16string_view choice) override;
  bool Clear() override;

private:
  std::shared_ptr<SqlitePreferences> prefs;
  bool ready = false;
};

} // namespace Orvanel::Platform
