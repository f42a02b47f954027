/*
 * Turns the command line into a running game and gives the process its exit code. Run works from
 * cheap to costly: it parses, checks the named files, serves the commands that need no game, and
 * then opens the save store, on which the settings depend. PlayGame takes over from there and
 * nests its objects, so that the engine and what refers to it are gone before the front end
 * closes. Problems found before the save store is open go straight to standard error. Later ones
 * go through the log, whose console sink may be off for the terminal and is switched on before
 * such a message.
 */
#include "app/application.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/game_launch.hpp"
#include "app/sample_screen.hpp"
#include "app/save_commands.hpp"
#include "app/script_runner.hpp"
#include "app/service_commands.hpp"
#include "app/settings.hpp"
#include "orvanel_version.hpp"
#include "platform/assets.hpp"
#include "platform/espeak/espeak_speech.hpp"
#include "platform/local/data_folder.hpp"
#include "platform/log.hpp"
#include "platform/sdl/mixer_audio.hpp"
#include "platform/spdlog/log_sinks.hpp"
#include "platform/sqlite/sqlite_backlog_store.hpp"
#include "platform/sqlite/sqlite_endings_store.hpp"
#include "platform/terminal/terminal_front_end.hpp"
#include "platform/ui.hpp"
#include "save/saved_data.hpp"
#include "story/story_document.hpp"

