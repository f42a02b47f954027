#include "platform/local/data_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

namespace Orvanel::Platform {
namespace {

std::string Quoted(const std::filesystem::path& path) {
  return path.string();
}

std::string ErrnoText(int error) {
  return std::generic_category().message(error);
}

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
  int fd = mkstemp(probe.data());
  if (fd < 0) {
    error = errno;
    return false;
  }
  close(fd);
  unlink(probe.c_str());
  return true;
}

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
  if (ftruncate(fd, 0) == 0) {
    [[maybe_unused]] ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
  }
}

} // namespace

std::filesystem::path DataFolder::DefaultPath(std::string& error) {
  std::map<std::string, std::string> environment;
  for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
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
  std::filesystem::path lockFile = path / LockFileName;
  int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "data folder " + Quoted(path) + " is not writable: cannot open " + Quoted(lockFile) +
            ": " + ErrnoText(errno);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int lockError = errno;
    if (lockError == EWOULDBLOCK) {
      error = "data folder " + Quoted(path) + " is in use by another orvanel" + HolderOf(fd) +
              "; only one game can use a data folder at a time";
    } else {
      error = "cannot lock data folder " + Quoted(path) + ": " + ErrnoText(lockError);
    }
    close(fd);
    return nullptr;
  }
  RecordHolder(fd);
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return std::unique_ptr<DataFolder>(new DataFolder(ec ? path : absolute, fd));
}

DataFolder::DataFolder(std::filesystem::path path, int lockFd)
    : path(std::move(path)), lockFd(lockFd) {}

DataFolder::~DataFolder() {
  close(lockFd);
}

} // namespace Orvanel::Platform
