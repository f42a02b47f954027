// Real exports of the story tool, written by others: they load, dump and check without a crash,
// and a few of their records read as their authors wrote them. Also the author tool itself.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story/story_dump.hpp"
#include "story_test_support.hpp"

namespace {

using namespace StoryTest;
namespace fs = std::filesystem;

// ORVANEL_SOURCE_DIR must be a string literal defined by the build. It anchors the path to the
// source tree, so the tests find the exports from any working directory.
const fs::path Fixtures = fs::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures" / "twine";

// Looks only at the directory itself, not below it, and compares the extension exactly, dot
// included (".json"). A directory that does not exist gives an empty list instead of an exception,
// so a test that loops over the result needs its own check that there was something to loop over.
std::vector<fs::path> FixtureFiles(const std::string& extension) {
  std::vector<fs::path> files;
  if (fs::is_directory(Fixtures)) {
    for (const auto& entry : fs::directory_iterator(Fixtures)) {
      if (entry.path().extension() == extension) {
        files.push_back(entry.path());
      }
    }
  }
  // directory_iterator promises no order; sorting makes each run visit the files, and report
  // failures, in the same sequence.
  std::sort(files.begin(), files.end());
  return files;
}

// A file that cannot be read is recorded as a failure but does not stop the test: parsing goes on
// with an empty text. The caller must therefore assert that `table` is set before it dereferences
// it. The tests that hand `problems` on to CheckStory pass true for the last argument.
Orvanel::Story::StoryParse ParseFixture(const std::string& name, bool problems = false) {
  const auto file = Orvanel::Story::ReadTextFile(Fixtures / name);
  EXPECT_TRUE(file.text) << file.error;
  return Orvanel::Story::ParseStory(file.text.value_or(""), name, problems);
}

class TwineFixturesTest : public testing::Test {
protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on the
  // directory being there.
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(Fixtures)) << "no fixtures at " << Fixtures;
  }
};

TEST_F(TwineFixturesTest, EveryJsonExportLoadsDumpsAndChecks) {
  const auto files = FixtureFiles(".json");
  // A lower bound, so that exports can be added freely while an empty or thinned directory cannot
  // let the loop below pass without checking anything.
  ASSERT_GE(files.size(), 7U);
  for (const fs::path& file : files) {
    const auto parse = ParseFixture(file.filename().string(), true);
    ASSERT_TRUE(parse.table) << parse.error;
    EXPECT_GT(parse.table->size(), 0U) << file;
    // parse throws on malformed text, so this line also proves that the dump is valid JSON before
    // the passages are counted.
    const auto dumped = nlohmann::json::parse(Orvanel::Story::DumpTable(*parse.table));
    EXPECT_EQ(dumped["passages"].size(), parse.table->size()) << file;
    // The findings are dropped on purpose: these stories may well have some, and here the check
    // only has to run to its end.
    Orvanel::Story::CheckStory({.storyPath = file.filename().string(),
                                .table = parse.table.get(),
                                .problems = &parse.problems});
  }
}

