// The game screen in the terminal front end: the text a player reads, checked in-process, and the
// same screen played under tmux with real keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/game_screen.hpp"
#include "platform/terminal/terminal_front_end.hpp"
#include "platform/terminal/text_screen.hpp"
#include "preview_story.hpp"

namespace Orvanel::UI {
namespace {

using namespace std::chrono_literals;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The preview, in-process: the screen as text after each step.
class TextScreenTest : public ::testing::Test {
protected:
  // The engine shares the picture source with the controller and gets no font here, unlike
  // PlayPreviewInTerminal. The 120 frames run before a test reads anything, so each test starts
  // from a screen that has had time to settle.
  TextScreenTest() {
    Platform::Engine::Services services;
    services.assets = pictures;
    engine = std::make_unique<Platform::Engine>(services);
    controller = std::make_unique<Preview::PreviewController>(*engine, pictures);
    screen = App::BuildGameScreen(*engine, App::GameScreenOptions{});
    engine->RunFrames(120);
  }
  std::string Text() {
    return Platform::Terminal::Joined(Platform::Terminal::TextScreen(*engine, 80));
  }
  // The frames after the key let the screen react before the next Text() call; a test passes a
  // smaller count to look sooner.
  void Press(Platform::Key key, int frames = 60) {
    engine->PressKey(key);
    engine->RunFrames(frames);
  }

