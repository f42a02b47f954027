/*
 * Records which endings were reached, in order of discovery, and a set of named integer counters.
 * The constructor creates both tables together and stores the result in `ready`; the other methods
 * go through Run, which refuses to touch the database when that failed. Callbacks bind the
 * parameters and collect the rows, so an empty or missing result simply leaves the caller's
 * initial value in place.
 */
#include "platform/sqlite/sqlite_endings_store.hpp"

#include <sqlite3.h>

#include <functional>
#include <string>

#include "platform/log.hpp"
#include "platform/sqlite/sqlite_statement.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform {

namespace {

constexpr const char* EndingsTables = "CREATE TABLE IF NOT EXISTS endings_found ("
                                      " name TEXT PRIMARY KEY NOT NULL, found INTEGER NOT NULL);"
                                      "CREATE TABLE IF NOT EXISTS run_counters ("
                                      " name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);";

} // namespace

SqliteEndingsStore::SqliteEndingsStore(std::shared_ptr<SqlitePreferences> prefs)
    : prefs(std::move(prefs)), ready(CreateTables(this->prefs.get(), "Endings", EndingsTables)) {}

bool SqliteEndingsStore::Run(const char* sql, const std::function<void(sqlite3_stmt*)>& bind,
                             const std::function<void(sqlite3_stmt*)>& row) {
  return ready && RunStatement(*prefs, "Endings", sql, bind, row);
}

std::vector<std::u16string> SqliteEndingsStore::Found() {
  std::vector<std::u16string> names;
  // `found` gives the order of discovery; the name settles ties so that the order stays stable.
  Run("SELECT name FROM endings_found ORDER BY found, name", {}, [&names](sqlite3_stmt* s) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    names.push_back(ToUtf16(text != nullptr ? text : ""));
  });
  return names;
}

bool SqliteEndingsStore::AddFound(std::u16string_view name) {
  std::string utf8 = ToUtf8(name);
  // The next number is one above the highest, and COALESCE makes the first one 1. A name already
  // present is ignored and keeps its place: adding A, B, then A again leaves A at 1 and B at 2.
  return Run("INSERT OR IGNORE INTO endings_found (name, found) "
             "VALUES (?1, (SELECT COALESCE(MAX(found), 0) + 1 FROM endings_found))",
             [&utf8](sqlite3_stmt* s) {
               sqlite3_bind_text(s, 1, utf8.data(), static_cast<int>(utf8.size()),
                                 SQLITE_TRANSIENT);
             });
}

std::optional<std::int64_t> SqliteEndingsStore::Counter(std::string_view name) {
  // Stays empty when no row matches or the query cannot run, so a counter never set differs from
  // one stored as 0. The primary key allows one row at most.
  std::optional<std::int64_t> value;
  Run(
      "SELECT value FROM run_counters WHERE name = ?1",
      [name](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      },
      [&value](sqlite3_stmt* s) { value = sqlite3_column_int64(s, 0); });
  return value;
}

bool SqliteEndingsStore::SetCounter(std::string_view name, std::int64_t value) {
  // `excluded.value` is the value just offered: an existing counter is overwritten, not added to,
  // so 3 followed by 5 leaves 5.
  return Run("INSERT INTO run_counters (name, value) VALUES (?1, ?2) "
             "ON CONFLICT(name) DO UPDATE SET value = excluded.value",
             [name, value](sqlite3_stmt* s) {
               sqlite3_bind_text(s, 1, name.data(), static_cast<int>(name.size()),
                                 SQLITE_TRANSIENT);
               sqlite3_bind_int64(s, 2, value);
             });
}

bool SqliteEndingsStore::Clear() {
  // Both results are taken before they are combined; joining the calls directly with && would skip
  // the counters whenever the first delete failed.
  bool endings = Run("DELETE FROM endings_found", {});
  bool counters = Run("DELETE FROM run_counters", {});
  return endings && counters;
}

} // namespace Orvanel::Platform
