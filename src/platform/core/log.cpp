#include "platform/log.hpp"

#include <map>

#include "platform/redact.hpp"

namespace Orvanel::Platform {
namespace {

struct Sinks {
  std::mutex mutex;
  std::map<int, Log::Sink> sinks;
  int nextId = 1;
};

Sinks& TheSinks() {
  static Sinks sinks;
  return sinks;
}

} // namespace

void Log::Info(std::string_view text) {
  Write(LogLevel::Info, text);
}
void Log::Error(std::string_view text) {
  Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
  // No line keeps the user information or the query of an address: either may be a credential.
  std::string redacted;
  if (text.find("://") != std::string_view::npos) {
    redacted = RedactAddresses(text);
    text = redacted;
  }
  auto& all = TheSinks();
  std::lock_guard lock(all.mutex);
  for (auto& [id, sink] : all.sinks) {
    sink(level, text);
  }
}

int Log::AddSink(Sink sink) {
  auto& all = TheSinks();
  std::lock_guard lock(all.mutex);
  int id = all.nextId++;
  all.sinks.emplace(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  auto& all = TheSinks();
  std::lock_guard lock(all.mutex);
  all.sinks.erase(id);
}

LogCapture::LogCapture()
    : sinkId(Log::AddSink([this](LogLevel level, std::string_view text) {
        std::lock_guard lock(mutex);
        lines.push_back({level, std::string(text)});
      })) {}

LogCapture::~LogCapture() {
  Log::RemoveSink(sinkId);
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(mutex);
  return lines;
}

std::vector<std::string> LogCapture::Texts() const {
  std::lock_guard lock(mutex);
  std::vector<std::string> out;
  for (const auto& line : lines) {
    out.push_back(line.text);
  }
  return out;
}

std::vector<std::string> LogCapture::Errors() const {
  std::lock_guard lock(mutex);
  std::vector<std::string> out;
  for (const auto& line : lines) {
    if (line.level == LogLevel::Error) {
      out.push_back(line.text);
    }
  }
  return out;
}

bool LogCapture::Contains(std::string_view fragment) const {
  std::lock_guard lock(mutex);
  for (const auto& line : lines) {
    if (line.text.find(fragment) != std::string::npos) {
      return true;
    }
  }
  return false;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex);
  lines.clear();
}

} // namespace Orvanel::Platform