namespace Orvanel::App {
namespace {

// The passage table is left to the end of the process rather than freed record by record: at
// 100,000 passages that alone takes a tenth of a second after the last frame. It stays reachable
// from here, so leak checkers do not count it.
void KeepPassagesUntilExit() {
  // The copied shared_ptr holds the table's count above zero when the saved data goes away with
  // the engine, so the records are not freed then. This has to run while SavedData::instance still
  // exists.
  static auto* kept = new std::vector<std::shared_ptr<const Story::JSON::LevelTable>>();
  if (Story::JSON::SavedData::instance != nullptr && Story::JSON::SavedData::instance->levels) {
    kept->push_back(Story::JSON::SavedData::instance->levels);
  }
}

// The steady clock does not jump when the system time is set, so differences between two readings
// hold. A single reading has no meaning as a date.
std::int64_t MicrosNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whole-number division: it is exact when TicksPerSecond is a multiple of a million, and below a
// million it would give 0, by which Pace would divide.
constexpr Platform::Ticks TicksPerMicro = Platform::TicksPerSecond / 1'000'000;

// "540x960" -> 540, 960.
bool ParseWindowSize(const std::string& text, int& width, int& height) {
  // The first x splits the text, so in "540x960x2" the height stops at the second x and the text
  // is refused.
  auto x = text.find('x');
  if (x == std::string::npos) {
    return false;
  }
  const char* begin = text.data();
  // from_chars skips no spaces and takes no plus sign. Comparing the end pointers below refuses
  // trailing characters, as in "540px960", where the width stops at the p. The outputs may already
  // be written when the result is false, so a caller must not use them then.
  auto w = std::from_chars(begin, begin + x, width);
  auto h = std::from_chars(begin + x + 1, begin + text.size(), height);
  return w.ec == std::errc() && w.ptr == begin + x && h.ec == std::errc() &&
         h.ptr == begin + text.size() && width >= 108 && height >= 192 && width <= 16384 &&
         height <= 16384;
}

void LogEachLine(const std::string& text) {
  // A settings error can hold several lines; each becomes a log entry of its own, and an empty
  // text logs nothing.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    Platform::Log::Error(line);
  }
}

// Why `script` cannot be played (a folder, no such file, unreadable), or empty.
std::string ScriptProblem(const std::filesystem::path& script) {
  if (script.empty() || script == "-") {
    return {};
  }
  std::error_code ec;
  // On Linux a folder can be opened for reading and fails at the first read, so the open test
  // further down would not catch it.
  if (std::filesystem::is_directory(script, ec)) {
    return "the script " + script.string() + " is a folder, not a file";
  }
  std::ifstream file(script);
  if (!file) {
    return "the script " + script.string() + " cannot be read: " + std::strerror(errno);
  }
  return {};
}

// Why the info book given with --info cannot be used (missing, unreadable, not an info book), or
// empty. Without it every picker would show the book's error instead of its option.
std::string InfoBookProblem(const std::filesystem::path& info) {
  // Without --info nothing is checked here, not even the info book in the assets folder.
  if (info.empty()) {
    return {};
  }
  Story::FileText file = Story::ReadTextFile(info);
  if (!file.text) {
    return file.error;
  }
  // The book is parsed in full just for its error and then dropped; the game loads it again for
  // itself.
  Story::LoadedDocument book =
      Story::LoadDocument(*file.text, info.string(), Story::DocumentKind::InfoBook);
  return book.ok() ? "" : book.error;
}

// Why the story given with --story cannot even be read, or empty. Scripted play needs it: its
// moves have nothing to play on. (A story that reads but does not parse shows its error card, and
// with --watch the file may yet come.)
std::string StoryFileProblem(const std::filesystem::path& story) {
  if (story.empty()) {
    return {};
  }
  std::error_code ec;
  if (std::filesystem::is_directory(story, ec)) {
    return "the story " + story.string() + " is a folder, not a file";
  }
  // The text is read and thrown away, since a successful read is the whole test; parsing is left
  // to the game.
  Story::FileText file = Story::ReadTextFile(story);
  return file.text ? "" : file.error;
}

// Plays the moves of `script` ("-": standard input) on the launched game. Headless, the virtual
// clock runs as fast as it can; a window plays them visibly in real time.
int PlayScript(Platform::Engine& engine, GameLaunch& launch, Platform::IFrontEnd& frontEnd,
               RunLoop& loop, const std::filesystem::path& script) {
  // Declared out here because moves may point to it until RunScript returns.
  std::ifstream file;
  std::istream* moves = &std::cin;
  ScriptOptions options;
  options.scriptName = script.string();
  if (script != "-") {
    // ScriptProblem opened the same file earlier, but it may have gone since, so the open is
    // checked again.
    file.open(script);
    if (!file) {
      Platform::Log::Error("The script " + script.string() + " cannot be read.");
      return 2;
    }
    moves = &file;
  }
  // A front end that draws nothing gets neither callback. With one that draws, the script's steps
  // go through RunLoop::Frame, so input, drawing and pacing work as in ordinary play. Frame's
  // result is dropped here, so a quit request does not reach the runner through this callback.
  if (KindOf(frontEnd).draws) {
    options.step = [&loop] { loop.Frame(); };
    options.screenshot = [&engine, &frontEnd](const std::string& picture) -> std::string {
      return frontEnd.Screenshot(engine, picture) ? "" : "the screenshot " + picture + " failed";
    };
  }
  // The screen is handed over as a function, so it is looked up when the runner asks and not fixed
  // before the first move.
  return RunScript(
      engine, [&launch] { return launch.Screen(); }, *moves, std::cout, options);
}

// Where music and sounds are heard: by default in the window only (the terminal and headless
// play still choose them, for the state lines); "device" opens the sound device in any front
// end, "none" in none.
std::shared_ptr<Platform::IAudio> OpenAudio(const std::string& output, const FrontEnd& kind,
                                            const std::filesystem::path& assets) {
  // With "auto" the window is heard and other front ends are silent. An unknown value such as
  // "speaker" fails both tests here, is logged below and then gets the same window test as "auto".
  bool heard = output == "device" || (output == "auto" && kind.name == "window");
  if (output != "auto" && output != "device" && output != "none") {
    Platform::Log::Error("sound.output: no output called " + Platform::Log::Value(output) +
                         " (auto, device or none); auto is used");
    heard = kind.name == "window";
  }
  if (heard) {
    return std::make_shared<Platform::Sdl::MixerAudio>(assets);
  }
  return std::make_shared<Platform::SilentAudio>(assets);
}

} // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  Options& o = result.options;
  CLI::App app{"Orvanel " ORVANEL_VERSION ": an interactive business drama.", "orvanel"};
  app.set_version_flag("--version", "orvanel " ORVANEL_VERSION, "print the version and stop");
  // Paths and optional values are parsed into plain strings and copied to the options after the
  // checks, so an option that was not given stays empty or unset.
  std::string story;
  std::string info;
  std::string assets;
  std::string data;
  std::string locale;
  std::string config;
  std::string script;
  std::string screenshot;
  std::string windowSize;
  // -1 stands for not given. The check on --frames takes digits only, so a user cannot produce it,
  // while --frames 0 remains a real request for no frames.
  int frames = -1;
  std::string fronts;
  std::vector<std::string> names = FrontEndNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Joins the names for the help text: A, B and C become "A, B or C".
    fronts += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  app.add_option("--front", o.front,
                 fronts + " (default: " + std::string(DefaultFrontEnd(false)) + "; " +
                     std::string(DefaultFrontEnd(true)) + " with --script)")
      ->check(CLI::IsMember(names));
  app.add_option("--story", story, "the story file (default: the assets' story.json)");
  app.add_option("--info", info, "the info book (default: the assets' info.json)");
  app.add_option("--assets", assets, "the assets folder");
  app.add_option("--data", data, "the data folder (default: $XDG_DATA_HOME/orvanel)");
  app.add_option("--locale", locale, "the culture numbers are shown in, e.g. de_DE");
  app.add_option("--config", config, "a settings file instead of the data folder's orvanel.toml");
  // A list option would otherwise also swallow the plain arguments after its first value; this way
  // each --set takes exactly one.
  app.add_option("--set", o.sets, "a setting, name=value (repeatable)")->allow_extra_args(false);
  app.add_option("--script", script, "play the moves in this file and print the states");
  app.add_flag("--dev", o.dev, "developer aids");
  app.add_flag("--watch", o.watch, "read the story and the info book again when they change");
  app.add_flag("--sample", o.sample,
               "show the engine's sample screen (a picture, a text, a sliding panel) instead");
  app.add_option("--screenshot", screenshot, "write a picture of the last frame to this file");
  app.add_option("--frames", frames, "run this many frames, then stop")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                       ? std::string()
                       : "expected a whole number of frames, 0 or more (got " + text + ")";
          },
          "FRAMES"));
  app.add_option("--window-size", windowSize, "the window's size in pixels, e.g. 540x960");
  app.add_option("--title", o.title, "the window's title (a published story's own)");
  app.add_flag("--show-save", o.showSave, "print the saved progress as JSON and stop");
  app.add_flag("--erase-progress", o.eraseProgress, "erase all saved progress and stop");
  app.add_flag("--yes", o.yes, "with --erase-progress: do not ask");
  app.add_flag("--show-config", o.showConfig,
               "print every setting in force and where it came from, and stop");
  app.add_flag("--no-color", o.noColour, "the terminal prints without colour");
  app.add_flag("--show-events", o.showEvents,
               "print the analytics events kept on this device, and stop");

  std::ostringstream out;
  std::ostringstream err;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for --help and --version too, and exit gives 0 for those. Its various error
    // codes are folded into 2, the code this program uses for a mistake.
    int code = app.exit(e, out, err);
    result.exitCode = code == 0 ? 0 : 2;
    result.message = code == 0 ? out.str() : err.str();
    return result;
  }
  for (const std::string& set : o.sets) {
    // The name must not be empty but the value may be: "name=" passes and "=value" does not. An
    // empty text has no equals sign, so front() is not reached for it.
    if (set.find('=') == std::string::npos || set.front() == '=') {
      result.exitCode = 2;
      result.message = "--set " + set + ": expected name=value\n";
      return result;
    }
  }
  if (!windowSize.empty() && !ParseWindowSize(windowSize, o.windowWidth, o.windowHeight)) {
    result.exitCode = 2;
    result.message = "--window-size " + windowSize + ": expected WIDTHxHEIGHT, e.g. 540x960\n";
    return result;
  }
  // Alone, --yes would be ignored without a word, so it is refused as a mistake.
  if (o.yes && !o.eraseProgress) {
    result.exitCode = 2;
    result.message = "--yes only goes with --erase-progress\n";
    return result;
  }
  o.story = story;
  o.info = info;
  o.assets = assets;
  o.data = data;
  o.script = script;
  o.screenshot = screenshot;
  if (!locale.empty()) {
    o.locale = locale;
  }
  if (!config.empty()) {
    o.config = config;
  }
  if (frames >= 0) {
    o.frames = frames;
  }
  return result;
}

