// The author check notes every passage whose text and choices need scrolling on the 1080x1920
// screen, with how many lines too many, as a note of its own kind that leaves the exit code alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/sdl/font_measure.hpp"
#include "platform/text.hpp"
#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story/story_parser.hpp"
#include "ui/passage_scroll.hpp"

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
  const std::string command = "'" + tool.string() + "' check --all '" + story.string() +
                              "' --assets '" + std::string(ORVANEL_SOURCE_DIR) +
                              "/assets' 2>/dev/null";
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

TEST(ScrollCheck, NotesExactlyThePassagesThatMeasureTooTall) {
  // Passages on both sides of the limit: texts of every length with one to eight choices, short
  // and two-line captions, blank lines, letters beyond ASCII and some the quick bound does not
  // know, lists of short lines. The tool's notes are the passages the game's own fit finds too
  // tall, no more, no less.
  if (!fs::exists(fs::path(ORVANEL_BINARY_DIR) / "bin" / "orvanel-story")) {
    GTEST_SKIP() << "orvanel-story is not built";
  }
  std::mt19937 random(3);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::vector<std::string> pieces{
      "The rent is due on Monday. ",
      "Caf\\u00e9 au lait, na\\u00efve \\u2014 \\u201cfine\\u201d. ",
      "A long word: incomprehensibilities. ",
      "\\n\\n",
      "Tabs\\tand  blanks.   ",
      "An emoji \\ud83d\\ude00 here. ",
      "Zhe \\u0416 letter. ",
      "(an aside) "};
  std::string passages;
  const int count = 240;
  for (int i = 0; i < count; ++i) {
    std::string text;
    if (i % 2 == 0) {
      const int length = 10 + pick(40);
      for (int k = 0; k < length; ++k) {
        text += pieces[static_cast<std::size_t>(k % 5 == 4 ? pick(8) : 0)];
      }
    } else {
      // Lines that each fit: where the bound is as tight as it gets.
      const int lines = 8 + pick(20);
      for (int k = 0; k < lines; ++k) {
        text += "A short line.\\n";
      }
    }
    const int choices = 1 + pick(8);
    std::string links;
    std::string markup;
    for (int c = 0; c < choices; ++c) {
      const std::string caption =
          pick(3) == 0 ? "Tell the landlord that the rent will be paid on Friday at the latest, "
                         "with interest"
                       : "Choice " + std::to_string(c);
      const std::string target = "P" + std::to_string((i + c + 1) % count);
      links += std::string(c ? "," : "") + R"({"name": ")" + caption + R"(", "link": ")" + target +
               R"("})";
      markup += "[[" + caption + "->" + target + "]]";
    }
    passages += std::string(i ? ",\n" : "") + R"({"name": "P)" + std::to_string(i) +
                R"(", "text": ")" + text + markup + R"(", "links": [)" + links + "]}";
  }
  const std::string story = "{\"passages\": [" + passages + "]}";
  const Ran ran = Check(story);
  const std::regex note(
      R"re(: passage "(P\d+)": scrolls: its text is (\d+) lines, (\d+) lines?)re");
  std::vector<std::string> noted;
  for (std::sregex_iterator it(ran.out.begin(), ran.out.end(), note), end; it != end; ++it) {
    noted.push_back((*it)[1]);
  }

  std::string error;
  const auto font = Orvanel::Platform::Sdl::TtfFontMeasure::Open(
      Orvanel::Platform::Sdl::FindFonts(ORVANEL_SOURCE_DIR "/assets/fonts"), error);
  ASSERT_NE(font, nullptr) << error;
  const Orvanel::Story::StoryParse parse =
      Orvanel::Story::ParseStory(Orvanel::Story::WithReaderPadding(story), "story.json");
  ASSERT_NE(parse.table, nullptr) << parse.error;
  std::vector<std::string> tall;
  for (std::size_t i = 0; i < parse.table->size(); ++i) {
    const Orvanel::Story::JSON::LevelType& passage = (*parse.table)[i];
    std::vector<std::u16string> captions;
    for (std::size_t c = 0; c < std::min(passage.links.size(), Orvanel::Story::ChoiceButtons);
         ++c) {
      captions.push_back(passage.links[c].name);
    }
    if (Orvanel::UI::FitPassage(*font, passage.text, captions).LinesTooMany() > 0) {
      tall.push_back(Orvanel::Platform::ToUtf8(*passage.name));
    }
  }
  EXPECT_GT(tall.size(), 20U) << "the story has passages on both sides of the limit";
  EXPECT_LT(tall.size(), 220U);
  EXPECT_EQ(noted, tall) << ran.out;
}

} // namespace
