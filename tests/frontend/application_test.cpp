// The command line, the run loop, the sample screen and the game's start and end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include "app/application.hpp"
#include "app/sample_screen.hpp"
#include "orvanel_version.hpp"
#include "platform/assets.hpp"
#include "platform/headless/headless_front_end.hpp"
#include "platform/log.hpp"
#include "platform/sdl/font_measure.hpp"
#include "platform/spdlog/log_sinks.hpp"
#include "platform/terminal/text_screen.hpp"
#include "platform/tween.hpp"
#include "temp_folder.hpp"

namespace Orvanel::App {
namespace {

using Platform::Engine;

// These tests take the program from its command line down to its drawn pixels. Parse and RunGame
// both put a program name before the arguments; the first only reads them, the second runs the
// whole game and returns its exit code. The run loop is tested with a front end that records its
// calls and an object that quits on a chosen frame. The sample screen is stepped frame by frame in
// an engine the test owns. Whole runs are judged by what they leave behind: exit code, captured
// stderr, log file and screenshot.
CommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "orvanel");
  std::vector<const char*> argv;
  argv.reserve(args.size());
  // The pointers lead into the strings of args, so the vector must not grow or change after this
  // loop. That is why the program name goes in first.
  for (const auto& a : args) {
    argv.push_back(a.c_str());
  }
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Hands Run the same shape main gets: writable strings, and a null pointer after the last one. The
// count comes from args, not argv, so the closing null is not counted as an argument.
int RunGame(std::vector<std::string> args) {
  args.insert(args.begin(), "orvanel");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  return Run(static_cast<int>(args.size()), argv.data());
}

TEST(CommandLine, ReadsEveryOption) {
  CommandLine all = Parse({"--front",  "terminal",
                           "--story",  "s.json",
                           "--info",   "i.json",
                           "--assets", "A",
                           "--data",   "D",
                           "--locale", "de_DE",
                           "--config", "c.toml",
                           "--set",    "ads.fill_rate=0",
                           "--set",    "locale=fr_FR x",
                           "--script", "moves.txt",
                           "--dev",    "--screenshot",
                           "shot.png", "--frames",
                           "12",       "--window-size",
                           "540x960"});
  // An empty exitCode means the program should carry on with the options; a set one means print
  // the message and stop.
  ASSERT_FALSE(all.exitCode) << all.message;
  const Options& o = all.options;
  EXPECT_EQ(o.front, "terminal");
  EXPECT_EQ(o.story, "s.json");
  EXPECT_EQ(o.info, "i.json");
  EXPECT_EQ(o.assets, "A");
  EXPECT_EQ(o.data, "D");
  EXPECT_EQ(o.locale, "de_DE");
  EXPECT_EQ(o.config, std::filesystem::path("c.toml"));
  // A repeated --set adds to the list in the order given, and its value may hold a space.
  EXPECT_EQ(o.sets, (std::vector<std::string>{"ads.fill_rate=0", "locale=fr_FR x"}));
  EXPECT_EQ(o.script, "moves.txt");
  EXPECT_TRUE(o.dev);
  EXPECT_EQ(o.screenshot, "shot.png");
  EXPECT_EQ(o.frames, 12);
  EXPECT_EQ(o.windowWidth, 540);
  EXPECT_EQ(o.windowHeight, 960);

  // With no arguments the optional options stay unset instead of taking a default, so later code
  // can tell "not given" from any real value.
  CommandLine none = Parse({});
  ASSERT_FALSE(none.exitCode);
  EXPECT_EQ(none.options.front, ""); // the window, or headless for a script
  EXPECT_FALSE(none.options.frames);
  EXPECT_FALSE(none.options.locale);
  EXPECT_FALSE(none.options.config);
  EXPECT_TRUE(none.options.data.empty());
  EXPECT_FALSE(none.options.dev);
}

// Each case pairs bad arguments with the text its message must contain: the option's name, or for
// --set and a stray word the offending text itself. The window sizes fail in three ways: not
// numbers, too small (10x10), and one part too many (540x960x2).
TEST(CommandLine, MistakesStopWithCodeTwoNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  const std::vector<Case> cases{
      {{"--front", "tv"}, "--front"},
      {{"--frames", "-1"}, "--frames"},
      {{"--frames", "many"}, "--frames"},
      {{"--set", "novalue"}, "novalue"},
      {{"--set", "=1"}, "=1"},
      {{"--window-size", "big"}, "--window-size"},
      {{"--window-size", "10x10"}, "--window-size"},
      {{"--window-size", "540x960x2"}, "--window-size"},
      {{"--yes"}, "--yes"},
      {{"--colour", "red"}, "--colour"},
      {{"--set", "a=1", "stray"}, "stray"},
  };
  for (const Case& c : cases) {
    CommandLine parsed = Parse(c.args);
    // The assert has to come before the dereference below, since reading an empty optional is
    // undefined.
    ASSERT_TRUE(parsed.exitCode) << c.args.front();
    EXPECT_EQ(*parsed.exitCode, 2) << c.args.front();
    EXPECT_NE(parsed.message.find(c.named), std::string::npos) << parsed.message;
  }
  // Help stops the program the same way a mistake does, but with code 0.
  CommandLine help = Parse({"--help"});
  ASSERT_TRUE(help.exitCode);
  EXPECT_EQ(*help.exitCode, 0);
  EXPECT_NE(help.message.find("--front"), std::string::npos);
}

// ORVANEL_VERSION is a string literal that the compiler joins to its neighbours, so the --version
// output is compared exactly, down to the final newline.
TEST(CommandLine, VersionAndHelpNameTheVersion) {
  CommandLine version = Parse({"--version"});
  ASSERT_TRUE(version.exitCode);
  EXPECT_EQ(*version.exitCode, 0);
  EXPECT_EQ(version.message, "orvanel " ORVANEL_VERSION "\n");
  CommandLine help = Parse({"--help"});
  EXPECT_NE(help.message.find("Orvanel " ORVANEL_VERSION ":"), std::string::npos) << help.message;
  EXPECT_NE(help.message.find("--version"), std::string::npos) << help.message;
}

// Records the order of the loop's calls.
class RecordingFrontEnd : public Platform::HeadlessFrontEnd {
public:
  // The frame count is noted with each call, which shows on which side of the engine's step it
  // fell: polling sees the count before the step, drawing the count after it.
  void PollInput(Engine& engine) override {
    calls.push_back("poll " + std::to_string(engine.FrameCount()));
  }
  void Render(Engine& engine) override {
    calls.push_back("render " + std::to_string(engine.FrameCount()));
  }
  std::vector<std::string> calls;
};

// Asks the engine to quit from inside Update, in the middle of the chosen frame, so that frame is
// still finished and counted.
class QuitsOnFrame : public Platform::Object {
public:
  explicit QuitsOnFrame(std::uint64_t frame) : frame(frame) {}
  void Update() override {
    if (engine().FrameCount() == frame) {
      engine().Quit();
    }
  }
  std::uint64_t frame;
};

TEST(RunLoop, InputThenTheFrameThenDrawingOnFixedSteps) {
  Engine engine;
  RecordingFrontEnd front;
  RunLoop loop(engine, front, true);
  EXPECT_EQ(loop.Run(2), 2U);
  EXPECT_EQ(front.calls, (std::vector<std::string>{"poll 0", "render 1", "poll 1", "render 2"}));
  EXPECT_EQ(engine.Now(), 2 * Platform::FixedStep);
  engine.SetTargetFrameRate(30);
  // The new rate applies only to frames still to come: the first two keep their FixedStep length,
  // and the next three last a thirtieth of a second each. Now() is the sum of both parts.
  loop.Run(3);
  EXPECT_EQ(engine.Now(), 2 * Platform::FixedStep + 3 * (Platform::TicksPerSecond / 30));
}

TEST(RunLoop, StopsWhenTheGameQuits) {
  Engine engine;
  Platform::HeadlessFrontEnd front;
  engine.Create<QuitsOnFrame>(5);
  RunLoop loop(engine, front, true);
  // Without a frame limit only the quit can end this call. The object quits during frame 5 and the
  // loop returns 5.
  EXPECT_EQ(loop.Run(std::nullopt), 5U);
  EXPECT_TRUE(engine.QuitRequested());
  // The return value and the engine's frame count part ways here: the call returns 1, yet
  // FrameCount stays at 5 because the engine takes no further step.
  EXPECT_EQ(loop.Run(10), 1U) << "a quit game runs no more frames";
  EXPECT_EQ(engine.FrameCount(), 5U);
}

// Pictures made in memory, by key.
class MadeAssets : public Platform::IAssets {
public:
  // Answers with futures that already hold their value, so no file is read and the tests need no
  // waiting. Any key but "splash" gets a failed load with an error text.
  Platform::Future<Platform::PictureLoad> LoadPicture(std::u16string_view key) override {
    if (key != u"splash") {
      return Platform::Future<Platform::PictureLoad>::FromValue({false, nullptr, "no such"});
    }
    return Platform::Future<Platform::PictureLoad>::FromValue({true, picture, ""});
  }
  std::filesystem::path Root() const override { return {}; }
  std::shared_ptr<const Platform::Picture> picture = std::make_shared<Platform::Picture>();
};

class SampleScreenTest : public ::testing::Test {
protected:
  // Two frames are run before each test body, so every test starts from a screen that has been
  // updated and has its picture.
  SampleScreenTest() : engine(Services()), screen(engine.Create<SampleScreen>()) {
    engine.RunFrames(2);
  }
  // Called from the constructor's initialiser list before the engine exists, so it may use only
  // members declared above the engine.
  Engine::Services Services() {
    Engine::Services services;
    services.assets = assets;
    services.workerThreads = 1;
    return services;
  }
  float PanelX() const { return screen.Panel().rectTransform().anchoredPosition.x; }
  std::string Text() {
    return Platform::Terminal::Joined(Platform::Terminal::TextScreen(engine, 80));
  }