std::filesystem::path DefaultAssetsFolder() {
  std::error_code ec;
  auto isAssets = [&](const std::filesystem::path& p) {
    // Either folder is enough to recognise the assets. The error_code overloads make a missing or
    // unreadable path count as no instead of throwing.
    return std::filesystem::is_directory(p / "fonts", ec) ||
           std::filesystem::is_directory(p / "pictures", ec);
  };
  // An installed game keeps its assets in share/orvanel beside its bin folder, wherever the
  // prefix is; build/bin/orvanel and build-test/gcc/bin/orvanel sit below the repository.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path dir = exe.parent_path();
#ifdef ORVANEL_ASSETS_FROM_BINARY
    // The folder set at build time, relative to the program's own, goes before the search upwards,
    // so an installed copy uses its own assets.
    if (const std::filesystem::path installed = dir / ORVANEL_ASSETS_FROM_BINARY;
        isAssets(installed)) {
      return std::filesystem::weakly_canonical(installed, ec);
    }
#endif
    // Four tries, starting with the program's own folder. For build-test/gcc/bin/orvanel they are
    // bin, gcc, build-test and the repository, so the last one finds the repository's assets; a
    // deeper build folder would need a higher limit.
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
      for (const auto& candidate : {dir / "assets", dir / "share" / "orvanel" / "assets"}) {
        if (isAssets(candidate)) {
          return std::filesystem::weakly_canonical(candidate, ec);
        }
      }
      // The parent of the root is the root itself, so going on would test the same folder again.
      if (dir == dir.root_path()) {
        break;
      }
    }
  }
  // Relative to the working directory and not tested here; Run checks that the folder exists.
  return "assets";
}

