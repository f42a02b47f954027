/*
 * Passes log lines to every registered sink, after making them fit to show. Write redacts
 * addresses first, then escapes control characters and cuts overlong lines, and WriteSafe calls
 * the sinks in turn under one shared mutex. Because that mutex is held during the calls, a sink
 * must not log or add or remove sinks itself. Value quotes a piece of data for use inside a line,
 * and LogCapture is a sink that keeps copies of the lines for later queries.
 */
#include "platform/log.hpp"

#include <array>
#include <map>

#include "platform/redact.hpp"
#include "platform/text.hpp"
#include "platform/utf.hpp"

namespace Orvanel::Platform {
namespace {

struct Sinks {
  std::mutex mutex;
  std::map<int, Log::Sink> sinks;
  // Ids only grow, so a removed sink's id is not handed out again.
  int nextId = 1;
};

Sinks& TheSinks() {
  // Built on first use, so logging also works while other static objects are being constructed.
  static Sinks sinks;
  return sinks;
}

void AppendEscaped(std::string& out, unsigned char c) {
  switch (c) {
  case '\n':
    out += "\\n";
    return;
  case '\r':
    out += "\\r";
    return;
  case '\t':
    out += "\\t";
    return;
  default:
    break;
  }
  static constexpr std::array<char, 16> Hex{'0', '1', '2', '3', '4', '5', '6', '7',
                                            '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  // Two hex digits, high half first: byte 0x1B becomes \x1b.
  out += "\\x";
  out += Hex[c >> 4];
  out += Hex[c & 0xF];
}

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// The length of `text` cut to at most `limit` bytes without splitting a UTF-8 sequence.
std::size_t CutPoint(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) {
    return text.size();
  }
  std::size_t cut = limit;
  // text[cut] is the first byte left out. If it continues a character, the cut moves back to that
  // character's lead byte: with limit 5 and a three-byte character at bytes 4 to 6, the cut
  // becomes 4.
  while (cut > 0 && Utf::IsContinuation(static_cast<unsigned char>(text[cut]))) {
    --cut;
  }
  return cut;
}

std::string CutMarker(std::size_t left) {
  return "[... " + std::to_string(left) + " more bytes]";
}

// The line as the sinks get it: see Log::Write.
std::string SafeLine(std::string_view text) {
  std::size_t cut = CutPoint(text, Log::LineLimit);
  std::string out;
  out.reserve(cut + 16);
  for (std::size_t i = 0; i < cut; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (IsControl(c) && c != '\n') {
      AppendEscaped(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  if (cut < text.size()) {
    // Counts input bytes left out, not escaped output, which may be longer than the limit.
    out += CutMarker(text.size() - cut);
  }
  return out;
}

// Lets Write pass an ordinary line on without copying it. Its conditions must match what SafeLine
// changes, or such a line would reach the sinks unaltered.
bool NeedsCare(std::string_view text) {
  if (text.size() > Log::LineLimit) {
    return true;
  }
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (IsControl(u) && u != '\n') {
      return true;
    }
  }
  return false;
}

} // namespace

std::string Log::Value(std::string_view utf8) {
  std::size_t cut = CutPoint(utf8, ValueLimit);
  std::string out = "\"";
  out.reserve(cut + 8);
  for (std::size_t i = 0; i < cut; ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (IsControl(c)) {
      AppendEscaped(out, c);
    } else if (c == '"' || c == '\\') {
      // With inner quotes and backslashes escaped, the closing quote is unmistakable, and the cut
      // marker after it cannot be taken for data.
      out += '\\';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  if (cut < utf8.size()) {
    out += CutMarker(utf8.size() - cut);
  }
  return out;
}

std::string Log::Value(std::u16string_view text) {
  // Only as much is converted as can be shown: a megabyte-long name costs no megabyte here.
  if (text.size() <= ValueLimit) {
    return Value(std::string_view(ToUtf8(text)));
  }
  // The inner call cuts again by UTF-8 bytes, so long non-ASCII text can carry both markers.
  return Value(std::string_view(ToUtf8(text.substr(0, ValueLimit)))) + "[... " +
         std::to_string(text.size() - ValueLimit) + " more characters]";
}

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
    // `text` now views `redacted`, which must therefore live until the sinks return. Redacting
    // before cutting lets it see whole addresses.
    text = redacted;
  }
  if (NeedsCare(text)) {
    std::string safe = SafeLine(text);
    WriteSafe(level, safe);
    return;
  }
  WriteSafe(level, text);
}

void Log::WriteSafe(LogLevel level, std::string_view text) {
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
  // The lock waits for a write in progress, so once this returns the sink is no longer called.
  all.sinks.erase(id);
}

// The sink holds `this`, so the capture must stay at its address until it is removed.
LogCapture::LogCapture()
    : sinkId(Log::AddSink([this](LogLevel level, std::string_view text) {
        std::lock_guard lock(mutex);
        // The text is copied because the view may point into a local string of Write.
        lines.push_back({level, std::string(text)});
      })) {}

LogCapture::~LogCapture() {
  // Must come before the members are destroyed, since the sink uses them.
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