TEST_F(TwineFixturesTest, EveryPublishedHtmlLoadsDumpsAndChecks) {
  const auto files = FixtureFiles(".html");
  ASSERT_GE(files.size(), 4U);
  for (const fs::path& file : files) {
    const auto parse = ParseFixture(file.filename().string(), true);
    ASSERT_TRUE(parse.table) << parse.error;
    EXPECT_GT(parse.table->size(), 0U) << file;
    // The lookup holds for pages whose first passage has another name too, because the page
    // reading renames that passage to "Start".
    EXPECT_NE(parse.table->Find(u"Start"), nullptr) << file;
    const auto dumped = nlohmann::json::parse(Orvanel::Story::DumpTable(*parse.table));
    EXPECT_EQ(dumped["passages"].size(), parse.table->size()) << file;
    // Read straight into passages, as the game reads it, the page gives the same table.
    const auto text = Orvanel::Story::ReadTextFile(file);
    // The second way through the same page: LoadDocument with PassagesOnly, then LevelTableOf,
    // against ParseStory above. Both must end in the same dump.
    const auto straight = Orvanel::Story::LoadDocument(
        text.text.value_or(""), file.filename().string(), Orvanel::Story::DocumentKind::Story,
        Orvanel::Story::HtmlReading::PassagesOnly);
    ASSERT_TRUE(straight.ok()) << straight.error;
    std::vector<Orvanel::Story::StoryProblem> problems;
    EXPECT_EQ(Orvanel::Story::DumpTable(*Orvanel::Story::LevelTableOf(straight, &problems)),
              Orvanel::Story::DumpTable(*parse.table))
        << file;
    // LevelTableOf filled `problems` in the comparison above, so this has to come after it. Only
    // the number of problems is compared, not their wording.
    EXPECT_EQ(problems.size(), parse.problems.size()) << file;
    Orvanel::Story::CheckStory({.storyPath = file.filename().string(),
                                .table = parse.table.get(),
                                .problems = &parse.problems});
  }
}

// The dump of a passage table with every run of blanks and line breaks made one blank, for exports
// whose texts were tidied after publishing.
nlohmann::json Tidied(const Orvanel::Story::StoryParse& parse) {
  nlohmann::json dumped = nlohmann::json::parse(Orvanel::Story::DumpTable(*parse.table));
  for (auto& passage : dumped["passages"]) {
    std::string text;
    // `c` is a copy, so turning a line feed into a blank leaves the passage alone. A blank is kept
    // only after a character that is not one, which drops leading blanks and shrinks runs: " a \n
    // b" becomes "a b". Tabs and other white space pass through unchanged.
    for (char c : passage["text"].get<std::string>()) {
      c = c == '\n' ? ' ' : c;
      if (c != ' ' || (!text.empty() && text.back() != ' ')) {
        text += c;
      }
    }
    // The loop above can leave one blank at the end, and this takes it off.
    while (!text.empty() && text.back() == ' ') {
      text.pop_back();
    }
    // Only the text is replaced; names, links and the other fields are still compared exactly.
    passage["text"] = text;
  }
  return dumped;
}

// Compares two pairs of exports. The first must dump identically, byte for byte; the second only
// after blanks are evened out and the start passage is renamed.
TEST_F(TwineFixturesTest, HtmlAndJsonExportsOfOneStoryDumpAlike) {
  const auto html = ParseFixture("twison-test-fixture.html");
  const auto json = ParseFixture("twison-test-output.json");
  ASSERT_TRUE(html.table && json.table);
  EXPECT_EQ(Orvanel::Story::DumpTable(*html.table), Orvanel::Story::DumpTable(*json.table));

  // Twine starts this one at "Road", which the page reading makes "Start"; the JSON export
  // keeps its names, and its texts were tidied by hand after publishing.
  const auto page = ParseFixture("adventure-harlowe321.html");
  const auto exported = ParseFixture("adventure-template.json");
  ASSERT_TRUE(page.table && exported.table);
  std::string renamed = Tidied(exported).dump();
  // Works on the serialized dump, so the passage name and links to it change together. The quotes
  // are part of the search, which leaves longer names that merely contain the word alone. The
  // replacement does not contain the searched text, so searching again from the same place still
  // comes to an end.
  for (std::size_t at = renamed.find("\"Road\""); at != std::string::npos;
       at = renamed.find("\"Road\"", at)) {
    // 6 is the length of the searched text: four letters and two quotes.
    renamed.replace(at, 6, "\"Start\"");
  }
  // Comparing strings works because nlohmann::json keeps object keys sorted, so both dumps list
  // them in the same order.
  EXPECT_EQ(Tidied(page).dump(), renamed);
}

