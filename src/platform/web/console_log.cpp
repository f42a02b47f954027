/*
 * Passes log lines to the browser's console and keeps the latest in memory, through a sink that is
 * registered with Log from construction to destruction.
 */
#include "platform/web/console_log.hpp"

#include <emscripten.h>

namespace {

EM_JS(void, orvanel_console, (int error, const char* text, int length), {
  const line = UTF8ToString(text, length);
  if (error) {
    console.error(line);
  } else {
    console.log(line);
  }
});

Orvanel::Platform::Web::ConsoleLog* attached = nullptr;

} // namespace

namespace Orvanel::Platform::Web {

ConsoleLog::ConsoleLog(std::size_t capacity)
    : capacity(capacity),
      sinkId(Log::AddSink([this](LogLevel level, std::string_view text) { Add(level, text); })) {
  attached = this;
}

ConsoleLog::~ConsoleLog() {
  Log::RemoveSink(sinkId);
  // A newer log may have taken the place since, and it must stay attached.
  if (attached == this) {
    attached = nullptr;
  }
}

ConsoleLog* ConsoleLog::Attached() {
  return attached;
}

void ConsoleLog::Add(LogLevel level, std::string_view text) {
  orvanel_console(level == LogLevel::Error ? 1 : 0, text.data(), static_cast<int>(text.size()));
  // With no capacity, lines reach the console only.
  if (capacity == 0) {
    return;
  }
  if (ring.size() >= capacity) {
    ring.pop_front();
  }
  std::string line(level == LogLevel::Error ? "E " : "I ");
  line.append(text);
  ring.push_back(std::move(line));
}

std::vector<std::string> ConsoleLog::Lines() const {
  return {ring.begin(), ring.end()};
}

} // namespace Orvanel::Platform::Web
