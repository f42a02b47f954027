// Scripted play: moves, the JSON lines it prints, bad moves, and a route played from a fresh data
// folder, quit and resumed; a long random walk whose memory stays flat.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>

#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/script_runner.hpp"
#include "flow_world.hpp"
#include "platform/assets.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"

namespace Orvanel::FlowTest {
namespace {

using Json = nlohmann::json;

// Feeds small scripts of moves to App::RunScript on a launched game and checks the JSON it prints,
// one object per line. Most tests go through Play, which parses the lines, then Events, which
// reduces them to a list of names; single fields are then read by line index, so the order of
// events has to hold first. The end to end test runs a route, closes the game and starts it again
// on the same data folder. The random walk bypasses Play and only counts its output, so that
// stored lines do not disturb the memory measurement.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(ORVANEL_SOURCE_DIR) + "/tests/flow/fixtures/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file that cannot be opened gives an empty string without an error here; the failure shows
// later, when the game is launched on it or its output is checked.
std::string AssetFile(const std::string& name) {
  std::ifstream in(std::string(ORVANEL_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one script run left behind: the exit code, each output line parsed, and the error text as
// written.
struct Played {
  int exit = -1;
  std::vector<Json> lines;
  std::string errors;
};

Played Play(Launch& game, const std::string& script) {
  std::istringstream moves(script);
  std::ostringstream out;
  std::ostringstream errors;
  App::ScriptOptions options;
  // Becomes the prefix of error messages, as in "test.script:4: there is no choice 3".
  options.scriptName = "test.script";
  // The options hold only a pointer, so the stream must outlive the RunScript call.
  options.errors = &errors;
  Played played;
  played.exit = App::RunScript(game.engine, game.screen, moves, out, options);
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    // Throws on a line that is not valid JSON, so stray text in the output fails the test at once.
    played.lines.push_back(Json::parse(line));
  }
  played.errors = errors.str();
  return played;
}

std::vector<std::string> Events(const Played& played) {
  std::vector<std::string> events;
  for (const Json& line : played.lines) {
    std::string event = line["event"];
    // Refusals carry their reason, as in "refused:money", so that a list of events tells one kind
    // of refusal from another.
    if (event == "refused") {
      event += ":" + line["reason"].get<std::string>();
    }
    events.push_back(event);
  }
  return events;
}

class ScriptedRoute : public ::testing::Test {
protected:
  // Left as a first launch on purpose: the start line is expected to report the first launch panel
  // as open.
  Device device;
  const std::string story = Fixture("script_story.json");
  const std::string info = Fixture("script_info.json");
};

TEST_F(ScriptedRoute, PrintsOneLinePerEventWithTheStateOfTheScreen) {
  Launch game(device, story, "script_story.json", info);
  Played played = Play(game, Fixture("route.script"));
  ASSERT_EQ(played.exit, App::ScriptOk) << played.errors;
  // The indices used below follow this list: 0 is start, 2 the money refusal, 3 and 4 the two
  // passages, 5 and 6 the later refusals, 7 the last state.
  EXPECT_EQ(Events(played),
            (std::vector<std::string>{"start", "state", "refused:money", "passage", "passage",
                                      "refused:diamonds", "refused:missing", "state", "end"}));
  const Json& start = played.lines[0];
  EXPECT_EQ(start["currentLevel"], "Start");
  EXPECT_EQ(start["diamonds"], 10);
  EXPECT_EQ(start["panels"]["firstLaunch"], true);
  EXPECT_EQ(start["portrait"]["left"], "you");
  EXPECT_EQ(start["portrait"]["right"], nullptr);
  EXPECT_EQ(start["portrait"]["last"], "you");
  EXPECT_EQ(start["background"], "start_apartment");
  ASSERT_EQ(start["buttons"].size(), 2U);
  // Whole objects are compared, so an extra or missing field fails too, while the order of the
  // fields does not matter.
  EXPECT_EQ(start["buttons"][0], (Json{{"caption", "Rent an office"},
                                       {"type", "Info_Link"},
                                       {"link", "Office"},
                                       {"info_link", "info_office_medium"}}));
  EXPECT_EQ(start["buttons"][1]["type"], "Default");
  EXPECT_EQ(start["picker"], nullptr);

  const Json& refusedMoney = played.lines[2];
  EXPECT_EQ(refusedMoney["link"], "Office");
  // This refusal happened while the picker was open, so its line describes the picker, where the
  // start line has null.
  ASSERT_TRUE(refusedMoney["picker"].is_object()) << refusedMoney.dump();
  EXPECT_EQ(refusedMoney["picker"]["rows"][0],
            (Json{{"name", "Office"}, {"text", "Harbour Loft"}}));
  EXPECT_EQ(refusedMoney["picker"]["picture"], "info_start_office_medium");

  const Json& walk = played.lines[3];
  EXPECT_EQ(walk["currentLevel"], "Walk");
  EXPECT_EQ(walk["money"], 300);
  EXPECT_EQ(walk["moneyText"], "$ 300");
  EXPECT_EQ(walk["ratingText"], "30");
  EXPECT_EQ(walk["ratingColour"], "yellow");
  EXPECT_EQ(walk["name"], "Jordan Vance");
  EXPECT_EQ(walk["portrait"]["right"], "jordan_vance");
  EXPECT_EQ(walk["portrait"]["left"], nullptr);
  EXPECT_EQ(walk["background"], "street");
  EXPECT_EQ(walk["scenesCount"], 1);

  const Json& office = played.lines[4];
  // Down from 300 on the line before. The refusal that follows must leave the 200 untouched.
  EXPECT_EQ(office["money"], 200);
  EXPECT_EQ(office["name"], "Teddy Orwin");
  EXPECT_EQ(office["background"], "info_start_office_medium");
  EXPECT_EQ(office["ratingColour"], "green");

  const Json& refusedDiamonds = played.lines[5];
  // Being short of diamonds opens the diamonds panel; by the state line two entries later it is
  // closed again.
  EXPECT_EQ(refusedDiamonds["panels"]["diamonds"], true);
  EXPECT_EQ(refusedDiamonds["money"], 200);
  EXPECT_EQ(played.lines[6]["link"], "Nowhere");
  EXPECT_EQ(played.lines[7]["panels"]["diamonds"], false);
}

struct BadMove {
  // Used as the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  std::string script;
  int exit;
  // Only a part of the expected message: it is searched for in the error text, so a case may give
  // just the file and line.
  std::string error;
};

class BadMoves : public ::testing::TestWithParam<BadMove> {};

TEST_P(BadMoves, AreErrorsNamingTheLine) {
  const BadMove& c = GetParam();
  Device device;
  NotFirstLaunch(device);
  Launch game(device, Fixture("script_story.json"), "script_story.json",
              Fixture("script_info.json"));
  Played played = Play(game, c.script);
  EXPECT_EQ(played.exit, c.exit);
  EXPECT_NE(played.errors.find(c.error), std::string::npos) << played.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, BadMoves,
    ::testing::Values(BadMove{"NoSuchButton", "state\n# fine so far\n\nchoose 3\n", 3,
                              "test.script:4: there is no choice 3"},
                      BadMove{"ButtonZero", "choose 0\n", 3, "test.script:1:"},
                      BadMove{"PickWithThePickerClosed", "pick\n", 3,
                              "test.script:1: pick: the picker is not open"},
                      BadMove{"BackWithThePickerClosed", "wait 1\nback\n", 3, "test.script:2:"},
                      BadMove{"CloseWithNothingOpen", "close\n", 3, "test.script:1:"},
                      BadMove{"UnknownMove", "dance\n", 3, "unknown move \"dance\""},
                      BadMove{"WaitWithoutSeconds", "wait soon\n", 3, "test.script:1:"},
                      BadMove{"ScreenshotWithoutAFrontEnd", "screenshot shot.png\n", 3,
                              "test.script:1: screenshot"},
                      BadMove{"TapWhileHidden", "hide\nchoose 1\n", 3,
                              "test.script:2: choice 1 cannot be tapped while the game is hidden"},
                      BadMove{"ChoiceCoveredByAPanel", "diamonds\nchoose 1\n", 3,
                              "test.script:2: choice 1 cannot be tapped now"},
                      BadMove{"JumpToAPassageTheStoryLacks", "jump Nowhere\n", 3,
                              "test.script:1: jump: the story has no passage \"Nowhere\""},
                      BadMove{"WaitBeyondAnHour", "wait 1e9\n", 3,
                              "test.script:1: wait 1e9: at most 3600 seconds"}),
    [](const auto& info) { return info.param.name; });

TEST(Script, JumpWalkHideAndShow) {
  Device device;
  NotFirstLaunch(device);
  // Put in the store before the launch, so that the game starts with it.
  device.prefs->SetInt("money", 1000);
  Launch game(device, Fixture("script_story.json"), "script_story.json",
              Fixture("script_info.json"));
  // The state move still answers while the game is hidden, and the five seconds of waiting print
  // nothing.
  Played played = Play(game, "jump Office\nhide\nwait 5\nstate\nshow\nwalk\nstate\n");
  ASSERT_EQ(played.exit, App::ScriptOk) << played.errors;
  std::vector<std::string> events = Events(played);
  // The jump, the walk over the four passages, each saved once after the other.
  EXPECT_EQ(events, (std::vector<std::string>{"start", "passage", "state", "passage", "passage",
                                              "passage", "passage", "state", "end"}));
  EXPECT_EQ(played.lines[1]["currentLevel"], "Office");
  EXPECT_EQ(played.lines[7]["currentLevel"], "Pitch");
  // One passage from the jump and four from the walk.
  EXPECT_EQ(played.lines[7]["scenesCount"], 5);
}

// The keyboard's way: the focus walks the top bar (the diamonds' "+", History, Menu) before the
// choices, stays on its choice through the passage change, and Enter on a focused choice plays as
// choose does.
TEST(Script, EnterOnAFocusedChoiceIsTheSameMoveAsChoose) {
  const std::string byButtons = "choose 2\nchoose 2\nstate\n";
  // Three Tabs cross the top bar and two more reach choice 2, where Enter plays it. In the next
  // passage Shift+Tab steps back to choice 1 and Down returns to choice 2, so both scripts play
  // choice 2 twice.
  const std::string byFocus = "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Enter\n"
                              "key Shift+Tab\nkey Down\nkey Enter\nstate\n";
  std::vector<Json> results;
  for (const std::string& script : {byButtons, byFocus}) {
    // A fresh device for each script, or the second would resume where the first one stopped.
    Device device;
    NotFirstLaunch(device);
    Launch game(device, Fixture("script_story.json"), "script_story.json",
                Fixture("script_info.json"));
    Played played = Play(game, script);
    ASSERT_EQ(played.exit, App::ScriptOk) << played.errors;
    ASSERT_EQ(Events(played),
              (std::vector<std::string>{"start", "passage", "passage", "state", "end"}));
    // Index 3 is the state line, after the start and two passages.
    results.push_back(played.lines[3]);
  }
  EXPECT_EQ(results[0]["currentLevel"], "Office");
  EXPECT_EQ(results[0], results[1]);
}

// A coroutine that keeps the bare pointer while it waits, so the controller must still exist half
// a second later.
Platform::Sequence RewardLater(MainViewController* controller) {
  co_await Platform::WaitSeconds(0.5);
  controller->AdDiamondPaid();
}

TEST(Script, AnEarnedRewardIsALineOfItsOwn) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, Fixture("script_story.json"), "script_story.json",
              Fixture("script_info.json"));
  // The sequence advances with the engine's time, which the script's wait moves on. The reward
  // falls due at 0.5 seconds, inside the one second wait, and so comes before the end line.
  game.engine.Create<Platform::Object>().StartSequence(RewardLater(game.controller));
  Played played = Play(game, "wait 1\n");
  ASSERT_EQ(played.exit, App::ScriptOk) << played.errors;
  EXPECT_EQ(Events(played), (std::vector<std::string>{"start", "reward", "end"}));
  EXPECT_EQ(played.lines[1]["diamonds"], 1);
}

// Pictures on disk and the store in a data folder: the game as the player has it.
class EndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name keep runs side by side out of each other's folders. Whatever an
    // earlier run left under the same name is removed first.
    root = std::filesystem::temp_directory_path() /
           ("orvanel-flow-e2e-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "assets" / "pictures");
    std::filesystem::create_directories(root / "data");
    // The same tiny picture is written under each key; the state lines name pictures by key, so
    // their content does not matter.
    for (const char* key : {"start_apartment", "you", "street", "jordan_vance",
                            "info_start_office_medium", "Teddy Orwin", "fund_employee"}) {
      // The temporary stream is closed at the end of the statement, so each file is complete
      // before the next begins. Png must stay an array here: sizeof on a pointer would give the
      // wrong length.
      std::ofstream(root / "assets" / "pictures" / (std::string(key) + ".png"), std::ios::binary)
          .write(reinterpret_cast<const char*>(Png), sizeof Png);
    }
  }
  // Runs after the test body has ended and its local game and device are gone, and also when an
  // assertion stopped the body early.
  void TearDown() override { std::filesystem::remove_all(root); }