TEST_F(TwineFixturesTest, HarloweMacrosLeaveTheDisplayText) {
  const auto parse = ParseFixture("cave-set-macros.json");
  ASSERT_TRUE(parse.table);
  const LevelType* hurdle = parse.table->Find(u"Last Hurdle");
  ASSERT_NE(hurdle, nullptr);
  // Single square brackets are not link markup, so the bracketed sentences stay, as do line feeds
  // in the middle of the text.
  EXPECT_EQ(Utf8(hurdle->text),
            "You decide to take the risk and plunge your hand into the egg, \n\nYou immidiately "
            "regret your decision. You feel searing pain as you lower your hand through the ooz. "
            "\n\nthe moment you feel the key you retract your hand and wipe away the ooz. \n\n[You "
            "have injured yourself]\n[You are severely injured]\n[You are gravely injured]\n[You "
            "cannot continue like this]");
  // Cutting the link markup out of the text must not lose the link itself.
  ASSERT_EQ(hurdle->links.size(), 1U);
  EXPECT_EQ(Utf8(hurdle->links[0].link), "Nest");
  EXPECT_EQ(hurdle->money, 0);
}

// Blanks at the edge of a name belong to it. Were they trimmed on one side only, the link to "
// HeadToHouse" would no longer match its passage.
TEST_F(TwineFixturesTest, NamesWithLeadingBlanksAreKeptExactly) {
  const auto parse = ParseFixture("spaced-names.json", true);
  ASSERT_TRUE(parse.table);
  const LevelType* start = parse.table->Find(u"Start");
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(start->links.size(), 2U);
  EXPECT_EQ(Utf8(start->links[0].name), "Turn off the car ");
  EXPECT_EQ(Utf8(start->links[0].link), " HeadToHouse");
  EXPECT_NE(parse.table->Find(u" HeadToHouse"), nullptr);
  EXPECT_EQ(parse.table->Find(u"HeadToHouse"), nullptr);
  EXPECT_TRUE(parse.table->Find(u" Bedroom")->links.empty()); // exported without "links"
  const auto findings = Orvanel::Story::CheckStory(
      {.storyPath = "spaced-names.json", .table = parse.table.get(), .problems = &parse.problems});
  // The message after << is evaluated only when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(findings.empty()) << findings.front();
}

TEST_F(TwineFixturesTest, RawOutputWithEntitiesAndABrokenLink) {
  const auto parse = ParseFixture("twison-test-output.json", true);
  ASSERT_TRUE(parse.table);
  const LevelType& start = parse.table->at(0);
  EXPECT_EQ(Utf8(*start.name), "Start");
  // The two blanks in a row are those that stood on either side of a removed link; the removal
  // does not close the gap.
  EXPECT_EQ(Utf8(start.text), "This is the first node.\nThere is a  node, and a  node.");
  ASSERT_EQ(start.links.size(), 2U);
  EXPECT_EQ(Utf8(start.links[1].name), "third");
  EXPECT_EQ(Utf8(start.links[1].link), "another");
  const auto findings = Orvanel::Story::CheckStory({.storyPath = "twison-test-output.json",
                                                    .table = parse.table.get(),
                                                    .problems = &parse.problems});
  bool broken = false;
  for (const std::string& finding : findings) {
    broken = broken ||
             finding.find("leads to \"broken\", which no passage is named") != std::string::npos;
  }
  EXPECT_TRUE(broken);
}

TEST_F(TwineFixturesTest, LeadingBlankLinesAndMarkupTags) {
  const auto cat = ParseFixture("godot-cat.json");
  ASSERT_TRUE(cat.table);
  EXPECT_EQ(cat.table->size(), 9U);
  EXPECT_EQ(Utf8(*cat.table->at(0).name), "A wild cat appears.");
  // The line feeds before and between the removed links trail, so they go.
  EXPECT_EQ(Utf8(cat.table->at(0).text), "You see a wild cat.\nOmg so adorable. Much cute.");
  const auto dialog = ParseFixture("unity-dialog1.json");
  ASSERT_TRUE(dialog.table);
  EXPECT_EQ(dialog.table->at(0).links.size(), 6U);
  // The text ends in a blank, and only trailing line feeds are trimmed, so the line feeds and
  // blanks left between the six links all stay.
  EXPECT_EQ(Utf8(dialog.table->at(0).text), "Greetings stranger~\n\n\n\n\n \n \n ");
}

