/*
 * Pairs the passages of two story tables by name, then explains the names found on one side only.
 * Those are scored against each other by their links and text, and pairs are taken from the best
 * score down; what stays unpaired counts as removed or added. Values are compared both for renamed
 * pairs and for names on both sides. The result holds its own strings, while the name maps used on
 * the way point into the tables. DiffText and DiffJson print the same result.
 */
#include "story_diff.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "platform/text.hpp"

namespace Orvanel::Tools {

namespace {

using Story::JSON::LevelTable;
using Story::JSON::LevelType;

// The first passage of each name, as the game finds them.
std::map<std::string, const LevelType*> ByName(const LevelTable& table) {
  // The pointers lead into the table, so it must outlive the map. emplace leaves an existing key
  // alone, which is what makes the first of two equal names win.
  std::map<std::string, const LevelType*> names;
  for (const LevelType& passage : table) {
    if (passage.name) {
      names.emplace(Platform::ToUtf8(*passage.name), &passage);
    }
  }
  return names;
}

// Turns the links around: from a target's name to the names of the passages that link to it.
// Targets that no passage bears get an entry too, while a passage nothing links to has none.
std::map<std::string, std::set<std::string>> Incoming(const LevelTable& table) {
  std::map<std::string, std::set<std::string>> incoming;
  for (const LevelType& passage : table) {
    for (const auto& link : passage.links) {
      incoming[Platform::ToUtf8(link.link)].insert(Platform::ToUtf8Or(passage.name));
    }
  }
  return incoming;
}

// As a set, the targets lose their order and repeats, so reordering the choices does not lower a
// rename's score.
std::set<std::string> Outgoing(const LevelType& passage) {
  std::set<std::string> targets;
  for (const auto& link : passage.links) {
    targets.insert(Platform::ToUtf8(link.link));
  }
  return targets;
}

// Shared share of two sets, 1 when both are empty.
double Overlap(const std::set<std::string>& a, const std::set<std::string>& b) {
  // Without this, two empty sets would divide 0 by 0.
  if (a.empty() && b.empty()) {
    return 1;
  }
  std::size_t both = 0;
  for (const std::string& item : a) {
    both += b.count(item);
  }
  // Sets {A, B} and {B, C, D} share one name: 2 * 1 / (2 + 3) = 0.4.
  return 2.0 * static_cast<double>(both) / static_cast<double>(a.size() + b.size());
}

// Similar texts share most of their pairs of adjacent characters.
double TextSimilarity(const std::u16string& a, const std::u16string& b) {
  // Settles equal texts first, so that two empty or one-character texts score 1 although they have
  // no pairs.
  if (a == b) {
    return 1;
  }
  if (a.size() < 2 || b.size() < 2) {
    return 0;
  }
  // A multiset, because a pair counts as often as both texts have it. Erasing by iterator takes
  // out one copy: "aaa" and "aa" share one "aa", not two.
  std::multiset<std::u16string> pairs;
  for (std::size_t i = 0; i + 1 < a.size(); ++i) {
    pairs.insert(a.substr(i, 2));
  }
  std::size_t shared = 0;
  for (std::size_t i = 0; i + 1 < b.size(); ++i) {
    auto found = pairs.find(b.substr(i, 2));
    if (found != pairs.end()) {
      pairs.erase(found);
      ++shared;
    }
  }
  // A text of n characters has n - 1 pairs, hence the 2 taken off. "night" and "nacht" share only
  // "ht": 2 * 1 / (5 + 5 - 2) = 0.25.
  return 2.0 * static_cast<double>(shared) / static_cast<double>(a.size() + b.size() - 2);
}

// to_chars gives the shortest digits that read back as the same float, so two different ratings
// never print alike. It writes no terminating zero, so the string is built from the two pointers.
std::string Number(float value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

void CompareValues(const std::string& name, const LevelType& a, const LevelType& b,
                   std::vector<ValueChange>& changes) {
  auto whole = [&](const char* variable, std::int32_t x, std::int32_t y) {
    if (x != y) {
      changes.push_back({name, variable, std::to_string(x), std::to_string(y)});
    }
  };
  whole("money", a.money, b.money);
  whole("diamonds", a.diamonds, b.diamonds);
  whole("audience", a.audience, b.audience);
  whole("subscribers", a.subscribers, b.subscribers);
  if (a.rating != b.rating) {
    changes.push_back({name, "rating", Number(a.rating), Number(b.rating)});
  }
}

// Backgrounds and characters go into one set: a picture that only moves from one role to the other
// is not lost.
std::set<std::string> Pictures(const LevelTable& table) {
  std::set<std::string> keys;
  for (const LevelType& passage : table) {
    for (const std::u16string* key : {&passage.background, &passage.character}) {
      if (!key->empty()) {
        keys.insert(Platform::ToUtf8(*key));
      }
    }
  }
  return keys;
}

std::set<std::string> InfoLinks(const LevelTable& table) {
  std::set<std::string> names;
  for (const LevelType& passage : table) {
    for (const std::u16string& info : passage.info_link) {
      names.insert(Platform::ToUtf8(info));
    }
  }
  return names;
}

std::vector<std::string> Lost(const std::set<std::string>& before,
                              const std::set<std::string>& after) {
  std::vector<std::string> lost;
  // set_difference needs both ranges sorted the same way, which std::set ensures.
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                      std::back_inserter(lost));
  return lost;
}

} // namespace

StoryDiff DiffStories(const LevelTable& before, const LevelTable& after) {
  StoryDiff diff;
  const auto oldNames = ByName(before);
  const auto newNames = ByName(after);
  const auto oldIncoming = Incoming(before);
  const auto newIncoming = Incoming(after);

  std::vector<std::string> vanished;
  std::vector<std::string> appeared;
  for (const auto& [name, passage] : oldNames) {
    if (!newNames.contains(name)) {
      vanished.push_back(name);
    }
  }
  for (const auto& [name, passage] : newNames) {
    if (!oldNames.contains(name)) {
      appeared.push_back(name);
    }
  }

  // A renamed passage keeps its place in the story: links from and to the same passages (the
  // names on both sides may themselves be renamed, so only unchanged names count) and its text.
  static const std::set<std::string> none;
  // Returns a reference, so the fallback has to be the static empty set and not a temporary.
  auto incomingOf = [](const auto& map, const std::string& name) -> const std::set<std::string>& {
    auto found = map.find(name);
    return found != map.end() ? found->second : none;
  };
  struct Candidate {
    double score;
    std::size_t from, to;
  };
  std::vector<Candidate> candidates;
  for (std::size_t v = 0; v < vanished.size(); ++v) {
    const LevelType& old = *oldNames.at(vanished[v]);
    for (std::size_t a = 0; a < appeared.size(); ++a) {
      const LevelType& now = *newNames.at(appeared[a]);
      // The weights add up to 1. Equal links with wholly different text give 0.3 + 0.3 = 0.6,
      // enough for a rename; equal text with no link in common gives only 0.4, which is not.
      const double score =
          0.3 *
              Overlap(incomingOf(oldIncoming, vanished[v]), incomingOf(newIncoming, appeared[a])) +
          0.3 * Overlap(Outgoing(old), Outgoing(now)) + 0.4 * TextSimilarity(old.text, now.text);
      if (score >= RenameScore) {
        candidates.push_back({score, v, a});
      }
    }
  }
  // Stable, so equal scores keep the name order of the two lists and the result is the same on
  // each run.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) { return x.score > y.score; });
  std::vector<bool> oldTaken(vanished.size(), false);
  std::vector<bool> newTaken(appeared.size(), false);
  // Each name is used once at most. With a -> x at 0.9, a -> y at 0.8 and b -> y at 0.7, the first
  // is taken, the second skipped because a is gone, and the third taken.
  for (const Candidate& c : candidates) {
    if (oldTaken[c.from] || newTaken[c.to]) {
      continue;
    }
    oldTaken[c.from] = newTaken[c.to] = true;
    diff.renamed.push_back({vanished[c.from], appeared[c.to], c.score});
    CompareValues(vanished[c.from] + " -> " + appeared[c.to], *oldNames.at(vanished[c.from]),
                  *newNames.at(appeared[c.to]), diff.changed);
  }
  std::sort(diff.renamed.begin(), diff.renamed.end(),
            [](const Rename& x, const Rename& y) { return x.from < y.from; });
  for (std::size_t v = 0; v < vanished.size(); ++v) {
    if (!oldTaken[v]) {
      diff.removed.push_back(vanished[v]);
    }
  }
  for (std::size_t a = 0; a < appeared.size(); ++a) {
    if (!newTaken[a]) {
      diff.added.push_back(appeared[a]);
    }
  }
  // Goes through the table and not the name map, so these changes come in document order, after
  // those of the renamed passages.
  for (const LevelType& passage : before) {
    if (!passage.name) {
      continue;
    }
    const std::string name = Platform::ToUtf8(*passage.name);
    auto now = newNames.find(name);
    // A later passage with a repeated name is not the one in the map and is skipped; otherwise it
    // would be compared with a passage that stands for the first.
    if (now != newNames.end() && oldNames.at(name) == &passage) {
      CompareValues(name, passage, *now->second, diff.changed);
    }
  }
  diff.lostPictures = Lost(Pictures(before), Pictures(after));
  diff.lostInfoLinks = Lost(InfoLinks(before), InfoLinks(after));
  return diff;
}

namespace {

// The replace handler puts a substitute character for invalid UTF-8, where dump would otherwise
// throw.
std::string Quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Score(double score) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2f", score);
  return buffer;
}

} // namespace

