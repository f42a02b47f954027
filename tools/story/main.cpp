// orvanel-story: shows an author what the game makes of a story.
//   dump STORY                          the passage table as JSON
//   info INFOBOOK NAME                  the rows an info passage yields
//   check STORY [--info F] [--assets D] [--format text|json] [--ignore RULE]...
//                                       what to fix; exit 1 when an error or warning is found
//   import PAGE                         Twine's HTML, Twee 3 or Twine's JSON story as the export
//   map, playtest, explore, diff        story analyses (analysis_commands.cpp)
//   publish, compact                    a web game and a desktop game (publish.cpp)
// A story is Twine's published HTML, the JSON export, Twine's JSON story, Twee 3 text or the
// compact form, told apart by their content. Bad input (a missing file, text that is
// not a story) is one message and exit 2.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "analysis_commands.hpp"
#include "app/application.hpp"
#include "orvanel_version.hpp"
#include "platform/file_bytes.hpp"
#include "platform/parallel.hpp"
#include "platform/sdl/font_measure.hpp"
#include "platform/text.hpp"
#include "publish.hpp"
#include "scroll_check.hpp"
#include "story/info_engine.hpp"
#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story/story_dump.hpp"
#include "story/story_formats.hpp"
#include "story/story_parser.hpp"
#include "story/story_positions.hpp"
#include "story/story_sources.hpp"
#include "story/twine_html.hpp"
#include "ui/passage_scroll.hpp"

