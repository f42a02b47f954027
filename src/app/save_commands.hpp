#pragma once
// The saved-progress tools of the command line, and the one way the game opens its store: the
// data folder (created, checked, locked for this process) and the preferences database inside it.
#include <filesystem>
#include <iosfwd>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/local/data_folder.hpp"
#include "platform/spdlog/log_sinks.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"

namespace Orvanel::App {

struct SaveStore {
  std::unique_ptr<Platform::DataFolder> folder; // holds the one-game lock while it lives
  std::unique_ptr<Platform::LogSinks> sinks;    // when asked for: attached before the database
  std::shared_ptr<Platform::SqlitePreferences> prefs;

  // What the player must be told about opening (a damaged store set aside, a store that cannot
  // be written), in the words of the screen; empty when all is well.
  std::vector<std::u16string> Notices() const;
};

// The marker kept beside a damaged store that was set aside: its fresh successor must not grant
// the first-launch bonus again.
inline constexpr const char* SetAsideMarkerName = "prefs.sqlite3.set-aside";

// Fails (error set, naming the folder or the file) when the folder cannot be created or written,
// when another game holds it, or when the database cannot be opened. A damaged database is moved
// aside and replaced by an empty one (logged), which is not a failure. With `log`, the log sinks
// are attached before the database opens, so that what opening says reaches them; an empty
// `file` there means the data folder's log file.
std::optional<SaveStore> OpenSaveStore(const std::filesystem::path& dataDir, std::string& error,
                                       const Platform::LogSinks::Options* log = nullptr);

// Every message of the opening, one "orvanel: ..." line each (the log has them too).
void TellOpening(const Platform::SqlitePreferences& prefs, std::ostream& err);

// `--show-save`: one JSON object with every saved property's key in declaration order and its
// current value (numbers as numbers). 0, or 2 when the store cannot be opened. What opening had
// to say (a damaged store set aside, a store that cannot be written) goes to `err` and the log.
int ShowSave(const std::filesystem::path& dataDir, std::ostream& out,
             std::ostream& err = std::cerr);

// `--erase-progress [--yes]`: the full reset, after the player types "yes" (unless `yes`).
// 0 when erased, 1 when the player did not confirm, 2 when the store cannot be opened or written
// or the erase could not be saved (then nothing of it is kept).
int EraseProgress(const std::filesystem::path& dataDir, bool yes, std::istream& in,
                  std::ostream& out, std::ostream& err = std::cerr);

} // namespace Orvanel::App
