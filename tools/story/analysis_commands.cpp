/*
 * Defines the map, playtest, explore and diff subcommands and runs the one chosen on the command
 * line. The constructor binds the options to members that several commands share, and CLI11 fills
 * them while parsing, so Run must come after the parse. Run reads the story, builds its graph,
 * reads the info book if one is given and then takes the branch of the command; playtest is what
 * remains when no other branch has returned. Reports go to standard output and failures to
 * standard error. The result is the exit code, or nothing when none of the four commands was
 * given.
 */
#include "analysis_commands.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "analysis/playtest.hpp"
#include "analysis/story_diff.hpp"
#include "analysis/story_graph.hpp"
#include "analysis/story_map.hpp"
#include "platform/text.hpp"
#include "story/info_engine.hpp"
#include "story/story_document.hpp"
#include "story/story_formats.hpp"
#include "story/story_parser.hpp"
#include "story/story_sources.hpp"

namespace Orvanel::Tools {

namespace {

// Exit codes: 1 means the work was done and found something to report, 2 that it could not be
// done, be it for a story that does not parse or an output file that cannot be written.
constexpr int Clean = 0;
constexpr int Findings = 1;
constexpr int BadInput = 2;
// A story with more dead ends than this has a fault that the first ones already show.
constexpr std::size_t ListedDeadEnds = 100;

// Returns the exit code, so that a failing step can report and leave in one statement.
int Fail(const std::string& message) {
  std::cerr << "orvanel-story: " << message << "\n";
  return BadInput;
}

// A null table marks a failed parse, with the reason in error. The formats and both names are
// filled only when a Twine story was read with readFormat set.
struct Parsed {
  std::shared_ptr<const Story::JSON::LevelTable> table;
  std::string error;
  // A story from Twine (not the JSON export): its format's own passages and the navigation the
  // game cannot follow.
  std::optional<Story::FormatReading> formats;
  std::string name; // the story's own name, when it has one
  // Where Twine placed the passages, by name as the file writes it (read for the map only), and
  // the name of Twine's start passage when the game reads it as "Start".
  std::unordered_map<std::string, MapPoint> positions;
  std::string startName;
};

// Takes one of two ways to a table. With readFormat set, anything but the JSON export goes through
// the document loader, which also yields the format's reading; the rest goes through the plain
// story parser. The diff command sets neither flag for either story, so both sides are read the
// same way.
Parsed ParseFile(const std::string& path, bool readFormat = false, bool readPositions = false) {
  Story::FileText file = Story::ReadTextFile(path);
  if (!file.text) {
    return {.error = file.error};
  }
  if (readFormat && Story::FormOfText(*file.text) != Story::StoryForm::JsonExport) {
    const Story::LoadedDocument loaded = Story::LoadDocument(*file.text, path);
    if (!loaded.ok()) {
      return {.error = loaded.error};
    }
    // A document that loads but holds no Twine story is not an error: it falls through to the
    // plain parser below.
    if (loaded.twine) {
      Parsed parsed{.table = Story::LevelTableOf(loaded),
                    .formats = Story::ReadFormat(loaded),
                    .name = loaded.twine->storyName};
      if (readPositions) {
        parsed.positions = FilePositions(*file.text, &loaded);
        // The positions are keyed by the names in the file, while the graph knows this passage as
        // "Start", so the file's name for it has to travel along.
        parsed.startName = loaded.twine->startRenamed ? loaded.twine->startName : std::string();
      }
      return parsed;
    }
  }
  Story::StoryParse parse = Story::ParseStory(*file.text, path);
  if (!parse.table) {
    return {.error = parse.error};
  }
  Parsed parsed{.table = parse.table};
  if (readPositions) {
    parsed.positions = FilePositions(*file.text, nullptr);
  }
  return parsed;
}

// What a run over the story's choices cannot tell, said plainly: the passages reached lead on by
// navigation the game does not follow. True when most of the story (its format's own passages
// aside) is left unreached that way, which fails the run.
// "passages reached: R of N", the format's own passages counted in neither.
void ReportReached(const Parsed& parsed, const std::vector<bool>& reached) {
  std::size_t count = 0;
  std::size_t of = 0;
  for (std::size_t p = 0; p < reached.size(); ++p) {
    // For a story without a format reading every passage counts.
    if (!parsed.formats || !parsed.formats->Own(p)) {
      ++of;
      count += reached[p] ? 1 : 0;
    }
  }
  std::cout << "passages reached: " << count << " of " << of << "\n";
}

// The second flag is set only together with the first.
struct Unfollowed {
  bool reached = false; // some passage reached leads on that way
  bool most = false;    // and most of the story is left unreached
};

// Returns both flags false, and so never fails the run, when no reached passage holds navigation
// the game does not follow, however little of the story was reached.
Unfollowed ReportUnfollowed(const Parsed& parsed, const std::vector<bool>& reached) {
  if (!parsed.formats) {
    return {};
  }
  const Story::FormatReading& formats = *parsed.formats;
  std::size_t story = 0;
  std::size_t reachedStory = 0;
  std::size_t leading = 0; // reached passages that hold navigation not followed
  std::uint64_t macros = 0;
  std::size_t own = 0;
  for (std::size_t p = 0; p < reached.size(); ++p) {
    // Skipped before the counts below, so a format's many helper passages cannot tip the story
    // towards "not reached".
    if (formats.Own(p)) {
      ++own;
      continue;
    }
    ++story;
    reachedStory += reached[p] ? 1 : 0;
    if (reached[p] && formats.Unfollowed(p)) {
      ++leading;
      macros += formats.unfollowed[p];
    }
  }
  if (own > 0) {
    std::cout << own << (own == 1 ? " passage is " : " passages are ") << formats.format.name
              << "'s own (start-up code, headers, widgets...), not played and not counted\n";
  }
  if (leading == 0) {
    return {};
  }
  std::cout << "navigation not followed: " << macros << (macros == 1 ? " macro in " : " macros in ")
            << leading << (leading == 1 ? " reached passage leads" : " reached passages lead")
            << " where a variable or code decides, which the game cannot "
               "follow; what they reach is not played here (see check)\n";
  // Exactly half is enough: 5 of 10 gives 10 >= 10. Doubling avoids the rounding of a division: 5
  // of 11 gives 10 < 11 and counts as mostly unreached, though 11 / 2 rounds down to 5.
  if (reachedStory * 2 >= story) {
    return {.reached = true};
  }
  std::cout << "most of the story is not reached: " << reachedStory << " of " << story
            << " passages; the rest may be reached only by the navigation the game does not "
               "follow: rewrite it as [[Caption->Passage]]\n";
  return {.reached = true, .most = true};
}

// Keeps the text beside the document loaded from it. The book is built on the heap, so passing its
// pointer on moves neither.
struct Book {
  std::string text;
  Story::LoadedDocument loaded;
  std::string error;
};

// The pointer returned is never null; a failure to read or load is told by a non-empty error,
// which the caller must check before using the document.
std::unique_ptr<Book> ReadBook(const std::string& path) {
  auto book = std::make_unique<Book>();
  Story::FileText file = Story::ReadTextFile(path);
  if (!file.text) {
    book->error = file.error;
    return book;
  }
  // Moved into the book before loading, so the loader is given the text that stays and not the
  // local one that ends with this function.
  book->text = std::move(*file.text);
  book->loaded = Story::LoadDocument(book->text, path);
  book->error = book->loaded.error;
  return book;
}

// JSON quoting keeps a name with line breaks on one line of the report. The replace handler puts a
// replacement character where the UTF-8 is broken; the default handler would throw there.
std::string Quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// 1 of 3 gives "33.3%"; a whole of 0 gives "0.0%" instead of dividing by zero.
std::string Percent(std::uint64_t part, std::uint64_t whole) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f%%",
                whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return buffer;
}

// With ten significant digits a number takes at most 17 characters, so three of them and the words
// need at most 70 of the buffer's 96.
std::string SpreadText(const Spread& spread) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "min %.10g, median %.10g, max %.10g", spread.min,
                spread.median, spread.max);
  return buffer;
}

