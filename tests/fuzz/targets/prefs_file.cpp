// The preferences file: any bytes as prefs.sqlite3, opened as the game opens it (inspected,
// moved aside when damaged), read for every saved key and written once.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sqlite/sqlite_preferences.hpp"
#include "save/saved_data.hpp"

namespace {

// Memory-backed when the machine has it: every input is a database written with fsync.
std::filesystem::path ScratchRoot() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec)) {
    return "/dev/shm";
  }
  return std::filesystem::temp_directory_path();
}

std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path made = ScratchRoot() / ("orvanel-fuzz-prefs-" + std::to_string(getpid()));
    std::filesystem::create_directories(made);
    return made;
  }();
  return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec)) {
    std::filesystem::remove(entry.path(), ec);
  }
  std::filesystem::path file = Folder() / Orvanel::Platform::SqlitePreferences::FileName;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string error;
  auto prefs = Orvanel::Platform::SqlitePreferences::Open(file, error);
  if (prefs == nullptr) {
    return 0;
  }
  Orvanel::Story::JSON::SavedData saved(prefs);
  for (const auto& key : Orvanel::Story::JSON::SavedData::Keys()) {
    (void)saved.Read(key);
  }
  Orvanel::Story::JSON::SavedData::Group group(saved);
  saved.Money(1);
  saved.Level(u"Start");
  (void)group.Commit();
  return 0;
}
