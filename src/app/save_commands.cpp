/*
 * Opens the store that holds the player's progress, and runs the two command-line tools that print
 * it and erase it. Both tools go through OpenSaveStore, which takes the data folder, then attaches
 * the log sinks if asked, then opens the database, and gives up at the first step that fails, with
 * the reason in the error string. Printing can fall back to a read-only database where the folder
 * cannot be written; erasing cannot. The store object lives until the tool returns, so the folder
 * stays held while the data is read or removed.
 */
#include "app/save_commands.hpp"

#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include <fstream>
#include <istream>
#include <ostream>

#include "orvanel_version.hpp"
#include "platform/sqlite/sqlite_backlog_store.hpp"
#include "platform/sqlite/sqlite_endings_store.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"

namespace Orvanel::App {
namespace {

using Story::JSON::SavedData;
using Story::JSON::SavedKey;
using Story::JSON::SavedValue;

// Floats printed as floats: the shortest text that reads back as the same 32-bit value.
using SaveJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                      std::int64_t, std::uint64_t, float>;

// Text is what remains after the two number types, so a new alternative in SavedValue needs its
// own branch here: std::get would throw std::bad_variant_access for it.
SaveJson ToJson(const SavedValue& value) {
  if (const auto* whole = std::get_if<std::int32_t>(&value)) {
    return *whole;
  }
  if (const auto* real = std::get_if<float>(&value)) {
    return *real; // NaN and infinities have no JSON form and print as null
  }
  return Platform::ToUtf8(std::get<std::u16string>(value));
}

bool Confirmed(const std::filesystem::path& dataDir, std::istream& in, std::ostream& out) {
  out << "Erase all saved progress in " << dataDir.string()
      << " (position, statistics, hires, diamonds, endings found)? This cannot be undone. Type "
         "\"yes\" to erase: "
      << std::flush;
  std::string answer;
  // End of input counts as a no, so a run with its input closed erases nothing. The line break
  // only finishes the prompt's line.
  if (!std::getline(in, answer)) {
    out << "\n";
    return false;
  }
  // Trailing blanks and the carriage return of a Windows line ending are dropped: "yes \r" passes,
  // while "Yes", " yes" and "y" do not.
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) {
    answer.pop_back();
  }
  return answer == "yes";
}

// A store set aside as damaged held a game that had its first-launch bonus: its fresh successor
// must not grant it again. The marker beside the damaged file says so even if the write below is
// lost; an erase later writes the flag as 0 and the bonus comes back, as an erase should.
void KeepBonusGiven(SaveStore& store) {
  std::filesystem::path marker = store.folder->File(SetAsideMarkerName);
  if (!store.prefs->SetAsideAs().empty()) {
    // Append mode keeps the names of stores set aside earlier, one to a line.
    std::ofstream note(marker, std::ios::app);
    note << store.prefs->SetAsideAs().filename().string() << "\n";
  }
  std::error_code ec;
  // The test is for the key's presence, not its value, so a stored 0 is left as it is. The
  // error_code form keeps a failed look at the marker from throwing.
  if (!std::filesystem::exists(marker, ec) || store.prefs->HasKey("launchFirstTime")) {
    return;
  }
  SavedData saved(store.prefs);
  saved.LaunchFirstTime(1);
}

// The tools speak on `err` themselves; the log file in the data folder keeps it too.
Platform::LogSinks::Options FileLogOnly() {
  Platform::LogSinks::Options options;
  options.console = false;
  return options;
}

} // namespace

void TellOpening(const Platform::SqlitePreferences& prefs, std::ostream& err) {
  for (const std::string& message : prefs.OpenMessages()) {
    err << "orvanel: " << message << "\n";
  }
}

std::vector<std::u16string> SaveStore::Notices() const {
  std::vector<std::u16string> notices;
  if (prefs != nullptr && !prefs->SetAsideAs().empty()) {
    notices.push_back(u"Your saved progress was damaged and has been set aside as " +
                      Platform::ToUtf16(prefs->SetAsideAs().filename().string()) +
                      u"; the story starts again");
  }
  return notices;
}