// Binary mode keeps PNG bytes and line ends as they are. The stream is closed before it is tested,
// because a full disk may show only when the last buffer is flushed; the one test then covers
// opening, writing and closing. An existing file is replaced.
bool WriteFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    error = path.string() + ": cannot write the file";
    return false;
  }
  return true;
}

// Dead ends with their routes: one script file each when a folder is given, else inline.
// `partial`: the choices played are not all the story's navigation, so none found proves none.
bool ReportDeadEnds(const StoryGraph& graph, const std::vector<DeadEnd>& deadEnds,
                    const std::optional<std::string>& folder, std::string& error, bool partial) {
  if (deadEnds.empty()) {
    std::cout << (partial ? "dead ends: none among the choices the game plays; the navigation it "
                            "does not follow was not tried\n"
                          : "dead ends: none\n");
    return true;
  }
  // Comes after the check for none, so a story without dead ends makes no folder. A folder that
  // already exists is no error.
  if (folder) {
    std::error_code made;
    std::filesystem::create_directories(*folder, made);
    if (made) {
      error = *folder + ": cannot make the folder: " + made.message();
      return false;
    }
  }
  std::cout << "dead ends: " << deadEnds.size() << "\n";
  // With 130 dead ends the first 100 are listed and the closing line speaks of 30 more.
  const std::size_t listed = std::min(deadEnds.size(), ListedDeadEnds);
  for (std::size_t i = 0; i < listed; ++i) {
    const DeadEnd& deadEnd = deadEnds[i];
    std::cout << "dead end at " << Quoted(graph.passages[deadEnd.passage].name) << " (money "
              << deadEnd.money << ", diamonds " << deadEnd.diamonds
              << "): " << DeadEndReason(graph, deadEnd);
    // A dead end that carries no run count is shown without one, not as "0 runs".
    if (deadEnd.runs > 0) {
      std::cout << "; " << deadEnd.runs << " runs";
    }
    std::cout << "; a route of " << deadEnd.route.size() << " choices";
    const std::string script = RouteScript(graph, deadEnd);
    if (folder) {
      const std::filesystem::path file =
          std::filesystem::path(*folder) / ("dead_end_" + std::to_string(i + 1) + ".txt");
      // The first file that cannot be written ends the report; files written before it stay.
      if (!WriteFile(file, script, error)) {
        return false;
      }
      std::cout << ": " << file.string() << "\n";
    } else {
      std::cout << ":\n" << script;
    }
  }
  if (listed < deadEnds.size()) {
    std::cout << "... and " << deadEnds.size() - listed << " more dead ends, not listed\n";
  }
  return true;
}

} // namespace

