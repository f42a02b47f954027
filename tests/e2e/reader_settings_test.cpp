// The settings panel's choices, made in one launch of the game, are in force at the next one,
// and what the story saved is the same with them as without.
#include <gtest/gtest.h>

#include <fstream>

#include "game_process.hpp"

namespace Orvanel::Testing {
namespace {

TEST(ReaderSettings, AChoiceInThePanelHoldsAtTheNextLaunchAndSavesTheSame) {
  ScratchFolder scratch;
  const std::string route = "close\nchoose 1\nchoose 1\nstate\n";
  GameRun plain = PlayMoves(scratch.Path(), scratch / "plain", route);
  ASSERT_EQ(plain.exitCode, 0) << plain.Describe();

  // Large text, fast transitions, high contrast, line spacing 1.25, OpenDyslexic, reduced
  // motion, music at 75 % and mute all: chosen before the first choice, then the same route.
  GameRun chosen =
      PlayMoves(scratch.Path(), scratch / "chosen",
                "close\nkey s\nkey t\nkey f\nkey c\nkey l\nkey o\nkey r\nkey u\nkey m\nkey Esc\n" +
                    route.substr(std::string("close\n").size()));
  ASSERT_EQ(chosen.exitCode, 0) << chosen.Describe();
  Json before = plain.Events("state").back();
  Json after = chosen.Events("state").back();
  EXPECT_EQ(after["currentLevel"], before["currentLevel"]);
  EXPECT_EQ(after["text"], before["text"]);
  EXPECT_EQ(SavedProgress(scratch.Path(), scratch / "chosen"),
            SavedProgress(scratch.Path(), scratch / "plain"));

  std::ifstream kept(scratch / "chosen" / "reader_settings.toml");
  std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("text_scale = 1.25"), std::string::npos) << text;
  EXPECT_NE(text.find("fast_transitions = true"), std::string::npos) << text;
  for (const char* line : {"high_contrast = true", "line_spacing = 1.25", "font = \"opendyslexic\"",
                           "reduce_motion = true", "voice = false", "[sound]", "music_volume = 75",
                           "sounds_volume = 80", "mute = true"}) {
    EXPECT_NE(text.find(line), std::string::npos) << text;
  }

  // The next launch reads them back, under what the command line says.
  GameRun shown = PlayMoves(scratch.Path(), scratch / "chosen", "",
                            {"--show-config", "--set", "ui.fast_transitions=false"});
  ASSERT_EQ(shown.exitCode, 0) << shown.Describe();
  std::string config;
  for (const std::string& line : shown.junk) {
    config += line + "\n";
  }
  EXPECT_NE(config.find("ui.text_scale = 1.25  (settings panel"), std::string::npos) << config;
  EXPECT_NE(config.find("ui.fast_transitions = false  (command line)"), std::string::npos)
      << config;
  EXPECT_NE(config.find("ui.font = \"opendyslexic\"  (settings panel"), std::string::npos)
      << config;
  EXPECT_NE(config.find("ui.line_spacing = 1.25  (settings panel"), std::string::npos) << config;
  EXPECT_NE(config.find("sound.music_volume = 75  (settings panel"), std::string::npos) << config;
  EXPECT_NE(config.find("sound.mute = true  (settings panel"), std::string::npos) << config;
}

} // namespace
} // namespace Orvanel::Testing