  // Members are initialised in the order they are declared, whatever the constructor's list says.
  // The assets must stay above the engine, because Services() reads them while the engine is being
  // built, and the engine above the screen it creates.
  std::shared_ptr<MadeAssets> assets = std::make_shared<MadeAssets>();
  Engine engine;
  SampleScreen& screen;
};

TEST_F(SampleScreenTest, ShowsThePictureTheTextAndTheButton) {
  // Compares pointers: the sprite must be the very picture the assets handed out, not an equal
  // one.
  EXPECT_EQ(screen.Picture().sprite, assets->picture);
  EXPECT_GT(screen.Text().rectTransform().rect().height, 2 * 44) << "wrapped over lines";
  std::string text = Text();
  EXPECT_NE(text.find("Orvanel"), std::string::npos) << text;
  EXPECT_NE(text.find("[1] Slide the panel"), std::string::npos) << text;
  EXPECT_EQ(text.find("Hello from the panel"), std::string::npos) << "the panel waits off screen";
  EXPECT_FALSE(screen.Panel().rectTransform().drawnRect().Intersects(
      {0, 0, Platform::CanvasWidth, Platform::CanvasHeight}));
}

TEST_F(SampleScreenTest, TheButtonSlidesThePanelInAndOut) {
  // The key 1 presses the button because the text screen numbers it [1].
  ASSERT_TRUE(engine.PressKey(Platform::KeyOf(U'1')));
  EXPECT_TRUE(screen.PanelOpen());
  // Keeps the smallest x seen during the slide. The overshoot is over by the last frame, so
  // reading only the final position would miss it.
  float lowest = PanelX();
  for (int frame = 1; frame <= 36; ++frame) { // 0.6 s
    engine.Step();
    lowest = std::min(lowest, PanelX());
  }
  EXPECT_FLOAT_EQ(PanelX(), 0) << "lands exactly";
  EXPECT_LT(lowest, 0) << "out-back overshoots before it settles";
  EXPECT_NE(Text().find("Hello from the panel"), std::string::npos) << Text();

  // Closing takes 36 frames, so 18 leaves the panel halfway. The next click must replace the
  // running slide, not add a second one: two tweens would both move the panel. A full 36 frames
  // after the turn it is open again at 0.
  engine.Click(screen.SlideButton());
  EXPECT_FALSE(screen.PanelOpen());
  engine.RunFrames(18);
  engine.Click(screen.SlideButton()); // turned round halfway
  EXPECT_EQ(engine.Tweens().ActiveCount(), 1U);
  engine.RunFrames(36);
  EXPECT_FLOAT_EQ(PanelX(), 0);
  engine.Click(screen.SlideButton());
  engine.RunFrames(36);
  EXPECT_FLOAT_EQ(PanelX(), SampleScreen::PanelClosedX);
  EXPECT_EQ(Text().find("Hello from the panel"), std::string::npos);
}

TEST_F(SampleScreenTest, EscapeQuits) {
  // A queued key is handled during a step, so the step has to come before the check.
  engine.QueueKey(Platform::Key::Escape);
  engine.Step();
  EXPECT_TRUE(engine.QuitRequested());
}

// Uses the real file assets on an empty folder, so the load truly fails. The log capture is made
// before the engine, so it is already listening when the error is written.
TEST(SampleScreen, AMissingPictureLeavesTheFrameAndSaysWhichKey) {
  Platform::LogCapture log;
  Testing::TempFolder folder;
  Engine::Services services;
  services.assets = std::make_shared<Platform::FileAssets>(folder.Path());
  services.workerThreads = 1;
  Engine engine(services);
  auto& screen = engine.Create<SampleScreen>(u"no_such_picture");
  // The load runs on a worker in real time: step and wait a little until it has answered.
  for (int i = 0; i < 5000 && !log.Contains("no_such_picture"); ++i) {
    engine.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(screen.Picture().sprite, nullptr);
  EXPECT_TRUE(log.Contains("no_such_picture"));
}

// The sinks live only inside the inner block. Leaving it detaches them, so the fourth message
// reaches neither place and the file can be read back complete: three lines in the file, the first
// two on the console.
TEST(LogSinks, WriteEachLineWithTimeAndLevelToTheFileAndTheConsole) {
  Testing::TempFolder folder;
  std::string error;
  Platform::LogSinks::Options options;
  options.file = Platform::LogFileIn(folder.Path());
  testing::internal::CaptureStderr();
  {
    auto sinks = Platform::LogSinks::Attach(options, error);
    ASSERT_NE(sinks, nullptr) << error;
    Platform::Log::Info("The studio opens.");
    Platform::Log::Error("The lights went out.");
    // Turns off the console alone; the file goes on receiving lines.
    sinks->SetConsole(false);
    Platform::Log::Info("Only in the file.");
  }
  Platform::Log::Info("After the sinks are gone.");
  std::string console = testing::internal::GetCapturedStderr();
  std::ifstream in(options.file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 3U);
  // The whole line must match: a date, a time with exactly three digits of milliseconds, then the
  // level in brackets and the message.
  const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(info|error)\] .*$)");
  for (const auto& line : lines) {
    EXPECT_TRUE(std::regex_match(line, stamp)) << line;
  }
  EXPECT_NE(lines[0].find("[info] The studio opens."), std::string::npos);
  EXPECT_NE(lines[1].find("[error] The lights went out."), std::string::npos);
  EXPECT_NE(console.find("[error] The lights went out."), std::string::npos) << console;
  EXPECT_EQ(console.find("Only in the file."), std::string::npos) << console;
  EXPECT_EQ(console.find("After the sinks are gone."), std::string::npos) << console;
}