// ---- the run loop ----

RunLoop::RunLoop(Platform::Engine& engine, Platform::IFrontEnd& frontEnd, bool fixedStep)
    : engine(engine), frontEnd(frontEnd), fixedStep(fixedStep), lastFrameMicros(MicrosNow()),
      nextFrameMicros(lastFrameMicros) {}

Platform::Ticks RunLoop::FramePeriod() const {
  // The lower bound keeps a target of 0 or less from dividing by zero or giving a negative period.
  // Such a target yields one frame a second.
  int rate = std::clamp(engine.TargetFrameRate(), 1, 1000);
  return Platform::TicksPerSecond / rate;
}

bool RunLoop::Frame() {
  // Input comes first, so a quit request found there ends the loop without stepping or drawing
  // once more.
  frontEnd.PollInput(engine);
  if (engine.QuitRequested()) {
    return false;
  }
  Platform::Ticks delta = FramePeriod();
  if (!fixedStep) {
    std::int64_t now = MicrosNow();
    // After a stall of two seconds the game advances by a quarter second and the rest is dropped,
    // because lastFrameMicros moves to now all the same.
    delta = std::clamp<Platform::Ticks>((now - lastFrameMicros) * TicksPerMicro, 0,
                                        Platform::TicksPerSecond / 4);
    lastFrameMicros = now;
  }
  engine.Step(delta);
  frontEnd.Render(engine);
  // Pacing does not depend on fixedStep: a window run with --frames advances by exact periods and
  // still waits between them.
  if (frontEnd.RealTime()) {
    Pace();
  }
  return !engine.QuitRequested();
}

