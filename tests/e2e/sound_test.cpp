// Music and sounds of the real game: what a route plays, read from its state lines (headless),
// and what the window writes through SDL's disk audio driver (a file of 16-bit samples in place
// of a sound card): heard with sound on, silent while the game is hidden, silent when muted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game_process.hpp"

namespace Orvanel::Testing {
namespace {

namespace fs = std::filesystem;

// at() throws when a line has no "sounds" key, so a missing list fails the test instead of passing
// for a silent one.
std::vector<std::string> Sounds(const Json& line) {
  return line.at("sounds").get<std::vector<std::string>>();
}

bool Has(const std::vector<std::string>& sounds, const std::string& sound) {
  return std::find(sounds.begin(), sounds.end(), sound) != sounds.end();
}

// The demo's assets, linked into `folder`, with an empty music folder of its own.
fs::path AssetsWithoutMusic(const fs::path& folder) {
  // This makes `folder` itself too, which must exist before anything is linked into it. The music
  // folder is a real one rather than a link, so a test can put a file of its own there and leave
  // the demo's assets alone.
  fs::create_directories(folder / "music");
  for (const auto& entry : fs::directory_iterator(AssetsFolder())) {
    if (entry.path().filename() != "music") {
      // The link keeps the entry's path as it stands, and a relative one would be looked up from
      // `folder`, so AssetsFolder() has to give an absolute path.
      fs::create_symlink(entry.path(), folder / entry.path().filename());
    }
  }
  return folder;
}

TEST(Sound, ARouteHearsItsBackgroundsLoopsItsChoicesAndTheClosingPiece) {
  ScratchFolder scratch;
  GameRun run = PlayScriptFile(scratch.Path(), scratch / "data", RouteFile("golden_cage"));
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  std::vector<Json> passages = run.Events("passage");
  // Also guards what follows: passages[0] and passages.back() exist and are different lines, and
  // the loop between them has something to check.
  ASSERT_GT(passages.size(), 10U) << run.Describe();

  Json start = run.lines.front();
  EXPECT_EQ(start["music"], "start_apartment");
  EXPECT_EQ(Sounds(start), std::vector<std::string>{"diamond"}) << "the first-launch bonus";
  // The comparison minds the order, and that is not the order of the moves: the choice is listed
  // first although the panel closed before it.
  EXPECT_EQ(Sounds(passages[0]), (std::vector<std::string>{"choice", "panel_close"}))
      << "the first-launch panel closed, then the first choice";
  std::vector<std::string> heard;
  // Stops one short of the end, because the last passage is the ending, whose music is the closing
  // piece and not its background's loop.
  for (std::size_t i = 0; i + 1 < passages.size(); ++i) {
    const Json& line = passages[i];
    SCOPED_TRACE(line["currentLevel"].dump());
    // Every background of the demo brings its own loop; it changes with the background only.
    EXPECT_EQ(line["music"], line["background"]);
    EXPECT_TRUE(Has(Sounds(line), "choice"));
    for (const std::string& sound : Sounds(line)) {
      heard.push_back(sound);
    }
  }
  // Looked for over the whole route, whichever passage they fall on. The start line is not in
  // `heard`, so the first-launch bonus cannot stand in for the diamond sound expected here.
  for (const char* sound : {"up", "down", "picker", "diamond"}) {
    EXPECT_TRUE(Has(heard, sound)) << sound;
  }
  const Json& ending = passages.back();
  EXPECT_EQ(ending["music"], "ending") << "the closing piece on the ending card";
  EXPECT_TRUE(Has(Sounds(ending), "ending"));
  EXPECT_TRUE(Sounds(run.Events("state").back()).empty()) << "nothing since the last line";
}

TEST(Sound, ARefusalAndAPanelAreHeardAndAStoryWithoutMusicIsSilent) {
  ScratchFolder scratch;
  fs::path quiet = AssetsWithoutMusic(scratch / "assets"); // the same story, no music
  fs::path moves = scratch / "moves.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // script before the game reads it.
  std::ofstream(moves) << "close\nchoose 1\nchoose 1\nchoose 3\nkey m\nwait 0.5\nkey m\nstate\n";
  GameRun run = RunCommand(scratch.Path(), {GameBinary().string(), "--front", "headless", "--data",
                                            (scratch / "data").string(), "--assets", quiet.string(),
                                            "--script", moves.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  for (const Json& line : run.lines) {
    EXPECT_EQ(line["music"], nullptr) << line.dump();
  }
  std::vector<std::string> afterRefusal = Sounds(run.Events("refused").back());
  EXPECT_EQ(afterRefusal, (std::vector<std::string>{"refusal"}));
  // No line is printed between the two presses of m, so the state line gathers both sounds; the
  // refusal went out with its own line and is not repeated.
  EXPECT_EQ(Sounds(run.Events("state").back()),
            (std::vector<std::string>{"panel_open", "panel_close"}))
      << "the menu opened and closed";
}

// The window, its picture on SDL's dummy driver and its sound into `samples`.
GameRun PlayInWindow(const ScratchFolder& scratch, const fs::path& samples,
                     const std::string& driver, const std::string& moves,
                     const std::vector<std::string>& extra = {}) {
  // Script and data folder have the same names on every call, so a second call with the same
  // scratch folder overwrites the moves but resumes the first call's save.
  fs::path script = scratch / "moves.txt";
  std::ofstream(script) << moves;
  // Going through env sets the SDL variables for the game alone and leaves the test process's own
  // environment as it was.
  std::vector<std::string> command{"/usr/bin/env",
                                   "SDL_VIDEODRIVER=dummy",
                                   "SDL_RENDER_DRIVER=software",
                                   "SDL_AUDIODRIVER=" + driver,
                                   "SDL_DISKAUDIOFILE=" + samples.string(),
                                   GameBinary().string(),
                                   "--front",
                                   "window",
                                   "--data",
                                   (scratch / "data").string(),
                                   "--assets",
                                   AssetsFolder().string()};
  command.insert(command.end(), extra.begin(), extra.end());
  command.insert(command.end(), {"--script", script.string()});
  return RunCommand(scratch.Path(), command);
}

// Whether each tenth of a second of 44.1 kHz stereo samples is silent (all zero).
std::vector<bool> SilentTenths(const fs::path& file) {
  // A file that was never written reads as empty and gives an empty result, so callers check the
  // size before they trust the answer.
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<bool> silent;
  // 4410 frames of two channels at 2 bytes each make 17640 bytes.
  const std::size_t tenth = 4410 * 2 * sizeof(std::int16_t);
  // An unfinished tenth at the end is dropped: 40000 bytes give two entries, starting at 0 and
  // 17640, since a third would need 52920.
  for (std::size_t at = 0; at + tenth <= bytes.size(); at += tenth) {
    silent.push_back(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(at + tenth),
                                 [](char b) { return b == 0; }));
  }
  return silent;
}

TEST(Sound, TheWindowIsHeardFallsSilentWhileHiddenAndPlaysOnWhenShown) {
  ScratchFolder scratch;
  fs::path samples = scratch / "samples.raw";
  GameRun run =
      PlayInWindow(scratch, samples, "disk", "close\nwait 3\nhide\nwait 2\nshow\nwait 2\nstate\n");
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.Events("state").back()["music"], "start_apartment");
  std::vector<bool> silent = SilentTenths(samples);
  // The waits add up to 3 + 2 + 2 seconds, some 70 tenths; asking for more than 50 leaves room for
  // uneven timing.
  ASSERT_GT(silent.size(), 50U) << "about seven seconds were written";
  // Heard, then a second or more of silence while hidden, then heard again.
  auto heard = std::find(silent.begin(), silent.end(), false);
  ASSERT_NE(heard, silent.end()) << "nothing was heard";
  // Ten silent tenths in a row make the second looked for, half of the two seconds spent hidden.
  // The search starts at the first sound, so silence before the music began does not count as the
  // pause.
  std::vector<bool> pause(10, true);
  auto paused = std::search(heard, silent.end(), pause.begin(), pause.end());
  ASSERT_NE(paused, silent.end()) << "no second of silence while hidden";
  EXPECT_NE(std::find(paused, silent.end(), false), silent.end()) << "nothing after showing";
}

TEST(Sound, MuteSilencesTheWindowAndNoDeviceIsOneLogLine) {
  ScratchFolder scratch;
  fs::path samples = scratch / "samples.raw";
  GameRun muted = PlayInWindow(scratch, samples, "disk", "close\nchoose 1\nwait 2\nstate\n",
                               {"--set", "sound.mute=true"});
  ASSERT_EQ(muted.exitCode, 0) << muted.Describe();
  EXPECT_EQ(muted.Events("state").back()["music"], "start_apartment") << "chosen, not heard";
  std::vector<bool> silent = SilentTenths(samples);
  // all_of is true of an empty range, so without this check a game that wrote no samples would
  // pass as muted.
  ASSERT_GT(silent.size(), 10U);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](bool s) { return s; }));

  // An unknown driver name leaves the game without a sound device; it must still play on and
  // choose its music.
  GameRun deaf = PlayInWindow(scratch, scratch / "unused.raw", "no-such-driver",
                              "choose 1\nstate\n"); // the first-launch panel was closed before
  ASSERT_EQ(deaf.exitCode, 0) << deaf.Describe();
  EXPECT_EQ(deaf.Events("state").back()["music"], "start_apartment");
  std::ifstream log(scratch / "data" / "orvanel.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // Counted, not just looked for, so a message repeated with each sound would fail. Searching on
  // from at + 1 steps past the match just found.
  std::size_t said = 0;
  for (std::size_t at = text.find("No sound device"); at != std::string::npos;
       at = text.find("No sound device", at + 1)) {
    ++said;
  }
  EXPECT_EQ(said, 1U) << text;
}

