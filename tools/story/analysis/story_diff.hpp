#pragma once
// What an update of a story does to the games saved in it: passages removed or renamed (saved
// players there go back to "Start"), passages whose costs or effects changed, and pictures and
// info links the new story no longer uses.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "story/level_type.hpp"

namespace Orvanel::Tools {

struct Rename {
  std::string from;
  std::string to;
  double score = 0; // 0 to 1: how much the links around it and its text agree
};

struct ValueChange {
  std::string passage;
  std::string variable;
  std::string before;
  std::string after;
};

struct StoryDiff {
  std::vector<std::string> removed; // no longer in the story, no likely new name
  std::vector<Rename> renamed;
  std::vector<std::string> added; // new names that are not a rename
  std::vector<ValueChange> changed;
  std::vector<std::string> lostPictures;  // picture keys the old story used and the new does not
  std::vector<std::string> lostInfoLinks; // info passages the old story named and the new does not
  bool Empty() const {
    return removed.empty() && renamed.empty() && added.empty() && changed.empty() &&
           lostPictures.empty() && lostInfoLinks.empty();
  }
};

// A rename is the best match of a vanished name among the new names whose score reaches this.
inline constexpr double RenameScore = 0.5;

StoryDiff DiffStories(const Story::JSON::LevelTable& before, const Story::JSON::LevelTable& after);

std::string DiffText(const StoryDiff& diff);
nlohmann::json DiffJson(const StoryDiff& diff);

} // namespace Orvanel::Tools
