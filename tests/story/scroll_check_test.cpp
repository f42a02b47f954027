// The author check notes every passage whose text and choices need scrolling on the 1080x1920
// screen, with how many lines too many, as a note of its own kind that leaves the exit code alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Ran {
  int exitCode = -1;
  std::string out;
};

Ran Check(const std::string& storyJson) {
  const fs::path story =
      fs::temp_directory_path() / ("orvanel-scroll-" + std::to_string(::getpid()) + ".json");
  std::ofstream(story) << storyJson;
  const fs::path tool = fs::path(ORVANEL_BINARY_DIR) / "bin" / "orvanel-story";
  const std::string command = "'" + tool.string() + "' check '" + story.string() + "' --assets '" +
                              std::string(ORVANEL_SOURCE_DIR) + "/assets' 2>/dev/null";
  Ran ran;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe != nullptr) {
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
      ran.out.append(buffer.data(), got);
    }
    int status = ::pclose(pipe);
    ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::remove(story);
  return ran;
}

std::string Words(int sentences) {
  std::string text;
  for (int i = 0; i < sentences; ++i) {
    text += "The rent is due on Monday and the landlord does not wait for anyone. ";
  }
  return text;
}

// A passage with `choices` choices, leading to the passages named in `targets` (then to Start).
std::string Passage(const std::string& name, const std::string& text, int choices,
                    const std::vector<std::string>& targets = {}) {
  std::string links;
  std::string markup;
  for (int i = 0; i < choices; ++i) {
    const std::string target = static_cast<std::size_t>(i) < targets.size()
                                   ? targets[static_cast<std::size_t>(i)]
                                   : "Start";
    links += std::string(i ? "," : "") + R"({"name": "Choice )" + std::to_string(i) +
             R"(", "link": ")" + target + R"("})";
    markup += "[[Choice " + std::to_string(i) + "->" + target + "]]";
  }
  return R"({"name": ")" + name + R"(", "text": ")" + text + markup + R"(", "links": [)" + links +
         "]}";
}

TEST(ScrollCheck, NotesEachPassageThatScrollsWithHowManyLinesTooMany) {
  if (!fs::exists(fs::path(ORVANEL_BINARY_DIR) / "bin" / "orvanel-story")) {
    GTEST_SKIP() << "orvanel-story is not built";
  }
  const Ran ran =
      Check("{\"passages\": [" + Passage("Start", "Short.", 3, {"Long", "Crowded", "Fits"}) + "," +
            Passage("Long", Words(60), 2) + "," + Passage("Crowded", Words(16), 6) + "," +
            Passage("Fits", Words(12), 1) + "]}");
  // Nothing to fix: scrolling is a note, not an error.
  EXPECT_EQ(ran.exitCode, 0) << ran.out;
  const std::regex note(R"re(: passage "(\w+)": scrolls: its text is (\d+) lines, (\d+) lines? )re"
                        R"re(too many for a 1080x1920 screen beside (\d) choices?)re");
  std::vector<std::string> noted;
  for (std::sregex_iterator it(ran.out.begin(), ran.out.end(), note), end; it != end; ++it) {
    noted.push_back((*it)[1]);
    EXPECT_GT(std::stoi((*it)[3]), 0);
    EXPECT_LT(std::stoi((*it)[3]), std::stoi((*it)[2]));
  }
  // A longer text with fewer choices, and a text that fits alone but not beside six choices.
  EXPECT_EQ(noted, (std::vector<std::string>{"Long", "Crowded"})) << ran.out;
}

} // namespace
