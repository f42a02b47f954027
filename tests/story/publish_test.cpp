// orvanel-story publish as authors run it: the check first (nothing written when it finds an
// error), then a web folder holding only what the story uses, keyed by the story's id, a zip of
// it, and a desktop folder that plays from wherever it is unpacked. The web program is a stand-in
// made of the page's own files (the browser test plays the real one).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "story/compact_story.hpp"
#include "story/story_document.hpp"
#include "story/story_dump.hpp"
#include "story/story_parser.hpp"
#include "story/twine_html.hpp"

namespace {

using namespace Orvanel::Story;
namespace fs = std::filesystem;

const fs::path Source = fs::path(ORVANEL_SOURCE_DIR);
const fs::path Fixture = Source / "tests" / "fixtures" / "publish";
const fs::path Tool = fs::path(ORVANEL_BINARY_DIR) / "bin" / "orvanel-story";
// The IFID expected for night-ferry.html. The tests look for it in the page, the service worker,
// the desktop entry's file name and the player's data folder, so it must change together with the
// fixture.
constexpr const char* FerryId = "7D3A9C41-2B6E-4F18-A0D5-3E9B61C4F8A2";

// An exit code of -1 means there was none: the pipe could not be opened, or the command did not
// end by exiting.
struct CommandRun {
  int exitCode = -1;
  std::string out;
};

// Makes one shell word of a path. Within single quotes the one character that needs care is the
// quote itself, which closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quote(const fs::path& path) {
  std::string out = "'";
  for (const char c : path.string()) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

// The command with standard error after standard output.
CommandRun Shell(const std::string& command) {
  CommandRun run;
  // Both streams go into one pipe, so a test can look for a message without knowing which stream
  // it was printed on. The redirection is appended as text and binds to the last command of the
  // string.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  std::array<char, 4096> buffer{};
  // Reads until the end of the output before pclose waits, since a command with more output than
  // the pipe holds would otherwise block.
  for (std::size_t got = 0; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    run.out.append(buffer.data(), got);
  }
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Reads bytes unchanged, as pictures and zips are compared too. A file that cannot be opened reads
// as an empty string, so a missing file shows up as a failed search or comparison.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the file if it exists. The stream is a temporary that closes at the end of the
// statement, so the contents are on file before the tool is started.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Lists one level, folders included, as a sorted set, so the order in which the file system
// returns entries does not matter.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class PublishTest : public testing::Test {
protected:
  void SetUp() override {
    if (!fs::exists(Tool)) {
      GTEST_SKIP() << "orvanel-story is not built";
    }
    // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/orvanel-publish-test-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    temp = name;
    // The web program: the page's files as they are, the program itself a stand-in.
    program = temp / "program";
    fs::create_directories(program / "icons");
    // These are the real files because the tests read what publish makes of the page, the worker
    // and the manifest.
    for (const char* file : {"index.html", "sw.js", "page.js", "manifest.webmanifest"}) {
      fs::copy_file(Source / "web" / "shell" / file, program / file);
    }
    for (const char* icon : {"icon-192.png", "icon-512.png"}) {
      fs::copy_file(Source / "web" / "shell" / "icons" / icon, program / "icons" / icon);
    }
    // Each holds its own path as text; Write makes the fonts folder on the way.
    for (const char* file : {"orvanel.js", "orvanel.wasm", "orvanel.data", "font_ranges.js",
                             "LICENSES.md", "fonts/DejaVuSans-common.ttf"}) {
      Write(program / file, std::string("stand-in ") + file);
    }
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when no folder may have been made and
    // temp is still empty.
    if (!temp.empty()) {
      fs::remove_all(temp);
    }
  }

  // The options go to the shell as they are, so callers quote every path or title inside them. The
  // story and the program folder are quoted here.
  CommandRun Publish(const fs::path& story, const std::string& options) {
    return Shell(Quote(Tool) + " publish " + Quote(story) + " --web-program " + Quote(program) +
                 " " + options);
  }
  std::string FerryOptions() const { return "--assets " + Quote(Fixture / "ferry-assets"); }

  fs::path temp;
  fs::path program;
};

TEST_F(PublishTest, CheckErrorsStopThePublishBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    const char* text;
    const char* finding; // the check's own words, as `check` prints them
  };
  const Case cases[] = {
      {"a dangling link", "Off you go.\n[[Go->Nowhere]]",
       "error: passage \"Start\": the choice \"Go\" leads to \"Nowhere\", which no passage is "
       "named"},
      {"a missing picture", "(set: $background = \"no_such_place\")\nThe end.",
       "background \"no_such_place\" has no picture"},
  };
  // The cases share the same story file and output folder, so each one has to leave temp as it
  // found it, apart from story.json, which the next case overwrites.
  for (const Case& c : cases) {
    const fs::path story = temp / "story.json";
    // As the JSON export writes it: the links beside the text.
    nlohmann::json links = nlohmann::json::array();
    // The first text gives one link, from "Go" to "Nowhere"; the second has none, and its links
    // stay an empty array.
    for (const TwineLink& link : ReadTwineLinks(c.text)) {
      links.push_back({{"name", link.name}, {"link", link.link}});
    }
    Write(story,
          nlohmann::json({{"passages", {{{"name", "Start"}, {"text", c.text}, {"links", links}}}}})
              .dump());
    const fs::path out = temp / "out";
    // Asks for all four outputs at once, so the listing of temp below covers the web folder, the
    // zip, the desktop folder and the archive.
    const CommandRun stopped = Publish(story, "--web " + Quote(out) + " --zip --desktop " +
                                                  Quote(temp / "desk") + " --tar");
    // Exit code 1 is for errors found by the check; a refused output folder gives 2, as a later
    // test shows.
    EXPECT_EQ(stopped.exitCode, 1) << c.what << "\n" << stopped.out;
    EXPECT_NE(stopped.out.find(c.finding), std::string::npos) << c.what << "\n" << stopped.out;
    EXPECT_NE(stopped.out.find("publish stopped: the check found 1 error"), std::string::npos)
        << stopped.out;
    EXPECT_EQ(Names(temp), (std::set<std::string>{"program", "story.json"})) << c.what;
    // --force writes it all the same.
    const CommandRun forced = Publish(story, "--force --web " + Quote(out));
    EXPECT_EQ(forced.exitCode, 0) << forced.out;
    EXPECT_TRUE(fs::exists(out / "index.html")) << c.what;
    // Without this the next case would find "out" in its listing of temp.
    fs::remove_all(out);
  }
}

