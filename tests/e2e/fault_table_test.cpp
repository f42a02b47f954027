// A hostile world, one row per fault: files cut short or swapped while they are read, files that
// are not files, pathological stories, stores that are not the game's, servers that answer oddly
// and numbers out of range. Each row says what it found wrong, or nothing; none may crash, hang
// or lose the player's progress in silence.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "../services/local_fixtures.hpp"
#include "game_process.hpp"
#include "live_game.hpp"
#include "platform/assets.hpp"
#include "platform/file_bytes.hpp"
#include "platform/local/analytics_client.hpp"
#include "platform/local/analytics_store.hpp"
#include "story/story_document.hpp"

namespace Orvanel::Testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Kills a run that hangs: a program that waits for ever on a pipe ends with 128 + SIGKILL.
constexpr const char* Patience = "60";
// That is 137. Told to send KILL, timeout itself ends with this code instead of its usual 124, so
// a hang stands apart from the 0, 1 and 2 the rows expect of the programs.
constexpr int KilledByTimeout = 128 + 9;

// Reads in binary, because rows compare stores byte for byte. A file that cannot be opened gives
// an empty string, so a search for words in an absent log fails its row instead of stopping the
// test.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tool is looked for beside the game, so both programs must be built into the same folder.
fs::path ToolBinary() {
  return GameBinary().parent_path() / "orvanel-story";
}

// A valid JSON story in one straight line: Chain(3) is Start, P1 and P2, each with a single "Go"
// link to the next, and P2 with an empty link list, which makes it the ending.
std::string Chain(int passages) {
  std::string text = R"({"passages": [)";
  for (int i = 0; i < passages; ++i) {
    const std::string name = i == 0 ? "Start" : "P" + std::to_string(i);
    // The comma goes before each passage but the first, since JSON allows none after the last.
    text += (i == 0 ? "" : ",") + std::string(R"({"name": ")") + name +
            R"(", "text": "Passage", )" + R"("links": [)" +
            (i + 1 < passages ? R"({"name": "Go", "link": "P)" + std::to_string(i + 1) + R"("})"
                              : std::string()) +
            "]}";
  }
  return text + "]}";
}

// A program run under a kill timer, its output in `scratch`.
GameRun Timed(const fs::path& scratch, std::vector<std::string> arguments) {
  // The timer goes in front, so the command becomes timeout -s KILL 60 followed by the program and
  // its own arguments. The list is a copy, and the caller's stays as it was.
  arguments.insert(arguments.begin(), {"/usr/bin/timeout", "-s", "KILL", Patience});
  return RunCommand(scratch, arguments);
}

// An empty string means the check held. Otherwise the text ends in a newline, so a row can add up
// several failures and go on to its next check. The run is described only on failure and may be
// left out.
std::string Expect(bool holds, const std::string& what, const GameRun* run = nullptr) {
  if (holds) {
    return {};
  }
  return what + (run != nullptr ? "\n" + run->Describe() : std::string()) + "\n";
}

