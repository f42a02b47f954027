#pragma once
// A file's bytes read whole into memory, followed by a few zero bytes so the JSON reader can work
// on them in place. Read, not mapped: a story, a book or a picture may be rewritten or cut short
// while it is read, and a mapped page that is gone stops the process with SIGBUS, where a read
// only comes up short, which is told as an error naming the file.
//
// Only regular files are read: a FIFO, a device or a folder is refused without waiting for a
// writer. A file over the given bound, or one that memory cannot hold, is refused too.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Orvanel::Platform {

// The largest file read by default: far over any story written by hand, far under the memory a
// story of that size takes once parsed (several times its text).
inline constexpr std::uint64_t DefaultFileBytesLimit = std::uint64_t{1} << 30;

// Called after each stretch of a file is read, with the bytes read so far; tests change the file
// there to meet a file that changes under the reader deterministically.
using FileReadHook = void (*)(const std::filesystem::path& file, std::size_t bytesRead);
void SetFileReadHook(FileReadHook hook);

// The reading under FileBytes, into the buffer `reserve(size)` gives, which must hold size +
// FileBytes::TrailingZeros bytes (or be nullptr when it cannot). True when the whole file was read;
// otherwise `error` says why, as FileBytes::Read does.
bool ReadRegularFile(const std::filesystem::path& path, std::uint64_t limit, std::string& error,
                     const std::function<char*(std::size_t)>& reserve);

// A regular file read a piece at a time, with the checks and the errors of ReadRegularFile: for a
// reader that keeps only the piece it works on, not the whole file.
class FilePieces {
public:
  // nullptr and `error` filled when the file cannot be read (as FileBytes::Read words it).
  static std::unique_ptr<FilePieces> Open(const std::filesystem::path& path, std::uint64_t limit,
                                          std::string& error);
  ~FilePieces();
  FilePieces(const FilePieces&) = delete;
  FilePieces& operator=(const FilePieces&) = delete;

  // The size measured when the file was opened.
  std::uint64_t Size() const { return size; }
  // Up to `count` bytes into `into` (the hook runs after each read); 0 once the whole file is
  // read. -1 and `error` filled on a failed read or when the file is not the size it was when
  // opened (cut short or grown since).
  std::ptrdiff_t Next(char* into, std::size_t count, std::string& error);

private:
  FilePieces(int fd, std::filesystem::path path, std::uint64_t size)
      : fd(fd), path(std::move(path)), size(size) {}
  int fd;
  std::filesystem::path path;
  std::uint64_t size;
  std::uint64_t done = 0;
};

class FileBytes {
public:
  // Zero bytes readable after the end of the text.
  static constexpr std::size_t TrailingZeros = 64;
  // How much one read() asks for; the hook runs between them.
  static constexpr std::size_t Stretch = std::size_t{1} << 20;

  // nullptr and `error` filled ("<file>: cannot read the file: <reason>") when the file cannot be
  // read whole: missing, not a regular file, over `limit` bytes, out of memory, or changed in size
  // while it was read.
  static std::unique_ptr<FileBytes> Read(const std::filesystem::path& path, std::string& error,
                                         std::uint64_t limit = DefaultFileBytesLimit);

  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::string_view Text() const { return {bytes.get(), size}; }

private:
  FileBytes(std::unique_ptr<char[]> bytes, std::size_t size)
      : bytes(std::move(bytes)), size(size) {}
  std::unique_ptr<char[]> bytes;
  std::size_t size;
};

} // namespace Orvanel::Platform
