#include "playtest.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <random>

#include "flow/choice_rules.hpp"
#include "flow/saturating.hpp"

namespace Orvanel::Tools {

namespace {

using Story::ViewController::MainVC::AddedRating;
using Story::ViewController::MainVC::DiamondsShort;
using Story::ViewController::MainVC::Purse;
using Story::ViewController::MainVC::Refusal;
using Story::ViewController::MainVC::SaturatingAdd;
using Story::ViewController::MainVC::TakeChoice;

// The value from which the search of money needs gives up on stories whose gains and costs keep
// outbidding each other: far more updates than any story written by hand needs.
constexpr std::uint64_t NeedUpdatesPerChoice = 4096;

const Story::JSON::LevelType* Record(const StoryGraph& graph, std::uint32_t passage) {
  return passage == NoPassage ? nullptr : graph.passages[passage].record;
}

struct Taken {
  Purse purse;
  std::int32_t ads = 0;
};

// A tap on a choice as the player makes it: refused for diamonds, the panel's ads make up what is
// missing and the same choice is tapped again.
std::optional<Taken> Take(const StoryGraph& graph, const GraphChoice& choice, Purse purse) {
  const Story::JSON::LevelType* target = Record(graph, choice.target);
  auto outcome = TakeChoice(purse, target);
  if (outcome.refusal == Refusal::Diamonds) {
    const std::int32_t ads = DiamondsShort(purse, *target);
    Purse earned = purse;
    earned.diamonds = SaturatingAdd(earned.diamonds, ads);
    outcome = TakeChoice(earned, target);
    if (!outcome.refusal) {
      return Taken{.purse = outcome.purse, .ads = ads};
    }
  }
  if (outcome.refusal) {
    return std::nullopt;
  }
  return Taken{.purse = outcome.purse};
}

bool Stuck(const StoryGraph& graph, std::uint32_t passage, Purse purse) {
  const GraphPassage& at = graph.passages[passage];
  if (at.Ending()) {
    return false;
  }
  return std::none_of(at.choices.begin(), at.choices.end(), [&](const GraphChoice& choice) {
    return Take(graph, choice, purse).has_value();
  });
}

bool InDeadEnd(const std::vector<std::int64_t>& need, std::uint32_t passage, Purse purse) {
  return purse.money < need[passage];
}

DeadEnd MakeDeadEnd(const StoryGraph& graph, const std::vector<std::int64_t>& need,
                    std::uint32_t passage, Purse purse) {
  return DeadEnd{.passage = passage,
                 .money = purse.money,
                 .diamonds = purse.diamonds,
                 .stuck = Stuck(graph, passage, purse),
                 .moneyNeeded = need[passage]};
}

// A move of a playthrough and the index of the move before it (NoMove for the first).
constexpr std::size_t NoMove = std::numeric_limits<std::size_t>::max();

struct RouteNode {
  RouteStep step;
  std::size_t before = NoMove;
};

// A route as its last move and its number of moves.
struct KeptRoute {
  std::size_t last = NoMove;
  std::size_t length = 0;
};

Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) {
    return {};
  }
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {.min = values.front(), .median = median, .max = values.back()};
}

} // namespace

namespace {

// The least money with which a player at the first passage of `cycle` goes once round it without
// a refusal; cycle[i] leads to cycle[i + 1], the last back to the first.
std::int64_t LapMoney(const StoryGraph& graph, const std::vector<std::uint32_t>& cycle,
                      std::size_t from) {
  std::int64_t sum = 0;
  std::int64_t lowest = 0;
  for (std::size_t k = 1; k <= cycle.size(); ++k) {
    sum += graph.passages[cycle[(from + k) % cycle.size()]].record->money;
    lowest = std::min(lowest, sum);
  }
  return -lowest;
}

} // namespace

