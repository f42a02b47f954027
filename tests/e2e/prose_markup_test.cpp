// A story styled with markup, played in the real game: the state line keeps the display text as
// the story holds it and shows the words the reader sees beside it.
#include <gtest/gtest.h>

#include "game_process.hpp"

namespace Orvanel::Testing {
namespace {

TEST(ProseMarkup, TheStateLineKeepsTheTextAndShowsTheWords) {
  ScratchFolder scratch;
  const auto story =
      std::filesystem::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures" / "prose" / "markup.json";
  GameRun run =
      PlayMoves(scratch.Path(), scratch / "data", "close\nchoose 1\n", {"--story", story.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  ASSERT_FALSE(run.lines.empty());
  const Json& start = run.lines.front();
  EXPECT_NE(start["text"].get<std::string>().find("<b>bold</b>"), std::string::npos);
  EXPECT_EQ(start["shown"],
            "Markup sample\n\nPlain words, bold, italic, underlined, Twine bold and Twine italic, "
            "bold with both.\nA line break, then entities: caf\u00E9 & \"quotes\"\u00A0\u2014 "
            "done.\n\nA new paragraph.\n\n\nBelow the rule. Unknown tags go, their words stay.");
  const Json& end = run.lines.back();
  EXPECT_EQ(end["currentLevel"], "End");
  EXPECT_EQ(end["text"], "<h1>The end</h1>Thanks for reading.");
  EXPECT_EQ(end["shown"], "The end\nThanks for reading.");
}

} // namespace
} // namespace Orvanel::Testing