TEST(Sound, ALoopWithoutSamplesEndsInsteadOfHoldingTheGame) {
  ScratchFolder scratch;
  fs::path assets = AssetsWithoutMusic(scratch / "assets");
  // The only file in the music folder, so every background without a loop of its own has just this
  // one to fall back on.
  fs::copy_file(fs::path(ORVANEL_SOURCE_DIR) / "tests/e2e/fixtures/empty_loop.ogg",
                assets / "music" / "default.ogg");
  fs::path script = scratch / "moves.txt";
  std::ofstream(script) << "close\nchoose 1\nwait 1\nstate\n";
  // Started by hand because PlayInWindow always passes the demo's own assets. The samples are
  // thrown away: what counts is that the game gets through its script and exits with 0.
  GameRun run =
      RunCommand(scratch.Path(), {"/usr/bin/env", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk",
                                  "SDL_DISKAUDIOFILE=/dev/null", GameBinary().string(), "--front",
                                  "window", "--data", (scratch / "data").string(), "--assets",
                                  assets.string(), "--script", script.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  // The background's name was reported when its own loop was there, and null when the folder was
  // empty; with default.ogg alone the music is "default".
  EXPECT_EQ(run.Events("state").back()["music"], "default");
}

} // namespace
} // namespace Orvanel::Testing
