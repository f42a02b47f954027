#pragma once
// Small helpers of the local services: random identifiers and whole-file reads and writes that
// never leave a half-written file behind.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace Orvanel::Platform::Local {

// A random (version 4) UUID in its lower-case text form.
std::string RandomUuid();
// `bytes` random bytes as lower-case hexadecimal.
std::string RandomHex(std::size_t bytes);
// True for a text of exactly 32 lower-case hexadecimal characters.
bool IsApiKey(std::string_view text);

// Writes to a temporary file beside `file`, flushes it to disk and renames it over `file`.
// `privateFile` makes it readable by the owner only. Returns an error text, empty on success.
std::string WriteFileAtomically(const std::filesystem::path& file, const std::string& content,
                                bool privateFile = false);
// The whole file, or nothing (with `error` set) when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::string& error);

// The current UTC time as "2024-05-01T12:34:56.789Z".
std::string IsoTimeNow();
// A UTC time in the same form.
std::string IsoTime(std::chrono::system_clock::time_point when);

} // namespace Orvanel::Platform::Local