// The author tool as authors run it.
struct ToolRun {
  // Stays -1 when the pipe cannot be opened, and is -1 too when the process did not end by
  // exiting, for example on a signal. No real exit code is negative.
  int exitCode = -1;
  std::string out;
};

// The command goes through the shell, so `arguments` must already be quoted where needed; see
// Quote. Error output is discarded, and `out` holds standard output only.
ToolRun RunTool(const std::string& arguments) {
  const fs::path tool = fs::path(ORVANEL_BINARY_DIR) / "bin" / "orvanel-story";
  ToolRun run;
  FILE* pipe = ::popen(("'" + tool.string() + "' " + arguments + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  // Reads until the end of the output before pclose, so that a dump larger than the pipe can hold
  // does not leave the tool blocked or cut off. The count is passed to append because the buffer
  // has no terminating zero.
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    run.out.append(buffer.data(), got);
  }
  // pclose waits for the process and returns a wait status, not the exit code: on Linux an exit
  // with 2 arrives as 512, and WEXITSTATUS turns it back into 2.
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class StoryToolTest : public TwineFixturesTest {
protected:
  void SetUp() override {
    // The override replaces the base SetUp, so the fixture check has to be called by hand.
    TwineFixturesTest::SetUp();
    if (!fs::exists(fs::path(ORVANEL_BINARY_DIR) / "bin" / "orvanel-story")) {
      // A build without the tool is reported as skipped, not as failed.
      GTEST_SKIP() << "orvanel-story is not built";
    }
  }
  // Single quotes keep the shell from splitting a path at blanks or expanding "$". The path itself
  // must not contain a single quote.
  static std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }
};

TEST_F(StoryToolTest, DumpsEveryExportAsJsonWithAllFieldsInOrder) {
  for (const fs::path& file : FixtureFiles(".json")) {
    const ToolRun run = RunTool("dump " + Quote(file));
    ASSERT_EQ(run.exitCode, 0) << file;
    // ordered_json keeps the keys as the tool printed them; plain json would sort them and hide a
    // change of order.
    const auto dumped = nlohmann::ordered_json::parse(run.out);
    ASSERT_FALSE(dumped["passages"].empty()) << file;
    std::vector<std::string> keys;
    for (const auto& [key, value] : dumped["passages"][0].items()) {
      keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"text",      "name",        "pid",
                                              "character", "clothes",     "speaking_character",
                                              "audience",  "subscribers", "rating",
                                              "money",     "info_link",   "background",
                                              "type",      "timer",       "availableIf",
                                              "developer", "designer",    "product",
                                              "office",    "assistant",   "lawyer",
                                              "diamonds",  "links"}));
    // A field without a value is still written, as null, which is why the key list above can be
    // complete.
    EXPECT_TRUE(dumped["passages"][0]["pid"].is_null());
  }
}

// The exit codes checked here are 0 for no findings, 1 for findings, and 2 when the command or its
// input cannot be used.
TEST_F(StoryToolTest, ChecksAndRefusesBadInputWithExitCodes) {
  EXPECT_EQ(RunTool("check " + Quote(Fixtures / "spaced-names.json")).exitCode, 0);
  const ToolRun findings = RunTool("check " + Quote(Fixtures / "twison-test-output.json"));
  EXPECT_EQ(findings.exitCode, 1);
  // Each line starts with the file, the line and the column, then the kind.
  EXPECT_NE(findings.out.find("twison-test-output.json:"), std::string::npos);
  EXPECT_NE(findings.out.find(": warning: passage \"unattached\": cannot be reached"),
            std::string::npos)
      << findings.out;
  for (const fs::path& file : FixtureFiles(".html")) {
    // The pages may have findings, so both 0 and 1 are fine; only a refusal fails.
    EXPECT_NE(RunTool("check " + Quote(file)).exitCode, 2) << file;
    EXPECT_EQ(RunTool("dump " + Quote(file)).exitCode, 0) << file;
  }
  EXPECT_EQ(RunTool("dump /nonexistent.json").exitCode, 2);
  EXPECT_EQ(RunTool("frobnicate").exitCode, 2);
  EXPECT_EQ(RunTool("").exitCode, 2);
  // The story itself is readable; the asset directory that does not exist is enough for a 2.
  EXPECT_EQ(
      RunTool("check " + Quote(Fixtures / "godot-cat.json") + " --assets /nonexistent").exitCode,
      2);
}