std::vector<std::int64_t> MoneyNeeded(const StoryGraph& graph) {
  const std::size_t count = graph.passages.size();
  std::vector<std::int64_t> need(count, NoEnding);
  std::vector<std::uint32_t> best(count, NoPassage);     // the choice's target that gives need
  std::vector<std::vector<std::uint32_t>> before(count); // who has a choice that leads here
  std::size_t choices = 0;
  for (std::uint32_t p = 0; p < count; ++p) {
    for (const GraphChoice& choice : graph.passages[p].choices) {
      if (choice.target != NoPassage) {
        before[choice.target].push_back(p);
        ++choices;
      }
    }
  }
  // Backwards from the endings: standing at p, a choice into q needs what q needs less what q
  // pays (and never less than 0). Gains make this a search with negative steps; every update
  // lowers a need that cannot go below 0, so the queue settles.
  std::deque<std::uint32_t> queue;
  std::vector<bool> queued(count, false);
  auto lower = [&](std::uint32_t p, std::int64_t value, std::uint32_t via) {
    if (value >= need[p]) {
      return false;
    }
    need[p] = value;
    best[p] = via;
    if (!queued[p]) {
      queued[p] = true;
      queue.push_back(p);
    }
    return true;
  };
  for (std::uint32_t p = 0; p < count; ++p) {
    if (graph.passages[p].Ending()) {
      lower(p, 0, NoPassage);
    }
  }
  // A loop that pays more than it costs would lower the needs on it one lap at a time: once a
  // passage has been lowered more often than there are passages, the loop is found through the
  // best choices, and each passage on it needs no more than one lap does (after enough laps the
  // player has whatever the way out costs).
  std::vector<std::uint32_t> updates(count, 0);
  std::vector<std::uint32_t> seen(count, 0);
  std::uint32_t walk = 0;
  std::uint64_t total = 0;
  const std::uint64_t patience = (choices + count) * NeedUpdatesPerChoice;
  auto shortenLoop = [&](std::uint32_t from) {
    ++walk;
    std::vector<std::uint32_t> path;
    std::uint32_t at = from;
    while (at != NoPassage && seen[at] != walk) {
      seen[at] = walk;
      path.push_back(at);
      at = best[at];
    }
    if (at == NoPassage) {
      return;
    }
    const std::vector<std::uint32_t> cycle(std::find(path.begin(), path.end(), at), path.end());
    std::int64_t gain = 0;
    for (std::uint32_t c : cycle) {
      gain += graph.passages[c].record->money;
    }
    if (gain <= 0) {
      return;
    }
    for (std::size_t i = 0; i < cycle.size(); ++i) {
      lower(cycle[i], LapMoney(graph, cycle, i), best[cycle[i]]);
      updates[cycle[i]] = 0;
    }
  };
  while (!queue.empty() && total < patience) {
    const std::uint32_t q = queue.front();
    queue.pop_front();
    queued[q] = false;
    const std::int64_t enter = std::max<std::int64_t>(0, need[q] - graph.passages[q].record->money);
    for (std::uint32_t p : before[q]) {
      if (lower(p, enter, q)) {
        ++total;
        if (++updates[p] > count) {
          shortenLoop(p);
        }
      }
    }
  }
  return need;
}

