#pragma once
// The game's log: two levels, information and error. Service code writes plain lines here;
// the application attaches the console and file sinks, tests attach a capture.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel::Platform {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Info(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // Returns an id for RemoveSink. Sinks are called under the log's lock, from any thread.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
};

// Collects every line written while it lives (tests).
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  std::vector<std::string> Texts() const;
  std::vector<std::string> Errors() const;
  bool Contains(std::string_view fragment) const;
  void Clear();

private:
  mutable std::mutex mutex;
  std::vector<LogLine> lines;
  int sinkId;
};

} // namespace Orvanel::Platform