void RunLoop::Pace() {
  std::int64_t period = FramePeriod() / TicksPerMicro;
  std::int64_t now = MicrosNow();
  // The due time moves on from the last due time and not from now, so a late wake-up does not add
  // up. At 100 frames a second the period is 10000 microseconds; waking at 10300 for a frame due
  // at 10000 leaves the next one due at 20000.
  nextFrameMicros += period;
  // A delay of up to one period is made up by shorter waits. Beyond that the schedule restarts:
  // with a due time of 30000, a period of 10000 and now at 50000, it becomes 50000 and this frame
  // does not sleep.
  if (nextFrameMicros < now - period) {
    nextFrameMicros = now; // fell behind: carry on from here rather than rush to catch up
  }
  if (nextFrameMicros > now) {
    std::this_thread::sleep_for(std::chrono::microseconds(nextFrameMicros - now));
  }
}

std::uint64_t RunLoop::Run(std::optional<int> frames) {
  std::uint64_t ran = 0;
  // No value means until quit, and 0 runs nothing. A negative count would turn into a huge one in
  // the cast, so callers must not pass it.
  while (!frames || ran < static_cast<std::uint64_t>(*frames)) {
    bool more = Frame();
    // The frame in which the quit was noticed counts too, even if it stopped before drawing.
    ++ran;
    if (!more) {
      break;
    }
  }
  return ran;
}

// ---- the game ----

namespace {

// A story or info book over story.max_mib is refused before anything starts; reading it would
// only end in running out of memory.
std::string OverSizeBound(const Options& options, const std::filesystem::path& assets,
                          const Settings& settings) {
  // MiB to bytes: a setting of 64 gives 67108864.
  const auto limit = static_cast<std::uintmax_t>(settings.GetInt("story.max_mib")) << 20;
  const std::filesystem::path story = options.story.empty() ? assets / "story.json" : options.story;
  const std::filesystem::path info = options.info.empty() ? assets / "info.json" : options.info;
  for (const std::filesystem::path& file : {story, info}) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // On failure file_size returns the largest possible number, so ec has to be tested first, or a
    // missing file would be reported as too large. Files without a size are passed over here.
    if (!ec && size > limit) {
      return file.string() + ": cannot read the file: it has " + std::to_string(size) +
             " bytes, over the limit of " + std::to_string(limit) + " (story.max_mib)";
    }
  }
  return {};
}

} // namespace

