// The author tool's analysis commands, run as an author runs them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "analysis_support.hpp"

namespace Orvanel::AnalysisTest {
namespace {

namespace fs = std::filesystem;

// The exit code starts at -1, a value the tests never expect, so a run that could not be started
// fails every exit code check.
struct ToolRun {
  int exitCode = -1;
  std::string out;
};

// Makes one shell word of an argument. Between single quotes the shell takes everything literally
// except the quote itself, so an inner quote closes the string, adds an escaped quote and opens it
// again: it's becomes 'it'\''s'.
std::string Quote(const std::string& argument) {
  std::string quoted = "'";
  for (char c : argument) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// `streams`: what the shell does with the tool's output streams (both read, by default).
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& streams = "2>&1") {
  // Under LeakSanitizer, what the graph layout library keeps for good is not the tool's leak.
  const fs::path suppressions =
      fs::path(ORVANEL_SOURCE_DIR) / "tests" / "story_analysis" / "graphviz_leaks.supp";
  std::string command = "LSAN_OPTIONS=suppressions=" + Quote(suppressions.string()) + " " +
                        Quote((fs::path(ORVANEL_BINARY_DIR) / "bin" / "orvanel-story").string());
  for (const std::string& argument : arguments) {
    command += " " + Quote(argument);
  }
  ToolRun run;
  FILE* pipe = popen((command + " " + streams).c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  std::array<char, 4096> buffer{};
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    run.out.append(buffer.data(), n);
  }
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ToolTest : public ::testing::Test {
protected:
  // The process id keeps test processes that run at the same time out of each other's files. Tests
  // in one process share the name, one after another, so TearDown has to empty the place for the
  // next.
  fs::path folder = fs::temp_directory_path() / ("orvanel-analysis-" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }

  std::string Write(const std::string& name, const std::vector<PassageText>& story) {
    const fs::path file = folder / name;
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before its path reaches the tool.
    std::ofstream(file) << StoryJson(story);
    return file.string();
  }
};

// One story with a sample of each finding: "Wander" leads to a passage that does not exist,
// nothing leads to "Orphan", and the job brings 50 while the van after it costs 100. The single
// info link in "Start" pairs with its first choice. The list is shared, so a test that changes it
// takes a copy.
const std::vector<PassageText>& Sample() {
  static const std::vector<PassageText> story{
      {"Start",
       "(set: $character = \"you\")(set: $info_link= \"info_office_cheap\")",
       {{"See the garage", "Garage"}, {"Wander", "Nowhere"}, {"Take the job", "Small Job"}}},
      {"Garage", "(set: $money = 0)", {{"Done", "The End"}}},
      {"Small Job", "(set: $money = 50)", {{"Buy the van", "Van"}}},
      {"Van", "(set: $money = -100)", {{"Drive", "The End"}}},
      {"Orphan", "", {{"Done", "The End"}}},
      {"The End", "", {}}};
  return story;
}

TEST_F(ToolTest, MapDrawsPassagesChoicesEndingsAndWhatIsWrong) {
  const std::string story = Write("story.json", Sample());
  const ToolRun dot = RunTool({"map", story, "--format", "dot"});
  ASSERT_EQ(dot.exitCode, 0) << dot.out;
  EXPECT_NE(dot.out.find("digraph story"), std::string::npos);
  // The doubled backslash looks for a backslash and an n in the output, which is how DOT writes a
  // line break inside a label.
  EXPECT_NE(dot.out.find("label=\"Start\\nspeaker: you\""), std::string::npos) << dot.out;
  EXPECT_NE(dot.out.find("label=\"Small Job\\nmoney +50\""), std::string::npos);
  EXPECT_NE(dot.out.find("label=\"See the garage\", style=dashed"), std::string::npos)
      << "a picker choice is dashed";
  EXPECT_NE(dot.out.find("label=\"Wander\", color=red"), std::string::npos)
      << "a choice to a missing passage is red";
  EXPECT_NE(dot.out.find("label=\"missing: Nowhere\""), std::string::npos);
  EXPECT_NE(dot.out.find("label=\"The End\", peripheries=2"), std::string::npos);
  EXPECT_NE(dot.out.find("label=\"Orphan\", fillcolor=\"#e0e0e0\""), std::string::npos)
      << "an unreachable passage is greyed";

  const fs::path svg = folder / "map.svg";
  // No --format is given here, and the file must still come out as SVG.
  const ToolRun drawn = RunTool({"map", story, "-o", svg.string()});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.out;
  std::ifstream in(svg);
  // The extra parentheses round the first iterator keep the line from being read as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find(">Small Job</text>"), std::string::npos);
}

// Where the file says where Twine placed its passages, the map keeps them there (in points, y
// upwards, at the card's middle); the name of a passage and Twine's start passage read as
// "Start" find their own position in every form.
TEST_F(ToolTest, MapKeepsTwinesPositionsInEveryForm) {
  const fs::path fixtures = fs::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures";
  struct Case {
    std::string file;
    std::size_t passages;
    std::vector<std::string> nodes; // expected node lines, in part
  };
  const std::vector<Case> cases{
      {"twine/extwee-twineExample-harlowe210.html",
       5,
       {"[label=\"Start\", pos=\"228.0,-231.0!\"",
        "[label=\"Another passage\", pos=\"604.5,-165.0!\""}},
      {"twine/adventure-harlowe321.html", 5, {"[label=\"Forest\", pos=\"355.5,-583.5!\""}},
      {"twine/adventure-template.json", 5, {"[label=\"Road\", pos=\"693.0,-358.5!\""}},
      {"formats/lantern-twine.json",
       4,
       {"[label=\"Start\\nmoney +100\", pos=\"225.0,-225.0!\"",
        "[label=\"Hall {east}\", pos=\"450.0,-225.0!\""}},
      {"formats/lantern.html", 4, {"[label=\"Start\\nmoney +100\", pos=\"225.0,-225.0!\""}},
      {"formats/lantern.twee",
       4,
       {"[label=\"Start\\nmoney +100\", pos=\"225.0,-225.0!\"",
        "[label=\"Hall {east}\", pos=\"450.0,-225.0!\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ToolRun dot = RunTool({"map", (fixtures / c.file).string(), "--format", "dot"});
    ASSERT_EQ(dot.exitCode, 0) << dot.out;
    std::size_t placed = 0;
    for (std::size_t at = 0; (at = dot.out.find("\n  p", at)) != std::string::npos; ++at) {
      const std::size_t end = dot.out.find('\n', at + 1);
      const std::string line = dot.out.substr(at, end - at);
      placed +=
          line.find(" [label=") != std::string::npos && line.find("pos=") != std::string::npos;
    }
    EXPECT_EQ(placed, c.passages) << dot.out;
    EXPECT_NE(dot.out.find("draw with neato -n"), std::string::npos);
    EXPECT_EQ(dot.out.find("rankdir"), std::string::npos);
    for (const std::string& node : c.nodes) {
      EXPECT_NE(dot.out.find(node), std::string::npos) << node << "\n" << dot.out;
    }
  }

  // Drawn, the passages stand where they were placed: "Another passage" right of and above
  // "Start", as on Twine's map.
  const fs::path svg = folder / "placed.svg";
  ASSERT_EQ(RunTool({"map", (fixtures / cases[0].file).string(), "-o", svg.string()}).exitCode, 0);
  std::ifstream in(svg);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto where = [&](const std::string& label) {
    const std::size_t end = text.find(">" + label + "</text>");
    const std::size_t open = text.rfind("<text", end);
    EXPECT_NE(end, std::string::npos) << label;
    const auto number = [&](const std::string& name) {
      const std::size_t at = text.find(name + "=\"", open) + name.size() + 2;
      return std::stod(text.substr(at, text.find('"', at) - at));
    };
    return std::pair(number("x"), number("y"));
  };
  const auto start = where("Start");
  const auto other = where("Another passage");
  EXPECT_NEAR(other.first - start.first, (353 - 102) * 1.5, 2);
  EXPECT_NEAR(other.second - start.second, (60 - 104) * 1.5, 2);
}

// A story without positions, or with a passage that has none, is laid out by rank, its
// unconnected passages packed row by row rather than in one endless row, the drawing bounded.
TEST_F(ToolTest, MapWithoutPositionsIsLaidOutByRankAndPacked) {
  nlohmann::json partly = nlohmann::json::parse(
      StoryJson({{"Start", "", {{"Go", "End"}}}, {"End", "", {}}, {"Lost", "", {}}}));
  partly["passages"][0]["position"] = {{"x", "100"}, {"y", "100"}};
  partly["passages"][1]["position"] = {{"x", "250"}, {"y", "100"}};
  const fs::path file = folder / "partly.json";
  std::ofstream(file) << partly.dump();
  const ToolRun dot = RunTool({"map", file.string(), "--format", "dot"});
  ASSERT_EQ(dot.exitCode, 0) << dot.out;
  EXPECT_EQ(dot.out.find("pos="), std::string::npos) << dot.out;
  EXPECT_NE(dot.out.find("pack=true"), std::string::npos) << dot.out;
  EXPECT_NE(dot.out.find("size=\"80,80\""), std::string::npos) << dot.out;

  // 300 passages no choice leads to: a grid of them, not a row some 30,000 points long.
  std::vector<PassageText> lost{{"Start", "", {{"Go", "End"}}}, {"End", "", {}}};
  for (int i = 0; i < 300; ++i) {
    lost.push_back({"Passage number " + std::to_string(i), "", {}});
  }
  const fs::path svg = folder / "lost.svg";
  ASSERT_EQ(RunTool({"map", Write("lost.json", lost), "-o", svg.string()}).exitCode, 0);
  std::ifstream in(svg);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("<svg width=\"") + 12;
  const double width = std::stod(text.substr(at, text.find("pt", at) - at));
  const std::size_t hat = text.find("height=\"", at) + 8;
  const double height = std::stod(text.substr(hat, text.find("pt", hat) - hat));
  EXPECT_LT(width, 4 * height) << width << " x " << height;
  EXPECT_LE(width, 80 * 72);
}

// info names the story format of a book from Twine in the words check uses, on the error stream
// so that what it writes out stays the rows' JSON; a JSON export names none and gets no line.
TEST_F(ToolTest, InfoNamesTheStoryFormatAsCheckDoes) {
  const fs::path fixtures = fs::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures";
  struct Case {
    std::string file;
    std::string passage;
    std::string line; // empty: no line at all
  };
  const std::vector<Case> cases{
      {"formats/lantern.twee", "Gate", "story format: SugarCube 2.36.1 (named by the story)"},
      {"formats/lantern.html", "Gate", "story format: SugarCube 2.36.1 (named by the story)"},
      {"formats/lantern-twine.json", "Gate", "story format: SugarCube 2.36.1 (named by the story)"},
      {"twine/extwee-twineExample-harlowe210.html", "Start",
       "story format: Harlowe 2.1.0 (named by the story)"},
      {"formats/storyinit-export.json", "StoryInit", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = (fixtures / c.file).string();
    const ToolRun rows = RunTool({"info", file, c.passage}, "2>/dev/null");
    const ToolRun info = RunTool({"info", file, c.passage}, "2>&1 >/dev/null");
    ASSERT_EQ(info.exitCode, 0) << info.out;
    EXPECT_EQ(rows.out.substr(0, 1), "{") << rows.out;
    EXPECT_EQ(info.out, c.line.empty() ? "" : c.line + "\n");
    if (!c.line.empty()) {
      EXPECT_NE(RunTool({"check", file}).out.find("note: " + c.line + " [story-format]\n"),
                std::string::npos);
    }
  }
}

TEST_F(ToolTest, PlaytestReportsDeadEndsWithRouteFilesAndFailsOnThem) {
  const std::string story = Write("story.json", Sample());
  const fs::path routes = folder / "routes";
  // The seed is fixed so that the 200 runs can be repeated with the same result.
  const ToolRun run =
      RunTool({"playtest", story, "--runs", "200", "--seed", "5", "--routes", routes.string()});
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.out.find("never reached: \"Orphan\""), std::string::npos) << run.out;
  // The job leaves the player with 50, and the only choice there leads to a passage that takes
  // 100.
  EXPECT_NE(run.out.find("dead end at \"Small Job\" (money 50, diamonds 10): every choice is "
                         "refused"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(fs::exists(routes / "dead_end_1.txt"));

  const ToolRun explore = RunTool({"explore", story});
  EXPECT_EQ(explore.exitCode, 1) << explore.out;
  EXPECT_NE(explore.out.find("every reachable state was visited"), std::string::npos);

  // The counterpart without findings: two passages, the second an ending, so the exit code is 0.
  const ToolRun clean =
      RunTool({"explore", Write("clean.json", {{"Start", "", {{"Go", "End"}}}, {"End", "", {}}})});
  EXPECT_EQ(clean.exitCode, 0) << clean.out;
  EXPECT_NE(clean.out.find("every one of them can reach an ending"), std::string::npos);
}

// Stories from Twine's formats: navigation the game cannot follow is said, never hidden behind
// "dead ends: none", and fails the run when most of the story lies behind it; the format's own
// passages are neither endings nor passages never reached.
TEST_F(ToolTest, PlaytestAndExploreSayWhatNavigationTheyCannotFollow) {
  const fs::path formats = fs::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures" / "formats";
  const struct {
    const char* file;
    int exitCode;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"sugarcube-computed.twee",
       1,
       {"passages reached: 1 of 5", "most of the story is not reached: 1 of 5 passages",
        "dead ends: none among the choices the game plays"},
       {"dead ends: none\n", "ending \"Sleeper\""}},
      {"sugarcube-macros.twee",
       0,
       {"ending \"Dusk\"", "1 passage is SugarCube's own",
        "navigation not followed: 2 macros in 2 reached passages"},
       {"ending \"StoryInit\"", "never reached: \"StoryInit\"", "dead ends: none\n",
        "most of the story"}},
      {"chapbook-macros.twee",
       0,
       {"navigation not followed: 1 macro in 1 reached passage leads"},
       {"most of the story"}},
      // The format's own passages are counted in neither side of what was reached.
      {"harlowe-specials.twee",
       0,
       {"passages reached: 2 of 2", "2 passages are Harlowe's own", "dead ends: none\n"},
       {"never reached"}},
      // Every way on followed: the plain verdict.
      {"lantern.twee", 0, {"dead ends: none\n"}, {"navigation not followed"}},
  };
  for (const auto& c : cases) {
    for (const char* command : {"playtest", "explore"}) {
      SCOPED_TRACE(std::string(c.file) + " " + command);
      const ToolRun run = RunTool({command, (formats / c.file).string(), "--budget", "5000"});
      EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
      for (const std::string& part : c.present) {
        if (std::string(command) == "explore" && part.starts_with("ending")) {
          continue;
        }
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
      }
      for (const std::string& part : c.absent) {
        EXPECT_EQ(run.out.find(part), std::string::npos) << part << "\n" << run.out;
      }
    }
  }
}

TEST_F(ToolTest, DiffPrintsJson) {
  const std::string before = Write("old.json", Sample());
  std::vector<PassageText> updated = Sample();
  // Index 4 counts from "Start" at 0. The copy in updated is changed, not the shared sample.
  updated.erase(updated.begin() + 4); // the orphan goes
  const std::string after = Write("new.json", updated);
  const ToolRun run = RunTool({"diff", before, after, "--format", "json"});
  ASSERT_EQ(run.exitCode, 1) << "players saved in the removed passage go back to Start";
  // With exceptions off, bad input gives a discarded value, so the next check can print what the
  // tool wrote. Error output is in the same text, so a stray warning would break the parse too.
  const nlohmann::json json = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << run.out;
  EXPECT_EQ(json["removed"], nlohmann::json::array({"Orphan"}));

  const ToolRun same = RunTool({"diff", before, before});
  EXPECT_EQ(same.exitCode, 0) << same.out;
  EXPECT_EQ(same.out, "no change that matters to saved games\n");

  // An unreadable input gives 2, apart from the 1 that reports a difference, and the message has
  // to name the file.
  const ToolRun missing = RunTool({"diff", before, (folder / "none.json").string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.out.find("none.json"), std::string::npos) << missing.out;
}

// A word that names no command, and a count of runs that is none: each says what is wrong in
// a line of its own, exit 2.
TEST_F(ToolTest, BadCommandLinesSayWhatIsWrong) {
  const std::string story = Write("story.json", Sample());
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  };
  const Case cases[] = {
      {{"frob"}, "there is no command \"frob\"; the commands are dump, info, check"},
      {{"playtest", story, "--runs", "0"},
       "--runs: expected a whole number of playthroughs, 1 "
       "or more (got 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const ToolRun run = RunTool(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
    EXPECT_LT(run.out.size(), 200U) << run.out;
  }
}

} // namespace
} // namespace Orvanel::AnalysisTest