PlaytestReport Playtest(const StoryGraph& graph, const PlaytestOptions& options) {
  const std::size_t count = graph.passages.size();
  PlaytestReport report;
  report.passageRuns.assign(count, 0);
  if (graph.start == NoPassage) {
    return report;
  }
  const std::vector<std::int64_t> need = MoneyNeeded(graph);

  std::vector<std::uint32_t> endingSlot(count, NoPassage);
  struct EndingSamples {
    std::vector<double> money, rating, steps;
  };
  std::vector<EndingSamples> samples;
  for (std::uint32_t p = 0; p < count; ++p) {
    if (graph.passages[p].Ending()) {
      endingSlot[p] = static_cast<std::uint32_t>(report.endings.size());
      report.endings.push_back({.passage = p});
      samples.emplace_back();
    }
  }
  std::vector<std::uint32_t> deadEndSlot(count, NoPassage);

  std::mt19937_64 random(options.seed);
  std::vector<std::uint64_t> seenInRun(count, 0); // run number + 1 of the last run that was there
  std::vector<std::uint32_t> order;
  // The moves of the runs, each with the move before it: the dead ends of one run share its
  // route, none is copied, and a run's moves that no dead end needs are taken back at its end.
  std::vector<RouteNode> moves;
  std::vector<KeptRoute> kept; // per dead end

  for (std::uint64_t run = 0; run < options.runs; ++run) {
    std::uint32_t at = graph.start;
    Purse purse{.money = 0, .diamonds = FirstLaunchDiamonds};
    float rating = 0; // the start passage is shown without its effects
    KeptRoute route;
    std::size_t needed = moves.size(); // the moves kept once this run is over
    bool deadEnd = false;
    const auto keep = [&](const KeptRoute& held) {
      if (held.last != NoMove) {
        needed = std::max(needed, held.last + 1);
      }
    };

    // Every passage a run reaches in a dead end is one, once per run.
    auto arrive = [&](std::uint32_t passage) {
      const bool first = seenInRun[passage] != run + 1;
      if (first) {
        seenInRun[passage] = run + 1;
        ++report.passageRuns[passage];
      }
      if (!InDeadEnd(need, passage, purse)) {
        return;
      }
      if (!deadEnd) {
        deadEnd = true;
        ++report.deadEndRuns;
      }
      if (!first) {
        return;
      }
      std::uint32_t& slot = deadEndSlot[passage];
      if (slot == NoPassage) {
        slot = static_cast<std::uint32_t>(report.deadEnds.size());
        report.deadEnds.push_back(MakeDeadEnd(graph, need, passage, purse));
        kept.push_back(route);
        keep(route);
      } else if (route.length < kept[slot].length) {
        DeadEnd& known = report.deadEnds[slot];
        kept[slot] = route;
        keep(route);
        known.money = purse.money;
        known.diamonds = purse.diamonds;
        known.stuck = Stuck(graph, passage, purse);
      }
      ++report.deadEnds[slot].runs;
    };

    arrive(at);
    for (std::uint32_t step = 0;; ++step) {
      const GraphPassage& passage = graph.passages[at];
      if (passage.Ending()) {
        ++report.endedRuns;
        EndingSamples& sample = samples[endingSlot[at]];
        sample.money.push_back(purse.money);
        sample.rating.push_back(rating);
        sample.steps.push_back(step);
        break;
      }
      if (step == options.stepLimit) {
        if (!deadEnd) {
          ++report.stepLimitRuns;
        }
        break;
      }
      // The player taps choices in a random order until one is taken.
      order.resize(passage.choices.size());
      for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
      }
      std::optional<Taken> taken;
      std::uint32_t chosen = 0;
      for (std::size_t left = order.size(); left > 0 && !taken; --left) {
        const std::size_t pick = static_cast<std::size_t>(random() % left);
        chosen = order[pick];
        std::swap(order[pick], order[left - 1]);
        taken = Take(graph, passage.choices[chosen], purse);
      }
      if (!taken) {
        break; // every choice refused: arrive() has counted the dead end
      }
      const std::uint32_t to = passage.choices[chosen].target;
      moves.push_back({.step = {.from = at, .choice = chosen, .ads = taken->ads, .to = to},
                       .before = route.last});
      route = {.last = moves.size() - 1, .length = route.length + 1};
      report.adsWatched += static_cast<std::uint64_t>(taken->ads);
      ++report.steps;
      purse = taken->purse;
      rating = AddedRating(rating, graph.passages[to].record->rating);
      at = to;
      arrive(at);
    }
    moves.resize(needed);
  }
  report.runs = options.runs;
  for (std::size_t d = 0; d < report.deadEnds.size(); ++d) {
    report.deadEnds[d].routeLength = kept[d].length;
  }

  for (std::size_t e = 0; e < report.endings.size(); ++e) {
    report.endings[e].runs = samples[e].money.size();
    report.endings[e].money = SpreadOf(std::move(samples[e].money));
    report.endings[e].rating = SpreadOf(std::move(samples[e].rating));
    report.endings[e].steps = SpreadOf(std::move(samples[e].steps));
  }

  // The dead ends in document order; the first routesKept keep their routes.
  std::vector<std::pair<DeadEnd, KeptRoute>> sorted;
  sorted.reserve(report.deadEnds.size());
  for (std::size_t d = 0; d < report.deadEnds.size(); ++d) {
    sorted.emplace_back(std::move(report.deadEnds[d]), kept[d]);
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first.passage < b.first.passage; });
  std::vector<bool> routed(count, false);
  for (std::size_t d = 0; d < sorted.size() && d < options.routesKept; ++d) {
    DeadEnd& deadEnd = sorted[d].first;
    routed[deadEnd.passage] = true;
    // The listed routes out of the runs' moves now, so that the moves are freed before the
    // search takes its memory.
    deadEnd.route.resize(deadEnd.routeLength);
    std::size_t move = sorted[d].second.last;
    for (std::size_t k = deadEnd.routeLength; k > 0; --k) {
      deadEnd.route[k - 1] = moves[move].step;
      move = moves[move].before;
    }
  }
  std::vector<RouteNode>().swap(moves);

  // A shortest route to each dead end, where the search gets there within its budget.
  if (!sorted.empty() && options.stateBudget > 0) {
    std::vector<std::uint32_t> sortedSlot(count, NoPassage);
    for (std::size_t d = 0; d < sorted.size(); ++d) {
      sortedSlot[sorted[d].first.passage] = static_cast<std::uint32_t>(d);
    }
    SearchReport search = Search(graph, {.stateBudget = options.stateBudget, .routesFor = &routed});
    for (DeadEnd& found : search.deadEnds) {
      const std::uint32_t d = sortedSlot[found.passage];
      if (d == NoPassage) {
        continue;
      }
      DeadEnd& known = sorted[d].first;
      if (found.routeLength <= known.routeLength) {
        const std::uint64_t runs = known.runs;
        known = std::move(found);
        known.runs = runs;
      }
    }
  }
  report.deadEnds.clear();
  for (auto& entry : sorted) {
    report.deadEnds.push_back(std::move(entry.first));
  }
  return report;
}