TEST_F(PublishTest, TheWebFolderHoldsWhatTheStoryUsesUnderItsOwnId) {
  // The parent folder does not exist yet, so publish has to make it. The zip is expected beside
  // the folder, as site/ferry.zip.
  const fs::path out = temp / "site" / "ferry";
  const CommandRun run = Publish(Fixture / "night-ferry.html",
                                 FerryOptions() + " --icon " + Quote(Fixture / "icon.png") +
                                     " --web " + Quote(out) + " --zip");
  ASSERT_EQ(run.exitCode, 0) << run.out;

  // The pictures: the story's own from --assets, the game's where --assets has none, the game's
  // splash and house ad; nothing that nothing names.
  const std::set<std::string> pictures = Names(out / "pictures");
  for (const char* used : {"ferry_deck.png", "ferryman.png", "riverside_park.png",
                           "city_street.png", "you.png", "splash.png", "house_ad.png"}) {
    EXPECT_EQ(pictures.count(used), 1U) << used;
  }
  for (const char* unused : {"unused_sketch.png", "Ines.png", "start_apartment.png"}) {
    EXPECT_EQ(pictures.count(unused), 0U) << unused;
  }
  EXPECT_EQ(Read(out / "pictures" / "ferry_deck.png"),
            Read(Fixture / "ferry-assets" / "pictures" / "ferry_deck.png"));
  // One entry for each picture file, keyed by the file's name without its extension, with a pair
  // of numbers as the value.
  const nlohmann::json sizes = nlohmann::json::parse(Read(out / "pictures.json"));
  EXPECT_EQ(sizes.size(), pictures.size());
  EXPECT_EQ(sizes["ferry_deck"], nlohmann::json({270, 480}));
  EXPECT_NE(run.out.find("left out, nothing uses them: \"unused_sketch\""), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("the game's own used: "), std::string::npos);

  // The story in its compact form, read back as the page's own.
  const std::string compact = Read(out / "story-data.txt");
  ASSERT_TRUE(LooksLikeCompactStory(compact));
  const std::string page = WithReaderPadding(Read(Fixture / "night-ferry.html"));
  const LoadedDocument original =
      LoadDocument(page, "page", DocumentKind::Story, HtmlReading::PassagesOnly);
  const std::string padded = WithReaderPadding(compact);
  const LoadedDocument published =
      LoadDocument(padded, "compact", DocumentKind::Story, HtmlReading::PassagesOnly);
  ASSERT_TRUE(published.ok()) << published.error;
  // The files differ in form, so the passage tables read from them are compared through their
  // dumps.
  EXPECT_EQ(DumpTable(*LevelTableOf(published)), DumpTable(*LevelTableOf(original)));

  // Named after the story, its storage and offline copy keyed by its IFID.
  const std::string index = Read(out / "index.html");
  EXPECT_NE(index.find("<title>The Night Ferry</title>"), std::string::npos);
  EXPECT_NE(index.find(std::string("<meta name=\"orvanel-id\" content=\"") + FerryId + "\">"),
            std::string::npos);
  EXPECT_NE(index.find("<meta name=\"orvanel-story\" content=\"story-data.txt\">"),
            std::string::npos);
  const std::string worker = Read(out / "sw.js");
  EXPECT_NE(worker.find(std::string("const Story = \"") + FerryId + "\";"), std::string::npos);
  EXPECT_NE(worker.find("const StoryFile = \"story-data.txt\";"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(Read(out / "manifest.webmanifest"))["name"], "The Night Ferry");
  // Icons made from the picture at the sizes the manifest says.
  for (const auto& [file, side] : {std::pair{"icon-192.png", 192}, {"icon-512.png", 512}}) {
    const std::string icon = Read(out / "icons" / file);
    // Keeps the two bytes read below inside the string.
    ASSERT_GT(icon.size(), 24U);
    // A PNG keeps its width big-endian in bytes 16 to 19, and the last two are enough for these
    // sizes: 0 * 256 + 192 is 192, and 2 * 256 + 0 is 512.
    EXPECT_EQ(static_cast<unsigned char>(icon[18]) * 256 + static_cast<unsigned char>(icon[19]),
              side);
    // The right size alone would not show that --icon was used, since the web program brings icons
    // under the same names.
    EXPECT_NE(icon, Read(program / "icons" / file));
  }
  // Nothing of a build: no links, nothing above the folder.
  std::size_t files = 0;
  // Counts files at every depth and leaves folders out; the total is checked against the zip
  // below.
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    EXPECT_FALSE(entry.is_symlink()) << entry.path();
    files += entry.is_regular_file() ? 1 : 0;
  }

  // The zip: as many files as the folder, its size said.
  const std::string zip = Read(temp / "site" / "ferry.zip");
  // A zip without a comment ends in a 22-byte record that starts with "PK", 5, 6. Bytes 10 and 11
  // hold the number of entries, low byte first: 300 files would be 44 and 1. Entries for folders
  // would make that number larger than the count of files.
  ASSERT_GT(zip.size(), 22U);
  const std::string end = zip.substr(zip.size() - 22);
  ASSERT_EQ(end.substr(0, 4), std::string("PK\x05\x06", 4));
  EXPECT_EQ(static_cast<unsigned char>(end[10]) + 256 * static_cast<unsigned char>(end[11]), files);
  EXPECT_NE(run.out.find("ferry.zip: " + std::to_string(files) + " files, " +
                         std::to_string(zip.size()) + " bytes compressed"),
            std::string::npos)
      << run.out;
}