std::string DiffText(const StoryDiff& diff) {
  if (diff.Empty()) {
    return "no change that matters to saved games\n";
  }
  std::string text;
  for (const std::string& name : diff.removed) {
    text += "removed: " + Quoted(name) + ": players saved there go back to \"Start\"\n";
  }
  for (const Rename& rename : diff.renamed) {
    text += "renamed: " + Quoted(rename.from) + " -> " + Quoted(rename.to) + " (score " +
            Score(rename.score) + "): players saved at " + Quoted(rename.from) +
            " go back to \"Start\"; keep the old name to keep them there\n";
  }
  for (const std::string& name : diff.added) {
    text += "added: " + Quoted(name) + "\n";
  }
  for (const ValueChange& change : diff.changed) {
    text += "changed: " + Quoted(change.passage) + ": " + change.variable + " " + change.before +
            " -> " + change.after + "\n";
  }
  for (const std::string& key : diff.lostPictures) {
    text += "picture no longer used: " + Quoted(key) + "\n";
  }
  for (const std::string& name : diff.lostInfoLinks) {
    text += "info link no longer used: " + Quoted(name) + "\n";
  }
  return text;
}

nlohmann::json DiffJson(const StoryDiff& diff) {
  nlohmann::json out;
  out["removed"] = diff.removed;
  // Set outright, because a JSON value that nothing is pushed to would stay null instead of an
  // empty list.
  out["renamed"] = nlohmann::json::array();
  for (const Rename& rename : diff.renamed) {
    out["renamed"].push_back({{"from", rename.from}, {"to", rename.to}, {"score", rename.score}});
  }
  out["added"] = diff.added;
  out["changed"] = nlohmann::json::array();
  for (const ValueChange& change : diff.changed) {
    out["changed"].push_back({{"passage", change.passage},
                              {"variable", change.variable},
                              {"before", change.before},
                              {"after", change.after}});
  }
  out["lostPictures"] = diff.lostPictures;
  out["lostInfoLinks"] = diff.lostInfoLinks;
  return out;
}

} // namespace Orvanel::Tools