namespace {

struct StateKey {
  std::uint32_t passage;
  std::int32_t money;
  std::int32_t diamonds;
  bool operator==(const StateKey&) const = default;
};

// The states found so far by their key: open addressing over their indices in `states`, kept
// at most half full. Four bytes a slot, where a node-based map takes some fifty a state: the
// search may hold a million states.
class StateIndex {
public:
  static constexpr std::uint32_t None = 0xFFFFFFFFu;

  // The slot of `key`: the index of its state, or None where it would go.
  std::uint32_t& Slot(const StateKey& key, const std::deque<StateKey>& states) {
    for (std::size_t at = Home(key);; at = (at + 1) & mask) {
      std::uint32_t& slot = slots[at];
      if (slot == None || states[slot] == key) {
        return slot;
      }
    }
  }

  // After a state was added: more room once half the slots are taken.
  void Added(const std::deque<StateKey>& states) {
    if (states.size() * 2 <= slots.size()) {
      return;
    }
    slots.assign(slots.size() * 2, None);
    mask = slots.size() - 1;
    for (std::uint32_t i = 0; i < states.size(); ++i) {
      Slot(states[i], states) = i;
    }
  }

private:
  std::size_t Home(const StateKey& key) const {
    std::uint64_t h = key.passage;
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(key.money);
    h = h * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint32_t>(key.diamonds);
    h *= 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(h >> 32) & mask;
  }

  std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(1024, None);
  std::size_t mask = 1023;
};

struct StateLink {
  std::uint32_t parent = NoPassage;
  std::uint32_t choice = 0;
  std::int32_t ads = 0;
};

} // namespace

