#pragma once
// A file's bytes mapped read-only into memory instead of copied: nothing is zero-filled or copied
// up front, and the pages come from the system's file cache as they are read. A few zero bytes
// follow the text, so the JSON reader can work on it in place.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Orvanel::Platform {

class MappedFile {
public:
  // Zero bytes readable after the end of the text.
  static constexpr std::size_t TrailingZeros = 64;

  // nullptr and `error` filled ("cannot map the file: <reason>") when the file cannot be mapped;
  // a caller can still read it the ordinary way.
  static std::unique_ptr<MappedFile> Open(const std::filesystem::path& path, std::string& error);

  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view Text() const { return {static_cast<const char*>(base), size}; }

private:
  MappedFile(void* base, std::size_t size, std::size_t length)
      : base(base), size(size), length(length) {}
  void* base;
  std::size_t size;   // of the file
  std::size_t length; // of the whole mapping
};

} // namespace Orvanel::Platform