  // A launch on a device whose store and pictures are files.
  std::unique_ptr<Device> Boot() {
    auto device = std::make_unique<Device>();
    std::string error;
    device->prefs = Platform::SqlitePreferences::Open(root / "data" / "prefs.sqlite3", error);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_NE(device->prefs, nullptr) << error;
    device->pictures = std::make_shared<Platform::FileAssets>(root / "assets");
    return device;
  }

  // A 2 x 1 picture.
  static constexpr unsigned char Png[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
      0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
      0xcf, 0xc0, 0xf0, 0x1f, 0x04, 0x01, 0x10, 0xf8, 0x03, 0xfd, 0x4e, 0x95, 0xc1, 0x6f, 0x00,
      0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

  std::filesystem::path root;
  const std::string story = Fixture("script_story.json");
  const std::string info = Fixture("script_info.json");
};

// The state the player would see again, without what belongs to one launch.
Json Resumable(Json state) {
  state.erase("event");
  state.erase("scenesCount");
  state.erase("refusal"); // a refusal line is said once, not kept
  return state;
}

TEST_F(EndToEnd, ARoutePlayedFromAFreshFolderResumesAtTheSamePassageWithTheSameState) {
  Json before;
  {
    // The inner block ends the first launch before the second one opens the same database, so the
    // comparison rests on what was written to disk. The game is destroyed before the device it was
    // launched on.
    auto device = Boot();
    Launch game(*device, story, "script_story.json", info);
    Played played = Play(game, Fixture("route.script"));
    ASSERT_EQ(played.exit, App::ScriptOk) << played.errors;
    ASSERT_GE(played.lines.size(), 2U);
    // The last line is "end", so the final state is the one before it.
    before = played.lines[played.lines.size() - 2];
    ASSERT_EQ(before["event"], "state");
  }
  auto device = Boot();
  Launch again(*device, story, "script_story.json", info);
  Played resumed = Play(again, "state\n");
  ASSERT_EQ(resumed.exit, App::ScriptOk) << resumed.errors;
  ASSERT_EQ(Events(resumed), (std::vector<std::string>{"start", "state", "end"}));
  // The very first line of the new launch must already match, before any move is made; the state
  // line then confirms it.
  EXPECT_EQ(Resumable(resumed.lines[0]), Resumable(before));
  EXPECT_EQ(Resumable(resumed.lines[1]), Resumable(before));
  EXPECT_EQ(resumed.lines[1]["currentLevel"], "Office");
  EXPECT_EQ(resumed.lines[1]["diamonds"], 10);
  EXPECT_EQ(resumed.lines[1]["panels"]["firstLaunch"], false);
}

// Counts what is written and keeps nothing, so that the walk's own output does not grow.
class CountingBuffer : public std::streambuf {
public:
  std::size_t lines = 0;

protected:
  // No buffer area is set, so single characters arrive here one at a time. Returning the character
  // tells the stream that it was written.
  int overflow(int c) override {
    if (c == '\n') {
      ++lines;
    }
    return c;
  }
  // Whole strings arrive here and are passed on one character at a time, so newlines are counted
  // in one place. Returning less than n would put the stream into a failed state.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) {
      overflow(s[i]);
    }
    return n;
  }
};