  // Members are destroyed in reverse order, so the screen and the controller go before the engine
  // they were built on.
  std::shared_ptr<Preview::PreviewAssets> pictures = std::make_shared<Preview::PreviewAssets>();
  std::unique_ptr<Platform::Engine> engine;
  std::unique_ptr<Preview::PreviewController> controller;
  App::GameScreen screen;
};

TEST_F(TextScreenTest, ThePassageReadsAsText) {
  std::string text = Text();
  std::cout << text << "\n";
  // Only the presence of each part is checked here, not its place or order.
  for (const char* part :
       {"$ 1500", "DIAMONDS", "10", "62.5", "Mia", "Monday, nine o'clock", "[1] See the loft",
        "[2] Ask about the price", "[D] +", "[M] Menu", "[H] History"}) {
    EXPECT_TRUE(Has(text, part)) << part;
  }
  EXPECT_FALSE(Has(text, "Watch an ad")); // hidden panels print nothing
  EXPECT_FALSE(Has(text, "Pick"));        // nor the picker below the screen
  // It fits a terminal of 80 x 30, the top bar on two lines: the captions, then the values.
  auto lines = Platform::Terminal::TextScreen(*engine, 80);
  EXPECT_LE(lines.size(), 30U);
  for (const auto& line : lines) {
    // Wrapping a line again at 80 columns must give at most one piece, which shows that it already
    // fits.
    EXPECT_LE(Platform::Terminal::WrapToColumns(line, 80).size(), 1U) << line;
  }
  // ASSERT leaves the test here when there are fewer than two lines, so the indexing below stays
  // in range.
  ASSERT_GE(lines.size(), 2U);
  EXPECT_TRUE(Has(lines[0], "MONEY") && Has(lines[0], "RATING")) << lines[0];
  EXPECT_TRUE(Has(lines[1], "$ 1500") && Has(lines[1], "62.5")) << lines[1];
}

TEST_F(TextScreenTest, ThePickerAndThePanelsReadAsText) {
  // This choice opens the picker over the passage instead of moving on at once.
  Press(Platform::KeyOf('1'));
  std::string picker = Text();
  std::cout << picker << "\n";
  for (const char* part :
       {"Office", "The loft", "Location", "Old harbour, 5th floor", "[Esc] Back", "[Enter] Pick"}) {
    EXPECT_TRUE(Has(picker, part)) << part;
  }
  EXPECT_FALSE(Has(picker, "[1] See the loft")); // covered
  Press(Platform::Key::Escape);
  // Only two frames pass, so the panel's text has to be there almost immediately.
  Press(Platform::KeyOf('d'), 2);
  std::string diamonds = Text();
  std::cout << diamonds << "\n";
  EXPECT_TRUE(Has(diamonds, "[F] Watch an ad: +1 diamond"));
  EXPECT_TRUE(Has(diamonds, "[Esc] Close"));
  EXPECT_FALSE(Has(diamonds, "[1] See the loft"));
}

// The child side: the preview in the terminal front end, in real time, until Q (or a minute).
int PlayPreviewInTerminal() {
  auto pictures = std::make_shared<Preview::PreviewAssets>();
  // Declared before the engine, so it outlives the engine that is given its font measure.
  Platform::Terminal::TerminalFrontEnd front;
  Platform::Engine::Services services;
  services.assets = pictures;
  services.font = front.FontMeasure();
  Platform::Engine engine(services);
  Preview::PreviewController controller(engine, pictures);
  App::BuildGameScreen(engine, App::GameScreenOptions{});
  engine.AddKeyHandler([&engine](Platform::Key key) {
    if (key == Platform::KeyOf('q')) {
      engine.Quit();
      return true;
    }
    return false;
  });
  // The deadline ends the child even if Q never arrives, and a steady clock keeps changes of the
  // system time out of it.
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!engine.QuitRequested() && std::chrono::steady_clock::now() < deadline) {
    // Input comes before the step and drawing after it, so a key read in this pass can show in the
    // same pass. The 16 ms sleep caps the loop at about 62 passes a second.
    front.PollInput(engine);
    engine.Step();
    front.Render(engine);
    std::this_thread::sleep_for(16ms);
  }
  // Running into the deadline gives 1, as does a caught signal even after Q.
  return engine.QuitRequested() && Platform::Terminal::TerminalFrontEnd::CaughtSignal() == 0 ? 0
                                                                                             : 1;
}

// Drives a tmux server of its own: the socket lies in the test's folder and /dev/null replaces the
// user's configuration, so other sessions are not touched. Copying is deleted because the
// destructor of a copy would kill the shared server.
class Tmux {
public:
  explicit Tmux(std::filesystem::path folder) : folder(std::move(folder)) {}
  ~Tmux() { Run("kill-server"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // The arguments reach the shell unquoted, so the caller quotes whatever needs it. Returns the
  // status from std::system, 0 on success.
  int Run(const std::string& arguments) const {
    std::string command = "tmux -S '" + (folder / "sock").string() + "' -f /dev/null " + arguments +
                          " >/dev/null 2>&1";
    return std::system(command.c_str()); // NOLINT(concurrency-mt-unsafe): test driver
  }
  // std::system hands back only a status, so the pane's text travels through a file. The shell
  // truncates that file on each call, so no text is left over from an earlier capture.
  std::string Capture() const {
    auto file = folder / "pane.txt";
    std::string command = "tmux -S '" + (folder / "sock").string() +
                          "' -f /dev/null capture-pane -p -t play > '" + file.string() +
                          "' 2>/dev/null";
    std::system(command.c_str()); // NOLINT(concurrency-mt-unsafe)
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Polls the pane until `part` is (or, with present false, is no longer) on it.
  bool WaitFor(const std::string& part, bool present = true) const {
    // 200 tries with 50 ms between them wait about 10 seconds, plus the time the captures take.
    for (int i = 0; i < 200; ++i) {
      if (Has(Capture(), part) == present) {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

private:
  std::filesystem::path folder;
};

TEST(TerminalUnderTmux, ThePreviewPlaysWithRealKeys) {
  // The test binary starts itself again inside tmux: with this variable set, the process is the
  // child, which plays the preview and leaves its result in the named file.
  if (const char* status = std::getenv("ORVANEL_UI_TMUX_STATUS")) {
    int rc = PlayPreviewInTerminal();
    std::ofstream(status) << rc << "\n";
    return;
  }
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) { // NOLINT(concurrency-mt-unsafe)
    GTEST_SKIP() << "tmux is not installed";
  }
  auto folder =
      std::filesystem::temp_directory_path() / ("orvanel-ui-tmux-" + std::to_string(::getpid()));
  // A status file left by an earlier process with the same id would end the wait for Q at once and
  // supply an old result.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  auto status = folder / "status";
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  {
    // The inner scope ends the server before the folder holding its socket is removed, also when
    // an ASSERT leaves the test early.
    Tmux tmux(folder);
    // Single quotes protect the paths because the whole command is put in double quotes below. The
    // filter makes the child run this test alone.
    std::string child = "ORVANEL_UI_TMUX_STATUS='" + status.string() + "' '" + self +
                        "' --gtest_filter=TerminalUnderTmux.ThePreviewPlaysWithRealKeys";
    ASSERT_EQ(tmux.Run("new-session -d -s play -x 80 -y 50 \"" + child + "\""), 0);
    ASSERT_TRUE(tmux.WaitFor("[1] See the loft")) << tmux.Capture();
    std::string first = tmux.Capture();
    for (const char* part :
         {"$ 1500", "Mia", "Monday, nine o'clock", "[2] Ask about the price", "[M] Menu"}) {
      EXPECT_TRUE(Has(first, part)) << part << "\n" << first;
    }
    struct Step {
      const char* keys;
      const char* shows;
      bool present;
    };
    // The steps form a chain, each starting from the screen the last one left: 2 leads to the
    // price, 1 returns to Monday, 1 again opens the picker and Enter picks. Closing steps wait for
    // a text to vanish.
    for (const auto& step : std::vector<Step>{
             {"2", "Nine hundred a month", true},
             {"1", "Monday, nine o'clock", true},
             {"1", "[Enter] Pick", true},
             {"Enter", "You sign for the loft", true},
             {"d", "[F] Watch an ad: +1 diamond", true},
             {"Escape", "Watch an ad", false},
             {"m", "[R] Restart the story", true},
             {"Escape", "Restart the story", false},
         }) {
      tmux.Run(std::string("send-keys -t play ") + step.keys);
      EXPECT_TRUE(tmux.WaitFor(step.shows, step.present))
          << step.keys << " -> " << step.shows << "\n"
          << tmux.Capture();
    }
    tmux.Run("send-keys -t play q");
    // Waits inside the scope, up to about 10 seconds, because killing the server earlier could end
    // the child before it writes its status.
    for (int i = 0; i < 200 && !std::filesystem::exists(status); ++i) {
      std::this_thread::sleep_for(50ms);
    }
  }
  std::ifstream in(status);
  // Stays -1 if the file is missing or empty, so a child that never reported fails the check.
  int rc = -1;
  in >> rc;
  EXPECT_EQ(rc, 0) << "the preview did not end with Q";
  std::filesystem::remove_all(folder);
}

} // namespace
} // namespace Orvanel::UI
