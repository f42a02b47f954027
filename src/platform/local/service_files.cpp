/*
 * Makes random identifiers and UTC time texts, and reads or replaces whole files. The random texts
 * share one path: bytes from the system's random source are turned into hexadecimal digits. A file
 * is replaced by way of a randomly named temporary neighbour, so a reader sees the old content or
 * the new, not a mixture. Failures come back as texts built from errno, not as exceptions of their
 * own.
 */
#include "platform/local/service_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

namespace Orvanel::Platform::Local {

namespace {

// Reads errno when called, so call it right after the failed system call, before any cleanup that
// could change errno.
std::string ErrnoText(const std::string& what, const std::filesystem::path& file) {
  return what + " " + file.string() + ": " + std::strerror(errno);
}

// Reads the system's random source; std::random_device is /dev/urandom here.
void FillRandom(unsigned char* out, std::size_t size) {
  // One source per thread, so that threads do not call the same object at once.
  static thread_local std::random_device source;
  for (std::size_t i = 0; i < size; i += 4) {
    // Each word supplies up to four bytes; for size 6 the second word supplies the last two.
    unsigned int word = source();
    for (std::size_t j = 0; j < 4 && i + j < size; ++j) {
      out[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
  }
}

std::string Hex(const unsigned char* data, std::size_t size) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text.push_back(Digits[data[i] >> 4]);
    text.push_back(Digits[data[i] & 0xF]);
  }
  return text;
}

} // namespace

std::string RandomUuid() {
  std::array<unsigned char, 16> bytes{};
  FillRandom(bytes.data(), bytes.size());
  // The low half of the byte stays random: 0xAB becomes 0x4B, so the 13th digit is 4.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
  // Two bits are fixed and six stay random: 0xFF becomes 0xBF, so the 17th digit is 8, 9, a or b.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
  std::string hex = Hex(bytes.data(), bytes.size());
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  FillRandom(reinterpret_cast<unsigned char*>(raw.data()), raw.size());
  return Hex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

bool IsApiKey(std::string_view text) {
  if (text.size() != 32) {
    return false;
  }
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

std::string WriteFileAtomically(const std::filesystem::path& file, const std::string& content,
                                bool privateFile) {
  std::filesystem::path temporary = file;
  // In the same folder, because a rename cannot cross file systems. O_EXCL makes a name already
  // taken an error instead of overwriting another writer's file.
  temporary += ".tmp-" + RandomHex(4);
  int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateFile ? 0600 : 0644);
  if (fd < 0) {
    return ErrnoText("cannot create", temporary);
  }
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    // A write may take fewer bytes than asked: with 10 left and 4 written, the next round starts 4
    // bytes on with 6 left. Empty content skips the loop and gives an empty file.
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      // The text is built before close and unlink, which may change errno.
      std::string error = ErrnoText("cannot write", temporary);
      ::close(fd);
      ::unlink(temporary.c_str());
      return error;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  // Closed on every path, also when the flush fails.
  bool flushed = ::fsync(fd) == 0;
  std::string error = flushed ? std::string() : ErrnoText("cannot flush", temporary);
  // A close error counts only if the flush succeeded, so the first failure is the one reported.
  if (::close(fd) != 0 && error.empty()) {
    error = ErrnoText("cannot flush", temporary);
  }
  if (!error.empty()) {
    ::unlink(temporary.c_str());
    return error;
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    std::string error = ErrnoText("cannot replace", file);
    ::unlink(temporary.c_str());
    return error;
  }
  // The rename itself is durable only once the folder is flushed.
  std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new content is already in place here, so a folder that cannot be opened does not make the
  // call fail.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = ErrnoText("cannot read", file);
    return std::nullopt;
  }
  std::ostringstream content;
  content << in.rdbuf();
  // An empty file sets the fail bit on `content`, not on `in`, so it is returned as an empty text
  // and not as an error.
  if (in.bad()) {
    error = "cannot read " + file.string();
    return std::nullopt;
  }
  return content.str();
}

std::string IsoTimeNow() {
  return IsoTime(std::chrono::system_clock::now());
}

std::string IsoTime(std::chrono::system_clock::time_point now) {
  // Keeps the part below a second: 12345 ms after the epoch leaves 345, and the result is
  // "1970-01-01T00:00:12.345Z".
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  char withMillis[48];
  std::snprintf(withMillis, sizeof withMillis, "%s.%03dZ", text, static_cast<int>(millis));
  return withMillis;
}

} // namespace Orvanel::Platform::Local
