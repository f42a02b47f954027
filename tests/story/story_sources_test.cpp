// The forms a Twine story comes in, read alike: the published page, the JSON export, Twine's JSON
// story and Twee 3 text, over the real stories of tests/fixtures/twine and the small ones of
// tests/fixtures/formats.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "story/story_check.hpp"
#include "story/story_document.hpp"
#include "story/story_dump.hpp"
#include "story/story_positions.hpp"
#include "story/story_sources.hpp"

namespace {

namespace fs = std::filesystem;
using Orvanel::Story::LoadDocument;
using Orvanel::Story::LoadedDocument;

// The source directory comes from a macro set outside this code. It is wrapped in a path first
// because "/" joins paths, not two string literals.
const fs::path Fixtures = fs::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures";

// A file that cannot be read is recorded as a failure with its reason, and the caller carries on
// with empty text. EXPECT is used because ASSERT needs a function that returns void.
std::string FileText(const fs::path& file) {
  const auto read = Orvanel::Story::ReadTextFile(file);
  EXPECT_TRUE(read.text) << read.error;
  return read.text.value_or("");
}

// Turns the whole level table into text, so two stories can be compared with one equality check
// and a mismatch shows where they differ. The document must have loaded, since the table is
// dereferenced without a test.
std::string Dump(const LoadedDocument& loaded) {
  std::ostringstream out;
  Orvanel::Story::WriteTable(*Orvanel::Story::LevelTableOf(loaded), out);
  return out.str();
}

// The passage and link counts are fixed to the fixture files, so editing a fixture means updating
// its row. An empty format belongs to the JSON exports, which name none.
TEST(StorySourcesTest, EveryFormIsReadWithItsPassagesLinksAndStoryFormat) {
  struct Case {
    const char* file;
    Orvanel::Story::StoryForm form;
    std::size_t passages;
    std::size_t links;
    const char* format; // as the file names it
  };
  using Orvanel::Story::StoryForm;
  const Case cases[] = {
      {"twine/adventure-harlowe321.html", StoryForm::TwineHtml, 5, 20, "Harlowe 3.2.1"},
      {"twine/extwee-twineExample-harlowe210.html", StoryForm::TwineHtml, 5, 6, "Harlowe 2.1.0"},
      {"twine/extwee-unescaping-harlowe338.html", StoryForm::TwineHtml, 3, 0, "Harlowe 3.3.8"},
      {"twine/twison-test-fixture.html", StoryForm::TwineHtml, 7, 5, "Twisontest13 0.0.1"},
      {"twine/adventure-template.json", StoryForm::JsonExport, 5, 20, ""},
      {"twine/cave-set-macros.json", StoryForm::JsonExport, 30, 52, ""},
      {"twine/dragons-hoard-postprocessed.json", StoryForm::JsonExport, 28, 35, ""},
      {"twine/godot-cat.json", StoryForm::JsonExport, 9, 10, ""},
      {"twine/spaced-names.json", StoryForm::JsonExport, 39, 52, ""},
      {"twine/twison-test-output.json", StoryForm::JsonExport, 7, 5, ""},
      {"twine/unity-dialog1.json", StoryForm::JsonExport, 8, 7, ""},
      {"formats/lantern.twee", StoryForm::Twee, 4, 5, "SugarCube 2.36.1"},
      {"formats/lantern.html", StoryForm::TwineHtml, 4, 5, "SugarCube 2.36.1"},
      {"formats/lantern-twine.json", StoryForm::TwineJson, 4, 5, "SugarCube 2.36.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = FileText(Fixtures / c.file);
    const LoadedDocument loaded = LoadDocument(text, c.file);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    const bool twineJson = c.form == StoryForm::TwineJson;
    // The quick look at the text does not separate the two JSON forms: Twine's own JSON story is
    // reported as a JSON export here, and only loading it tells them apart, by filling in twine.
    EXPECT_EQ(Orvanel::Story::FormOfText(text), twineJson ? StoryForm::JsonExport : c.form);
    EXPECT_EQ(loaded.twine != nullptr, c.form != StoryForm::JsonExport);
    const auto table = Orvanel::Story::LevelTableOf(loaded);
    std::size_t links = 0;
    for (const auto& passage : *table) {
      links += passage.links.size();
    }
    EXPECT_EQ(table->size(), c.passages);
    EXPECT_EQ(links, c.links);
    // The null check must come first, because a JSON export has no twine data. Name and version
    // are joined with a blank, as in "Harlowe 3.2.1".
    const std::string format = loaded.twine && !loaded.twine->format.empty()
                                   ? loaded.twine->format + " " + loaded.twine->formatVersion
                                   : "";
    EXPECT_EQ(format, c.format);
  }
}

// The published page is the yardstick: its dump is made once, and the Twee text and the JSON story
// must give the same dump, character for character.
TEST(StorySourcesTest, TweeAndTwinesJsonStoryReadAsThePageMadeFromThem) {
  const std::string page = FileText(Fixtures / "formats/lantern.html");
  const std::string fromPage = Dump(LoadDocument(page, "lantern.html"));
  for (const char* file : {"formats/lantern.twee", "formats/lantern-twine.json"}) {
    SCOPED_TRACE(file);
    const std::string text = FileText(Fixtures / file);
    const LoadedDocument loaded = LoadDocument(text, file);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    EXPECT_EQ(Dump(loaded), fromPage);
    // Read in place (a mapped file) and as the game reads it, the same.
    EXPECT_EQ(
        Dump(Orvanel::Story::LoadDocumentInPlace(text, file, Orvanel::Story::DocumentKind::Story,
                                                 Orvanel::Story::HtmlReading::PassagesOnly)),
        fromPage);
    EXPECT_EQ(loaded.twine->storyName, "The Lantern Shop");
    EXPECT_EQ(loaded.twine->startName, "Gate");
    // The start passage is called Gate in the story, and the flag records that it was renamed on
    // loading, whichever form it came from.
    EXPECT_TRUE(loaded.twine->startRenamed);
  }
}

TEST(StorySourcesTest, TweeHeadersTakeEscapesTagsAndMetadata) {
  const std::string twee = ":: A \\[1\\] \\\\ b [t\\]x  y] {\"position\":\"1,2\"}\n"
                           "First line.\n[[Go->C\\d]]\n\n\n"
                           "::C\\\\d\nEnd.\n"
                           ":: Code [script]\nvar x = 1;\n";
  const LoadedDocument loaded = LoadDocument(twee, "story.twee");
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  const auto table = Orvanel::Story::LevelTableOf(loaded);
  ASSERT_EQ(table->size(), 2U); // the script passage is the story's code, not a passage
  EXPECT_EQ(table->NameAt(0), u"A [1] \\ b");
  EXPECT_EQ(table->NameAt(1), u"C\\d");
  // The text as written (no escapes in it), its trailing blank lines cut.
  EXPECT_EQ((*loaded.passages.begin()).Member("text").String(), "First line.\n[[Go->C\\d]]");
  EXPECT_EQ((*table)[0].links.at(0).link, u"C\\d");
  // A passage's bytes are the file's: a place in its text is that line and column of the file.
  const Orvanel::Story::SourcePositions positions(twee, loaded);
  const Orvanel::Story::FilePosition link = positions.Of(0, twee.find("[[") - twee.find("First"));
  EXPECT_EQ(link.line, 3U);
  EXPECT_EQ(link.column, 1U);
  EXPECT_EQ(positions.Of(1, 0).line, 7U);
}

// The check over stories of each format: the format it names, the passages that are the format's
// own (never unreachable) and the ones a player cannot reach.
TEST(StorySourcesTest, TheCheckKnowsEachFormatsOwnPassages) {
  struct Case {
    const char* file;
    std::string given; // --story-format
    std::string format;
    std::string own;                      // a part of the note, or "" for none
    std::vector<std::string> unreachable; // passage names
  };
  const Case cases[] = {
      {"formats/sugarcube-specials.twee",
       "",
       "story format: SugarCube 2.36.1 (named by the story)",
       "4 passages are SugarCube's own, which the game does not play: passage \"StoryInit\" "
       "(StoryInit), passage \"PassageHeader\" (PassageHeader), passage \"StoryCaption\" "
       "(StoryCaption), passage \"Market Widgets\" (the widget tag)",
       {"Back Alley"}},
      {"formats/harlowe-specials.twee",
       "",
       "story format: Harlowe 3.3.8 (named by the story)",
       "passage \"Setup\" (the startup tag), passage \"Top Bar\" (the header tag)",
       {}},
      // The file's own name wins over the author's.
      {"formats/lantern.html",
       "Harlowe",
       "story format: SugarCube 2.36.1 (named by the story)",
       "",
       {}},
      // A JSON export names none: the author's counts, and then StoryInit is SugarCube's.
      {"formats/storyinit-export.json",
       "sugarcube",
       "story format: sugarcube (given with",
       "passage \"StoryInit\" (StoryInit)",
       {}},
      {"formats/storyinit-export.json", "", "", "", {"StoryInit"}},
  };
  for (const Case& c : cases) {
    // The inner parentheses make a std::string first; without them the code would try to add two
    // plain character pointers.
    SCOPED_TRACE(c.file + (" " + c.given));
    const std::string text = FileText(Fixtures / c.file);
    const LoadedDocument loaded = LoadDocument(text, c.file);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    std::vector<Orvanel::Story::StoryProblem> problems;
    // The table is built here directly, not through LevelTableOf, so that the problems are
    // collected for the check.
    const auto table = Orvanel::Story::BuildLevelTable(loaded.passages, &problems);
    // The check receives pointers to the table, the problems and the loaded story, which stay
    // owned by this loop body.
    const auto findings = Orvanel::Story::CheckFindings({.storyPath = c.file,
                                                         .table = table.get(),
                                                         .problems = &problems,
                                                         .story = &loaded,
                                                         .storyText = text,
                                                         .storyFormat = c.given});
    std::string notes;
    std::vector<std::string> unreachable;
    for (const Orvanel::Story::Finding& finding : findings) {
      // Only notes about the story as a whole are kept; a note tied to a passage would blur the
      // search below.
      if (finding.kind == Orvanel::Story::Finding::Kind::Note && finding.passage.empty()) {
        notes += finding.message + "\n";
      }
      // Unreachable passages are recognised by the wording of the message, so rewording it means
      // changing this line too. One without a name is listed as "".
      if (finding.message.find("cannot be reached") != std::string::npos) {
        unreachable.push_back(finding.passageName.value_or(""));
      }
    }
    // A part of the notes, or none of `kind` when the case expects none.
    const auto expectNote = [&notes](const std::string& part, const std::string& kind) {
      // One comparison serves both expectations. With a part given, part.empty() is false, so the
      // search must succeed. With an empty part it is true, so the search for the general wording
      // must fail.
      EXPECT_NE(notes.find(part.empty() ? kind : part) != std::string::npos, part.empty()) << notes;
    };
    expectNote(c.format, "story format:");
    expectNote(c.own, "'s own");
    // The two rows for storyinit-export.json show what the format changes: given as sugarcube,
    // StoryInit is the format's own and not listed; with no format it is an ordinary passage that
    // nothing leads to.
    EXPECT_EQ(unreachable, c.unreachable);
  }
}

TEST(StorySourcesTest, BadSourcesNameTheirFormAndWhatToWrite) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {":: A\nx\n::  \ny\n", "story.twee:3:1: a passage header has no name: write it as \":: Name"},
      {":: A [t\nx\n", "story.twee:1:1: the tags of passage \"A\" are not closed"},
      {":: StoryData\n{\"start\": \n:: A\n", "story.twee:2:1: StoryData is not a JSON object"},
      {":: StoryData\n{\"start\": \"B\"}\n:: A\n", "StoryData names the start passage \"B\""},
      {":: StoryTitle\nOnly a title\n", "the Twee file has no story passages"},
      {"{\"start\": \"B\", \"passages\": [{\"name\": \"A\", \"text\": \"\"}]}",
       "\"start\" names the passage \"B\""},
      {"{\"format\": \"Harlowe\", \"passages\": [3]}", "passage 1 of Twine's JSON story"},
      {"Once upon a time", "Twee 3 text (passages begin with a line \":: Name\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // JSON and plain prose are also loaded under the name story.twee, so these rows show that the
    // form is judged by the text and not by the file's extension.
    const LoadedDocument loaded = LoadDocument(c.text, "story.twee");
    EXPECT_NE(loaded.error.find(c.error), std::string::npos) << loaded.error;
  }
}

} // namespace
