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
  // Every line is made safe on its way to the sinks: control characters other than the line feed
  // (some lines have two parts) are escaped, and a line is cut at LineLimit bytes with a marker.
  static void Write(LogLevel level, std::string_view text);

  // An outside value (a passage name, a key, a text from a file) for a log line: in double
  // quotes, every control character escaped (a line feed too, so no value forges a line), cut to
  // ValueLimit bytes with a marker saying how many were left out.
  static std::string Value(std::string_view utf8);
  static std::string Value(std::u16string_view text);
  static constexpr std::size_t ValueLimit = 300;
  static constexpr std::size_t LineLimit = 8192;

  // Returns an id for RemoveSink. Sinks are called under the log's lock, from any thread.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);

private:
  static void WriteSafe(LogLevel level, std::string_view text);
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
