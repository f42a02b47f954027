/*
 * Keeps a capped reading history in SQLite, with text held as UTF-8 in the table and as UTF-16
 * outside it. The constructor creates the table and records the outcome in `ready`, which every
 * later call checks before it touches the database. Row ids carry the order: reading sorts by
 * them, trimming counts back from the highest, and the last choice goes to the row that holds it.
 */
#include "platform/sqlite/sqlite_backlog_store.hpp"

#include <sqlite3.h>

#include <string>

#include "platform/sqlite/sqlite_statement.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform {

namespace {

constexpr const char* BacklogTable = "CREATE TABLE IF NOT EXISTS backlog ("
                                     " id INTEGER PRIMARY KEY, speaker TEXT NOT NULL,"
                                     " text TEXT NOT NULL, choice TEXT NOT NULL);";

void BindText(sqlite3_stmt* statement, int index, const std::string& utf8) {
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the bind.
  // Parameters count from 1, while result columns count from 0.
  sqlite3_bind_text(statement, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

std::u16string ColumnText(sqlite3_stmt* statement, int column) {
  // SQLite's pointer lasts only until the next step of the statement, so the text is converted
  // while the row is current; NULL becomes an empty string.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return ToUtf16(text != nullptr ? text : "");
}

} // namespace

// `this->prefs` is needed because the parameter of the same name has already been moved from;
// `prefs` must also stay declared before `ready`.
SqliteBacklogStore::SqliteBacklogStore(std::shared_ptr<SqlitePreferences> prefs)
    : prefs(std::move(prefs)), ready(CreateTables(this->prefs.get(), "Backlog", BacklogTable)) {}

std::vector<BacklogEntry> SqliteBacklogStore::Entries() {
  std::vector<BacklogEntry> entries;
  if (ready) {
    RunStatement(*prefs, "Backlog", "SELECT speaker, text, choice FROM backlog ORDER BY id", {},
                 [&entries](sqlite3_stmt* s) {
                   entries.push_back({ColumnText(s, 0), ColumnText(s, 1), ColumnText(s, 2)});
                 });
  }
  return entries;
}

bool SqliteBacklogStore::Append(const BacklogEntry& entry) {
  if (!ready) {
    return false;
  }
  std::string speaker = ToUtf8(entry.speaker);
  std::string text = ToUtf8(entry.text);
  std::string choice = ToUtf8(entry.choice);
  bool added = RunStatement(*prefs, "Backlog",
                            "INSERT INTO backlog (speaker, text, choice) VALUES (?1, ?2, ?3)",
                            [&](sqlite3_stmt* s) {
                              BindText(s, 1, speaker);
                              BindText(s, 2, text);
                              BindText(s, 3, choice);
                            });
  // Ids grow by one and only the oldest rows go, so subtracting ids counts rows: when the highest
  // id is Capacity + 1, the bound is 1 and just the first row is deleted.
  return added && RunStatement(*prefs, "Backlog",
                               "DELETE FROM backlog WHERE id <= (SELECT MAX(id) FROM backlog) - ?1",
                               [](sqlite3_stmt* s) {
                                 sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(Capacity));
                               });
}

bool SqliteBacklogStore::SetLastChoice(std::u16string_view choice) {
  std::string utf8 = ToUtf8(choice);
  // In an empty table MAX(id) is NULL, which equals no id, so no row changes.
  return ready && RunStatement(*prefs, "Backlog",
                               "UPDATE backlog SET choice = ?1 "
                               "WHERE id = (SELECT MAX(id) FROM backlog)",
                               [&utf8](sqlite3_stmt* s) { BindText(s, 1, utf8); });
}

bool SqliteBacklogStore::Clear() {
  return ready && RunStatement(*prefs, "Backlog", "DELETE FROM backlog", {});
}

} // namespace Orvanel::Platform
