#pragma once
// The CPU seconds of each thread of this process so far, read from /proc, for a benchmark's
// report: " <tid>:<seconds>s" per thread, or " unknown".
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string ThreadCpu() {
  std::ostringstream text;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) {
    return " unknown";
  }
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long user = 0;
    unsigned long system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) {
        user = std::stoul(field);
      } else if (i == 15) {
        system = std::stoul(field);
      }
    }
    text << " " << entry->d_name << ":" << static_cast<double>(user + system) / ticks << "s";
  }
  ::closedir(tasks);
  return text.str();
}
