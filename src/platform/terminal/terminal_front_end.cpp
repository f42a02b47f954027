#include "platform/terminal/terminal_front_end.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "platform/terminal/text_screen.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform::Terminal {
namespace {

// What must be undone, reachable from a signal handler: only async-signal-safe calls touch it.
struct TerminalState {
  struct termios saved {};
  struct termios raw {};
  int inputFd = 0;
  int outputFd = 1;
  bool rawWanted = false;
  bool screenWanted = false;
  volatile std::sig_atomic_t rawActive = 0;
  volatile std::sig_atomic_t screenActive = 0;
  volatile std::sig_atomic_t caughtSignal = 0;
  volatile std::sig_atomic_t resumed = 0;
  struct sigaction previousInt {};
  struct sigaction previousTerm {};
  struct sigaction previousStop {};
  bool exitHookInstalled = false;
};

TerminalState state; // NOLINT: one terminal per process

constexpr char EnterScreen[] = "\x1b[?1049h\x1b[?25l"; // alternate screen, cursor hidden
constexpr char LeaveScreen[] = "\x1b[?25h\x1b[?1049l";

void WriteRaw(const char* text, std::size_t size) {
  ssize_t ignored = ::write(state.outputFd, text, size);
  (void)ignored;
}

void RestoreTerminal() {
  if (state.screenActive != 0) {
    state.screenActive = 0;
    WriteRaw(LeaveScreen, sizeof LeaveScreen - 1);
  }
  if (state.rawActive != 0) {
    state.rawActive = 0;
    ::tcsetattr(state.inputFd, TCSANOW, &state.saved);
  }
}

void ApplyTerminal() {
  if (state.rawWanted && state.rawActive == 0 &&
      ::tcsetattr(state.inputFd, TCSANOW, &state.raw) == 0) {
    state.rawActive = 1;
  }
  if (state.screenWanted && state.screenActive == 0) {
    WriteRaw(EnterScreen, sizeof EnterScreen - 1);
    state.screenActive = 1;
  }
}

void OnSignal(int signal) {
  RestoreTerminal();
  state.caughtSignal = signal;
  // The handler resets itself (SA_RESETHAND): a second signal ends a game that does not stop.
}

void OnStop(int);

void SetStopHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTSTP, &action, nullptr);
}

// Ctrl-Z: give the shell its terminal back while stopped, take it again on resuming.
void OnStop(int) {
  RestoreTerminal();
  SetStopHandler(SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr); // blocked while its handler runs
  ::raise(SIGTSTP);                               // stops here until SIGCONT
  SetStopHandler(OnStop);
  ApplyTerminal();
  state.resumed = 1;
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  ::sigaction(SIGINT, &action, &state.previousInt);
  ::sigaction(SIGTERM, &action, &state.previousTerm);
  ::sigaction(SIGTSTP, nullptr, &state.previousStop);
  if (state.rawWanted) {
    SetStopHandler(OnStop);
  }
  if (!state.exitHookInstalled) {
    state.exitHookInstalled = true;
    std::atexit(RestoreTerminal);
  }
}

void RemoveHandlers() {
  ::sigaction(SIGINT, &state.previousInt, nullptr);
  ::sigaction(SIGTERM, &state.previousTerm, nullptr);
  ::sigaction(SIGTSTP, &state.previousStop, nullptr);
}

} // namespace

TerminalFrontEnd::TerminalFrontEnd(TerminalOptions given) : options(given) {
  state.inputFd = options.inputFd;
  state.outputFd = options.outputFd;
  state.caughtSignal = 0;
  state.resumed = 0;
  inputIsTerminal = ::isatty(options.inputFd) != 0;
  outputIsTerminal = ::isatty(options.outputFd) != 0;
  const char* noColour = std::getenv("NO_COLOR");
  colour = options.colour && outputIsTerminal && (noColour == nullptr || *noColour == '\0');
  state.rawWanted = false;
  if (inputIsTerminal && ::tcgetattr(options.inputFd, &state.saved) == 0) {
    state.raw = state.saved;
    // Keys arrive one by one, unechoed; Ctrl-C still raises SIGINT.
    state.raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    state.raw.c_cc[VMIN] = 0;
    state.raw.c_cc[VTIME] = 0;
    state.rawWanted = true;
  }
  state.screenWanted = outputIsTerminal;
  InstallHandlers();
  ApplyTerminal();
}

