#pragma once
// The real game as a separate process: scripted play on a data folder, its JSON state lines
// parsed, its exit code and its error output kept for the failure messages.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Orvanel::Testing {

using Json = nlohmann::json;

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path; }
  std::filesystem::path operator/(const std::string& name) const { return path / name; }

private:
  std::filesystem::path path;
};

struct GameRun {
  int exitCode = -1; // 128 + the signal when the game was killed by one
  std::vector<Json> lines;
  std::string errors;            // what the game wrote to standard error
  std::vector<std::string> junk; // output lines that are not JSON

  // The lines of one event ("passage", "refused", "state", ...), in order.
  std::vector<Json> Events(std::string_view event) const;
  // The passages reached: the start passage and every saved passage, in order.
  std::vector<std::string> Passages() const;
  // Exit code, error output and the last line, for a failure message.
  std::string Describe() const;
};

std::filesystem::path GameBinary();
std::filesystem::path AssetsFolder();
std::filesystem::path RouteFile(const std::string& route);

// Runs `orvanel --front headless --data DATA --assets <repo>/assets --locale en_US [extra...]
// --script SCRIPT`.
// Its output files go to `scratch`, which must not be the data folder.
GameRun PlayScriptFile(const std::filesystem::path& scratch, const std::filesystem::path& data,
                       const std::filesystem::path& script,
                       const std::vector<std::string>& extra = {});
// The same with the moves given as text (written to a file in `scratch` first).
GameRun PlayMoves(const std::filesystem::path& scratch, const std::filesystem::path& data,
                  const std::string& moves, const std::vector<std::string>& extra = {});

// Any program (arguments[0], a path) run the same way, e.g. the game under a wrapper.
GameRun RunCommand(const std::filesystem::path& scratch, const std::vector<std::string>& arguments);

// The saved progress of a data folder, as `orvanel --show-save` prints it.
Json SavedProgress(const std::filesystem::path& scratch, const std::filesystem::path& data);

// The moves of a route file, comments and blank lines dropped.
std::vector<std::string> RouteMoves(const std::filesystem::path& file);

} // namespace Orvanel::Testing