namespace {

// The files the command line names, checked before anything of the game starts: 0, or the
// exit code once the problem is said.
int NamedFilesProblem(const Options& options) {
  // The log is not attached yet at this point, so these messages go to standard error.
  if (std::string problem = ScriptProblem(options.script); !problem.empty()) {
    std::cerr << "orvanel: " << problem << "\n";
    return 2;
  }
  if (std::string problem = InfoBookProblem(options.info); !problem.empty()) {
    std::cerr << "orvanel: --info: " << problem << "\n";
    return 2;
  }
  if (!options.script.empty() && !options.watch) {
    if (std::string problem = StoryFileProblem(options.story); !problem.empty()) {
      std::cerr << "orvanel: --story: " << problem << "\n";
      return 2;
    }
  }
  return 0;
}

// The save folder's own commands, which start no game.
std::optional<int> FolderCommand(const Options& options, const std::filesystem::path& dataDir) {
  // When several of these options are given, the first one tested here is carried out and the
  // others are ignored.
  if (options.showSave) {
    return ShowSave(dataDir, std::cout);
  }
  if (options.showEvents) {
    return ShowEvents(dataDir, std::cout);
  }
  if (options.eraseProgress) {
    return EraseProgress(dataDir, options.yes, std::cin, std::cout);
  }
  return std::nullopt;
}

Settings LoadSettings(const Options& options, const std::filesystem::path& dataDir,
                      std::string& error) {
  SettingsSources sources;
  sources.dataDir = dataDir;
  sources.configFile = options.config;
  sources.environment = SettingsSources::ProcessEnvironment();
  sources.assignments = options.sets;
  // The dedicated options become ordinary assignments placed after those of --set, so --locale
  // de_DE arrives as "locale=de_DE".
  if (options.locale) {
    sources.assignments.push_back("locale=" + *options.locale);
  }
  if (options.dev) {
    sources.assignments.emplace_back("game.dev=true");
  }
  return Settings::Load(sources, error);
}

// The game from the opening of its front end to its closing; gives the exit code.
int PlayGame(const Options& options, Settings& settings, SaveStore& store,
             const std::filesystem::path& assets) {
  std::string front = options.front;
  if (front.empty()) {
    front = DefaultFrontEnd(!options.script.empty());
  }
  std::string notice;
  FrontEndRequest request{front,
                          assets,
                          options.windowWidth,
                          options.windowHeight,
                          settings.GetBool("ui.fullscreen"),
                          !options.noColour,
                          options.title};
  std::unique_ptr<Platform::IFrontEnd> frontEnd = OpenFrontEnd(request, notice);
  // Asked of the front end that was really opened, which may be the terminal although the window
  // was requested.
  const FrontEnd& kind = KindOf(*frontEnd);
  // Log lines are kept off the console while the terminal draws on it, and in scripted play, where
  // standard output carries the states.
  store.sinks->SetConsole(!kind.console && options.script.empty());

  Platform::Engine::Services services;
  // The setting is in MiB and the cache takes bytes, hence the shift by 20.
  services.assets = std::make_shared<Platform::FileAssets>(
      assets, static_cast<std::size_t>(settings.GetInt("assets.picture_cache_mib")) << 20);
  services.font = frontEnd->FontMeasure();
  if (kind.hasBrowser) {
    services.browser = std::make_shared<Platform::SystemBrowser>();
  } else {
    services.browser = std::make_shared<Platform::RecordingBrowser>();
  }
  int exitCode = 0;
  {
    // The inner block ends the loop, the launch and then the engine, in that order, while the
    // front end they use is still open.
    Platform::Engine engine(services);
    // A voice where a player listens: not in headless or scripted play.
    std::shared_ptr<Platform::ISpeech> speech;
    if (kind.draws && options.script.empty()) {
      speech = std::make_shared<Platform::Espeak::OnDemandSpeech>(Platform::Espeak::Output::Play);
    }
    GameLaunchRequest launchRequest{store.folder->Path(), assets, options.story, options.info,
                                    options.watch};
    launchRequest.notices = store.Notices();
    launchRequest.saveProblem = store.prefs->WriteProblem();
    // Both stores work on the same save database object as the launch itself.
    launchRequest.endings = std::make_shared<Platform::SqliteEndingsStore>(store.prefs);
    launchRequest.backlog = std::make_shared<Platform::SqliteBacklogStore>(store.prefs);
    launchRequest.speech = speech;
    launchRequest.audio = OpenAudio(settings.GetString("sound.output"), kind, assets);
    GameLaunch launch(engine, settings, store.prefs, std::move(launchRequest));
    // The launch is built for the sample too but not started, so the sample scene is loaded in
    // place of the game.
    if (options.sample) {
      engine.AddScene("Sample", [](Platform::Engine& e) { e.Create<SampleScreen>(); });
      engine.LoadScene("Sample");
    } else {
      launch.Start();
    }
    // Frames have a fixed length when a count was asked for or the front end has no real time to
    // follow. With --script the count itself is not passed on; it just selects the fixed step.
    RunLoop loop(engine, *frontEnd, options.frames.has_value() || !frontEnd->RealTime());
    if (options.script.empty()) {
      loop.Run(options.frames);
    } else {
      exitCode = PlayScript(engine, launch, *frontEnd, loop, options.script);
    }
    // Taken while the engine still exists. A failed picture turns success into 1 but does not hide
    // an earlier error code.
    if (!options.screenshot.empty() && !frontEnd->Screenshot(engine, options.screenshot)) {
      exitCode = exitCode == 0 ? 1 : exitCode;
    }
    // Has to come before the block ends, while the saved data is still there to take the table
    // from.
    KeepPassagesUntilExit();
  }
  frontEnd.reset(); // gives the terminal back before anything more is said
  store.sinks->SetConsole(true);
  // A caught signal outranks the game's own result and follows the shell's convention: SIGTERM,
  // 15, gives 143.
  if (int signal = Platform::Terminal::TerminalFrontEnd::CaughtSignal(); signal != 0) {
    return 128 + signal;
  }
  return exitCode;
}

} // namespace