// CLI11 keeps references to the members bound here, so this object must stay at its address until
// the command line is parsed. One member may serve several commands: format takes svg, png or dot
// for map but text or json for diff, and each command checks its own set.
AnalysisCommands::AnalysisCommands(CLI::App& app) {
  map = app.add_subcommand("map", "Draw the story as a graph (SVG, or DOT for other tools).");
  map->add_option("STORY", story,
                  "The story: Twine's HTML, the JSON export, Twine's JSON story or Twee 3.")
      ->required();
  map->add_option("--info", info, "The info book: picker choices without an info passage show.");
  map->add_option("--format", format, "svg (the default), png or dot.")
      ->check(CLI::IsMember({"svg", "png", "dot"}));
  map->add_option("--output,-o", output, "The file to write (default: standard output).");

  playtest = app.add_subcommand(
      "playtest", "Random playthroughs by the game's rules; exit 1 on a dead end, or when most "
                  "of the story lies behind navigation the game cannot follow.");
  playtest
      ->add_option("STORY", story,
                   "The story: Twine's HTML, the JSON export, Twine's JSON story or Twee 3.")
      ->required();
  playtest->add_option("--info", info, "The info book, to check the pickers' info passages.");
  playtest->add_option("--runs", runs, "How many playthroughs.")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // An empty string accepts the text, any other is the error shown. "25" and "007" pass;
            // an empty text, "0", "-3" and "2.5" do not.
            return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
                           text.find_first_not_of('0') != std::string::npos
                       ? std::string()
                       : "expected a whole number of playthroughs, 1 or more (got " + text + ")";
          },
          "RUNS"));
  playtest->add_option("--seed", seed, "The seed of the random choices.");
  playtest->add_option("--steps", steps, "The most choices of one playthrough.");
  playtest->add_option("--budget", budget, "States the search for shortest routes may visit.");
  playtest->add_option("--routes", routes,
                       "A folder for the routes to the dead ends, as --script files.");

  explore = app.add_subcommand(
      "explore", "Visit every reachable (passage, money, diamonds) state; exit 1 on a dead end, "
                 "or when most of the story lies behind navigation the game cannot follow.");
  explore
      ->add_option("STORY", story,
                   "The story: Twine's HTML, the JSON export, Twine's JSON story or Twee 3.")
      ->required();
  explore->add_option("--budget", budget, "The most states to visit.");
  explore->add_option("--routes", routes,
                      "A folder for the routes to the dead ends, as --script files.");

  diff = app.add_subcommand(
      "diff",
      "What an update of the story does to saved games; exit 1 when some go back to Start.");
  // The old story uses the same member as STORY elsewhere, so the parse at the top of Run reads it
  // without a special case.
  diff->add_option("OLD", story, "The story as players have it (any form check reads).")
      ->required();
  diff->add_option("NEW", newStory, "The updated story (any form check reads).")->required();
  diff->add_option("--format", format, "text (the default) or json.")
      ->check(CLI::IsMember({"text", "json"}));
}

