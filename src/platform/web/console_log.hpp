#pragma once
// The page's log: every line goes to the browser's console (errors as errors) and into a bounded
// ring of the latest lines, which the developer aids and the page (window.orvanelLog()) can show.
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/log.hpp"

namespace Orvanel::Platform::Web {

class ConsoleLog {
public:
  explicit ConsoleLog(std::size_t capacity = 500);
  ~ConsoleLog();
  ConsoleLog(const ConsoleLog&) = delete;
  ConsoleLog& operator=(const ConsoleLog&) = delete;

  // The latest lines, oldest first, as "I text" / "E text".
  std::vector<std::string> Lines() const;
  // The page's log while it is attached (null otherwise).
  static ConsoleLog* Attached();

private:
  void Add(LogLevel level, std::string_view text);

  std::size_t capacity;
  std::deque<std::string> ring;
  int sinkId;
};

} // namespace Orvanel::Platform::Web
