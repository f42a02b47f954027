#pragma once
// What publishing writes besides copies: the archives (a .zip for a web host, a .tar.gz for a
// desktop download) and the icons, made with the game's own deflate library.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orvanel::Tools {

// The bytes of a regular file, or nothing.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);
// Written whole to `path.tmp` and renamed over `path`; false with `error` naming the file.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// The size of the bytes gzipped at the strongest level, as a web host serves them.
std::uint64_t GzipSize(std::string_view bytes);

// The width and height a PNG file's header says, or nothing when it is no PNG.
std::optional<std::pair<int, int>> PngSize(std::string_view file);

// A square PNG of `size` pixels made from `file` (8-bit RGB or RGBA), scaled to fit and centred
// on transparency; nothing with `error` when the picture cannot be read.
std::optional<std::string> SquareIcon(std::string_view file, int size, std::string& error);

struct ArchiveEntry {
  std::string name; // the path inside the archive, "/"-separated
  std::filesystem::path source;
  bool executable = false;
};

struct ArchiveSize {
  std::size_t files = 0;
  std::uint64_t bytes = 0; // of the archive
};

// Every regular file below `folder`, in name order, named from `prefix` (with the executable bit
// of each).
std::vector<ArchiveEntry> FilesBelow(const std::filesystem::path& folder,
                                     const std::string& prefix);

// A .zip of the entries, each deflated (or stored when deflating does not make it smaller).
std::optional<ArchiveSize> WriteZip(const std::filesystem::path& zip,
                                    const std::vector<ArchiveEntry>& entries, std::string& error);
// A gzipped tar of the entries (folders made from their names), modes 0644 and 0755.
std::optional<ArchiveSize> WriteTarGz(const std::filesystem::path& tar,
                                      const std::vector<ArchiveEntry>& entries, std::string& error);

} // namespace Orvanel::Tools