TEST_F(StoryToolTest, InfoPrintsTheRowsOfAnInfoPassage) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  const fs::path dir =
      fs::temp_directory_path() / ("orvanel-tool-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "info.json") << R"json({"passages": [{"name": "Caf\u00e9 \ud83d\ude00",
                        "text": "(set: $Office= Loft \ud83d\ude00)(set: $Price= 900)"}]})json";
  const ToolRun run = RunTool("info " + Quote(dir / "info.json") + " 'Café 😀'");
  EXPECT_EQ(run.exitCode, 0);
  const auto rows = nlohmann::json::parse(run.out);
  // The rows come as two parallel lists: "Office" at index 0 belongs to "Loft 😀" at index 0. The
  // "$" and the blank after "=" are in neither.
  EXPECT_EQ(rows["Indicator"], (nlohmann::json{"Office", "Price"}));
  EXPECT_EQ(rows["Value"], (nlohmann::json{"Loft 😀", "900"}));
  // A name no info passage has is an error, not an empty list.
  const ToolRun nobody = RunTool("info " + Quote(dir / "info.json") + " Nobody");
  EXPECT_EQ(nobody.exitCode, 1);
  EXPECT_EQ(nobody.out, "");
  fs::remove_all(dir);
}

} // namespace

namespace {

TEST_F(StoryToolTest, ImportWritesTheJsonThatDumpsAsTheHtmlDoes) {
  const fs::path dir =
      fs::temp_directory_path() / ("orvanel-import-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const fs::path& page : FixtureFiles(".html")) {
    const ToolRun imported = RunTool("import " + Quote(page));
    ASSERT_EQ(imported.exitCode, 0) << page;
    // Opening the file again truncates it, so each page replaces the one before, and it is closed
    // by the time dump reads it.
    std::ofstream(dir / "story.json") << imported.out;
    EXPECT_EQ(RunTool("dump " + Quote(dir / "story.json")).out, RunTool("dump " + Quote(page)).out)
        << page;
  }
  // A story that is JSON already is refused as input to import.
  EXPECT_EQ(RunTool("import " + Quote(Fixtures / "godot-cat.json")).exitCode, 2);
  fs::remove_all(dir);
}

TEST_F(StoryToolTest, CheckPrintsOneJsonObjectPerLineForEditors) {
  const ToolRun run =
      RunTool("check --format json " + Quote(Fixtures / "twison-test-fixture.html"));
  EXPECT_EQ(run.exitCode, 1);
  std::size_t lines = 0;
  bool dangling = false;
  std::istringstream out(run.out);
  // Each line is parsed by itself, so an object spread over several lines, or an empty line, would
  // make parse throw. The loop header counts the lines.
  for (std::string line; std::getline(out, line); ++lines) {
    const auto finding = nlohmann::json::parse(line);
    if (finding["message"].get<std::string>().find("leads to \"broken\"") != std::string::npos) {
      dangling = true;
      EXPECT_EQ(finding["kind"], "error");
      EXPECT_EQ(finding["passage"], "unattached");
      EXPECT_EQ(finding["line"], 6);
    }
  }
  // More than one line is needed to show that findings are really separated by line breaks.
  EXPECT_GT(lines, 1U);
  EXPECT_TRUE(dangling) << run.out;
}

} // namespace