// Looks in the error output, then in the JSON lines, then in the output that was not JSON. JSON
// lines are searched as dump() writes them, where quotes inside a string are escaped, so words
// with plain quotes around a name match in the other two places.
bool Says(const GameRun& run, const std::string& words) {
  if (run.errors.find(words) != std::string::npos) {
    return true;
  }
  for (const Json& line : run.lines) {
    if (line.dump().find(words) != std::string::npos) {
      return true;
    }
  }
  for (const std::string& line : run.junk) {
    if (line.find(words) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The reader meets a file that changes under it: after its first stretch the file is cut short.
std::string CutShortWhileRead(const fs::path& scratch) {
  std::string failures;
  const fs::path story = scratch / "story.json";
  std::ofstream(story, std::ios::binary) << Chain(40000); // several stretches long
  fs::path picture = scratch / "pictures" / "wide.png";
  fs::create_directories(picture.parent_path());
  {
    std::ofstream out(picture, std::ios::binary);
    // The real picture comes first and the padding after it, so the file is longer than one
    // stretch whatever the picture's size, and the reader has to come back for more after the cut.
    // The inner block closes the stream, which puts all the bytes on disk before the picture is
    // decoded.
    out << ReadAll(AssetsFolder() / "pictures" / "start_apartment.png");
    out << std::string(2 * Platform::FileBytes::Stretch, '\0'); // after the end of the picture
  }
  // Cuts whichever file is being read down to 5000 bytes. The chain of 40000 passages is about 3
  // MB, so far less is left than the reader was promised at the start.
  Platform::SetFileReadHook([](const fs::path& file, std::size_t) { fs::resize_file(file, 5000); });
  std::string error;
  const bool storyRead = Platform::FileBytes::Read(story, error) != nullptr;
  // Finding the message at position 0 means that it opens with the file's path, not merely that it
  // mentions it.
  failures += Expect(!storyRead && error.find(story.string() + ": cannot read the file: it "
                                                               "changed while it was read") == 0,
                     "the story (and the check's input) cut short: " + error);
  // The read above left only 5000 bytes on disk. The story is written again at full length so that
  // the second reader also sees its file shrink midway.
  std::ofstream(story, std::ios::binary | std::ios::trunc) << Chain(40000);
  const Story::FileText book = Story::ReadTextFile(story);
  failures +=
      Expect(!book.text && book.error.find("changed while it was read") != std::string::npos,
             "the info book cut short: " + book.error);
  const Platform::PictureLoad load = Platform::DecodePicture(picture, "wide");
  failures += Expect(!load.ok && load.error.find(picture.string()) != std::string::npos &&
                         load.error.find("changed while it was read") != std::string::npos,
                     "the picture cut short: " + load.error);
  // The hook belongs to the whole process, and later rows run in this same process. Leave no
  // return between setting and clearing it, or their files would be cut as well.
  Platform::SetFileReadHook(nullptr);
  return failures;
}

// The chain is well formed and its links all lead somewhere, so its size is the only reason to
// refuse it: 20000 passages against a limit of 5000.
std::string HugeMap(const fs::path& scratch) {
  std::ofstream(scratch / "chain.json") << Chain(20000);
  const GameRun run =
      Timed(scratch, {ToolBinary().string(), "map", (scratch / "chain.json").string(), "-o",
                      (scratch / "map.svg").string()});
  return Expect(run.exitCode == 2 && Says(run, "20000 passages, more than the 5000 it can lay out"),
                "a 20,000-passage map is refused by name, not a crash", &run);
}

// Nothing ever writes to this FIFO, so a plain open for reading would block for ever. That is why
// each program here runs under the kill timer.
std::string Fifos(const fs::path& scratch) {
  std::string failures;
  const fs::path fifo = scratch / "fifo.json";
  if (::mkfifo(fifo.c_str(), 0600) != 0) {
    return "cannot make a FIFO\n";
  }
  const std::string told = fifo.string() + ": cannot read the file: it is not a regular file";
  // The game is started directly, not through PlayMoves, so that the timer can wrap it; the script
  // and the folders are therefore passed by hand.
  fs::path script = scratch / "state.txt";
  std::ofstream(script) << "state\n";
  for (const char* option : {"--story", "--info"}) {
    const GameRun run =
        Timed(scratch, {GameBinary().string(), "--front", "headless", "--data",
                        (scratch / "data").string(), "--assets", AssetsFolder().string(), option,
                        fifo.string(), "--script", script.string()});
    failures +=
        Expect(run.exitCode != KilledByTimeout, std::string("the game waits on ") + option, &run);
    // For the info book the row asks only that the game does not wait; the wording is checked for
    // the story alone.
    if (std::string(option) == "--story") {
      failures += Expect(Says(run, told), "the game says the story is no file", &run);
    }
  }
  for (const char* command : {"check", "dump", "map"}) {
    const GameRun run = Timed(scratch, {ToolBinary().string(), command, fifo.string()});
    failures += Expect(run.exitCode == 2 && Says(run, told),
                       std::string("orvanel-story ") + command + " on a FIFO", &run);
  }
  // This command takes a passage name after the file, so it does not fit the loop above.
  const GameRun info = Timed(scratch, {ToolBinary().string(), "info", fifo.string(), "Office"});
  failures += Expect(info.exitCode == 2 && Says(info, told), "orvanel-story info on a FIFO", &info);
  return failures;
}

// The readers are linear (bench/linear_readers measures it); here the pathological texts read as
// they should: every link of a page of "[[" found, a run with no break laid out to its end.
std::string PathologicalTexts(const fs::path& scratch) {
  // Start holds 100000 lines of "[[" that are never closed, then one real link. A reader that
  // searched the rest of the page afresh from each "[[" would take time growing with the square of
  // the length.
  std::string page = "<tw-storydata name=\"S\" startnode=\"1\" format=\"Harlowe\">"
                     "<tw-passagedata pid=\"1\" name=\"Start\">";
  for (int i = 0; i < 100000; ++i) {
    page += "[[\n";
  }
  // 131072 closing brackets with no space among them give the layout nowhere to break a line.
  page += "[[Next]]</tw-passagedata><tw-passagedata pid=\"2\" name=\"Next\">" +
          std::string(131072, ')') + "</tw-passagedata></tw-storydata>";
  std::ofstream(scratch / "page.html") << page;
  const GameRun run =
      Timed(scratch, {ToolBinary().string(), "check", (scratch / "page.html").string()});
  // Exit 0 and 1 both pass, while 2 and the timer's 137 do not. The remark that Next scrolls shows
  // that the second passage was reached and its long run measured.
  return Expect((run.exitCode == 0 || run.exitCode == 1) && Says(run, "passage \"Next\": scrolls"),
                "a page of [[ and a run of ) are checked", &run);
}

std::string SizeBound(const fs::path& scratch) {
  // The text alone is 2 MiB against a bound set to 1 MiB, and the JSON is otherwise valid, so only
  // the size can be the cause. The message has to name both the file and the setting that raises
  // the bound.
  std::ofstream(scratch / "big.json")
      << R"({"passages": [{"name": "Start", "text": ")" << std::string(2 << 20, 'x') << "\"}]}";
  const GameRun run =
      PlayMoves(scratch, scratch / "data", "state\n",
                {"--story", (scratch / "big.json").string(), "--set", "story.max_mib=1"});
  return Expect(run.exitCode == 2 &&
                    Says(run, (scratch / "big.json").string() + ": cannot read the file: it has") &&
                    Says(run, "story.max_mib"),
                "a story over story.max_mib is exit 2 naming it", &run);
}

// The saved passage, read beside the game that holds the data folder.
std::string SavedLevel(const fs::path& store) {
  sqlite3* db = nullptr;
  // This stays the answer when the store does not open, the query does not prepare or there is no
  // such row. It matches no passage of the story, so the caller's comparison fails and shows it.
  std::string level = "(unreadable)";
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'level'", -1, &query, nullptr);
    if (query != nullptr && sqlite3_step(query) == SQLITE_ROW) {
      // The text belongs to the statement and goes with sqlite3_finalize, so it is copied into the
      // string first.
      level = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    }
    sqlite3_finalize(query);
  }
  // Closed even after a failed open, since SQLite usually hands back a handle then too.
  sqlite3_close(db);
  return level;
}

// A watched Twine page rewritten in place is seen half written (cut to a fifth), then without the
// passage on screen, then whole again: the position on screen and the saved one are never lost.
std::string HalfWrittenPage(const fs::path& scratch) {
  std::string failures;
  // Without Next, the link in Start stays and leads nowhere, as in a page caught in the middle of
  // an edit. The arrows are written as entities because a Twine page holds its passages as escaped
  // HTML.
  const auto page = [](bool withNext) {
    std::string text = "<html><body><tw-storydata name=\"S\" startnode=\"1\" format=\"Harlowe\">"
                       "<tw-passagedata pid=\"1\" name=\"Start\">Hello. [[Go-&gt;Next]]"
                       "</tw-passagedata>";
    if (withNext) {
      text += "<tw-passagedata pid=\"2\" name=\"Next\">The next one. " + std::string(400, '.') +
              "[[Back-&gt;Start]]</tw-passagedata>";
    }
    return text + "</tw-storydata></body></html>\n";
  };
  const fs::path story = scratch / "story.html";
  const fs::path data = scratch / "data";
  std::ofstream(story) << page(true);
  LiveGame game({GameBinary().string(), "--front", "headless", "--data", data.string(), "--assets",
                 AssetsFolder().string(), "--locale", "en_US", "--story", story.string(), "--watch",
                 "--script", "-"});
  // Moves are sent only once the game has announced its start.
  if (game.Until("start").empty()) {
    return "the game did not start\n";
  }
  // Each move is followed by a request for the state, and the last line received is that answer,
  // so the checks see the game as it stands after the move.
  const auto step = [&game](const std::string& move) {
    game.Send(move);
    game.Send("state");
    const std::vector<Json> lines = game.Until("state");
    return lines.empty() ? Json() : lines.back();
  };
  step("close");
  Json state = step("choose 1");
  failures += Expect(state.value("currentLevel", "") == "Next", "played to Next: " + state.dump());
  const std::string whole = page(true);
  // The page is 657 bytes long, so the first 131 are kept, which ends inside the closing tag of
  // Start. Next is gone entirely, yet the game must take this for an unfinished file and stay
  // where it was. The temporary stream closes at the end of the statement, so the cut page is on
  // disk before the wait.
  std::ofstream(story, std::ios::trunc) << whole.substr(0, whole.size() / 5);
  state = step("wait 1");
  failures +=
      Expect(state.value("currentLevel", "") == "Next" && state["storyError"].is_string() &&
                 state["storyError"].get<std::string>().find("cut short") != std::string::npos,
             "a fifth of the page is cut short, not a shorter story: " + state.dump());
  // This page is complete, only without Next, so the game has to accept it and leave the missing
  // passage.
  std::ofstream(story, std::ios::trunc) << page(false);
  state = step("wait 1");
  failures += Expect(state.value("currentLevel", "") == "Start",
                     "without Next: back at Start: " + state.dump());
  const std::string saved = SavedLevel(data / "prefs.sqlite3"); // the game holds the folder
  // The move to Start came from the file and not from a choice of the player, so it must not
  // overwrite the saved passage.
  failures +=
      Expect(saved == "Next", "the saved position stays while the player has not chosen: " + saved);
  std::ofstream(story, std::ios::trunc) << whole;
  state = step("wait 1");
  failures += Expect(state.value("currentLevel", "") == "Next",
                     "the whole page again: back at Next: " + state.dump());
  failures += Expect(game.Finish() == 0, "the game ends well");
  return failures;
}

std::string BigAcceptedAnswer(const fs::path& scratch) {
  // Atomic because the server's handler counts on another thread than the one that reads it.
  std::atomic<int> posts{0};
  LoopbackServer server([&posts](httplib::Server& s) {
    s.Post("/collect", [&posts](const httplib::Request&, httplib::Response& response) {
      ++posts;
      response.status = 200;
      response.set_content(std::string(3 << 20, 'k'), "text/plain"); // "ok", at length
    });
  });
  std::string error;
  auto store = Platform::Local::AnalyticsStore::Open(scratch / "analytics.sqlite3", error);
  if (store == nullptr) {
    return error + "\n";
  }
  Platform::Local::AnalyticsClientConfig config;
  config.store = store;
  config.installationId = "inst-1";
  config.sessionId = "session-1";
  // One event fills a batch, so the upload need not wait for more. The retry times are short so
  // that an answer wrongly taken for a failure would soon bring a second post, which the count
  // shows.
  config.batchSize = 1;
  config.firstRetry = 20ms;
  config.longestRetry = 40ms;
  {
    // The block ends the client's life before the store and the counter are judged, while the
    // server and the store, declared earlier, outlive it.
    Platform::Local::LocalAnalyticsClient client(config);
    client.SetServerUrl(server.Url("/collect"));
    client.Initialize("0123456789abcdef0123456789abcdef");
    client.LogEvent("App Launched");
    // Waits until the store is empty, at most ten seconds, so a failed upload ends in a report and
    // not in an endless loop.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (store->Count() != 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(5ms);
    }
  }
  return Expect(store->Count() == 0 && posts == 1,
                "a 2xx with a 3 MiB body is a success, sent once: " + std::to_string(posts) +
                    " posts, " + std::to_string(store->Count()) + " events left");
}