TEST(LogSinks, AnUnopenableFileIsAnErrorNamingIt) {
  Testing::TempFolder folder;
  // The temporary stream closes at the end of this statement, so the file exists before the sinks
  // try to open a path beneath it. A path below a plain file cannot be opened whatever rights the
  // user has.
  std::ofstream(folder / "plain-file") << "not a folder";
  std::string error;
  Platform::LogSinks::Options options;
  options.file = folder / "plain-file" / "orvanel.log";
  EXPECT_EQ(Platform::LogSinks::Attach(options, error), nullptr);
  EXPECT_NE(error.find(options.file.string()), std::string::npos) << error;
}

// The assets folder holds no pictures, so the splash picture fails to load. That is logged as an
// error but does not end the run, which still exits with 0. The test does not create the data
// folder; the run does. The version must be the log's first line.
TEST(Game, RunsHeadlessForSomeFramesAndLogsToTheDataFolder) {
  Testing::TempFolder folder;
  testing::internal::CaptureStderr();
  int code = RunGame({"--front", "headless", "--frames", "30", "--data", (folder / "data").string(),
                      "--assets", folder.Path().string()});
  std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0) << console;
  std::ifstream log(folder / "data" / "orvanel.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[error] Picture \"splash\""), std::string::npos) << text;
  const std::string first = text.substr(0, text.find('\n'));
  EXPECT_NE(first.find("[info] orvanel " ORVANEL_VERSION), std::string::npos) << first;
}