SearchReport Search(const StoryGraph& graph, const SearchOptions& options) {
  SearchReport report;
  report.reached.assign(graph.passages.size(), false);
  if (graph.start == NoPassage || options.stateBudget == 0) {
    return report;
  }
  const std::vector<std::int64_t> need = MoneyNeeded(graph);
  // Deques: a million states grow without a copy of them all beside them.
  std::deque<StateKey> states;
  std::deque<StateLink> links;
  std::deque<std::uint32_t> depth; // choices from the start
  std::vector<std::uint32_t> deadEndState;
  StateIndex index;
  std::vector<std::uint32_t> deadEndSlot(graph.passages.size(), NoPassage);

  auto add = [&](StateKey key, StateLink link) {
    std::uint32_t& slot = index.Slot(key, states);
    if (slot != StateIndex::None) {
      return;
    }
    if (states.size() >= options.stateBudget) {
      report.complete = false;
      return;
    }
    slot = static_cast<std::uint32_t>(states.size());
    states.push_back(key);
    links.push_back(link);
    depth.push_back(link.parent == NoPassage ? 0 : depth[link.parent] + 1);
    index.Added(states);
  };

  report.complete = true;
  add({graph.start, 0, FirstLaunchDiamonds}, {});
  // States are visited in the order they were found, so the first one found at a passage has a
  // shortest route.
  for (std::size_t i = 0; i < states.size(); ++i) {
    const StateKey key = states[i];
    report.reached[key.passage] = true;
    const Purse purse{.money = key.money, .diamonds = key.diamonds};
    if (InDeadEnd(need, key.passage, purse) && deadEndSlot[key.passage] == NoPassage) {
      deadEndSlot[key.passage] = static_cast<std::uint32_t>(report.deadEnds.size());
      DeadEnd deadEnd = MakeDeadEnd(graph, need, key.passage, purse);
      deadEnd.routeFromSearch = true;
      deadEnd.routeLength = depth[i];
      report.deadEnds.push_back(std::move(deadEnd));
      deadEndState.push_back(static_cast<std::uint32_t>(i));
    }
    const GraphPassage& passage = graph.passages[key.passage];
    if (passage.Ending()) {
      ++report.endingStates;
      continue;
    }
    for (std::uint32_t c = 0; c < passage.choices.size(); ++c) {
      const std::optional<Taken> taken = Take(graph, passage.choices[c], purse);
      if (taken) {
        add({passage.choices[c].target, taken->purse.money, taken->purse.diamonds},
            {.parent = static_cast<std::uint32_t>(i), .choice = c, .ads = taken->ads});
      }
    }
  }
  report.states = states.size();
  // Each dead end's state, in document order; the routes of those that keep one from the links.
  std::vector<std::size_t> byPassage(report.deadEnds.size());
  for (std::size_t d = 0; d < byPassage.size(); ++d) {
    byPassage[d] = d;
  }
  std::sort(byPassage.begin(), byPassage.end(), [&](std::size_t a, std::size_t b) {
    return report.deadEnds[a].passage < report.deadEnds[b].passage;
  });
  std::vector<DeadEnd> sorted;
  sorted.reserve(byPassage.size());
  for (std::size_t d : byPassage) {
    DeadEnd& deadEnd = report.deadEnds[d];
    const bool wanted = options.routesFor != nullptr ? (*options.routesFor)[deadEnd.passage]
                                                     : sorted.size() < options.routesKept;
    if (wanted) {
      deadEnd.route.resize(deadEnd.routeLength);
      std::uint32_t s = deadEndState[d];
      for (std::size_t k = deadEnd.routeLength; k > 0; --k, s = links[s].parent) {
        deadEnd.route[k - 1] = {.from = states[links[s].parent].passage,
                                .choice = links[s].choice,
                                .ads = links[s].ads,
                                .to = states[s].passage};
      }
    }
    sorted.push_back(std::move(deadEnd));
  }
  report.deadEnds = std::move(sorted);
  return report;
}

