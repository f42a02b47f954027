#include "platform/mapped_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Orvanel::Platform {

namespace {

std::string Reason() {
  return std::string("cannot map the file: ") + std::strerror(errno);
}

} // namespace

std::unique_ptr<MappedFile> MappedFile::Open(const std::filesystem::path& path,
                                             std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Reason();
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = S_ISREG(status.st_mode) ? Reason() : "cannot map the file: it is not a regular file";
    ::close(fd);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t length = (size + TrailingZeros + page - 1) / page * page;
  // Zero pages for the whole length first, then the file over their start: whatever follows the
  // file's last byte reads as zero, in its last page and in the pages after it.
  void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) {
    error = Reason();
    ::close(fd);
    return nullptr;
  }
  if (size > 0 && ::mmap(base, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
    error = Reason();
    ::munmap(base, length);
    ::close(fd);
    return nullptr;
  }
  ::close(fd); // the mapping keeps the file
  return std::unique_ptr<MappedFile>(new MappedFile(base, size, length));
}

MappedFile::~MappedFile() {
  ::munmap(base, length);
}

} // namespace Orvanel::Platform
