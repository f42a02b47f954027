#pragma once
// The endings found and the run's counters in two tables of the preferences database, next to
// (never inside) the `prefs` table of the story's saved keys:
//   endings_found(name TEXT PRIMARY KEY, found INTEGER)   -- found: the order they were found in
//   run_counters(name TEXT PRIMARY KEY, value INTEGER)
// It uses the preferences' own connection, so a group of the preferences (erasing all progress)
// takes these writes into the same transaction.
#include <functional>
#include <memory>

#include "platform/endings_store.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"

namespace Orvanel::Platform {

class SqliteEndingsStore final : public IEndingsStore {
public:
  // Creates the tables when needed. A store whose tables cannot be made logs it once and keeps
  // nothing (every call then reports failure or nothing found).
  explicit SqliteEndingsStore(std::shared_ptr<SqlitePreferences> prefs);

  std::vector<std::u16string> Found() override;
  bool AddFound(std::u16string_view name) override;
  std::optional<std::int64_t> Counter(std::string_view name) override;
  bool SetCounter(std::string_view name, std::int64_t value) override;
  bool Clear() override;

private:
  bool Run(const char* sql, const std::function<void(sqlite3_stmt*)>& bind,
           const std::function<void(sqlite3_stmt*)>& row = {});

  std::shared_ptr<SqlitePreferences> prefs;
  bool ready = false;
};

} // namespace Orvanel::Platform
