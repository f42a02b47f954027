// The author's check: any bytes as a story (a JSON export or Twine's page), read and checked with
// every finding written out as the tool writes it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story/story_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      Orvanel::Story::WithReaderPadding(std::string(reinterpret_cast<const char*>(data), size));
  const auto loaded = Orvanel::Story::LoadDocument(text, "fuzz.json");
  if (!loaded.ok()) {
    return 0;
  }
  std::vector<Orvanel::Story::StoryProblem> problems;
  const auto table = Orvanel::Story::LevelTableOf(loaded, &problems);
  const Orvanel::Story::CheckInput input{.storyPath = "fuzz.json",
                                         .table = table.get(),
                                         .problems = &problems,
                                         .story = &loaded,
                                         .storyText = text};
  for (const auto& finding : Orvanel::Story::CheckFindings(input)) {
    (void)finding.Text();
    (void)finding.Json();
  }
  return 0;
}
