// What the author's check quotes as a passage's reading is words the game shows: over every
// passage of real stories written by others (tests/fixtures/twine) and of a story of asides and
// markup (tests/fixtures/prose), every quoted line of an aside finding is a part of the passage's
// shown text.
#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include <gtest/gtest.h>

#include "platform/markup.hpp"
#include "platform/text.hpp"
#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story_test_support.hpp"

namespace {

namespace fs = std::filesystem;
using Orvanel::Platform::ShownText;
using Orvanel::Platform::ToUtf8;

const fs::path Fixtures = fs::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures";

TEST(ShownTextTest, TheCheckQuotesOnlyWordsTheGameShows) {
  std::vector<fs::path> files;
  for (const char* folder : {"twine", "prose"}) {
    for (const auto& entry : fs::directory_iterator(Fixtures / folder)) {
      if (entry.path().extension() == ".json" || entry.path().extension() == ".html") {
        files.push_back(entry.path());
      }
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 12U);
  std::size_t quotes = 0;
  for (const fs::path& file : files) {
    const std::string name = file.filename().string();
    const auto read = Orvanel::Story::ReadTextFile(file);
    ASSERT_TRUE(read.text) << read.error;
    const std::string text = Orvanel::Story::WithReaderPadding(*read.text);
    const auto story = Orvanel::Story::LoadDocument(*read.text, name);
    ASSERT_TRUE(story.ok()) << story.error;
    std::vector<Orvanel::Story::StoryProblem> problems;
    const auto table = Orvanel::Story::BuildLevelTable(story.passages, &problems);
    // What the game shows of each passage, by name (a name may stand more than once).
    std::unordered_multimap<std::string, std::string> shown;
    for (std::size_t i = 0; i < table->size(); ++i) {
      if (const auto passageName = table->NameAt(i)) {
        shown.emplace(ToUtf8(*passageName), ToUtf8(ShownText((*table)[i].text)));
      }
    }
    const auto findings = Orvanel::Story::CheckFindings({.storyPath = name,
                                                         .table = table.get(),
                                                         .problems = &problems,
                                                         .story = &story,
                                                         .storyText = *read.text});
    for (const Orvanel::Story::Finding& finding : findings) {
      if (finding.message.rfind("the game cuts", 0) != 0 || finding.readsAs.empty()) {
        continue;
      }
      ASSERT_TRUE(finding.passageName) << finding.Text();
      ASSERT_GE(finding.readsAs.size(), 2U);
      const std::string quoted = finding.readsAs.substr(1, finding.readsAs.size() - 2);
      const auto [from, to] = shown.equal_range(*finding.passageName);
      EXPECT_TRUE(std::any_of(from, to, [&](const auto& passage) {
        return passage.second.find(quoted) != std::string::npos;
      })) << finding.Text();
      ++quotes;
    }
  }
  EXPECT_GE(quotes, 10U); // the quotes were really looked at
}

} // namespace