TEST(Game, AWindowScreenshotOfTheSampleScreen) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_RENDER_DRIVER", "software", 1);
  Testing::TempFolder folder;
  std::filesystem::create_directories(folder / "assets");
  // Only the fonts are linked into the temporary assets folder, so the screen has its real text
  // but no pictures.
  std::filesystem::create_directory_symlink(ORVANEL_SOURCE_DIR "/assets/fonts",
                                            folder / "assets" / "fonts");
  auto shot = folder / "sample.png";
  testing::internal::CaptureStderr();
  int code = RunGame({"--sample", "--front", "window", "--frames", "40", "--window-size", "540x960",
                      "--screenshot", shot.string(), "--data", (folder / "data").string(),
                      "--assets", (folder / "assets").string()});
  std::string console = testing::internal::GetCapturedStderr();
  ASSERT_EQ(code, 0) << console;
  auto load = Platform::DecodePicture(shot, "sample");
  // Stops here if decoding failed, since the lines below read through the picture pointer.
  ASSERT_TRUE(load.ok) << load.error;
  EXPECT_EQ(load.picture->width, 540);
  EXPECT_EQ(load.picture->height, 960);
  // The button's accent colour in the lower middle, the night sky at the top corner.
  auto pixel = [&](int x, int y) {
    // Pixels lie row by row, four bytes each. Pixel (5, 5) starts at (5 * 540 + 5) * 4 = 10820.
    // The width is cast up before multiplying, and the fourth byte, alpha, is not compared.
    const std::uint8_t* p = &load.picture->rgba[(static_cast<std::size_t>(y) * 540 + x) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(5, 5), (std::array<int, 3>{22, 27, 46}));
  EXPECT_EQ(pixel(100, 960 - 90), (std::array<int, 3>{233, 139, 58}));
}