std::optional<SaveStore> OpenSaveStore(const std::filesystem::path& dataDir, std::string& error,
                                       const Platform::LogSinks::Options* log) {
  SaveStore store;
  store.folder = Platform::DataFolder::Open(dataDir, error);
  if (store.folder == nullptr) {
    return std::nullopt;
  }
  if (log != nullptr) {
    Platform::LogSinks::Options options = *log;
    // Gaps are filled in a copy, so the caller's options stay as they were. The default log file
    // needs the folder's path, which is one reason the folder opens first.
    if (options.file.empty()) {
      options.file = Platform::LogFileIn(store.folder->Path());
    }
    if (options.firstLine.empty()) {
      options.firstLine = "orvanel " ORVANEL_VERSION;
    }
    store.sinks = Platform::LogSinks::Attach(options, error);
    if (store.sinks == nullptr) {
      return std::nullopt;
    }
  }
  store.prefs = Platform::SqlitePreferences::Open(
      store.folder->File(Platform::SqlitePreferences::FileName), error);
  if (store.prefs == nullptr) {
    return std::nullopt;
  }
  // A store that opened but cannot be written is still returned, only without the bonus flag. A
  // caller that means to write must look at WriteProblem itself, as EraseProgress does.
  if (store.prefs->WriteProblem().empty()) {
    KeepBonusGiven(store);
  }
  return store;
}

int ShowSave(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  std::string error;
  Platform::LogSinks::Options log = FileLogOnly();
  auto store = OpenSaveStore(dataDir, error, &log);
  std::shared_ptr<Platform::SqlitePreferences> prefs;
  if (store) {
    TellOpening(*store->prefs, err);
    prefs = store->prefs;
  } else if (::access(dataDir.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES)) {
    // Looking needs no writing: a folder that cannot be written is read as it is.
    prefs = Platform::SqlitePreferences::OpenToRead(dataDir / Platform::SqlitePreferences::FileName,
                                                    error);
  }
  if (prefs == nullptr) {
    err << "orvanel: " << error << "\n";
    return 2;
  }
  SavedData saved(prefs);
  SaveJson shown = SaveJson::object();
  // SaveJson is built on ordered_map, so the output follows the order of this loop instead of
  // being sorted by key.
  for (const SavedKey& key : SavedData::Keys()) {
    shown[std::string(key.key)] = ToJson(saved.Read(key));
  }
  // The replace handler prints broken UTF-8 as the replacement character, where the default one
  // would make dump throw.
  out << shown.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace) << "\n";
  return 0;
}

int EraseProgress(const std::filesystem::path& dataDir, bool yes, std::istream& in,
                  std::ostream& out, std::ostream& err) {
  std::string error;
  Platform::LogSinks::Options log = FileLogOnly();
  auto store = OpenSaveStore(dataDir, error, &log);
  if (!store) {
    err << "orvanel: " << error << "\n";
    return 2;
  }
  TellOpening(*store->prefs, err);
  // Checked before the question, so the player is not asked to confirm an erase that cannot be
  // written.
  if (!store->prefs->WriteProblem().empty()) {
    err << "orvanel: nothing erased: " << store->prefs->WriteProblem() << "\n";
    return 2;
  }
  if (!yes && !Confirmed(store->folder->Path(), in, out)) {
    out << "Nothing erased (answer \"yes\", or pass --yes, to erase).\n";
    return 1;
  }
  SavedData saved(store->prefs);
  Platform::SqliteEndingsStore endings(store->prefs);
  Platform::SqliteBacklogStore backlog(store->prefs);
  // The three removals work on the same prefs inside this one group, so it must be opened before
  // the first of them and committed after the last.
  SavedData::Group group(saved);
  bool erased = saved.RemoveAllData();
  // The call stands to the left of && so that it runs even after an earlier removal failed, while
  // the failure is still remembered. Commit below is reached only when all three succeeded.
  erased = endings.Clear() && erased;
  erased = backlog.Clear() && erased;
  if (!erased || !group.Commit()) {
    err << "orvanel: could not erase the saved progress in " << store->folder->Path().string()
        << "; it is unchanged\n";
    return 2;
  }
  out << "Erased all saved progress in " << store->folder->Path().string() << ".\n";
  return 0;
}

} // namespace Orvanel::App
