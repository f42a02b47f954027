/*
 * Reads and writes whole files, packs lists of files into zip or gzipped tar archives, and
 * measures or redraws PNG pictures. The list from FilesBelow can go to either archive writer,
 * which reads each source in turn, builds the archive in one string and passes it to
 * WriteWholeFile, so a source that can't be read stops the work before the target is touched.
 * Compression for zip entries, icon pixels and tar files goes through Deflated. No state is kept
 * between calls, and whole files and archives are held in memory.
 */
#include "publish_files.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <span>

#include <libdeflate.h>

#include "platform/png/png_decoder.hpp"

namespace Orvanel::Tools {

namespace {

// Owns one libdeflate compressor for the length of a scope. Copying is deleted because two owners
// would free the same handle, and declaring the copy constructor is what makes the defaulted
// constructor necessary.
struct Compressor {
  libdeflate_compressor* handle = libdeflate_alloc_compressor(9);
  ~Compressor() { libdeflate_free_compressor(handle); }
  Compressor() = default;
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
};

// The container around the deflate data: Raw for zip entries, which carry their own checksum and
// sizes, Zlib for a PNG's IDAT, Gzip for the tar archive.
enum class Wrapping { Raw, Zlib, Gzip };

// The bound is the worst case for this input length, so the compressor can't run out of room. The
// bound call and the compress call must use the same wrapping, since each adds a different header
// and trailer.
std::string Deflated(std::string_view data, Wrapping wrapping) {
  Compressor compressor;
  std::size_t bound = 0;
  switch (wrapping) {
  case Wrapping::Raw:
    bound = libdeflate_deflate_compress_bound(compressor.handle, data.size());
    break;
  case Wrapping::Zlib:
    bound = libdeflate_zlib_compress_bound(compressor.handle, data.size());
    break;
  case Wrapping::Gzip:
    bound = libdeflate_gzip_compress_bound(compressor.handle, data.size());
    break;
  }
  std::string out(bound, '\0');
  std::size_t size = 0;
  switch (wrapping) {
  case Wrapping::Raw:
    size = libdeflate_deflate_compress(compressor.handle, data.data(), data.size(), out.data(),
                                       out.size());
    break;
  case Wrapping::Zlib:
    size = libdeflate_zlib_compress(compressor.handle, data.data(), data.size(), out.data(),
                                    out.size());
    break;
  case Wrapping::Gzip:
    size = libdeflate_gzip_compress(compressor.handle, data.data(), data.size(), out.data(),
                                    out.size());
    break;
  }
  // The compress call returns the bytes really written. Without this cut the result would end in
  // unused zeros.
  out.resize(size);
  return out;
}

// The checksum is taken from the start value 0 over the whole input. PNG chunks and zip entries
// use the same CRC, so both share this.
std::uint32_t Crc32(std::string_view data) {
  return libdeflate_crc32(0, data.data(), data.size());
}

void Put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
// Low half first, which makes the number little-endian as zip needs: 0x04034b50 comes out as the
// bytes 50 4b 03 04, "PK" and two more.
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
// PNG stores its numbers with the highest byte first, the reverse of Put32.
void PutBig32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// The CRC covers the type and the data but not the length, so those two are joined before it is
// taken. An empty chunk such as IEND still gets a length of 0 and a CRC of its type.
void PngChunk(std::string& out, std::string_view type, std::string_view data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body.append(data);
  out += body;
  PutBig32(out, Crc32(body));
}

} // namespace

// An empty file gives an empty string, while a missing path, a folder or a failed open gives
// nothing. No reason is returned, so the archive writers word their own error.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    return std::nullopt;
  }
  return bytes;
}

// The bytes go to a neighbour named with ".tmp", which is then renamed over the target, so a
// failed write leaves an older file at the path as it was.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so the check after it also sees a disk that filled
    // up at the end.
    out.close();
    if (!out) {
      error = path.string() + ": could not be written: " + std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code renamed;
  std::filesystem::rename(temporary, path, renamed);
  if (renamed) {
    error = path.string() + ": could not be written: " + renamed.message();
    return false;
  }
  return true;
}