std::optional<int> AnalysisCommands::Run() const {
  // Nothing is read or printed in this case, which leaves the caller free to try other commands.
  if (!*map && !*playtest && !*explore && !*diff) {
    return std::nullopt;
  }
  // Only the map needs positions, and diff needs neither positions nor the format's reading.
  const Parsed parsed = ParseFile(story, *playtest || *explore || *map, static_cast<bool>(*map));
  if (!parsed.table) {
    return Fail(parsed.error);
  }
  const StoryGraph graph = BuildGraph(*parsed.table);
  // Stays null without --info, and the info checks further down are then skipped.
  std::unique_ptr<Book> book;
  if (info) {
    book = ReadBook(*info);
    if (!book->error.empty()) {
      return Fail(book->error);
    }
  }

  if (*map) {
    // Stays empty when there is no format reading; the map then gets a null pointer and draws
    // every passage.
    std::vector<bool> own;
    if (parsed.formats) {
      for (std::size_t p = 0; p < graph.passages.size(); ++p) {
        own.push_back(parsed.formats->Own(p));
      }
    }
    const std::vector<std::optional<MapPoint>> positions =
        GraphPositions(graph, parsed.positions, parsed.startName);
    // The input holds plain pointers to the locals above, so these must outlive both StoryDot and
    // the DrawnAtPositions call below.
    const MapInput input{.graph = &graph,
                         .title = parsed.name.empty() ? story : parsed.name,
                         .info = book ? &book->loaded : nullptr,
                         .own = own.empty() ? nullptr : &own,
                         .positions = &positions};
    const std::string dot = StoryDot(input);
    std::string text = dot;
    // Tested before the layout starts, and on all passages, including the format's own that are
    // not drawn. 5000 passages still pass, 5001 are refused.
    if (format != "dot" && graph.passages.size() > MaxDrawnPassages) {
      return Fail(story + ": the map has " + std::to_string(graph.passages.size()) +
                  " passages, more than the " + std::to_string(MaxDrawnPassages) +
                  " it can lay out; write it with --format dot and lay it out in parts");
    }
    if (format != "dot") {
      // The flag is worked out from the same input as the DOT text, so the layout asked for agrees
      // with the positions the nodes carry.
      Rendered drawn = RenderMap(dot, format.empty() ? "svg" : format, DrawnAtPositions(input));
      if (!drawn.data) {
        return Fail(story + ": " + drawn.error);
      }
      text = std::move(*drawn.data);
    }
    if (output) {
      std::string error;
      if (!WriteFile(*output, text, error)) {
        return Fail(error);
      }
    } else {
      std::cout << text;
    }
    return Clean;
  }

  if (*diff) {
    // Read without the format flags, like the old story above, so that the two tables are
    // comparable.
    const Parsed updated = ParseFile(newStory);
    if (!updated.table) {
      return Fail(updated.error);
    }
    const StoryDiff changes = DiffStories(*parsed.table, *updated.table);
    if (format == "json") {
      std::cout << DiffJson(changes).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                << "\n";
    } else {
      std::cout << DiffText(changes);
    }
    // Saved players are sent back to Start only by a passage that went or changed its name.
    return changes.removed.empty() && changes.renamed.empty() ? Clean : Findings;
  }

  // Only playtest and explore get this far. They have to begin somewhere, while map and diff have
  // already returned and work without a start passage.
  if (graph.start == NoPassage) {
    return Fail(story + ": the story has no passage named \"Start\", where every game begins");
  }
  std::string error;

  if (*explore) {
    const SearchReport search =
        Search(graph, {.stateBudget = budget, .routesKept = ListedDeadEnds});
    std::cout << "explore of " << story << ": " << search.states << " states visited, "
              << search.endingStates << " of them at an ending\n";
    // Only a complete search can vouch for the whole story. If it found dead ends, the line claims
    // the full visit but not that an ending is always in reach.
    if (search.complete) {
      std::cout << "every reachable state was visited";
      std::cout << (search.deadEnds.empty() ? ": every one of them can reach an ending\n" : "\n");
    } else {
      std::cout << "the budget of " << budget
                << " states ran out: the states beyond it were not visited, nothing is proven\n";
    }
    ReportReached(parsed, search.reached);
    // Has to run before the dead ends are reported: its answer decides whether "none" is stated
    // outright or only for the choices the game plays.
    const Unfollowed unfollowed = ReportUnfollowed(parsed, search.reached);
    if (!ReportDeadEnds(graph, search.deadEnds, routes, error, unfollowed.reached)) {
      return Fail(error);
    }
    // A budget that ran out does not change the exit code by itself; the text above tells of it.
    return search.deadEnds.empty() && !unfollowed.most ? Clean : Findings;
  }

  // The seed is printed with the results, so a run can be repeated with the same --seed and the
  // same other options.
  const PlaytestReport report = Playtest(graph, {.runs = runs,
                                                 .seed = seed,
                                                 .stepLimit = steps,
                                                 .stateBudget = budget,
                                                 .routesKept = ListedDeadEnds});
  std::cout << "playtest of " << story << ": " << report.runs << " runs, seed " << seed
            << ", at most " << steps << " choices each\n";
  std::cout << "ended: " << report.endedRuns << " (" << Percent(report.endedRuns, report.runs)
            << "), in a dead end: " << report.deadEndRuns
            << ", stopped at the step limit: " << report.stepLimitRuns << "; " << report.steps
            << " choices, " << report.adsWatched << " free diamonds from ads\n";
  // An ending no choice leads to, or a passage the format keeps for itself, is no ending of play.
  const std::vector<bool> linked = LinkedFromStart(graph);
  const auto own = [&parsed](std::size_t p) { return parsed.formats && parsed.formats->Own(p); };
  for (const EndingStats& ending : report.endings) {
    if (!linked[ending.passage] || own(ending.passage)) {
      continue;
    }
    std::cout << "ending " << Quoted(graph.passages[ending.passage].name) << ": " << ending.runs
              << " runs (" << Percent(ending.runs, report.runs) << ")";
    // An ending that no run came to is still listed, with 0 runs, but has no money, rating or
    // choices to sum up.
    if (ending.runs > 0) {
      std::cout << "; money " << SpreadText(ending.money) << "; rating "
                << SpreadText(ending.rating) << "; choices " << SpreadText(ending.steps);
    }
    std::cout << "\n";
  }
  // Turns run counts into the flags that the two shared reports take: one run through a passage is
  // enough to count it as reached.
  std::vector<bool> reachedRuns(report.passageRuns.size());
  for (std::size_t p = 0; p < reachedRuns.size(); ++p) {
    reachedRuns[p] = report.passageRuns[p] > 0;
  }
  ReportReached(parsed, reachedRuns);
  for (std::size_t p = 0; p < graph.passages.size(); ++p) {
    // The format's own passages are left out, since no player is meant to come to them.
    if (report.passageRuns[p] == 0 && !own(p)) {
      std::cout << "never reached: " << Quoted(graph.passages[p].name) << "\n";
    }
  }
  if (book) {
    for (const GraphPassage& passage : graph.passages) {
      for (const GraphChoice& choice : passage.choices) {
        if (!choice.picker) {
          continue;
        }
        // A fresh engine for each picker, so nothing set up for one choice carries over to the
        // next.
        Story::JSON::Info::InfoEngine rows;
        rows.SetUpText(Platform::ToUtf16(choice.infoLink), book->loaded);
        if (rows.Indicator().empty()) {
          std::cout << "picker without an info passage: " << Quoted(passage.name) << ": "
                    << Quoted(choice.caption) << " names " << Quoted(choice.infoLink) << "\n";
        }
      }
    }
  }
  const Unfollowed unfollowed = ReportUnfollowed(parsed, reachedRuns);
  if (!ReportDeadEnds(graph, report.deadEnds, routes, error, unfollowed.reached)) {
    return Fail(error);
  }
  // The full list comes last. Unlike the summaries above it also holds passages with 0 runs and
  // the format's own.
  for (std::size_t p = 0; p < graph.passages.size(); ++p) {
    std::cout << "reached " << report.passageRuns[p] << " runs: " << Quoted(graph.passages[p].name)
              << "\n";
  }
  // Runs stopped at the step limit are reported but do not count as findings.
  return report.deadEnds.empty() && !unfollowed.most ? Clean : Findings;
}

} // namespace Orvanel::Tools