namespace {

// Whether the choices from `from` lead round in a circle somewhere (a walk that colours each
// passage while its choices are still being followed: meeting such a passage again is a loop).
bool LoopsFrom(const StoryGraph& graph, std::uint32_t from) {
  enum class Mark : std::uint8_t { New, Open, Done };
  std::vector<Mark> marks(graph.passages.size(), Mark::New);
  std::vector<std::pair<std::uint32_t, std::size_t>> stack{{from, 0}};
  marks[from] = Mark::Open;
  while (!stack.empty()) {
    auto& [at, next] = stack.back();
    const std::vector<GraphChoice>& choices = graph.passages[at].choices;
    if (next == choices.size()) {
      marks[at] = Mark::Done;
      stack.pop_back();
      continue;
    }
    const std::uint32_t to = choices[next++].target;
    if (to == NoPassage) {
      continue;
    }
    if (marks[to] == Mark::Open) {
      return true;
    }
    if (marks[to] == Mark::New) {
      marks[to] = Mark::Open;
      stack.emplace_back(to, 0);
    }
  }
  return false;
}

} // namespace

std::string DeadEndReason(const StoryGraph& graph, const DeadEnd& deadEnd) {
  const std::vector<GraphChoice>& choices = graph.passages[deadEnd.passage].choices;
  if (deadEnd.stuck) {
    const bool closed =
        !choices.empty() && std::all_of(choices.begin(), choices.end(),
                                        [](const GraphChoice& c) { return c.target == NoPassage; });
    return closed ? "every choice leads to a passage that does not exist"
                  : "every choice is refused";
  }
  if (deadEnd.moneyNeeded == NoEnding) {
    return LoopsFrom(graph, deadEnd.passage)
               ? "no ending can be reached from here, only loops are left"
               : "no ending can be reached from here: every way on ends where no choice can be "
                 "taken";
  }
  return "an ending needs at least " + std::to_string(deadEnd.moneyNeeded) +
         " money from here, and the player has " + std::to_string(deadEnd.money);
}

namespace {

// A caption in a comment: on one line.
std::string OneLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20) {
      c = ' ';
    }
  }
  return line;
}

std::string Padded(const std::string& move) {
  constexpr std::size_t CommentColumn = 21;
  return move + std::string(move.size() < CommentColumn ? CommentColumn - move.size() : 1, ' ');
}

} // namespace

std::string RouteScript(const StoryGraph& graph, const DeadEnd& deadEnd) {
  constexpr int ReviewAtPassage = 4;
  constexpr int SecondsPerAd = 7; // an ad runs 5 s, the next one loads in 1 s
  const std::string& where = graph.passages[deadEnd.passage].name;
  std::string script =
      "# A dead end at \"" + OneLine(where) + "\": " + DeadEndReason(graph, deadEnd) +
      ".\n# Money " + std::to_string(deadEnd.money) + ", diamonds " +
      std::to_string(deadEnd.diamonds) + " on arrival; " + std::to_string(deadEnd.route.size()) +
      " choices from a fresh start. Play it on a fresh data folder:\n"
      "#   orvanel --story STORY --data \"$(mktemp -d)\" --script THIS_FILE\n";
  script += Padded("close") + "# the first-launch panel (" + std::to_string(FirstLaunchDiamonds) +
            " diamonds)\n";
  int passages = 0;
  for (const RouteStep& step : deadEnd.route) {
    const GraphChoice& choice = graph.passages[step.from].choices[step.choice];
    const std::string choose = "choose " + std::to_string(step.choice + 1);
    auto tap = [&](const std::string& comment) {
      script += Padded(choose) + "# " + comment + "\n";
      if (choice.picker) {
        script += Padded("pick") + "# the picker's Pick\n";
      }
    };
    if (step.ads > 0) {
      tap("\"" + OneLine(choice.caption) + "\": short of diamonds, the diamonds panel opens");
      for (std::int32_t ad = 0; ad < step.ads; ++ad) {
        script += Padded("free") + "# a rewarded ad: one diamond\n";
        script += "wait " + std::to_string(SecondsPerAd) + "\n";
      }
      script += Padded("close") + "# the diamonds panel\n";
    }
    tap(OneLine(graph.passages[step.from].name) + ": \"" + OneLine(choice.caption) + "\" -> " +
        OneLine(graph.passages[step.to].name));
    if (++passages == ReviewAtPassage) {
      script += Padded("key n") + "# the rating dialog: Not now\n";
    }
  }
  script += "state\n";
  return script;
}

} // namespace Orvanel::Tools