namespace {

using namespace Orvanel;

// Exit codes that scripts can tell apart: 1 means the input was read but check found something to
// fix or info found no passage of that name; 2 means the input or the command line could not be
// used.
constexpr int Clean = 0;
constexpr int Findings = 1;
constexpr int BadInput = 2;

struct Document {
  std::string text;
  std::optional<std::string> error;
};

// Callers test error before they use text, because an empty file that was read well also gives an
// empty text.
Document Read(const std::string& path) {
  Story::FileText file = Story::ReadTextFile(path);
  if (!file.text) {
    return {.error = file.error};
  }
  return {.text = std::move(*file.text)};
}

[[noreturn]] void Finish(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

int Fail(const std::string& message) {
  std::cerr << "orvanel-story: " << message << "\n";
  return BadInput;
}

int Dump(const std::string& storyPath) {
  Document story = Read(storyPath);
  if (story.error) {
    return Fail(*story.error);
  }
  // The table is all a dump needs: a JSON export is read passage by passage as the game reads
  // it, with no tree of the whole document.
  std::shared_ptr<const Story::JSON::LevelTable> table = Story::BuildLevelTableInPlace(story.text);
  if (!table) {
    // Twine's page is read as its passages; an export the quick reading did not take is parsed
    // whole, which also words its fault.
    Story::LoadedDocument loaded = Story::LoadDocument(
        story.text, storyPath, Story::DocumentKind::Story, Story::HtmlReading::PassagesOnly);
    if (!loaded.ok()) {
      return Fail(loaded.error);
    }
    // The reader's strings live in the parsed document (or the page's passages): the file's
    // text can go before the table is built, and the document before the dump is written, so
    // they are never held all at once.
    std::string().swap(story.text);
    table = Story::LevelTableOf(loaded);
  }
  std::string().swap(story.text);
  Story::WriteTable(*table, std::cout);
  std::cout.flush();
  if (!std::cout) {
    return Fail(storyPath + ": the dump could not be written in full");
  }
  return Clean;
}

int Info(const std::string& infoPath, const std::string& name) {
  const Document book = Read(infoPath);
  if (book.error) {
    return Fail(*book.error);
  }
  const Story::LoadedDocument loaded =
      Story::LoadDocument(book.text, infoPath, Story::DocumentKind::InfoBook);
  if (!loaded.ok()) {
    return Fail(loaded.error);
  }
  const std::u16string wanted = Platform::ToUtf16(name);
  std::vector<std::u16string> names;
  bool found = false;
  for (const Platform::Json::Node passage : loaded.passages) {
    if (const auto text = passage.Member("name").String()) {
      names.push_back(Platform::ToUtf16(*text));
      found = found || names.back() == wanted;
    }
  }
  if (!found) {
    std::string message = infoPath + ": no info passage is named \"" + name + "\"";
    std::u16string nearest;
    std::size_t best = 3;
    for (const std::u16string& candidate : names) {
      const std::size_t distance = Story::EditDistance(wanted, candidate, 2);
      if (distance < best) {
        best = distance;
        nearest = candidate;
      }
    }
    if (best <= 2) {
      message += ": did you mean \"" + Platform::ToUtf8(nearest) + "\"?";
    }
    std::cerr << "orvanel-story: " << message << "\n";
    return Findings;
  }
  Story::JSON::Info::InfoEngine rows;
  rows.SetUpText(wanted, loaded);
  std::cerr << Story::FormatLineOf(loaded) << std::flush; // stdout stays the rows' JSON
  std::cout << Story::DumpInfo(rows);
  return Clean;
}

// The game's font measures for the passages that scroll, and the bound that spares most of them
// the measuring. Opened and first used one after another, on one thread at a time: the font
// library opens faces on one thread at a time.
struct ScrollMeasures {
  std::filesystem::path assets;
  std::vector<std::shared_ptr<Platform::Sdl::TtfFontMeasure>> opened;
  std::vector<const Platform::IFontMeasure*> fonts;
  std::unique_ptr<Platform::Sdl::LineBound> bound;
  float lineHeight = 0;
  std::string error; // when not even the first measure opened

  bool Open() {
    auto font =
        Platform::Sdl::TtfFontMeasure::Open(Platform::Sdl::FindFonts(assets / "fonts"), error);
    if (!font) {
      return false;
    }
    (void)UI::FitPassage(*font, u"Warm", {u"up"}); // opens the faces the check measures with
    fonts.push_back(font.get());
    opened.push_back(std::move(font));
    return true;
  }
};

// The first measure and the bound: made while the story is read.
std::unique_ptr<ScrollMeasures> OpenScrollMeasures(const std::filesystem::path& assets) {
  auto measures = std::make_unique<ScrollMeasures>();
  measures->assets = assets;
  if (measures->Open()) {
    measures->error.clear();
    measures->lineHeight =
        measures->fonts[0]->Measure(u"Ag", UI::PassageLayout::TextSize, 0).height;
    measures->bound =
        Platform::Sdl::LineBound::Of(measures->opened[0]->Book(), UI::PassageLayout::TextSize);
  }
  return measures;
}

// Passages that scroll on the reference screen, measured in the game's own font: those the bound
// on their lines cannot prove short enough.
std::vector<Story::Finding> ScrollingFindings(const std::string& storyPath,
                                              const Story::JSON::LevelTable& table,
                                              ScrollMeasures& measures) {
  if (measures.fonts.empty()) {
    std::cerr << "orvanel-story: passages that need scrolling were not looked for: "
              << measures.error << "\n";
    return {};
  }
  const std::vector<std::size_t> candidates =
      Story::MayScroll(table, measures.bound.get(), measures.lineHeight);
  // One measure per few hundred passages to measure, up to one per processor (with fewer when
  // no more open: fewer threads).
  constexpr std::size_t PassagesPerMeasure = 100;
  const std::size_t count =
      std::clamp<std::size_t>(candidates.size() / PassagesPerMeasure, 1, Platform::ParallelLanes());
  while (measures.fonts.size() < count && measures.Open()) {
  }
  return Story::ScrollingNotes(storyPath, table, candidates, measures.fonts);
}

int Import(const std::string& pagePath) {
  const Document page = Read(pagePath);
  if (page.error) {
    return Fail(*page.error);
  }
  const Story::LoadedDocument loaded = Story::LoadDocument(page.text, pagePath);
  if (!loaded.ok()) {
    return Fail(loaded.error);
  }
  if (!loaded.twine) {
    return Fail(pagePath +
                ": this is already the JSON export; import reads Twine's published HTML (Build > "
                "Publish to File), Twee 3 text or Twine's JSON story");
  }
  // Pretty-printed, as the JSON exports are: one member per line.
  std::cout << nlohmann::ordered_json::parse(loaded.twine->json).dump(2) << "\n";
  return Clean;
}

int Check(const std::string& storyPath, const std::optional<std::string>& infoPath,
          const std::optional<std::string>& assets, const std::string& format,
          const std::string& storyFormat, bool all, const std::vector<std::string>& ignore) {
  std::vector<Story::Rule> silenced;
  for (const std::string& id : ignore) {
    const std::optional<Story::Rule> rule = Story::RuleNamed(id);
    if (!rule) {
      std::string known;
      for (const Story::RuleInfo& info : Story::Rules()) {
        known += (known.empty() ? "" : ", ") + std::string(info.id);
      }
      std::string message = "--ignore: there is no rule \"";
      message += id;
      message += "\"; the rules are ";
      message += known;
      return Fail(message);
    }
    silenced.push_back(*rule);
  }
  // The story read once into memory and parsed there in place.
  std::string readError;
  const std::unique_ptr<Platform::FileBytes> story =
      Platform::FileBytes::Read(storyPath, readError);
  if (!story) {
    return Fail(readError);
  }
  const std::string_view storyText = story->Text();
  // Beside the reading of the story: the walk over a JSON export that finds where its passages
  // stand, and the font measures of the scrolling notes.
  std::future<Story::SourcePositions> positions;
  if (Story::FormOfText(storyText) == Story::StoryForm::JsonExport) {
    positions =
        std::async(std::launch::async, [storyText] { return Story::SourcePositions(storyText); });
  }
  const std::filesystem::path fontAssets =
      assets ? std::filesystem::path(*assets) : App::DefaultAssetsFolder();
  std::future<std::unique_ptr<ScrollMeasures>> measures =
      std::async(std::launch::async, [fontAssets] { return OpenScrollMeasures(fontAssets); });
  const Story::LoadedDocument loadedStory = Story::LoadDocumentInPlace(storyText, storyPath);
  if (!loadedStory.ok()) {
    return Fail(loadedStory.error);
  }
  std::vector<Story::StoryProblem> problems;
  const auto table = Story::LevelTableOf(loadedStory, &problems);
  Story::CheckInput input{.storyPath = storyPath,
                          .table = table.get(),
                          .problems = &problems,
                          .story = &loadedStory,
                          .storyText = storyText,
                          .storyFormat = storyFormat};
  Document book;
  Story::LoadedDocument loadedBook;
  if (infoPath) {
    book = Read(*infoPath);
    if (book.error) {
      return Fail(*book.error);
    }
    loadedBook = Story::LoadDocument(book.text, *infoPath, Story::DocumentKind::InfoBook);
    if (!loadedBook.ok()) {
      return Fail(loadedBook.error);
    }
    input.infoPath = *infoPath;
    input.info = &loadedBook;
    input.infoText = book.text;
  }
  std::vector<Story::Finding> notes;
  std::error_code error;
  if (assets) {
    if (!std::filesystem::is_directory(*assets, error)) {
      return Fail(*assets + ": the assets folder does not exist");
    }
    input.assets = std::filesystem::path(*assets);
  } else {
    // Without --assets the pictures are checked against the folder the game would use.
    const std::filesystem::path folder = App::DefaultAssetsFolder();
    const bool exists = std::filesystem::is_directory(folder / "pictures", error);
    if (exists) {
      input.assets = folder;
    }
    notes.push_back({.kind = Story::Finding::Kind::Note,
                     .rule = Story::Rule::AssetsFolder,
                     .file = storyPath,
                     .message = exists ? "pictures are checked against the default assets folder " +
                                             folder.string() + " (choose another with --assets)"
                                       : "pictures are not checked: no assets folder was found "
                                         "(name one with --assets)"});
  }
  std::optional<Story::SourcePositions> walked;
  if (positions.valid()) {
    walked.emplace(positions.get());
    if (!loadedStory.twine) {
      input.storyPositions = &*walked;
    }
  }
  std::vector<std::vector<Story::Finding>> found = Story::CheckFindingsInStretches(input);
  found.insert(found.begin(), std::move(notes));
  found.push_back(ScrollingFindings(storyPath, *table, *measures.get()));
  // Silenced before folding, so that the counts of the rest are their own; the exit code is
  // taken before folding, which may leave findings out of the text.
  Story::Silence(found, silenced);
  const bool mustFix = std::any_of(found.begin(), found.end(), [](const auto& part) {
    return std::any_of(part.begin(), part.end(), [](const Story::Finding& f) {
      return f.kind != Story::Finding::Kind::Note;
    });
  });
  if (format == "text" && !all) {
    Story::FoldFindings(found);
    Story::Silence(found, silenced); // the count of what is not listed, when that is silenced
  }
  // The lines of each stretch made side by side, a few stretches at a time, and written in
  // order, each stretch at once; the same buffers serve every few.
  const std::size_t lanes = Platform::ParallelLanes();
  std::vector<std::string> written(std::min(found.size(), lanes));
  for (std::size_t first = 0; first < found.size(); first += written.size()) {
    const std::size_t count = std::min(written.size(), found.size() - first);
    Platform::ForEachPart(count, [&](std::size_t k) {
      std::string& lines = written[k];
      lines.clear();
      for (const Story::Finding& finding : found[first + k]) {
        lines += format == "json" ? finding.Json() : finding.Text();
        lines += '\n';
      }
    });
    for (std::size_t k = 0; k < count; ++k) {
      std::cout.write(written[k].data(), static_cast<std::streamsize>(written[k].size()));
    }
  }
  // What the check read and found is left for the system to take back at once: freeing a large
  // story and its findings piece by piece takes longer than checking it.
  Finish(mustFix ? Findings : Clean);
}

} // namespace

constexpr const char* StoryHelp =
    "The story: Twine's published HTML, the JSON export, Twine's JSON story or Twee 3 text.";

int main(int argc, char** argv) {
  CLI::App app{"orvanel-story " ORVANEL_VERSION ": what the game makes of a story.",
               "orvanel-story"};
  app.set_version_flag("--version", "orvanel-story " ORVANEL_VERSION,
                       "Print the version and stop.");
  app.require_subcommand(1);

  std::string storyPath;
  std::string infoPath;
  std::string infoName;
  std::optional<std::string> checkInfo;
  std::optional<std::string> checkAssets;
  std::string checkFormat = "text";
  std::string storyFormat;
  bool checkAll = false;
  std::vector<std::string> checkIgnore;
  std::string pagePath;

  CLI::App* dump = app.add_subcommand("dump", "Print the passage table as JSON.");
  dump->add_option("STORY", storyPath, StoryHelp)->required();

  CLI::App* info = app.add_subcommand("info", "Print the rows an info passage yields.");
  info->add_option("INFOBOOK", infoPath, "The info book: a JSON export or Twine's HTML.")
      ->required();
  info->add_option("NAME", infoName, "The name of the info passage.")->required();

  CLI::App* check = app.add_subcommand("check", "List what an author must fix; exit 1 if any.");
  check->add_option("STORY", storyPath, StoryHelp)->required();
  check->add_option("--info", checkInfo, "The info book export, to check info links against.");
  check->add_option("--assets", checkAssets,
                    "The assets folder, to check pictures against (default: the game's).");
  check->add_option("--format", checkFormat, "text, or json: one JSON object per line.")
      ->check(CLI::IsMember({"text", "json"}));
  check->add_option("--story-format", storyFormat,
                    "The story format (Harlowe, SugarCube, Snowman, Chapbook) when the file "
                    "names none.");
  check->add_flag("--all", checkAll,
                  "Every finding; by default at most three of a kind and a hundred in all.");
  check
      ->add_option("--ignore", checkIgnore,
                   "Silence the findings of one rule (the id each finding ends with); repeatable.")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->expected(1)
      ->allow_extra_args(false);

  CLI::App* import = app.add_subcommand("import", "Print a Twine story as the JSON export.");
  import
      ->add_option("PAGE", pagePath,
                   "The story as Twine publishes it (HTML), Twee 3 text or Twine's JSON story.")
      ->required();

  const Orvanel::Tools::AnalysisCommands analysis(app);
  const Orvanel::Tools::PublishCommand publish(app);

  // A first word that names no command is said as such (the parser would only ask for one).
  if (argc > 1 && argv[1][0] != '-') {
    std::string wanted = argv[1];
    std::string known;
    bool found = false;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
      found = found || command->get_name() == wanted;
      known += (known.empty() ? "" : ", ") + command->get_name();
    }
    if (!found) {
      std::cerr << "orvanel-story: there is no command \"" << wanted << "\"; the commands are "
                << known << " (see --help)\n";
      return BadInput;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? Clean : BadInput;
  }

  try {
    if (std::optional<int> code = analysis.Run()) {
      return *code;
    }
    if (std::optional<int> code = publish.Run()) {
      return *code;
    }
    if (*dump) {
      return Dump(storyPath);
    }
    if (*info) {
      return Info(infoPath, infoName);
    }
    if (*import) {
      return Import(pagePath);
    }
    return Check(storyPath, checkInfo, checkAssets, checkFormat, storyFormat, checkAll,
                 checkIgnore);
  } catch (const std::bad_alloc&) {
    // A story too large for this machine: said, naming it, not an abort.
    const std::string& file = !storyPath.empty()  ? storyPath
                              : !infoPath.empty() ? infoPath
                                                  : pagePath;
    return Fail(file + ": not enough memory to read it");
  }
}