TEST_F(PublishTest, TitlesAndIdsAreTextNeverMarkupOrCode) {
  const fs::path story = temp / "plain.json";
  // This story has a name full of markup and no IFID, so the name has to serve as the storage key.
  Write(story, nlohmann::json({{"passages", {{{"name", "Start"}, {"text", "The end."}}}},
                               {"name", "A </title><script>alert(1)</script> \"story\""}})
                   .dump());
  const fs::path out = temp / "plain";
  const CommandRun run =
      Publish(story, "--title '<b>\"Ferry\" & co'\\''s</b>' --web " + Quote(out));
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::string index = Read(out / "index.html");
  EXPECT_NE(index.find("<title>&lt;b&gt;&quot;Ferry&quot; &amp; co&#39;s&lt;/b&gt;</title>"),
            std::string::npos)
      << index.substr(0, 800);
  EXPECT_EQ(index.find("<script>alert"), std::string::npos);
  // Without an IFID the story's name keys its storage, written as a JavaScript string.
  const std::string worker = Read(out / "sw.js");
  // The worker is a script and not HTML, so the tags stay as they are and just the double quotes
  // get a backslash.
  EXPECT_NE(worker.find("const Story = \"A </title><script>alert(1)</script> \\\"story\\\"\";"),
            std::string::npos);

  // A name of several lines stays one line in the launcher and the desktop entry.
  const fs::path lines = temp / "lines.json";
  // If the line breaks survived, the middle line would be a shell command that creates temp/made.
  // The name also ends in a backslash, which could otherwise join its line to the next.
  Write(lines, nlohmann::json({{"passages", {{{"name", "Start"}, {"text", "The end."}}}},
                               {"name", "Two\ntouch " + (temp / "made").string() + "\nlines \\"}})
                   .dump());
  const fs::path desktop = temp / "lines";
  const CommandRun made = Publish(lines, "--desktop " + Quote(desktop));
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const std::string play = Read(desktop / "play");
  // The launcher has seven lines, so a line break let through from the name would raise the count.
  EXPECT_EQ(std::count(play.begin(), play.end(), '\n'), 7) << play;
  EXPECT_EQ(play.find("\ntouch"), std::string::npos) << play;
  for (const auto& entry : fs::directory_iterator(desktop)) {
    if (entry.path().extension() == ".desktop") {
      const std::string text = Read(entry.path());
      // The line break has become a space, and the backslash at the end of the name is doubled, as
      // desktop entries need it.
      EXPECT_NE(text.find("\nName=Two touch "), std::string::npos) << text;
      EXPECT_NE(text.find(" lines \\\\\n"), std::string::npos) << text;
    }
  }
  // sh -n parses the launcher without running it, so the check below tells whether publishing
  // itself ran the command in the name.
  EXPECT_EQ(Shell("sh -n " + Quote(desktop / "play")).exitCode, 0);
  EXPECT_FALSE(fs::exists(temp / "made"));
}