constexpr bool UnderAddressSanitizer = ORVANEL_UNDER_SANITIZERS;

// Reads the Linux process status. From "VmRSS:   20480 kB" the six characters of the label are cut
// off, and stol skips the blanks and stops before the unit, giving 20480. Without such a line the
// result is -1.
long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

int RandomMoves(Launch& game, long long taps, std::uint64_t seed, CountingBuffer& buffer) {
  // The stream does not own the buffer, so the caller can pass the same one again and its line
  // count runs on across walks.
  std::ostream out(&buffer);
  // The seed is part of the move, for instance "random 1000 7", so that a failing walk can be
  // repeated.
  std::istringstream moves("random " + std::to_string(taps) + " " + std::to_string(seed) + "\n");
  std::ostringstream errors;
  App::ScriptOptions options;
  options.errors = &errors;
  int exit = App::RunScript(game.engine, game.screen, moves, out, options);
  EXPECT_EQ(exit, App::ScriptOk) << errors.str();
  return exit;
}

TEST(RandomWalk, TenThousandMovesOverTheDemoStoryKeepMemoryFlat) {
  Device device;
  Launch game(device, AssetFile("story.json"), "story.json", AssetFile("info.json"));
  CountingBuffer buffer;
  RandomMoves(game, 1000, 7, buffer); // warm-up: every picture and passage seen once
  long warm = ResidentKilobytes();
  // Under AddressSanitizer resident memory says nothing (see below) and ten thousand moves take
  // minutes: a shorter walk still gives LeakSanitizer every kind of move to check.
  const long long later = UnderAddressSanitizer ? 1000 : 9000;
  // Another seed, so that this walk does not simply repeat the warm-up.
  RandomMoves(game, later, 8, buffer);
  long after = ResidentKilobytes();
  std::printf("random walk: %zu lines, %d transitions, resident %ld kB after 1000 moves, %ld kB "
              "after %lld\n",
              buffer.lines, game.controller->scenesCount, warm, after, 1000 + later);
  // Shows that the walk really got somewhere, since flat memory would prove nothing if the moves
  // did nothing. For 10000 moves this asks for more than 2000 lines and, below, more than 1000
  // transitions; for the shorter walk of 2000 it is 400 and 200.
  EXPECT_GT(buffer.lines, static_cast<std::size_t>((1000 + later) / 5));
  EXPECT_GT(game.controller->scenesCount, (1000 + later) / 10);
  // A leak of a few hundred bytes per move would show as megabytes here. Under AddressSanitizer
  // freed memory waits in its quarantine, so resident memory says nothing; LeakSanitizer checks
  // that build at exit instead.
  if (!UnderAddressSanitizer) {
    // 2048 kB over 9000 moves allows about 233 bytes of growth per move.
    EXPECT_LT(after - warm, 2048) << "resident memory grew from " << warm << " kB to " << after
                                  << " kB";
  }
}

} // namespace
} // namespace Orvanel::FlowTest
