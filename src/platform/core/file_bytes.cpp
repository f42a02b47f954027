/*
 * Reads regular files piece by piece or whole, and reports an error when one turns out shorter or
 * longer than first measured. FilePieces::Open checks the file's kind and size and keeps the
 * descriptor, then Next hands out pieces until that size is reached. ReadRegularFile runs this
 * loop into memory its caller supplies, and FileBytes::Read gives it a heap block. Failures leave
 * a message in `error` and return null, -1 or false.
 */
#include "platform/file_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace Orvanel::Platform {

namespace {

std::atomic<FileReadHook> readHook{nullptr};

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

std::string Cannot(const std::filesystem::path& path, const std::string& reason) {
  return path.string() + ": cannot read the file: " + reason;
}

std::string Changed(const std::filesystem::path& path) {
  return Cannot(path, "it changed while it was read (cut short or still being written); it is "
                      "read again once it is whole");
}

// One read() of up to `count` bytes, again after a signal; -1 on an error.
ssize_t ReadSome(int fd, char* into, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(fd, into, count);
    if (got >= 0 || errno != EINTR) {
      return got;
    }
  }
}

} // namespace

void SetFileReadHook(FileReadHook hook) {
  readHook.store(hook);
}

std::unique_ptr<FilePieces> FilePieces::Open(const std::filesystem::path& path, std::uint64_t limit,
                                             std::string& error) {
  // Not blocking on the open: a FIFO would wait there for a writer.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) {
    error = Cannot(path, std::strerror(errno));
    return nullptr;
  }
  // Asked of the open descriptor, not the path, so kind and size belong to the very file that is
  // read even if the path is replaced meanwhile.
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) {
    error = Cannot(path, std::strerror(errno));
    return nullptr;
  }
  if (S_ISDIR(status.st_mode)) {
    error = Cannot(path, "it is a folder");
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    error = Cannot(path, "it is not a regular file (a pipe, a socket or a device)");
    return nullptr;
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > limit) {
    error = Cannot(path, "it has " + std::to_string(size) + " bytes, over the limit of " +
                             std::to_string(limit));
    return nullptr;
  }
  std::unique_ptr<FilePieces> pieces(new FilePieces(file.fd, path, size));
  // The new object closes the descriptor from here on; without this it would be closed twice.
  file.fd = -1;
  return pieces;
}

FilePieces::~FilePieces() {
  ::close(fd);
}

std::ptrdiff_t FilePieces::Next(char* into, std::size_t count, std::string& error) {
  if (done == size) {
    char more = 0;
    if (ReadSome(fd, &more, 1) > 0) {
      error = Changed(path); // grown since it was measured
      return -1;
    }
    return 0;
  }
  // Never asks past the measured size: with size 10, done 8 and count 4 it asks for 2. While bytes
  // remain, count must be above 0, or the empty read would pass for a cut-short file.
  const ssize_t got = ReadSome(fd, into, std::min<std::uint64_t>(count, size - done));
  if (got < 0) {
    error = Cannot(path, std::strerror(errno));
    return -1;
  }
  if (got == 0) {
    error = Changed(path); // cut short since it was measured
    return -1;
  }
  done += static_cast<std::uint64_t>(got);
  // The hook gets the running total, not this piece's length.
  if (const FileReadHook hook = readHook.load()) {
    hook(path, static_cast<std::size_t>(done));
  }
  return got;
}

// `reserve` is called once and must return room for the size plus FileBytes::TrailingZeros, or
// null when it can't. After a failed read that memory may be partly filled.
bool ReadRegularFile(const std::filesystem::path& path, std::uint64_t limit, std::string& error,
                     const std::function<char*(std::size_t)>& reserve) {
  const std::unique_ptr<FilePieces> file = FilePieces::Open(path, limit, error);
  if (!file) {
    return false;
  }
  const auto size = static_cast<std::size_t>(file->Size());
  char* into = nullptr;
  try {
    into = reserve(size);
  } catch (const std::bad_alloc&) {
    into = nullptr;
  }
  if (into == nullptr) {
    error = Cannot(path, "not enough memory for its " + std::to_string(size) + " bytes");
    return false;
  }
  std::size_t done = 0;
  // Runs once more after the last byte: for 5 bytes read in one go, the second call has count 0
  // and lets Next check for growth.
  while (true) {
    const std::ptrdiff_t got =
        file->Next(into + done, std::min<std::size_t>(FileBytes::Stretch, size - done), error);
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  std::memset(into + size, 0, FileBytes::TrailingZeros);
  return true;
}

std::unique_ptr<FileBytes> FileBytes::Read(const std::filesystem::path& path, std::string& error,
                                           std::uint64_t limit) {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  const bool read = ReadRegularFile(path, limit, error, [&](std::size_t length) {
    // A failed allocation gives null here, which ReadRegularFile turns into its memory message.
    bytes.reset(new (std::nothrow) char[length + TrailingZeros]);
    size = length;
    return bytes.get();
  });
  if (!read) {
    return nullptr;
  }
  return std::unique_ptr<FileBytes>(new FileBytes(std::move(bytes), size));
}

} // namespace Orvanel::Platform