// Compresses everything just to count it, with the same settings as WriteTarGz.
std::uint64_t GzipSize(std::string_view bytes) {
  return Deflated(bytes, Wrapping::Gzip).size();
}

std::optional<std::pair<int, int>> PngSize(std::string_view file) {
  constexpr std::string_view Signature("\x89PNG\r\n\x1a\n", 8);
  // 24 bytes reach to the end of the height: 8 of signature, 4 of chunk length, 4 of type, then 4
  // each for width and height at 16 and 20. Nothing after that is looked at, so a damaged picture
  // can still give a size.
  if (file.size() < 24 || !file.starts_with(Signature) || file.substr(12, 4) != "IHDR") {
    return std::nullopt;
  }
  const auto big = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      value = (value << 8) | static_cast<unsigned char>(file[at + k]);
    }
    return value;
  };
  const std::uint32_t width = big(16);
  const std::uint32_t height = big(20);
  // The upper limit of 1048576 also keeps both values well inside an int for the casts below.
  if (width == 0 || height == 0 || width > 1U << 20 || height > 1U << 20) {
    return std::nullopt;
  }
  return std::pair<int, int>(static_cast<int>(width), static_cast<int>(height));
}

// The size must be above zero, as it divides the scale. The error text starts with a verb and
// names no file, leaving the name to the caller.
std::optional<std::string> SquareIcon(std::string_view file, int size, std::string& error) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  const std::optional<Platform::Png::Rgba> picture =
      Platform::Png::DecodeCommon(std::span<const std::uint8_t>(bytes, file.size()));
  if (!picture) {
    error = "is not a PNG picture this tool reads (8-bit RGB or RGBA, not interlaced)";
    return std::nullopt;
  }
  // Each icon pixel is the average of the picture's pixels it covers (the picture scaled to fit
  // the square, its longer side across it), weighted by their alpha.
  const double scale = static_cast<double>(std::max(picture->width, picture->height)) / size;
  // Centres the shorter side. A 200x100 picture at size 50 has scale 4 and covers 50x25 icon
  // pixels, so left is 0 and top is 12.5.
  const double left = (size - picture->width / scale) / 2;
  const double top = (size - picture->height / scale) / 2;
  std::string rows;
  rows.reserve(static_cast<std::size_t>(size) * (size * 4 + 1));
  for (int y = 0; y < size; ++y) {
    rows.push_back('\0'); // no filter
    for (int x = 0; x < size; ++x) {
      // Start rounds down and end rounds up, so a picture smaller than the icon still gives at
      // least one source pixel. In the 200x100 example, icon row 12 reads picture rows 0 and 1,
      // while row 0 gets an end below its start, so the loops don't run and the pixel stays
      // transparent.
      const int x0 = std::max(0, static_cast<int>((x - left) * scale));
      const int x1 = std::min(picture->width, static_cast<int>((x + 1 - left) * scale + 0.999));
      const int y0 = std::max(0, static_cast<int>((y - top) * scale));
      const int y1 = std::min(picture->height, static_cast<int>((y + 1 - top) * scale + 0.999));
      double sum[4] = {0, 0, 0, 0};
      int count = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint8_t* p =
              &picture->pixels[(static_cast<std::size_t>(sy) * picture->width + sx) * 4];
          const double alpha = p[3];
          for (int c = 0; c < 3; ++c) {
            sum[c] += p[c] * alpha;
          }
          sum[3] += alpha;
          ++count;
        }
      }
      const auto byte = [](double value) {
        return static_cast<char>(static_cast<unsigned char>(std::clamp(value + 0.5, 0.0, 255.0)));
      };
      for (int c = 0; c < 3; ++c) {
        // Colour is divided by the summed alpha and alpha by the pixel count. One opaque red pixel
        // beside a clear one gives full red at alpha 128, not a darkened red.
        rows.push_back(byte(sum[3] > 0 ? sum[c] / sum[3] : 0));
      }
      rows.push_back(byte(count > 0 ? sum[3] / count : 0));
    }
  }
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutBig32(header, static_cast<std::uint32_t>(size));
  PutBig32(header, static_cast<std::uint32_t>(size));
  header += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, not interlaced
  PngChunk(png, "IHDR", header);
  PngChunk(png, "IDAT", Deflated(rows, Wrapping::Zlib));
  PngChunk(png, "IEND", "");
  return png;
}

