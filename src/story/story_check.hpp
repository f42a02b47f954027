#pragma once
// What an author must fix in a story: one finding per line, each naming the file and the passage,
// what is wrong and how to fix it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "story/level_type.hpp"
#include "story/story_document.hpp"
#include "story/story_parser.hpp"

namespace Orvanel::Story {

// The most choices a passage can show: the choice list has this many buttons.
inline constexpr std::size_t ChoiceButtons = 6;

struct CheckInput {
  std::string storyPath;
  const JSON::LevelTable* table = nullptr;
  const std::vector<StoryProblem>* problems = nullptr;
  // The info book, when given: info links are checked against it and its pictures are checked.
  std::string infoPath;
  const LoadedDocument* info = nullptr;
  // The assets folder, when given: every picture the story can show must be there.
  std::optional<std::filesystem::path> assets;
};

// Findings in the order of the story, then of the info book; empty when nothing is wrong.
std::vector<std::string> CheckStory(const CheckInput& input);

} // namespace Orvanel::Story
