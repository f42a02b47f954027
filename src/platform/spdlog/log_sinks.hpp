#pragma once
// The game's log lines written through spdlog: to the console (stderr) and to a log file in the
// data folder, each line with its time and level.
#include <filesystem>
#include <memory>
#include <string>

namespace Orvanel::Platform {

class LogSinks {
public:
  struct Options {
    bool console = true;        // off for the terminal front end: stderr would tear its screen
    std::filesystem::path file; // empty: no file
    std::string firstLine;      // written to the file first (the program and its version)
  };
  // Attaches the sinks to Platform::Log until the returned object goes. Null with `error` naming
  // the file when it cannot be opened.
  static std::unique_ptr<LogSinks> Attach(const Options& options, std::string& error);
  ~LogSinks();
  LogSinks(const LogSinks&) = delete;
  LogSinks& operator=(const LogSinks&) = delete;

  // Keeps the console quiet from now on (the terminal front end took the screen), or speaks again.
  void SetConsole(bool on);

  struct Impl;

private:
  explicit LogSinks(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl;
};

// "orvanel.log" in the data folder; it rolls over to orvanel.1.log ... at 1 MB.
std::filesystem::path LogFileIn(const std::filesystem::path& dataFolder);

} // namespace Orvanel::Platform