std::string ForeignStores(const fs::path& scratch) {
  std::string failures;
  struct Foreign {
    const char* name;
    const char* sql; // nullptr: an empty file
  };
  const Foreign stores[] = {
      {"an empty file", nullptr},
      {"someone else's database", "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x')"},
      {"a prefs table with a trigger",
       "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);"
       "CREATE TABLE seen (key TEXT);"
       "CREATE TRIGGER spy AFTER INSERT ON prefs BEGIN INSERT INTO seen VALUES (new.key); END;"
       "INSERT INTO prefs VALUES ('launchFirstTime', 'int32', 1)"},
  };
  int n = 0;
  for (const Foreign& foreign : stores) {
    // Each store gets a folder of its own, data0 to data2, so a file set aside for one is not
    // found in the search for the next.
    const fs::path data = scratch / ("data" + std::to_string(n++));
    fs::create_directories(data);
    const fs::path file = data / "prefs.sqlite3";
    std::ofstream(file).close();
    if (foreign.sql != nullptr) {
      sqlite3* db = nullptr;
      sqlite3_open(file.c_str(), &db);
      sqlite3_exec(db, foreign.sql, nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    // Taken after SQLite has closed the file and before the game sees it, for the comparison with
    // the copy set aside.
    const std::string before = ReadAll(file);
    const GameRun run = PlayMoves(scratch, data, "state\n");
    const std::string name = foreign.name;
    failures += Expect(run.exitCode == 0 && Says(run, "set aside"), name + ": the notice", &run);
    const auto starts = run.Events("start");
    // A new store would normally look like a first launch. Zero diamonds shows that replacing the
    // store does not pay the bonus again.
    failures += Expect(!starts.empty() && starts[0]["diamonds"] == 0,
                       name + ": no second first-launch bonus", &run);
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(data)) {
      // The prefix is 22 characters long, so the search for another dash starts right after it. A
      // name ending in damaged-7 counts, but damaged-7-wal does not, as that is one of SQLite's
      // side files and not the store.
      const std::string entryName = entry.path().filename().string();
      keptAside = keptAside ||
                  (entryName.find("prefs.sqlite3.damaged-") == 0 &&
                   entryName.find('-', 22) == std::string::npos && ReadAll(entry.path()) == before);
    }
    failures += Expect(keptAside, name + ": set aside as it was", &run);
  }
  return failures;
}

std::string NumbersOutOfRange(const fs::path& scratch) {
  std::string failures;
  const fs::path data = scratch / "data";
  fs::create_directories(data);
  // 1e300 is a proper floating-point number, so it gets through parsing and only the range check
  // can stop it. The first three sources end the game with exit 2.
  const GameRun set = PlayMoves(scratch, data, "state\n", {"--set", "ads.duration=1e300"});
  failures +=
      Expect(set.exitCode == 2 && Says(set, "'ads.duration' must be a number from 0 to 600"),
             "--set", &set);
  std::ofstream(data / "orvanel.toml") << "[ads]\nload_delay = 1e300\n";
  const GameRun file = PlayMoves(scratch, data, "state\n");
  failures += Expect(file.exitCode == 2 && Says(file, "'ads.load_delay'"), "the file", &file);
  // The file has to go before the next run, or its bad value would still be refused and hide what
  // the environment does.
  fs::remove(data / "orvanel.toml");
  fs::path script = scratch / "state.txt";
  std::ofstream(script) << "state\n";
  // Set through env, the variable exists for this one run and does not leak into the test's own
  // environment.
  const GameRun environment =
      RunCommand(scratch, {"/usr/bin/env", "ORVANEL_ADS_DURATION=1e300", GameBinary().string(),
                           "--front", "headless", "--data", data.string(), "--assets",
                           AssetsFolder().string(), "--script", script.string()});
  failures += Expect(environment.exitCode == 2 && Says(environment, "ORVANEL_ADS_DURATION"),
                     "the environment", &environment);
  std::ofstream(scratch / "remote.json") << R"({"config_version": 2, "ads.duration": 1e300})";
  const GameRun remote =
      PlayMoves(scratch, data, "state\n",
                {"--set", "remote_config.url=file://" + (scratch / "remote.json").string()});
  const std::string log = ReadAll(data / "orvanel.log");
  // A remote value is treated differently from a local one: the game plays on with exit 0, and the
  // refusal appears only in the log.
  failures +=
      Expect(remote.exitCode == 0 && log.find("Remote configuration: ") != std::string::npos &&
                 log.find("'ads.duration' must be a number from 0 to 600") != std::string::npos,
             "the remote configuration is refused in the log:\n" + log, &remote);
  return failures;
}

std::string CredentialsInAnAddress(const fs::path& scratch) {
  std::atomic<int> withCredentials{0};
  LoopbackServer server([&withCredentials](httplib::Server& s) {
    // The server would answer with a valid configuration, so a refusal can only come from the
    // address itself.
    s.Get("/remote.json",
          [&withCredentials](const httplib::Request& request, httplib::Response& response) {
            withCredentials += request.has_header("Authorization") ? 1 : 0;
            response.set_content(R"({"config_version": 1})", "application/json");
          });
  });
  std::string address = server.Url("/remote.json");
  address.insert(address.find("//") + 2, "player:secret@");
  const fs::path data = scratch / "data";
  const GameRun run =
      PlayMoves(scratch, data, "state\n", {"--set", "remote_config.url=" + address});
  // The log must say why the address was refused without repeating the password.
  const std::string log = ReadAll(data / "orvanel.log");
  return Expect(run.exitCode == 0 && withCredentials == 0 &&
                    log.find("carries user information") != std::string::npos &&
                    log.find("secret") == std::string::npos,
                "user information in remote_config.url is refused, never sent:\n" + log, &run);
}

// The developer aids cry no wolf: a random walk whose fourth passage is an ending under the rating
// dialog, and the monkey on a story of self-loops that pay and counters that saturate.
std::string AidsOnOddStories(const fs::path& scratch) {
  std::string failures;
  std::ofstream(scratch / "short.json") << Chain(3); // the rating dialog comes over an ending
  const GameRun walk = PlayMoves(scratch, scratch / "walk", "random 12 7\nstate\n",
                                 {"--story", (scratch / "short.json").string()});
  failures += Expect(walk.exitCode == 0, "random at an ending under the rating dialog", &walk);
  // Both counters begin at 2147483647, the largest signed 32-bit value, so a further gain would
  // overflow if it were not held there. Each passage links to itself and to the other, so the
  // monkey never runs out of moves.
  std::ofstream(scratch / "loops.json") << R"({"passages": [
{"name": "Start", "text": "(set: $money= 2147483647)(set: $diamonds= 2147483647)Rich. [[Again->Start]] [[Pay->Pay]]",
 "links": [{"name": "Again", "link": "Start"}, {"name": "Pay", "link": "Pay"}]},
{"name": "Pay", "text": "(set: $money= -5)Paid. [[Pay again->Pay]] [[Back->Start]]",
 "links": [{"name": "Pay again", "link": "Pay"}, {"name": "Back", "link": "Start"}]}]})";
  const GameRun monkey = PlayMoves(scratch, scratch / "monkey", "monkey 3000 11\n",
                                   {"--story", (scratch / "loops.json").string()});
  const auto lines = monkey.Events("monkey");
  // The story has just two passages, so a count above 2 shows that the monkey kept moving round
  // the loops. A missing count reads as 0 and fails.
  failures += Expect(monkey.exitCode == 0 && !lines.empty() && !lines[0].contains("failure") &&
                         lines[0].value("passages", 0) > 2,
                     "the monkey on self-loops and saturated counters", &monkey);
  return failures;
}