// The prefix is put before each name as it stands, so a folder prefix must bring its own "/".
// Symbolic links are left out, and a folder that can't be opened makes the iterator throw.
std::vector<ArchiveEntry> FilesBelow(const std::filesystem::path& folder,
                                     const std::string& prefix) {
  std::vector<ArchiveEntry> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.is_symlink()) {
      continue;
    }
    const auto permissions = entry.status().permissions();
    entries.push_back({.name = prefix + entry.path().lexically_relative(folder).generic_string(),
                       .source = entry.path(),
                       .executable = (permissions & std::filesystem::perms::owner_exec) !=
                                     std::filesystem::perms::none});
  }
  // Directory order depends on the file system; sorting gives the archives a stable order.
  std::sort(entries.begin(), entries.end(),
            [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
  return entries;
}

std::optional<ArchiveSize> WriteZip(const std::filesystem::path& zip,
                                    const std::vector<ArchiveEntry>& entries, std::string& error) {
  // Zip's own 16- and 32-bit fields: no ZIP64 for a web game's folder.
  if (entries.size() >= 0xFFFF) {
    error = zip.string() + ": too many files for a zip (" + std::to_string(entries.size()) + ")";
    return std::nullopt;
  }
  std::string out;
  std::string directory;
  constexpr std::uint32_t DosDate = (1 << 5) | 1; // 1980-01-01: the same bytes each time
  for (const ArchiveEntry& entry : entries) {
    const std::optional<std::string> data = ReadWholeFile(entry.source);
    if (!data) {
      error = entry.source.string() + ": could not be read";
      return std::nullopt;
    }
    std::string packed = Deflated(*data, Wrapping::Raw);
    // Data that deflate can't shrink is stored as it is, under method 0 instead of 8. An empty
    // file always takes this way.
    const bool stored = packed.size() >= data->size();
    const std::string_view body = stored ? std::string_view(*data) : std::string_view(packed);
    // 30 is the fixed part of a local header. The check keeps each entry's offset, and the start
    // of the directory after the last one, within 32 bits.
    if (out.size() + body.size() + entry.name.size() + 30 > 0xFFFFFFFFULL) {
      error = zip.string() + ": too large for a zip without ZIP64";
      return std::nullopt;
    }
    const std::uint32_t crc = Crc32(*data);
    // Must be taken before the local header is appended, because the directory points to where
    // that header begins.
    const auto offset = static_cast<std::uint32_t>(out.size());
    // Writes both forms of an entry's header, so the fields they share can't differ. The central
    // form adds the maker's version, the mode and the offset.
    const auto header = [&](std::string& to, bool central) {
      Put32(to, central ? 0x02014b50 : 0x04034b50);
      if (central) {
        Put16(to, (3 << 8) | 20); // made on Unix, so the mode below counts
      }
      Put16(to, 20);
      Put16(to, 1 << 11); // names in UTF-8
      Put16(to, stored ? 0 : 8);
      Put16(to, 0);
      Put16(to, DosDate);
      Put32(to, crc);
      Put32(to, static_cast<std::uint32_t>(body.size()));
      Put32(to, static_cast<std::uint32_t>(data->size()));
      Put16(to, static_cast<std::uint32_t>(entry.name.size()));
      Put16(to, 0);
      if (central) {
        Put16(to, 0);
        Put16(to, 0);
        Put16(to, 0);
        // The upper 16 bits hold the Unix mode: a regular file with 755 or 644 permissions.
        Put32(to, (entry.executable ? 0100755U : 0100644U) << 16);
        Put32(to, offset);
      }
      to += entry.name;
    };
    header(out, false);
    out += body;
    header(directory, true);
  }
  const auto directoryAt = static_cast<std::uint32_t>(out.size());
  out += directory;
  // The end record, by which readers find the directory. The entry count appears twice, for this
  // disk and for all disks, which are the same here.
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, directoryAt);
  Put16(out, 0);
  if (!WriteWholeFile(zip, out, error)) {
    return std::nullopt;
  }
  return ArchiveSize{.files = entries.size(), .bytes = out.size()};
}

