/*
 * Runs SQL for other tables over the connection the preferences store already holds, so writes
 * made while a group is open commit or roll back with it. One helper takes a single statement
 * through prepare, bind, step and finalize; the other hands a whole script to sqlite3_exec.
 */
#include "platform/sqlite/sqlite_statement.hpp"

#include <string>

#include "platform/log.hpp"

namespace Orvanel::Platform {

bool RunStatement(SqlitePreferences& prefs, const char* owner, const char* sql,
                  const std::function<void(sqlite3_stmt*)>& bind,
                  const std::function<void(sqlite3_stmt*)>& row) {
  sqlite3* db = prefs.Database();
  sqlite3_stmt* statement = nullptr;
  // Only the first statement in `sql` is compiled. On failure `statement` stays null, so there is
  // nothing to finalize.
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    Log::Error(std::string(owner) + ": " + sqlite3_errmsg(db));
    return false;
  }
  if (bind) {
    bind(statement);
  }
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    if (row) {
      row(statement);
    }
  }
  // Finalizing after a failed step reports that step's error again, so sqlite3_errmsg below still
  // describes it.
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE) {
    Log::Error(std::string(owner) + ": " + sqlite3_errmsg(db) + " in " + prefs.File().string());
    return false;
  }
  return true;
}

bool CreateTables(SqlitePreferences* prefs, const char* owner, const char* sql) {
  sqlite3* db = prefs != nullptr ? prefs->Database() : nullptr;
  if (db == nullptr) {
    Log::Error(std::string(owner) + ": there is no preferences database to keep it in");
    return false;
  }
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    Log::Error(std::string(owner) + ": its tables cannot be made in " + prefs->File().string() +
               ": " + (message != nullptr ? message : "?"));
    // SQLite allocated this text, so SQLite must free it.
    sqlite3_free(message);
    return false;
  }
  return true;
}

} // namespace Orvanel::Platform
