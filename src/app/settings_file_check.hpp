#pragma once
// What the settings file must be before the TOML parser sees it: a readable regular file of a
// sane size, with no key of absurd depth or length and no absurdly deep nesting (the parser
// recurses on each, so a file of 50,000 dotted parts would overflow the stack).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Orvanel::App {

struct SettingsFileLimits {
  std::size_t bytes = 1024 * 1024;
  std::size_t lineLength = 4096;
  std::size_t keyParts = 32; // dots outside strings on one line
  std::size_t nesting = 32;  // open [ and { outside strings
};

// The file's text, or nothing with `error` naming the file and the problem (a folder, unreadable,
// too large).
std::optional<std::string> ReadSettingsFile(const std::filesystem::path& path, std::string& error,
                                            const SettingsFileLimits& limits = {});

// Empty when the text is within the limits; else "FILE:LINE: ..." naming the first problem.
std::string CheckSettingsText(std::string_view text, const std::string& file,
                              const SettingsFileLimits& limits = {});

} // namespace Orvanel::App