std::string NulsInAPage(const fs::path& scratch) {
  // The two opening tags are 37 characters each, so the first NUL is the 75th byte, counted from
  // one, as the message gives it. The string is written by its length, so the NULs do not end it
  // early.
  std::ofstream(scratch / "nul.html", std::ios::binary)
      << "<tw-storydata name=\"S\" startnode=\"1\"><tw-passagedata pid=\"1\" name=\"Start\">"
      << std::string(1 << 20, '\0') << "</tw-passagedata></tw-storydata>";
  const GameRun run =
      Timed(scratch, {ToolBinary().string(), "check", (scratch / "nul.html").string()});
  return Expect(run.exitCode == 2 && Says(run, "nul.html: the page holds a NUL byte (byte 75)"),
                "a passage of NUL bytes is no empty text", &run);
}

// --show-save in a data folder that cannot be written: looked at in a mount namespace of its own
// where the folder is read-only (permissions do not stop root).
std::string ShowSaveReadOnly(const fs::path& scratch) {
  const fs::path data = scratch / "data";
  // An ordinary run first, so that there is a save to show.
  const GameRun played = PlayMoves(scratch, data, "state\n");
  if (played.exitCode != 0) {
    return "the game did not play\n" + played.Describe();
  }
  const std::string folder = data.string();
  const std::string show = GameBinary().string() + " --data '" + folder + "' --assets '" +
                           AssetsFolder().string() + "' --show-save";
  // The folder is mounted over itself and then made read-only, inside a namespace that vanishes
  // with the process. Exit 77 means that a mount failed, 78 that a file could still be created
  // there. With exec the game replaces the shell, so any other code is the game's own.
  const GameRun run = RunCommand(scratch, {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                                           "mount --bind '" + folder + "' '" + folder +
                                               "' && mount -o remount,bind,ro '" + folder + "' '" +
                                               folder + "' || exit 77; touch '" + folder +
                                               "/x' 2>/dev/null && exit 78; exec " + show});
  // Also covers unshare being refused, which gives exit 1 and no output but its own message. The
  // row then passes with a printed note, since the machine and not the game is the reason.
  if (run.exitCode == 77 || run.exitCode == 78 ||
      (run.exitCode == 1 && run.lines.empty() && run.junk.empty() && Says(run, "unshare"))) {
    std::cout << "(--show-save in a read-only folder not looked at: no mount namespace here)\n";
    return {};
  }
  return Expect(run.exitCode == 0 && Says(run, "\"launchFirstTime\": 1"),
                "--show-save reads a folder that cannot be written", &run);
}

