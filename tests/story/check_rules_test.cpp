// The rule ids of the check's findings: each kind of fault names its rule in the text and the
// JSON, the author's guide lists every rule with its gravity, and --ignore silences one kind.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "story/story_check.hpp"

namespace {

namespace fs = std::filesystem;
using Orvanel::Story::Finding;
using Orvanel::Story::Rule;
using Orvanel::Story::RuleInfo;
using Orvanel::Story::RuleNamed;
using Orvanel::Story::Rules;

const fs::path Fixtures = fs::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures" / "check";
const fs::path Tool = fs::path(ORVANEL_BINARY_DIR) / "bin" / "orvanel-story";

struct ToolRun {
  // Stays -1 when the tool could not be started or was ended by a signal, a value that no normal
  // exit can give.
  int exitCode = -1;
  std::string out; // stdout and stderr
};

// Wraps an argument in single quotes for the shell, where only the single quote itself needs care:
// it closes the string, adds an escaped quote and opens it again, so it's becomes 'it'\''s'. An
// empty argument becomes '' and still reaches the tool as an argument, which the test of unknown
// rules needs.
std::string Quote(const std::string& argument) {
  std::string quoted = "'";
  for (const char c : argument) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

ToolRun RunTool(const std::vector<std::string>& arguments) {
  std::string command = Quote(Tool.string());
  for (const std::string& argument : arguments) {
    command += " " + Quote(argument);
  }
  ToolRun run;
  // popen reads only standard output, so 2>&1 joins the error output to it. Callers therefore have
  // to expect lines that are not findings.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  std::array<char, 4096> buffer{};
  // Reads until the pipe is at its end before pclose waits for the tool; a tool with a lot of
  // output would otherwise be stuck on a full pipe.
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    run.out.append(buffer.data(), n);
  }
  const int status = ::pclose(pipe);
  // pclose returns a wait status and not the exit code, which can be taken from it only if the
  // tool exited normally.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The stories that break every rule between them, as the check is run on each.
std::vector<std::vector<std::string>> FixtureRuns() {
  // Each entry is the arguments that follow "check"; the caller adds that word and its own
  // options. Only the first story comes with an info book.
  return {{(Fixtures / "every_rule.json").string(), "--info",
           (Fixtures / "every_rule_info.json").string()},
          {(Fixtures / "format_rules.twee").string()},
          {(Fixtures / "start_elsewhere.twee").string()},
          {(Fixtures / "no_start.json").string()}};
}

class CheckRulesTest : public testing::Test {
protected:
  void SetUp() override {
    if (!fs::exists(Tool)) {
      // A skip in SetUp also keeps the test's body from running, so a build without the tool
      // reports these tests as skipped, not failed. The RuleIds test does not start the tool and
      // so does not use this fixture.
      GTEST_SKIP() << "orvanel-story is not built";
    }
  }
};

TEST(RuleIds, AreKebabCaseUniqueAndListedInTheGuideWithTheirGravity) {
  std::ifstream guide(fs::path(ORVANEL_SOURCE_DIR) / "docs" / "authoring.md");
  ASSERT_TRUE(guide) << "docs/authoring.md";
  std::map<std::string, std::string> listed; // id -> gravity, from the guide's table of rules
  // Matches a table row that begins with an id in backquotes followed by a cell of lower case
  // words: the first group is the id, the second the gravity. Other lines of the guide are passed
  // over.
  const std::regex row(R"(^\| `([a-z-]+)` \| ([a-z ]+) \|)");
  for (std::string line; std::getline(guide, line);) {
    std::smatch match;
    if (std::regex_search(line, match, row)) {
      listed[match[1]] = match[2];
    }
  }
  std::set<std::string> ids;
  for (const RuleInfo& info : Rules()) {
    const std::string id(info.id);
    // Lower case words joined by single hyphens: "no-start" fits, while "no--start", "No-start"
    // and "no_start" do not.
    EXPECT_TRUE(std::regex_match(id, std::regex("[a-z]+(-[a-z]+)*"))) << id;
    EXPECT_TRUE(ids.insert(id).second) << id << " twice";
    // The id must lead back to the same rule, since --ignore is given ids as text.
    EXPECT_EQ(RuleNamed(id), info.rule) << id;
    // Has to be fatal: listed[id] below would add an empty entry for a missing id and so spoil the
    // comparison of sizes after the loop.
    ASSERT_TRUE(listed.count(id)) << id << " is not in the guide's table of rules";
    if (info.rule != Rule::NotListed) {
      EXPECT_EQ(listed[id], Finding::KindName(info.kind)) << id;
    }
  }
  // Every id was found in the guide above, so equal sizes mean the guide has no further rows.
  EXPECT_EQ(listed.size(), ids.size()) << "the guide lists a rule the check does not have";
  EXPECT_FALSE(RuleNamed("broken_link"));
  EXPECT_FALSE(RuleNamed(""));
}

// Each fixture passage breaks one rule: the finding about it names that rule, with the rule's
// gravity, in the JSON and at the end of its text line. Between them the fixtures break every
// rule but the count of findings not listed.
TEST_F(CheckRulesTest, EachKindOfFaultNamesItsRuleInTextAndJson) {
  struct Case {
    std::string rule;
    std::string passage; // "" for none (the story as a whole, or a passage without a name)
  };
  const std::vector<Case> cases = {
      {"assets-folder", ""},
      {"unread-value", "Values"},
      {"set-to-form", "Words"},
      {"blank-before-equals", "Equals"},
      {"blanks-before-operator", "Operator"},
      {"set-letter-case", "Case"},
      {"set-no-blank", "Colon"},
      {"rating-comma", "Comma"},
      {"repeated-info-link", "Repeated"},
      {"info-link-forms", "Forms"},
      {"unclosed-parenthesis", "Unclosed"},
      {"aside-in-text", "Aside"},
      {"broken-link", "Broken"},
      {"too-many-choices", "Choices"},
      {"duplicate-name", "Twice"},
      {"broken-info-link", "Info"},
      {"missing-picture", "Picture"},
      {"picture-name", "Key"},
      {"scrolls", "Long"},
      {"unreachable", "Orphan"},
      {"no-name", ""},
      {"not-an-object", ""},
      {"name-not-text", ""},
      {"info-row-label", "Bad"},
      {"info-row-zero", "Bad"},
      {"info-no-rows", "Empty"},
      {"start-renamed", "Start"},
      {"story-format", ""},
      {"hidden-code", ""},
      {"macro-choices", "Start"},
      {"unfollowed-navigation", "Start"},
      {"start-elsewhere", "Start"},
      {"no-start", "Start"},
  };
  // A multimap, because one rule may be found in several passages, and the expected passage only
  // has to be one of them.
  std::multimap<std::string, std::string> found; // rule -> passage, from the JSON
  std::set<std::string> inText;
  // Each run is copied, as the options are added to it: first for the text output, then with
  // --format json on top, so both outputs come from the same story and the same options.
  for (std::vector<std::string> run : FixtureRuns()) {
    run.insert(run.begin(), "check");
    run.push_back("--all");
    const ToolRun text = RunTool(run);
    for (const std::string& line : Lines(text.out)) {
      std::smatch match;
      // The rule must be the last thing on the line, in brackets after a blank, so brackets within
      // a message are not taken for it.
      if (std::regex_search(line, match, std::regex(R"( \[([a-z-]+)\]$)"))) {
        inText.insert(match[1]);
      } else if (line.find(": warning: ") != std::string::npos ||
                 line.find(": error: ") != std::string::npos) {
        ADD_FAILURE() << "a finding without its rule: " << line;
      }
    }
    run.insert(run.end(), {"--format", "json"});
    const ToolRun json = RunTool(run);
    for (const std::string& line : Lines(json.out)) {
      // With exceptions turned off, a line that is not JSON gives a discarded value instead of
      // ending the test, which matters because the tool's error output is mixed in.
      const auto object = nlohmann::json::parse(line, nullptr, false);
      if (object.is_discarded()) {
        continue; // what the tool says on the side (no fonts), not a finding
      }
      const std::string id = object.at("rule");
      const std::optional<Rule> rule = RuleNamed(id);
      ASSERT_TRUE(rule) << line;
      // Uses the rule's enum value as an index, so Rules() has to list the rules in the order of
      // the enumerators.
      EXPECT_EQ(object.at("kind"), Finding::KindName(Rules()[static_cast<std::size_t>(*rule)].kind))
          << line;
      // A finding without a passage has null in the JSON; it is stored as "", the form the cases
      // use for it.
      found.emplace(id, object.at("passage").is_null() ? "" : object.at("passage"));
    }
  }
  std::set<std::string> covered;
  for (const Case& c : cases) {
    covered.insert(c.rule);
    const auto [from, to] = found.equal_range(c.rule);
    bool there = false;
    for (auto it = from; it != to; ++it) {
      there = there || it->second == c.passage;
    }
    EXPECT_TRUE(there) << c.rule << " not found for passage \"" << c.passage << "\"";
    EXPECT_TRUE(inText.count(c.rule)) << c.rule << " not shown in the text";
  }
  // Turns the check around: a rule added without a case above fails here. The rule for findings
  // not listed is left out because these runs use --all; the next test covers it.
  for (const RuleInfo& info : Rules()) {
    EXPECT_TRUE(info.rule == Rule::NotListed || covered.count(std::string(info.id)))
        << info.id << " has no case";
  }
}

// --ignore leaves a kind out, and the exit code follows what is left; silencing the count of
// what is not listed hides that line but not the findings it counts.
TEST_F(CheckRulesTest, SilencingOneKindChangesWhatIsShownAndTheExitCode) {
  const std::string noStart = (Fixtures / "no_start.json").string();
  const std::string formats = (Fixtures / "format_rules.twee").string();
  // More kinds of finding than the text lists (each duplicate names another first passage).
  const fs::path many =
      fs::temp_directory_path() / ("orvanel-check-rules-" + std::to_string(::getpid()) + ".json");
  {
    nlohmann::json passages = nlohmann::json::array();
    passages.push_back({{"name", "Start"}, {"text", ""}, {"links", nlohmann::json::array()}});
    // With Start this makes 241 passages and 120 names used twice. None has links, so apart from
    // Start they are all unreachable too, which gives a second kind of finding in large numbers.
    for (int i = 0; i < 120; ++i) {
      for (int copy = 0; copy < 2; ++copy) {
        passages.push_back(
            {{"name", "P" + std::to_string(i)}, {"text", ""}, {"links", nlohmann::json::array()}});
      }
    }
    std::ofstream(many) << nlohmann::json{{"passages", passages}}.dump();
  }
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
  };
  // The exit code depends on which kinds are left, not on whether anything is shown: with only
  // assets-folder or macro-choices left it is 0, but unreachable alone gives 1. The cases also
  // place --ignore before and after the story and repeat it. Hiding not-listed keeps the code at
  // 1, since the duplicates it counts are still there.
  const std::vector<Case> cases = {
      {{noStart}, 1, {"[no-start]", "[assets-folder]"}, {}},
      {{noStart, "--ignore", "no-start"}, 0, {"[assets-folder]"}, {"[no-start]"}},
      {{"--ignore", "no-start", noStart, "--ignore", "assets-folder"},
       0,
       {},
       {"[no-start]", "[assets-folder]"}},
      {{formats, "--ignore", "unfollowed-navigation"},
       0,
       {"[macro-choices]"},
       {"[unfollowed-navigation]"}},
      {{formats, "--ignore", "macro-choices"}, 1, {"[unfollowed-navigation]"}, {"[macro-choices]"}},
      {{many.string()}, 1, {"[duplicate-name]", "[not-listed]"}, {}},
      {{many.string(), "--ignore", "not-listed"}, 1, {"[duplicate-name]"}, {"[not-listed]"}},
      {{many.string(), "--ignore", "duplicate-name"},
       1,
       {"[unreachable]"},
       {"[duplicate-name]", "[not-listed]"}},
      {{many.string(), "--ignore", "duplicate-name", "--ignore", "unreachable"},
       0,
       {},
       {"[duplicate-name]", "[not-listed]", "[unreachable]"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"check"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::string trace;
    for (const std::string& argument : c.arguments) {
      trace += " " + argument;
    }
    // Adds the arguments to any failure in this round of the loop, as the checks themselves do not
    // say which case they belong to.
    SCOPED_TRACE(trace);
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    for (const std::string& part : c.shown) {
      EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
    for (const std::string& part : c.notShown) {
      EXPECT_EQ(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
  }
  // A line that folds findings of one kind carries their rule.
  const ToolRun folded = RunTool({"check", many.string(), "--ignore", "duplicate-name"});
  bool foldedLine = false;
  for (const std::string& line : Lines(folded.out)) {
    if (line.find("more like the last") != std::string::npos) {
      foldedLine = true;
      EXPECT_TRUE(line.ends_with(" [unreachable]")) << line;
    }
  }
  // Without this, a change in the wording of the folded line would let the loop pass without
  // having tested anything.
  EXPECT_TRUE(foldedLine) << folded.out;
  fs::remove(many);
}

TEST_F(CheckRulesTest, AnUnknownRuleIsRefusedNamingIt) {
  // Covers an unknown word, a known id in the wrong letter case and an empty id. A valid --ignore
  // comes first each time, to show that one good id does not let a bad one through.
  for (const std::string id : {"nope", "Broken-Link", ""}) {
    const ToolRun run = RunTool({"check", (Fixtures / "no_start.json").string(), "--ignore",
                                 "broken-link", "--ignore", id});
    // Refusal has its own exit code, 2, apart from the 0 and 1 that a finished check returns.
    EXPECT_EQ(run.exitCode, 2) << id;
    EXPECT_NE(run.out.find("there is no rule \"" + id + "\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("broken-link"), std::string::npos) << "the rules are listed";
    EXPECT_EQ(run.out.find("[no-start]"), std::string::npos) << "nothing was checked";
  }
}

} // namespace
