// The story document: any bytes, parsed into the passage table with every problem collected, and
// every passage's text looked up as the game would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "story/level_type.hpp"
#include "story/story_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Orvanel::Story::StoryParse parse = Orvanel::Story::ParseStory(text, "fuzz.json", true);
  if (parse.table) {
    std::size_t total = 0;
    for (const auto& passage : *parse.table) {
      total += passage.text.size() + passage.links.size();
    }
    (void)total;
  }
  return 0;
}