TerminalFrontEnd::~TerminalFrontEnd() {
  state.rawWanted = false;
  state.screenWanted = false;
  RestoreTerminal();
  RemoveHandlers();
}

int TerminalFrontEnd::CaughtSignal() {
  return state.caughtSignal;
}

void TerminalFrontEnd::PollInput(Engine& engine) {
  if (state.caughtSignal != 0 || inputEnded) {
    engine.Quit();
    return;
  }
  if (state.resumed != 0) {
    state.resumed = 0;
    drawnOnce = false; // the shell drew over the screen while the game was stopped
  }
  char buffer[256];
  while (true) {
    struct pollfd ready {
      options.inputFd, POLLIN, 0
    };
    if (::poll(&ready, 1, 0) <= 0 || (ready.revents & (POLLIN | POLLHUP)) == 0) {
      break;
    }
    ssize_t n = ::read(options.inputFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // The input is gone (end of a file or pipe, a hung-up terminal): the player has left.
      inputEnded = true;
      engine.Quit();
      break;
    }
    KeyDecoder::Result decoded =
        decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    for (Key key : decoded.keys) {
      Press(engine, key);
    }
    if (decoded.endOfInput) {
      inputEnded = true;
      engine.Quit();
      break;
    }
  }
}

// Enter presses the only button a panel offers ("OK"); < and > move a screen taller than the
// terminal; every other key goes to the game.
void TerminalFrontEnd::Press(Engine& engine, Key key) {
  if (screenCut && (key == KeyOf('<') || key == KeyOf('>'))) {
    const std::size_t page = static_cast<std::size_t>(std::max(1, Rows() - 3));
    screenTop = key == KeyOf('>') ? screenTop + page : screenTop - std::min(screenTop, page);
    return;
  }
  if (key == Key::Enter) {
    std::vector<Button*> reachable = engine.ReachableButtons();
    if (reachable.size() == 1 && reachable.front()->shortcut != Key::Enter) {
      engine.Click(*reachable.front());
      return;
    }
  }
  engine.QueueKey(key);
}

// The picture key of the scene on screen, "" when none is.
std::string SceneKey(Engine& engine) {
  std::string key;
  engine.Visit([&](Object& o) {
    if (const auto* image = dynamic_cast<const Image*>(&o); image != nullptr && image->backdrop) {
      key = image->sprite ? image->sprite->key : "";
    }
  });
  return key;
}

// "start_apartment" reads "start apartment".
std::string PlaceName(std::string key) {
  std::replace(key.begin(), key.end(), '_', ' ');
  return key;
}

// A new scene is named for a while below the screen: the text of the passage is away while the
// background changes.
void TerminalFrontEnd::NameTheScene(Engine& engine, std::vector<std::string>& lines) {
  constexpr double NamedForSeconds = 3;
  std::string key = SceneKey(engine);
  if (key != scene) {
    bool first = scene.empty() && !sceneSeen;
    scene = key;
    sceneSeen = true;
    sceneSince = first || key.empty() ? std::optional<Ticks>{} : engine.RealNow();
  }
  if (sceneSince && engine.RealNow() - *sceneSince < SecondsToTicks(NamedForSeconds)) {
    lines.emplace_back();
    lines.push_back("~ " + PlaceName(scene) + " ~");
  }
}

