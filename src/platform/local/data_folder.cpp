/*
 * Finds the player's data folder and claims it for one process. DefaultPath picks a location from
 * the environment, and Open then creates the folder, tests it with a real write, locks it, records
 * the process id and clears leftover temporary files, in that order. Each failing step sets
 * `error`, closes what was opened so far and returns null. The returned DataFolder owns two
 * descriptors, and the lock lasts as long as the folder's one is open.
 */
#include "platform/local/data_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/log.hpp"

namespace Orvanel::Platform {
namespace {

std::string Quoted(const std::filesystem::path& path) {
  return path.string();
}

std::string ErrnoText(int error) {
  return std::generic_category().message(error);
}

// Unset, empty and relative values all give nullopt, so DefaultPath moves on to its next
// candidate.
std::optional<std::filesystem::path> AbsoluteFrom(const std::map<std::string, std::string>& env,
                                                  const std::string& name) {
  auto found = env.find(name);
  if (found == env.end() || found->second.empty()) {
    return std::nullopt;
  }
  std::filesystem::path path = found->second;
  if (!path.is_absolute()) {
    return std::nullopt; // a relative XDG path is to be ignored, and a relative HOME is no home
  }
  return path;
}

// A real file created and removed: access() says yes to root on a folder it still cannot write.
bool CanWriteIn(const std::filesystem::path& folder, int& error) {
  std::string probe = (folder / ".orvanel-write-test-XXXXXX").string();
  // mkstemp replaces the six X characters in place, so `probe` holds the real file name for unlink
  // afterwards.
  int fd = mkstemp(probe.data());
  if (fd < 0) {
    error = errno;
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

// Turns the lock file's content into a piece of the error message: "4321\n" becomes " (process
// 4321)". An empty or unreadable file gives an empty string, and the message still reads well
// without it.
std::string HolderOf(int fd) {
  char text[32] = {};
  ssize_t got = pread(fd, text, sizeof text - 1, 0);
  std::string pid(text, got > 0 ? static_cast<std::size_t>(got) : 0);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) {
    pid.pop_back();
  }
  return pid.empty() ? std::string() : " (process " + pid + ")";
}

void RecordHolder(int fd) {
  std::string pid = std::to_string(getpid()) + "\n";
  // Emptied first, because writing "123\n" over "98765\n" would leave "5\n" behind it. Failures
  // are ignored: the file only informs, the lock is on the folder.
  if (ftruncate(fd, 0) == 0) {
    [[maybe_unused]] ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
  }
}

// "remote_config_state.json.tmp-1a2b3c4d": what an atomic write names its temporary file.
bool IsInterruptedWrite(const std::string& name) {
  auto at = name.rfind(".tmp-");
  // The suffix is 5 characters of ".tmp-" plus 8 digits. In "a.json.tmp-1a2b3c4d" it starts at 6
  // and the length is 19, so 13 remain and it matches. A name that is nothing but the suffix is
  // refused, as no file name precedes it.
  if (at == std::string::npos || at == 0 || name.size() - at != 5 + 8) {
    return false;
  }
  for (std::size_t i = at + 5; i < name.size(); ++i) {
    char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// Looks at the folder itself, not at subfolders. Errors end or skip the cleanup without a report,
// since the folder is usable with the leftovers in it.
void RemoveInterruptedWrites(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code kind;
    if (IsInterruptedWrite(name) && it->is_regular_file(kind)) {
      std::error_code removed;
      if (std::filesystem::remove(it->path(), removed)) {
        Log::Info("Removed " + it->path().string() + ", left by a write that was interrupted");
      }
    }
  }
}

} // namespace

std::filesystem::path DataFolder::DefaultPath(std::string& error) {
  std::map<std::string, std::string> environment;
  for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
    // getenv gives null for an unset variable, which must not be assigned to a string; such names
    // are simply missing from the map.
    if (const char* value = std::getenv(name)) {
      environment[name] = value;
    }
  }
  return DefaultPath(environment, error);
}

std::filesystem::path DataFolder::DefaultPath(const std::map<std::string, std::string>& environment,
                                              std::string& error) {
  if (auto xdg = AbsoluteFrom(environment, "XDG_DATA_HOME")) {
    return *xdg / "orvanel";
  }
  if (auto home = AbsoluteFrom(environment, "HOME")) {
    return *home / ".local" / "share" / "orvanel";
  }
  error = "cannot find a data folder: neither XDG_DATA_HOME nor HOME is an absolute path "
          "(name one with --data DIR)";
  return {};
}

std::unique_ptr<DataFolder> DataFolder::Open(const std::filesystem::path& path,
                                             std::string& error) {
  if (path.empty()) {
    error = "no data folder given";
    return nullptr;
  }
  std::error_code ec;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(path, ec);
  if (ec) {
    error = "cannot create data folder " + Quoted(path) + ": " + ec.message();
    return nullptr;
  }
  if (!std::filesystem::is_directory(path, ec)) {
    error = "data folder " + Quoted(path) + " is not a folder";
    return nullptr;
  }
  int writeError = 0;
  if (!CanWriteIn(path, writeError)) {
    error = "data folder " + Quoted(path) + " is not writable: " + ErrnoText(writeError);
    return nullptr;
  }
  // flock belongs to the open descriptor and its copies, so without O_CLOEXEC a program started by
  // the game could inherit it and keep the folder locked after the game ends.
  int folderFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) {
    error = "cannot open data folder " + Quoted(path) + ": " + ErrnoText(errno);
    return nullptr;
  }
  std::filesystem::path lockFile = path / LockFileName;
  // LOCK_NB fails at once instead of waiting for the other game. A second Open in the same process
  // is refused too, as it has a descriptor of its own.
  if (flock(folderFd, LOCK_EX | LOCK_NB) != 0) {
    // Saved now, because the calls below may overwrite errno.
    int lockError = errno;
    if (lockError == EWOULDBLOCK) {
      // Opened without O_CREAT: the file may be missing, and then the message names no process.
      int holder = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
      error = "data folder " + Quoted(path) + " is in use by another orvanel" +
              (holder >= 0 ? HolderOf(holder) : std::string()) +
              "; only one game can use a data folder at a time";
      if (holder >= 0) {
        close(holder);
      }
    } else {
      error = "cannot lock data folder " + Quoted(path) + ": " + ErrnoText(lockError);
    }
    close(folderFd);
    return nullptr;
  }
  int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "data folder " + Quoted(path) + " is not writable: cannot open " + Quoted(lockFile) +
            ": " + ErrnoText(errno);
    close(folderFd);
    return nullptr;
  }
  RecordHolder(fd);
  // Must come after the lock: before it, a matching file could be another game's write in
  // progress.
  RemoveInterruptedWrites(path);
  // An absolute path keeps Path() right if the working directory changes later; if it cannot be
  // worked out, the path is kept as given.
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return std::unique_ptr<DataFolder>(new DataFolder(ec ? path : absolute, folderFd, fd));
}

DataFolder::DataFolder(std::filesystem::path path, int folderFd, int lockFd)
    : path(std::move(path)), folderFd(folderFd), lockFd(lockFd) {}

DataFolder::~DataFolder() {
  // Closing folderFd, last, releases the lock. The lock file stays in the folder with the old
  // process id until the next holder rewrites it.
  close(lockFd);
  close(folderFd);
}

} // namespace Orvanel::Platform
