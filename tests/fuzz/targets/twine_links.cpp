// The links of a Twine passage: any text gives the links a plain reading finds, one search from
// each "[[" for its "]]", in the same order and at the same places (the reader keeps its searches
// going forwards only, so that it stays linear).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "story/twine_html.hpp"

namespace {

struct Found {
  std::size_t offset;
  std::size_t length;
};

std::vector<Found> PlainReading(std::string_view text) {
  std::vector<Found> found;
  std::size_t at = text.find("[[");
  while (at != std::string_view::npos) {
    const std::size_t close = text.find("]]", at + 2);
    if (close == std::string_view::npos) {
      break;
    }
    if (text.substr(at + 2, close - at - 2).find('\n') != std::string_view::npos) {
      at = text.find("[[", at + 1);
      continue;
    }
    if (close > at + 2) {
      found.push_back({at, close + 2 - at});
    }
    at = text.find("[[", close + 2);
  }
  return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<Orvanel::Story::TwineLink> links = Orvanel::Story::ReadTwineLinks(text);
  const std::vector<Found> expected = PlainReading(text);
  if (links.size() != expected.size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (links[i].offset != expected[i].offset || links[i].length != expected[i].length) {
      std::abort();
    }
  }
  return 0;
}