int TerminalFrontEnd::Columns() const {
  if (options.columns > 0) {
    return options.columns;
  }
  struct winsize size {};
  if (::ioctl(options.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

int TerminalFrontEnd::Rows() const {
  if (options.rows > 0) {
    return options.rows;
  }
  struct winsize size {};
  if (outputIsTerminal && ::ioctl(options.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
    return size.ws_row;
  }
  return 0;
}

void TerminalFrontEnd::FitRows(std::vector<std::string>& lines) {
  const auto rows = static_cast<std::size_t>(std::max(0, Rows()));
  screenCut = false;
  if (rows < 3 || lines.size() <= rows) {
    return;
  }
  // Blank lines go first; then a window of the lines, marked where it is cut.
  std::erase_if(lines, [](const std::string& line) { return line.empty(); });
  if (lines.size() <= rows) {
    return;
  }
  screenCut = true;
  // A new screen starts at its top; the focus moving on the same one keeps the window.
  std::string seen;
  for (const std::string& line : lines) {
    seen += (line.rfind("> ", 0) == 0 ? line.substr(2) : line) + '\n';
  }
  if (seen != screenSeen) {
    screenSeen = std::move(seen);
    screenTop = 0;
  }
  const std::size_t total = lines.size();
  screenTop = std::min(screenTop, total - (rows - 1)); // the last window: a mark above it
  const bool above = screenTop > 0;
  std::size_t room = rows - (above ? 1 : 0);
  const bool below = screenTop + room < total;
  if (below) {
    room -= 1;
  }
  std::vector<std::string> window;
  if (above) {
    window.push_back("^ " + std::to_string(screenTop) + " more lines above (<)");
  }
  window.insert(window.end(), lines.begin() + static_cast<std::ptrdiff_t>(screenTop),
                lines.begin() + static_cast<std::ptrdiff_t>(screenTop + room));
  if (below) {
    window.push_back("v " + std::to_string(total - screenTop - room) + " more lines below (>)");
  }
  lines = std::move(window);
}

void TerminalFrontEnd::Write(const std::string& text) const {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(options.outputFd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return; // the terminal is gone; nothing left to show it to
    }
    done += static_cast<std::size_t>(n);
  }
}

void TerminalFrontEnd::Render(Engine& engine) {
  engine.Screen().plainText = true;
  std::vector<std::string> lines = TextScreen(engine, Columns(), colour);
  if (lines.empty()) {
    lines.push_back(options.title); // the splash has no text: the game's name until the story
  }
  NameTheScene(engine, lines);
  FitRows(lines);
  // A terminal that changed size has moved or rewrapped what it showed: draw it all again.
  std::pair<int, int> size{Columns(), Rows()};
  const bool resized = drawnOnce && size != drawnSize;
  drawnSize = size;
  if (drawnOnce && !resized && lines == shown) {
    return;
  }
  std::string text;
  if (outputIsTerminal) {
    // Each line at its row, never a newline after the last: on a screen as tall as the terminal
    // that would scroll the top line away. Drawn before, only the lines that changed: a screen
    // reader following the terminal hears what is new, not the whole screen again.
    if (!drawnOnce || resized) {
      text = "\x1b[2J";
      shown.clear();
    }
    for (std::size_t i = 0; i < std::max(lines.size(), shown.size()); ++i) {
      if (i < lines.size() && i < shown.size() && lines[i] == shown[i]) {
        continue;
      }
      text += "\x1b[" + std::to_string(i + 1) + ";1H\x1b[2K";
      if (i < lines.size()) {
        text += lines[i];
      }
    }
  } else {
    text = Joined(lines) + '\n'; // screens apart in a log or pipe
  }
  drawnOnce = true;
  shown = std::move(lines);
  Write(text);
}

std::shared_ptr<const IFontMeasure> TerminalFrontEnd::FontMeasure() const {
  return std::make_shared<FixedWidthMeasure>();
}

bool TerminalFrontEnd::Screenshot(Engine& engine, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << Joined(TextScreen(engine, Columns()));
  out.close();
  if (!out) {
    Log::Error("Screenshot " + file.string() + " could not be written.");
    return false;
  }
  return true;
}

} // namespace Orvanel::Platform::Terminal
