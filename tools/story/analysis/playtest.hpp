#pragma once
// Playing a story without the screen, by the game's own rules (flow/choice_rules.hpp): seeded
// random playthroughs from a fresh start, and a breadth-first search over every reachable
// (passage, money, diamonds) state. Both find dead ends: states a player can reach from which no
// ending can be reached, because every choice is refused or only loops are left.
//
// The player is the one of a first launch: money 0, the first-launch diamonds, at "Start". A
// choice short of diamonds opens the diamonds panel, where each rewarded ad earns one diamond: the
// player watches as many as are missing and takes the choice again. Only money can run out.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "story_graph.hpp"

namespace Orvanel::Tools {

inline constexpr std::int32_t FirstLaunchDiamonds = 10;
inline constexpr std::int64_t NoEnding = std::numeric_limits<std::int64_t>::max();

// For each passage, the least money with which a player standing there can still reach an ending
// (NoEnding when no chain of choices leads to one). Diamonds never stop a player: ads make them up.
std::vector<std::int64_t> MoneyNeeded(const StoryGraph& graph);

// One move of a route: the choice (from 0, as shown) taken at `from`, after `ads` rewarded ads.
struct RouteStep {
  std::uint32_t from = NoPassage;
  std::uint32_t choice = 0;
  std::int32_t ads = 0;
  std::uint32_t to = NoPassage;
};

struct DeadEnd {
  std::uint32_t passage = NoPassage;
  std::int32_t money = 0;
  std::int32_t diamonds = 0;
  bool stuck = false;           // every choice is refused (or there is none to take)
  std::int64_t moneyNeeded = 0; // NoEnding: no ending is linked from here at all
  std::uint64_t runs = 0;       // playthroughs that reached a dead end here
  std::vector<RouteStep> route; // a shortest route from a fresh start that leads here
  std::size_t routeLength = 0;  // its choices, also when the route itself is not kept
  bool routeFromSearch = false; // the route is a shortest one found by the search
};

// Routes are kept for the first `routesKept` dead ends in document order (those a report lists):
// a long story has tens of thousands of dead ends, whose routes would not fit in memory.
inline constexpr std::size_t EveryRoute = std::numeric_limits<std::size_t>::max();

struct Spread {
  double min = 0;
  double median = 0;
  double max = 0;
};

struct EndingStats {
  std::uint32_t passage = NoPassage;
  std::uint64_t runs = 0;
  Spread money;
  Spread rating;
  Spread steps;
};

struct PlaytestOptions {
  std::uint64_t runs = 1000;
  std::uint64_t seed = 1;
  std::uint32_t stepLimit = 1000;
  std::size_t stateBudget = 200000; // for the shortest routes to the dead ends found
  std::size_t routesKept = EveryRoute;
};

struct PlaytestReport {
  std::uint64_t runs = 0;
  std::uint64_t endedRuns = 0;
  std::uint64_t deadEndRuns = 0;
  std::uint64_t stepLimitRuns = 0; // neither an ending nor a dead end within the step limit
  std::uint64_t adsWatched = 0;
  std::uint64_t steps = 0;
  std::vector<std::uint64_t> passageRuns; // per passage: runs that reached it
  std::vector<EndingStats> endings;       // every ending of the story, in document order
  std::vector<DeadEnd> deadEnds;          // one per passage, in document order
};

PlaytestReport Playtest(const StoryGraph& graph, const PlaytestOptions& options);

struct SearchOptions {
  std::size_t stateBudget = 1000000;
  std::size_t routesKept = EveryRoute;
  // When given: the passages whose dead ends keep their routes, in place of routesKept.
  const std::vector<bool>* routesFor = nullptr;
};

struct SearchReport {
  std::size_t states = 0;
  bool complete = false; // every reachable state was visited within the budget
  std::size_t endingStates = 0;
  std::vector<DeadEnd> deadEnds; // one per passage, with a shortest route
  std::vector<bool> reached;     // per passage
  // Every reachable state can reach an ending: only a complete search proves it.
  bool Proven() const { return complete && deadEnds.empty(); }
};

SearchReport Search(const StoryGraph& graph, const SearchOptions& options);

// The route as moves of the game's --script, from a fresh data folder: the first-launch panel
// closed, each choice (with the picker's Pick), the rating dialog at the fourth passage answered,
// ads watched in the diamonds panel, and the state printed at the end.
std::string RouteScript(const StoryGraph& graph, const DeadEnd& deadEnd);

// Why a dead end is one, in a few words.
std::string DeadEndReason(const StoryGraph& graph, const DeadEnd& deadEnd);

} // namespace Orvanel::Tools
