#pragma once
// The saved-progress tools of the command line, and the one way the game opens its store: the
// data folder (created, checked, locked for this process) and the preferences database inside it.
#include <filesystem>
#include <iosfwd>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "platform/local/data_folder.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"

namespace Orvanel::App {

struct SaveStore {
  std::unique_ptr<Platform::DataFolder> folder; // holds the one-game lock while it lives
  std::shared_ptr<Platform::SqlitePreferences> prefs;
};

// Fails (error set, naming the folder or the file) when the folder cannot be created or written,
// when another game holds it, or when the database cannot be opened. A damaged database is moved
// aside and replaced by an empty one (logged), which is not a failure.
std::optional<SaveStore> OpenSaveStore(const std::filesystem::path& dataDir, std::string& error);

// `--show-save`: one JSON object with every saved property's key in declaration order and its
// current value (numbers as numbers). 0, or 2 when the store cannot be opened.
int ShowSave(const std::filesystem::path& dataDir, std::ostream& out,
             std::ostream& err = std::cerr);

// `--erase-progress [--yes]`: the full reset, after the player types "yes" (unless `yes`).
// 0 when erased, 1 when the player did not confirm, 2 when the store cannot be opened or the
// erase could not be saved (then nothing of it is kept).
int EraseProgress(const std::filesystem::path& dataDir, bool yes, std::istream& in,
                  std::ostream& out, std::ostream& err = std::cerr);

} // namespace Orvanel::App
