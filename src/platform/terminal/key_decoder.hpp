#pragma once
// Turns the bytes a terminal sends into engine keys: UTF-8 characters (lower-cased), Enter,
// Escape, Backspace, Tab and the arrow keys' escape sequences.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.hpp"

namespace Orvanel::Platform::Terminal {

class KeyDecoder {
public:
  struct Result {
    std::vector<Key> keys;
    bool endOfInput = false; // Ctrl-D
  };
  // Bytes of one read. A lone Escape at the end of a read is the Escape key; the rest of a
  // UTF-8 character split across reads waits for the next one.
  Result Feed(std::string_view bytes);

private:
  std::string pending;
};

} // namespace Orvanel::Platform::Terminal