// Sets environment variables for one scope, and puts them back.
class EnvironmentScope {
public:
  // A value of nullopt means the variable is to be removed. The old value is copied into a string
  // before Set runs, because the pointer from getenv may not outlast a change to the environment.
  explicit EnvironmentScope(std::map<std::string, std::optional<std::string>> values) {
    for (auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
      Set(name, value);
    }
  }
  // Variables that did not exist before are removed again, not left as empty strings.
  ~EnvironmentScope() {
    for (auto& [name, value] : saved) {
      Set(name, value);
    }
  }
  // A copy would put the old values back a second time, when its own scope ends.
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved;
};

TEST(Game, AWindowWithoutADisplayFallsBackToTheTerminal) {
  // SDL_VIDEODRIVER is cleared along with the display variables because the screenshot test sets
  // it to "dummy" in this same process, and with that driver a window opens without any display.
  EnvironmentScope noDisplay({{"DISPLAY", std::nullopt},
                              {"WAYLAND_DISPLAY", std::nullopt},
                              {"SDL_VIDEODRIVER", std::nullopt}});
  std::string notice;
  auto front = OpenFrontEnd({"window", ORVANEL_SOURCE_DIR "/assets"}, notice);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->Name(), "terminal");
  // The notice has to give both the reason and the front end used instead.
  EXPECT_NE(notice.find("no display"), std::string::npos) << notice;
  EXPECT_NE(notice.find("terminal"), std::string::npos) << notice;
}

TEST(Game, TheHeadlessFrontEndIsAskedForByName) {
  std::string notice;
  auto front = OpenFrontEnd({"headless", ORVANEL_SOURCE_DIR "/assets"}, notice);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->Name(), "headless");
  // A front end that is not real time lets a run go through its frames without waiting for the
  // clock. Nothing was replaced, so there is no notice.
  EXPECT_FALSE(front->RealTime());
  EXPECT_TRUE(notice.empty());
}

TEST(Game, AnUnusableDataFolderIsExitTwo) {
  testing::internal::CaptureStderr();
  // On Linux /proc is the kernel's own file system, where not even root can create a folder. The
  // run stops with the same code as a command line mistake and names the path on stderr.
  int code = RunGame({"--front", "headless", "--frames", "1", "--data", "/proc/orvanel-data"});
  std::string console = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_NE(console.find("/proc/orvanel-data"), std::string::npos) << console;
}

} // namespace
} // namespace Orvanel::App
