// One reachability in every tool: over the Twine fixtures (tests/fixtures/twine) and the small
// stories of each format (tests/fixtures/formats), the passages check calls unreachable are the
// ones the map greys, explore's search never visits and no playthrough reaches, the format's own
// passages aside; the game's endings are the reachable link-less passages.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "analysis/playtest.hpp"
#include "analysis/story_graph.hpp"
#include "platform/text.hpp"
#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story/story_endings.hpp"
#include "story/story_formats.hpp"

namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

TEST(FormatsReach, CheckMapExplorePlaytestAndTheGameAgree) {
  const fs::path root = fs::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures";
  std::size_t stories = 0;
  for (const char* folder : {"twine", "formats"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(root / folder)) {
      if (entry.path().extension() == ".md") {
        continue;
      }
      const std::string path = entry.path().string();
      SCOPED_TRACE(path);
      const auto file = Orvanel::Story::ReadTextFile(entry.path());
      ASSERT_TRUE(file.text) << file.error;
      const Orvanel::Story::LoadedDocument loaded = Orvanel::Story::LoadDocument(*file.text, path);
      if (!loaded.ok()) {
        continue; // a fixture of another tool's output, read by its own tests
      }
      std::vector<Orvanel::Story::StoryProblem> problems;
      const auto table = Orvanel::Story::BuildLevelTable(loaded.passages, &problems);
      const Orvanel::Tools::StoryGraph graph = Orvanel::Tools::BuildGraph(*table);
      if (graph.start == Orvanel::Tools::NoPassage) {
        continue;
      }
      ++stories;
      const Orvanel::Story::FormatReading formats = Orvanel::Story::ReadFormat(loaded);

      Names check;
      for (const auto& finding : Orvanel::Story::CheckFindings({.storyPath = path,
                                 .table = table.get(),
                                 .problems = &problems,
                                 .story = &loaded,
                                 .storyText = *file.text})) {
        if (finding.message.find("cannot be reached") != std::string::npos) {
          check.insert(finding.passageName.value_or(""));
        }
      }
      // The map greys what LinkedFromStart leaves out; explore and playtest play by money too,
      // which none of these stories gates.
      const std::vector<bool> linked = Orvanel::Tools::LinkedFromStart(graph);
      const Orvanel::Tools::SearchReport search = Orvanel::Tools::Search(graph, {});
      const Orvanel::Tools::PlaytestReport play =
          Orvanel::Tools::Playtest(graph, {.runs = 2000, .seed = 3});
      Names map;
      Names explore;
      Names playtest;
      std::set<std::u16string> endings;
      for (std::size_t p = 0; p < graph.passages.size(); ++p) {
        const std::string& name = graph.passages[p].name;
        if (formats.Own(p) || !graph.passages[p].named) {
          continue;
        }
        if (!linked[p]) {
          map.insert(name);
        }
        if (!search.reached[p]) {
          explore.insert(name);
        }
        if (play.passageRuns[p] == 0) {
          playtest.insert(name);
        }
        if (linked[p] && graph.passages[p].Ending()) {
          endings.insert(Orvanel::Platform::ToUtf16(name));
        }
      }
      EXPECT_EQ(check, map);
      EXPECT_EQ(explore, map);
      EXPECT_EQ(playtest, map);
      const auto game = Orvanel::Story::JSON::ReachableEndings(*table);
      EXPECT_EQ(std::set<std::u16string>(game.begin(), game.end()), endings);
    }
  }
  EXPECT_GE(stories, 15U);
}

} // namespace
