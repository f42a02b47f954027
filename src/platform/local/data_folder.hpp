#pragma once
// The player's data folder: where the preferences database, the settings file and the logs live.
// `$XDG_DATA_HOME/orvanel` (an absolute XDG_DATA_HOME only), else `~/.local/share/orvanel`, unless
// the command line names another folder.
//
// One game per folder: opening takes an exclusive lock on the folder itself and holds it while the
// DataFolder lives; `orvanel.lock` inside only names the process that holds it. Removing that file
// does not let a second game in. The kernel drops the lock when the process ends, however it
// ends, so a crash never leaves the folder locked.
//
// Once the lock is held, temporary files that an interrupted atomic write left behind
// (`<file>.tmp-<8 hex digits>`) are removed: no one else can be writing them.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Orvanel::Platform {

class DataFolder {
public:
  static constexpr const char* LockFileName = "orvanel.lock";

  // The default folder for this environment; empty with `error` set when neither XDG_DATA_HOME nor
  // HOME gives an absolute path. `environment` stands in for the process environment in tests.
  static std::filesystem::path DefaultPath(std::string& error);
  static std::filesystem::path DefaultPath(const std::map<std::string, std::string>& environment,
                                           std::string& error);

  // Creates the folder when needed, checks that it is writable and takes the lock. Null with
  // `error` naming the folder when it cannot be created or written, or when another game holds it.
  static std::unique_ptr<DataFolder> Open(const std::filesystem::path& path, std::string& error);

  ~DataFolder();
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  const std::filesystem::path& Path() const { return path; }
  std::filesystem::path File(const std::string& name) const { return path / name; }

private:
  DataFolder(std::filesystem::path path, int folderFd, int lockFd);
  std::filesystem::path path;
  int folderFd; // holds the lock
  int lockFd;   // the file naming the holder
};

} // namespace Orvanel::Platform