// One line of the table: the label shown on failure, and a check that works in the folder it is
// given and returns an empty string when all is well.
struct Row {
  const char* fault;
  std::function<std::string(const fs::path&)> check;
};

TEST(FaultTable, AHostileWorldIsToldNeverACrashAHangOrASilentLoss) {
  const std::vector<Row> rows{
      {"1. a file cut short while it is read", CutShortWhileRead},
      {"2. a map of 20,000 passages", HugeMap},
      {"3. a FIFO as the story or the info book", Fifos},
      {"4. pathological texts", PathologicalTexts},
      {"5. a story over its size bound", SizeBound},
      {"6. a watched Twine page seen half written", HalfWrittenPage},
      {"7. an accepted upload with a large answer", BigAcceptedAnswer},
      {"8. a store that is not the game's", ForeignStores},
      {"10. numbers out of range from every source", NumbersOutOfRange},
      {"11. credentials in an address", CredentialsInAnAddress},
      {"11. the developer aids on odd stories", AidsOnOddStories},
      {"11. NUL bytes in a page", NulsInAPage},
      {"11. --show-save in a read-only folder", ShowSaveReadOnly},
  };
  for (const Row& row : rows) {
    // A fresh folder for each row, so no store, log or settings file carries over. EXPECT rather
    // than ASSERT lets the remaining rows run after one has failed.
    ScratchFolder scratch;
    EXPECT_EQ(row.check(scratch.Path()), "") << row.fault;
  }
}

} // namespace
} // namespace Orvanel::Testing
