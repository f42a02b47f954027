/*
 * Turns a path into settings text and screens that text for extremes. ReadSettingsFile refuses
 * unsuitable files and reads the rest in blocks; CheckSettingsText makes one pass over the result,
 * tracking line, dots and open brackets. Both stop at the first problem, the reader through
 * `error` and an empty optional, the scan through its returned string.
 */
#include "app/settings_file_check.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Orvanel::App {

std::optional<std::string> ReadSettingsFile(const std::filesystem::path& path, std::string& error,
                                            const SettingsFileLimits& limits) {
  const std::string name = "settings file " + path.string();
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec) {
    error = "cannot read " + name + ": " + ec.message();
    return std::nullopt;
  }
  if (std::filesystem::is_directory(status)) {
    error = "cannot read " + name + ": it is a folder, not a file";
    return std::nullopt;
  }
  // Pipes and devices stop here: opening one could block, and its size would not tell how much it
  // delivers.
  if (!std::filesystem::is_regular_file(status)) {
    error = "cannot read " + name + ": it is not a regular file";
    return std::nullopt;
  }
  // A failed size query is not fatal: the reserve below becomes 0 and the read loop enforces the
  // limit by itself.
  auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > limits.bytes) {
    error = "cannot read " + name + ": it is " + std::to_string(size) +
            " bytes long, more than a settings file can be (" + std::to_string(limits.bytes) + ")";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string content;
  content.reserve(static_cast<std::size_t>(ec ? 0 : size));
  char buffer[8192];
  // The last block usually comes up short, which fails the stream although bytes arrived; gcount
  // keeps them. The total is checked again because the file can grow after its size was taken.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (content.size() > limits.bytes) {
      error = "cannot read " + name + ": more than " + std::to_string(limits.bytes) + " bytes";
      return std::nullopt;
    }
  }
  if (in.bad()) {
    error = "cannot read " + name + ": a read error";
    return std::nullopt;
  }
  return content;
}

// A scan that knows only what TOML needs to tell keys from strings: basic and literal strings,
// their multi-line forms, and comments.
std::string CheckSettingsText(std::string_view text, const std::string& file,
                              const SettingsFileLimits& limits) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  std::size_t dots = 0;
  std::size_t depth = 0;
  auto at = [&](const std::string& problem) {
    return file + ":" + std::to_string(line) + ": " + problem;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      lineStart = i + 1;
      dots = 0;
      continue;
    }
    if (i - lineStart >= limits.lineLength) {
      return at("a line longer than " + std::to_string(limits.lineLength) + " characters");
    }
    if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') {
        ++i;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      bool triple = text.substr(i, 3) == std::string(3, c);
      std::size_t open = triple ? 3 : 1;
      std::size_t j = i + open;
      for (; j < text.size(); ++j) {
        // A backslash escapes only in double quotes: the middle quote of "a\"b" does not close the
        // string, but the second quote of 'a\' does.
        if (text[j] == '\\' && c == '"') {
          ++j;
          continue;
        }
        if (text[j] == '\n') {
          if (!triple) {
            break; // an unclosed string: the parser names it
          }
          ++line;
          lineStart = j + 1;
          dots = 0;
        }
        if (text[j] == c && (!triple || text.substr(j, 3) == std::string(3, c))) {
          j += open - 1;
          break;
        }
        if (j - lineStart >= limits.lineLength) {
          return at("a line longer than " + std::to_string(limits.lineLength) + " characters");
        }
      }
      // Leaves `i` on the closing quote, or just before a line break so that the outer loop meets
      // the break and counts the line.
      i = j < text.size() && text[j] != '\n' ? j : j - 1;
      continue;
    }
    // Dots in numbers count too; with the default of 32, the 33rd dot on a line is refused.
    if (c == '.' && ++dots > limits.keyParts) {
      return at("a key of more than " + std::to_string(limits.keyParts) + " dotted parts");
    }
    // Unlike the dots, the depth carries over line breaks, since an array may span lines.
    if ((c == '[' || c == '{') && ++depth > limits.nesting) {
      return at("more than " + std::to_string(limits.nesting) + " nested arrays or tables");
    }
    if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return {};
}

} // namespace Orvanel::App