std::optional<ArchiveSize> WriteTarGz(const std::filesystem::path& tar,
                                      const std::vector<ArchiveEntry>& entries,
                                      std::string& error) {
  std::string out;
  const auto record = [&out](const std::string& name, std::uint64_t size, unsigned mode,
                             char type) {
    std::string header(512, '\0');
    // ustar: a name over 100 bytes is split at a "/" into prefix and name.
    std::string prefix;
    std::string base = name;
    if (base.size() > 100) {
      // Searching back from index 155 keeps the prefix within its 155-byte field. A 180-byte name
      // with its last such slash at 120 splits into 120 and 59 bytes.
      const std::size_t slash = base.rfind('/', 155);
      prefix = base.substr(0, slash);
      base = base.substr(slash + 1);
    }
    std::memcpy(&header[0], base.data(), std::min<std::size_t>(base.size(), 100));
    std::snprintf(&header[100], 8, "%07o", mode);
    std::snprintf(&header[108], 8, "%07o", 0U);
    std::snprintf(&header[116], 8, "%07o", 0U);
    std::snprintf(&header[124], 12, "%011llo", static_cast<unsigned long long>(size));
    std::snprintf(&header[136], 12, "%011o", 0U);
    // The checksum is defined as the byte sum of the header with its own field full of spaces, so
    // this must come before the summing.
    std::memset(&header[148], ' ', 8);
    header[156] = type;
    // The literal is in two pieces because "\000" in one would be read as a single zero byte,
    // losing the version digits.
    std::memcpy(&header[257],
                "ustar\0"
                "00",
                8);
    std::memcpy(&header[345], prefix.data(), std::min<std::size_t>(prefix.size(), 155));
    unsigned sum = 0;
    for (const char c : header) {
      sum += static_cast<unsigned char>(c);
    }
    std::snprintf(&header[148], 8, "%06o", sum);
    out += header;
  };
  std::set<std::string> folders;
  for (const ArchiveEntry& entry : entries) {
    // Must use the same split as record, so that a file name too long for the two fields is
    // refused here instead of being cut short there.
    const std::size_t split = entry.name.rfind('/', 155);
    if (entry.name.size() > 100 &&
        (split == std::string::npos || entry.name.size() - split - 1 > 100)) {
      error = entry.name + ": the name is too long for a tar file";
      return std::nullopt;
    }
    // Gives each parent folder one record before the first file in it, outermost first:
    // "a/b/c.txt" adds "a/" and then "a/b/".
    for (std::size_t slash = entry.name.find('/'); slash != std::string::npos;
         slash = entry.name.find('/', slash + 1)) {
      const std::string folder = entry.name.substr(0, slash + 1);
      if (folders.insert(folder).second) {
        record(folder, 0, 0755, '5');
      }
    }
    const std::optional<std::string> data = ReadWholeFile(entry.source);
    if (!data) {
      error = entry.source.string() + ": could not be read";
      return std::nullopt;
    }
    record(entry.name, data->size(), entry.executable ? 0755 : 0644, '0');
    out += *data;
    // Fills the last 512-byte block: 1000 bytes get 24 more. The outer remainder turns 512 into 0
    // when the data already ends on a block.
    out.append((512 - data->size() % 512) % 512, '\0');
  }
  // Two empty blocks mark the end of a tar file.
  out.append(1024, '\0');
  const std::string packed = Deflated(out, Wrapping::Gzip);
  if (!WriteWholeFile(tar, packed, error)) {
    return std::nullopt;
  }
  // The size is the compressed one, and the folder records aren't counted as files.
  return ArchiveSize{.files = entries.size(), .bytes = packed.size()};
}

} // namespace Orvanel::Tools