TEST_F(PublishTest, AFolderThatIsNotAnEarlierPublishIsLeftAlone) {
  const fs::path out = temp / "mine";
  // One unrelated file is enough for the folder to be refused, and it must come through unchanged.
  Write(out / "thesis.txt", "years of work");
  const CommandRun refused =
      Publish(Fixture / "night-ferry.html", FerryOptions() + " --web " + Quote(out));
  EXPECT_EQ(refused.exitCode, 2) << refused.out;
  EXPECT_NE(refused.out.find("holds something else than a published game"), std::string::npos);
  EXPECT_EQ(Read(out / "thesis.txt"), "years of work");
  // An earlier publish is replaced whole.
  const fs::path site = temp / "site";
  ASSERT_EQ(
      Publish(Fixture / "night-ferry.html", FerryOptions() + " --web " + Quote(site)).exitCode, 0);
  // A file that the first publish did not write: if the second one merged into the folder, it
  // would still be there.
  Write(site / "pictures" / "stale.png", "old");
  ASSERT_EQ(
      Publish(Fixture / "night-ferry.html", FerryOptions() + " --web " + Quote(site)).exitCode, 0);
  EXPECT_FALSE(fs::exists(site / "pictures" / "stale.png"));
}

TEST_F(PublishTest, TheDesktopFolderPlaysFromWhereverItIsUnpacked) {
  const fs::path out = temp / "night-ferry";
  const CommandRun run =
      Publish(Fixture / "night-ferry.html", FerryOptions() + " --desktop " + Quote(out) + " --tar");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  ASSERT_TRUE(fs::exists(temp / "night-ferry.tar.gz"));
  // With the first folder gone, the game can play just from what the archive holds.
  fs::remove_all(out);
  const fs::path elsewhere = temp / "elsewhere";
  fs::create_directories(elsewhere);
  ASSERT_EQ(
      Shell("tar -xzf " + Quote(temp / "night-ferry.tar.gz") + " -C " + Quote(elsewhere)).exitCode,
      0);
  // The archive has the folder itself at its top, so unpacking does not scatter files over the
  // target.
  const fs::path folder = elsewhere / "night-ferry";
  EXPECT_TRUE(fs::exists(folder / (std::string(FerryId) + ".desktop")));
  // XDG_DATA_HOME keeps the player's data inside temp, away from the user's own, and lets the last
  // line look for it. The dummy drivers let SDL start without a screen or sound.
  const CommandRun played =
      Shell("XDG_DATA_HOME=" + Quote(temp / "xdg") +
            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + Quote(folder / "play") +
            " --front headless --script " + Quote(Fixture / "route.txt") + " 2>/dev/null");
  ASSERT_EQ(played.exitCode, 0) << played.out;
  std::istringstream lines(played.out);
  nlohmann::json last;
  // Each line that is not empty must be JSON, and the last one kept is the state at the end of the
  // route. With no output, last stays null and the comparisons fail.
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) {
      last = nlohmann::json::parse(line);
    }
  }
  EXPECT_EQ(last["currentLevel"], "Far Bank");
  EXPECT_EQ(last["money"], 15);
  EXPECT_TRUE(fs::is_directory(temp / "xdg" / "orvanel" / "stories" / FerryId));
}

} // namespace