int Run(int argc, char** argv) {
  // Past a file-size limit a write fails (and is reported as a full disk) instead of killing us.
  std::signal(SIGXFSZ, SIG_IGN);
  CommandLine commandLine = ParseCommandLine(argc, argv);
  // This tests whether a code is set, not its value, so the 0 of --help stops here as well.
  if (commandLine.exitCode) {
    (*commandLine.exitCode == 0 ? std::cout : std::cerr) << commandLine.message;
    return *commandLine.exitCode;
  }
  const Options& options = commandLine.options;
  if (int problem = NamedFilesProblem(options); problem != 0) {
    return problem;
  }
  std::string error;
  std::filesystem::path dataDir = options.data;
  if (dataDir.empty()) {
    dataDir = Platform::DataFolder::DefaultPath(error);
    if (dataDir.empty()) {
      std::cerr << "orvanel: " << error << "\n";
      return 2;
    }
  }
  // Again a test for presence: a command that ended with 0 is done, and the game does not start.
  if (std::optional<int> done = FolderCommand(options, dataDir)) {
    return *done;
  }

  Platform::LogSinks::Options logOptions;
  const FrontEnd* asked = FindFrontEnd(options.front);
  // A first choice by the name that was asked for. PlayGame sets the console again once it knows
  // which front end opened.
  logOptions.console = asked == nullptr || !asked->console;
  std::optional<SaveStore> store = OpenSaveStore(dataDir, error, &logOptions);
  if (!store) {
    std::cerr << "orvanel: " << error << "\n";
    return 2;
  }
  if (!logOptions.console) {
    TellOpening(*store->prefs, std::cerr); // the console sink is off for the terminal
  }
  Settings settings = LoadSettings(options, store->folder->Path(), error);
  // Failure is told by the text in error, not by the returned settings.
  if (!error.empty()) {
    store->sinks->SetConsole(true);
    LogEachLine(error);
    return 2;
  }

  std::filesystem::path assets = options.assets.empty() ? DefaultAssetsFolder() : options.assets;
  std::error_code ec;
  if (!std::filesystem::is_directory(assets, ec)) {
    store->sinks->SetConsole(true);
    Platform::Log::Error("The assets folder " + assets.string() + " does not exist.");
    return 2;
  }
  // Placed after the settings and assets are known, as it prints both, and before the size check,
  // so that a story over the limit does not prevent it.
  if (options.showConfig) {
    return ShowConfig(settings, store->folder->Path(), assets, std::cout);
  }
  if (std::string tooLarge = OverSizeBound(options, assets, settings); !tooLarge.empty()) {
    store->sinks->SetConsole(true);
    Platform::Log::Error(tooLarge);
    return 2;
  }
  return PlayGame(options, settings, *store, assets);
}

} // namespace Orvanel::App
