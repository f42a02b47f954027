#pragma once
// The real game with its moves fed one by one on standard input and its lines read as they come,
// for tests that change its files between moves.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game_process.hpp"

namespace Orvanel::Testing {

// The game with its moves fed one by one and its lines read as they come.
class LiveGame {
public:
  explicit LiveGame(const std::vector<std::string>& arguments) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) {
      return;
    }
    pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      std::vector<char*> argv;
      argv.reserve(arguments.size() + 1);
      for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
      }
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    moves = ::fdopen(in[1], "w");
    lines = ::fdopen(out[0], "r");
  }

  ~LiveGame() { Finish(); }

  void Send(const std::string& move) {
    std::fputs((move + "\n").c_str(), moves);
    std::fflush(moves);
  }

  // Every line up to and including the next one of `event`; empty when the game ended first.
  std::vector<Json> Until(const std::string& event) {
    std::vector<Json> seen;
    char buffer[1 << 16];
    std::string line;
    while (std::fgets(buffer, sizeof(buffer), lines) != nullptr) {
      line += buffer;
      if (line.empty() || line.back() != '\n') {
        continue;
      }
      const Json parsed = Json::parse(line, nullptr, false);
      line.clear();
      if (parsed.is_discarded()) {
        continue;
      }
      seen.push_back(parsed);
      if (parsed.value("event", "") == event) {
        return seen;
      }
    }
    return {};
  }

  int Finish() {
    if (moves != nullptr) {
      std::fclose(moves);
      moves = nullptr;
    }
    if (lines != nullptr) {
      while (std::fgetc(lines) != EOF) {
      }
      std::fclose(lines);
      lines = nullptr;
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
      pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return -1;
  }

private:
  pid_t pid = -1;
  FILE* moves = nullptr;
  FILE* lines = nullptr;
};

} // namespace Orvanel::Testing
