/*
 * Forwards each line given to Platform::Log to a console logger and, when a path was set, a
 * rotating file logger. Attach builds both loggers inside an Impl and registers one callback that
 * reads it, as the last step that matters, so a file that fails to open leaves nothing registered.
 * The destructor takes that callback out again before the Impl goes. SetConsole only flips a flag
 * the callback checks for each line.
 */
#include "platform/spdlog/log_sinks.hpp"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <cstdio>

#include "platform/log.hpp"

namespace Orvanel::Platform {
namespace {

constexpr const char* Pattern = "%Y-%m-%d %H:%M:%S.%e [%l] %v";
constexpr std::size_t FileSize = 1024 * 1024;
// Counts the rolled files besides the current one, so the logs take about 4 x 1 MB at most.
constexpr std::size_t FileCount = 3;

spdlog::level::level_enum LevelOf(LogLevel level) {
  // Levels other than Error become info, which still meets the file logger's flush level.
  return level == LogLevel::Error ? spdlog::level::err : spdlog::level::info;
}

} // namespace

struct LogSinks::Impl {
  std::shared_ptr<spdlog::logger> console;
  std::shared_ptr<spdlog::logger> file;
  // Atomic, since SetConsole may change it while another thread logs.
  std::atomic<bool> consoleOn{true};
  int sinkId = 0;
};

std::filesystem::path LogFileIn(const std::filesystem::path& dataFolder) {
  return dataFolder / "orvanel.log";
}

LogSinks::LogSinks(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

std::unique_ptr<LogSinks> LogSinks::Attach(const Options& options, std::string& error) {
  auto impl = std::make_unique<Impl>();
  // Loggers of our own, not registered with spdlog: nothing global to collide with.
  impl->console = std::make_shared<spdlog::logger>(
      "orvanel-console", std::make_shared<spdlog::sinks::stderr_sink_mt>());
  impl->console->set_pattern(Pattern);
  impl->consoleOn = options.console;
  if (!options.file.empty()) {
    try {
      auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(options.file.string(),
                                                                         FileSize, FileCount);
      impl->file = std::make_shared<spdlog::logger>("orvanel-file", sink);
    } catch (const spdlog::spdlog_ex& e) {
      error = "The log file " + options.file.string() + " could not be opened: " + e.what();
      return nullptr;
    }
    impl->file->set_pattern(Pattern);
    impl->file->flush_on(spdlog::level::info); // a crash must not take the last lines with it
    // A full disk fails every line: say so once, in our own words, not once per line.
    impl->file->set_error_handler([file = options.file.string()](const std::string& message) {
      static std::atomic<bool> told{false};
      if (!told.exchange(true)) {
        std::fprintf(stderr, "orvanel: the log file %s cannot be written (%s); lines are lost\n",
                     file.c_str(), message.c_str());
      }
    });
    if (!options.firstLine.empty()) {
      impl->file->info(options.firstLine);
    }
  }
  // Stays valid after the move below: ownership passes on, but the Impl keeps its heap address.
  Impl* raw = impl.get();
  impl->sinkId = Log::AddSink([raw](LogLevel level, std::string_view text) {
    if (raw->consoleOn) {
      // The text goes in as an argument, so braces in it are not parsed as a format.
      raw->console->log(LevelOf(level), "{}", text);
    }
    if (raw->file) {
      raw->file->log(LevelOf(level), "{}", text);
    }
  });
  return std::unique_ptr<LogSinks>(new LogSinks(std::move(impl)));
}

LogSinks::~LogSinks() {
  // Must come first: the callback holds a bare pointer into impl, which is freed after this body.
  Log::RemoveSink(impl->sinkId);
  impl->console->flush();
  if (impl->file) {
    impl->file->flush();
  }
}

void LogSinks::SetConsole(bool on) {
  impl->consoleOn = on;
}

} // namespace Orvanel::Platform
