/*
 * Runs the game as a child process and turns its output into a GameRun. The play helpers build an
 * argument list for RunGame, which has Spawn start the program and wait for it, then reads
 * game.out and game.err back from the scratch folder. Those names are fixed, so runs that share a
 * scratch folder must follow one another, and each replaces the output of the one before. A
 * program that could not be started also yields a GameRun, with exit code -1 and the reason in
 * `errors`.
 */
#include "game_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

// POSIX leaves this declaration to the program; Spawn passes it on so that the child inherits the
// environment.
extern char** environ;

namespace Orvanel::Testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running side by side, and the counter separates folders
  // within one program.
  path = fs::temp_directory_path() /
         ("orvanel-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process ids are reused, so a folder left by an earlier run may already have this name.
  fs::remove_all(path);
  fs::create_directories(path);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // The overload with an error code reports failure without throwing, which a destructor must not
  // do.
  fs::remove_all(path, ec);
}

std::vector<Json> GameRun::Events(std::string_view event) const {
  std::vector<Json> found;
  for (const Json& line : lines) {
    // A line without an "event" key counts as "" and does not match a named event.
    if (line.value("event", "") == event) {
      found.push_back(line);
    }
  }
  return found;
}

std::vector<std::string> GameRun::Passages() const {
  std::vector<std::string> passages;
  for (const Json& line : lines) {
    std::string event = line.value("event", "");
    if ((event == "start" || event == "passage") && line["currentLevel"].is_string()) {
      passages.push_back(line["currentLevel"].get<std::string>());
    }
  }
  return passages;
}

std::string GameRun::Describe() const {
  std::ostringstream text;
  text << "exit code " << exitCode << ", " << lines.size() << " state lines";
  if (!lines.empty()) {
    text << "; the last: " << lines.back().dump();
  }
  for (const std::string& line : junk) {
    text << "\nnot JSON: " << line;
  }
  if (!errors.empty()) {
    text << "\nstandard error:\n" << errors;
  }
  return text.str();
}

fs::path GameBinary() {
  return fs::path(ORVANEL_BINARY_DIR) / "bin" / "orvanel";
}

fs::path AssetsFolder() {
  return fs::path(ORVANEL_SOURCE_DIR) / "assets";
}

fs::path RouteFile(const std::string& route) {
  return fs::path(ORVANEL_SOURCE_DIR) / "tests" / "e2e" / "routes" / (route + ".txt");
}

namespace {

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the game with `arguments`, standard output and error into files; returns the exit code.
int Spawn(const std::vector<std::string>& arguments, const fs::path& out, const fs::path& err,
          std::string& failure) {
  // These pointers refer into `arguments`, which must stay unchanged until the child has started.
  // The list ends with a null pointer, as posix_spawn requires.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With an empty standard input the game cannot hang waiting for the terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Output goes to files, not pipes, so a long run cannot block on a full pipe while the parent is
  // waiting.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the first argument has to be a path. It returns the error
  // number itself, which is why strerror gets `spawned` and not errno.
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    failure = "cannot start " + arguments[0] + ": " + std::strerror(spawned);
    return -1;
  }
  int status = 0;
  // A signal may interrupt the wait; only other errors end it.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      failure = std::string("waitpid: ") + std::strerror(errno);
      return -1;
    }
  }
  if (WIFSIGNALED(status)) {
    // This follows the shell convention: a child killed by SIGKILL (9) gives 137.
    return 128 + WTERMSIG(status);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

GameRun RunGame(const fs::path& scratch, const std::vector<std::string>& arguments) {
  fs::path out = scratch / "game.out";
  fs::path err = scratch / "game.err";
  GameRun run;
  std::string failure;
  run.exitCode = Spawn(arguments, out, err, failure);
  run.errors = failure + ReadFile(err);
  std::istringstream lines(ReadFile(out));
  for (std::string line; std::getline(lines, line);) {
    // With exceptions turned off, invalid text gives a discarded value. Valid JSON that is not an
    // object, such as a bare number, is junk too, because the GameRun methods look up keys.
    Json parsed = Json::parse(line, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
      run.junk.push_back(line);
    } else {
      run.lines.push_back(std::move(parsed));
    }
  }
  return run;
}

} // namespace

GameRun RunCommand(const fs::path& scratch, const std::vector<std::string>& arguments) {
  return RunGame(scratch, arguments);
}

GameRun PlayScriptFile(const fs::path& scratch, const fs::path& data, const fs::path& script,
                       const std::vector<std::string>& extra) {
  // One culture everywhere, so that the rating reads "16.5" whatever the machine's settings.
  std::vector<std::string> arguments{GameBinary().string(), "--front", "headless", "--locale",
                                     "en_US"};
  arguments.insert(arguments.end(), {"--data", data.string(), "--assets", AssetsFolder().string()});
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.insert(arguments.end(), {"--script", script.string()});
  return RunGame(scratch, arguments);
}

GameRun PlayMoves(const fs::path& scratch, const fs::path& data, const std::string& moves,
                  const std::vector<std::string>& extra) {
  // Each call gets its own script file, so several runs in one scratch folder do not overwrite
  // each other's moves.
  static std::atomic<int> counter{0};
  fs::path script = scratch / ("moves-" + std::to_string(counter++) + ".txt");
  std::ofstream(script) << moves;
  return PlayScriptFile(scratch, data, script, extra);
}

Json SavedProgress(const fs::path& scratch, const fs::path& data) {
  GameRun run = RunGame(scratch, {GameBinary().string(), "--data", data.string(), "--assets",
                                  AssetsFolder().string(), "--show-save"});
  // The output is parsed again as a whole, because RunGame parses line by line and would break up
  // a document that spans several lines.
  Json saved = Json::parse(ReadFile(scratch / "game.out"), nullptr, false);
  if (run.exitCode != 0 || saved.is_discarded()) {
    return Json{{"error", run.Describe()}};
  }
  return saved;
}

std::vector<std::string> RouteMoves(const fs::path& file) {
  std::vector<std::string> moves;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // Without a '#', find returns npos and substr keeps the whole line.
    std::string move = line.substr(0, line.find('#'));
    auto first = move.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
      continue;
    }
    auto last = move.find_last_not_of(" \t\r");
    // Blanks at both ends go, along with the '\r' of Windows line endings: "  choose 1  # go"
    // becomes "choose 1".
    moves.push_back(move.substr(first, last - first + 1));
  }
  return moves;
}

} // namespace Orvanel::Testing
