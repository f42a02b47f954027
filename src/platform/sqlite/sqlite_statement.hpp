#pragma once
// One statement on the preferences database for the game's own tables: parameters bound by
// `bind` (never spliced into the text), `row` called for each result row. A failure is logged
// once, prefixed with `owner` ("Endings", "Backlog") and naming the file.
#include <sqlite3.h>

#include <functional>

#include "platform/sqlite/sqlite_preferences.hpp"

namespace Orvanel::Platform {

bool RunStatement(SqlitePreferences& prefs, const char* owner, const char* sql,
                  const std::function<void(sqlite3_stmt*)>& bind,
                  const std::function<void(sqlite3_stmt*)>& row = {});

// Creates the tables a store needs (`sql` may hold several statements); false, logged, when the
// database cannot have them.
bool CreateTables(SqlitePreferences* prefs, const char* owner, const char* sql);

} // namespace Orvanel::Platform
