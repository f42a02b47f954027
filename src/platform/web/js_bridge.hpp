#pragma once
// Text between the game and the page's JavaScript. The page's script (web/shell/orvanel.js)
// defines the global `Orvanel` helpers the EM_JS functions of this folder use. Keep the EM_JS
// bodies to calls of those helpers: clang-format reads them as C++ and would split `===`.
#include <cstdlib>
#include <string>
#include <string_view>

namespace Orvanel::Platform::Web {

// Takes a UTF-8 text that the page allocated with malloc (null: empty) and frees it.
inline std::string TakeJsText(char* text) {
  if (text == nullptr) {
    return {};
  }
  std::string out(text);
  std::free(text); // NOLINT(cppcoreguidelines-no-malloc): allocated by the page's malloc
  return out;
}

} // namespace Orvanel::Platform::Web
