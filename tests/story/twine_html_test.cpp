// Twine's published HTML read as the story: link spellings, entities, the start passage, pages
// that hold no story.
#include "story/twine_html.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/parallel.hpp"
#include "story/info_engine.hpp"
#include "story/story_document.hpp"
#include "story/story_dump.hpp"
#include "story_test_support.hpp"

namespace {

using namespace StoryTest;
using Orvanel::Story::ParseStory;

// A page as Twine publishes it; passage texts and names are written as they stand in the file.
std::string Page(const std::vector<std::pair<std::string, std::string>>& passages,
                 const std::string& startnode = "1") {
  // The style and script blocks hold bare "<", ">" and "&&" ahead of the first passage, so each
  // test that uses this page also checks that such text is not read as markup. The empty tw-story
  // element comes before the real data for the same reason: the reader has to pass over it.
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>T</title></head>"
                     "<body>\n<tw-story></tw-story>\n<tw-storydata name=\"T\" startnode=\"" +
                     startnode +
                     "\" creator=\"Twine\" format=\"Harlowe\" hidden>"
                     "<style role=\"stylesheet\" id=\"twine-user-stylesheet\" "
                     "type=\"text/twine-css\">a > b {}</style>"
                     "<script role=\"script\" type=\"text/twine-javascript\">if (a < b "
                     "&& c) {}</script>";
  // The pids count from 1 in list order while the parsed table counts from 0, so startnode "3"
  // means the passage at index 2.
  int pid = 1;
  for (const auto& [name, text] : passages) {
    page += "<tw-passagedata pid=\"" + std::to_string(pid++) + "\" name=\"";
    // Name and text go in unescaped. A bare quote in a name would end the attribute, so a case has
    // to write it as an entity.
    page += name;
    page += "\" tags=\"\" position=\"100,100\" size=\"100,100\">";
    page += text;
    page += "</tw-passagedata>";
  }
  return page + "</tw-storydata>\n<script>/* the story format */</script>\n</body></html>\n";
}

TEST(TwineHtmlTest, LinkSpellingsReadAsTwineReadsThem) {
  struct Case {
    std::string written;
    std::string caption; // as the loaded choice has it
    std::string target;
  };
  const std::vector<Case> cases = {
      {"[[Go on->Next]]", "Go on", "Next"},
      {"[[Next<-Go on]]", "Go on", "Next"},
      {"[[Go on|Next]]", "Go on", "Next"},
      {"[[Next]]", "Next", "Next"},
      {"[[a->b->Next]]", "a->b", "Next"},            // the rightmost arrow
      {"[[Next<-a<-b]]", "a<-b", "Next"},            // the leftmost back arrow
      {"[[Go on->Next][$x to 1]]", "Go on", "Next"}, // a setter is not part of the link
      {"[[Go on-&gt;Next]]", "Go on", "Next"},       // Twine writes the arrow as an entity
      {"[[Next&lt;-Go on]]", "Go on", "Next"},
      {"[[Caf&eacute; &amp; more|Next]]", "Café & more", "Next"},
      // Twine's target is after the last "|"; the caption stops at the first, as the loader
      // reads every caption.
      {"[[a|b|Next]]", "a", "Next"},
  };
  for (const Case& c : cases) {
    const auto parse =
        ParseStory(Page({{"Start", "Text " + c.written + " more"}, {"Next", ""}}), "story.html");
    ASSERT_TRUE(parse.table) << parse.error;
    const LevelType& start = parse.table->at(0);
    ASSERT_EQ(start.links.size(), 1U) << c.written;
    EXPECT_EQ(Utf8(start.links[0].name), c.caption) << c.written;
    EXPECT_EQ(Utf8(start.links[0].link), c.target) << c.written;
    EXPECT_EQ(Utf8(start.text), "Text  more") << c.written;
  }
  // No link crosses a line break, an empty one is none, and links keep their order.
  const auto links = Orvanel::Story::ReadTwineLinks("[[a\nb]] [[]] [[x]] [[y->z]]");
  ASSERT_EQ(links.size(), 2U);
  EXPECT_EQ(links[0].link, "x");
  EXPECT_EQ(links[1].link, "z");
  EXPECT_EQ(links[1].offset, 19U);
}

TEST(TwineHtmlTest, EntitiesAreDecodedInTextsAndNames) {
  struct Case {
    std::string written;
    std::string read;
  };
  const std::vector<Case> cases = {
      {"&lt;b&gt;", "<b>"},
      {"&amp;", "&"},
      {"&quot;you&quot;", "\"you\""},
      {"&#39;s", "'s"},
      {"&#x263A;", "\u263A"},
      {"&eacute;t&eacute;", "été"},
      {"a&nbsp;b", "a\u00A0b"},
      {"&amp;lt;", "&lt;"}, // decoded once only
      {"Caf\u00e9 \U0001F600", "Café 😀"},
      {"line one\nline two", "line one\nline two"},
  };
  for (const Case& c : cases) {
    // Each spelling is used three times: as a macro value, as prose after the macro and as the
    // second passage's name. A decoder that misses one of these places fails the case.
    const auto parse = ParseStory(
        Page({{"Start", "(set: $character = " + c.written + ")" + c.written}, {c.written, ""}}),
        "story.html");
    ASSERT_TRUE(parse.table) << parse.error;
    EXPECT_EQ(Utf8(parse.table->at(0).text), c.read) << c.written;
    // The macro value loses its quotes after decoding: "&quot;you&quot;" becomes "you" in quotes
    // and then the bare word. The prose and the passage name keep theirs.
    std::string key = c.read;
    std::erase(key, '"');
    EXPECT_EQ(Utf8(parse.table->at(0).character), key) << c.written;
    EXPECT_EQ(Utf8(parse.table->at(1).name.value_or(u"")), c.read) << c.written;
  }
}

TEST(TwineHtmlTest, TheStartPassageIsReadAsStartWhenNoPassageHasThatName) {
  const std::string page = Page(
      {{"Home", "[[Away]]"}, {"Away", "[[Back->Intro]] [[Intro]]"}, {"Intro", "[[Home]]"}}, "3");
  const auto parse = ParseStory(page, "story.html");
  ASSERT_TRUE(parse.table) << parse.error;
  // Startnode 3 is Intro, at index 2. The passage keeps its place in the table and only its name
  // changes.
  EXPECT_EQ(Utf8(parse.table->at(2).name.value_or(u"")), "Start");
  const LevelType& away = parse.table->at(1);
  EXPECT_EQ(Utf8(away.links[0].name), "Back");
  EXPECT_EQ(Utf8(away.links[0].link), "Start");
  // "[[Intro]]" is caption and target in one. Renaming moves the target to "Start", but the
  // caption the player sees stays "Intro".
  EXPECT_EQ(Utf8(away.links[1].name), "Intro");
  EXPECT_EQ(Utf8(away.links[1].link), "Start");
  const auto loaded = Orvanel::Story::LoadDocument(page, "story.html");
  ASSERT_TRUE(loaded.twine);
  // The document keeps the name written in the page, so the renamed passage can still be traced
  // back to it.
  EXPECT_EQ(loaded.twine->startName, "Intro");
  EXPECT_TRUE(loaded.twine->startRenamed);

  // With a passage named "Start" the names stay as they are.
  const auto kept =
      Orvanel::Story::LoadDocument(Page({{"Start", ""}, {"Intro", ""}}, "2"), "story.html");
  // Startnode 2 still makes Intro the start here. Renaming it would give two passages the name
  // "Start".
  ASSERT_TRUE(kept.twine);
  EXPECT_EQ(kept.twine->startName, "Intro");
  EXPECT_FALSE(kept.twine->startRenamed);
}

TEST(TwineHtmlTest, APageWithoutAStoryIsRefusedNamingTheFile) {
  for (const std::string page : {"<html><body><p>Hello</p></body></html>", "<", "<!-- -->"}) {
    const auto parse = ParseStory(page, "page.html");
    EXPECT_FALSE(parse.table) << page;
    EXPECT_EQ(parse.error.rfind("page.html: this HTML page is not a published HTML story", 0), 0U)
        << parse.error;
  }
  // Sloppy markup around the story does not stop it.
  const std::string story =
      "<p><b>unclosed <tw-storydata startnode=1><tw-passagedata pid=1 name=Start>Hi & bye "
      "<3</tw-passagedata>";
  const auto sloppy = ParseStory(story + "</TW-STORYDATA>", "sloppy.html");
  ASSERT_TRUE(sloppy.table) << sloppy.error;
  EXPECT_EQ(Utf8(sloppy.table->at(0).text), "Hi & bye <3");
  // Twine always closes the story: a page that ends before is cut short (an editor still writing
  // it), not a shorter story.
  const auto cut = ParseStory(story, "cut.html");
  EXPECT_FALSE(cut.table);
  EXPECT_EQ(cut.error.rfind("cut.html: the page ends before </tw-storydata>: it is cut short", 0),
            0U)
      << cut.error;
}

TEST(TwineHtmlTest, AnchorsMapTextOffsetsToThePage) {
  const std::string page = Page({{"Start", "ab&amp;cd\n(set: $x to 1)"}});
  const auto loaded = Orvanel::Story::LoadDocument(page, "story.html");
  ASSERT_TRUE(loaded.twine);
  const auto& anchors = loaded.twine->passages.at(0);
  // Page copies the text unchanged, so finding its first characters gives the place where the
  // passage content begins.
  const std::size_t content = page.find("ab&amp;");
  EXPECT_EQ(anchors.PageOffset(0), content);
  EXPECT_EQ(anchors.PageOffset(1), content + 1);
  // The decoded text is "ab&cd", so "c" is at 3. In the page "&amp;" takes five characters instead
  // of one, which moves it on by four, to 7.
  EXPECT_EQ(anchors.PageOffset(3), content + 7); // "c", after the entity
  // Offsets refer to the decoded text with its macros still in place: the line break is 5 and the
  // macro starts at 6.
  EXPECT_EQ(anchors.PageOffset(6), page.find("(set:"));
}

} // namespace

namespace {

TEST(TwineHtmlTest, AnInfoBookMayBePublishedHtmlToo) {
  const std::string page =
      Page({{"info_loft", "(set: $Office= The &quot;Loft&quot;)(set: $Image= card_loft)"}});
  const auto book =
      Orvanel::Story::LoadDocument(page, "info.html", Orvanel::Story::DocumentKind::InfoBook);
  ASSERT_TRUE(book.ok()) << book.error;
  Orvanel::Story::JSON::Info::InfoEngine rows;
  rows.SetUpText(u"info_loft", book);
  ASSERT_EQ(rows.Indicator().size(), 2U);
  // The space after "=" is dropped, but quotes in the middle of the value stay. The rows follow
  // the order of the macros.
  EXPECT_EQ(Utf8(rows.Value()[0]), "The \"Loft\"");
  EXPECT_EQ(Utf8(rows.Value()[1]), "card_loft");
}

} // namespace

namespace {

// The problems the table builder notes, in a form to compare.
std::vector<std::string> Described(const std::vector<Orvanel::Story::StoryProblem>& problems) {
  std::vector<std::string> out;
  for (const auto& problem : problems) {
    out.push_back(std::to_string(problem.passage) + " " +
                  std::to_string(static_cast<int>(problem.kind)) + " " + problem.variable + " " +
                  Utf8(problem.value));
  }
  return out;
}

// The game reads the page straight into passages; the tools read it as its JSON export. Both
// give the same table and the same problems, whatever the page holds.
TEST(TwineHtmlTest, PassagesReadStraightFromThePageReadAsItsJsonExport) {
  const std::vector<std::string> pages = {
      Page({{"Home", "[[Away]] (set: $money = 5)(set: $money to 7)"},
            {"Away", "[[Back->Home]] [[Home<-Return]] [[Go|Home]] [[Home][$x to 1]]"}}),
      Page({{"Start", "(set: $character = Ann &amp; Bo)Caf&eacute; &#x1F600; &lt;b&gt;"},
            {"Next", "x (unclosed [[Start]]"}}),
      Page({{"Invalid \xFF name", "bytes \xC3\x28 and \xE9t\xE9 [[Start]]"}, {"Start", ""}}),
      Page({{"", ""}, {"Start", ""}}, "9"),
      // A passage without a name, and a second story, which is not read.
      Page({{"Start", "a"}}) + "<tw-storydata startnode=\"1\"><tw-passagedata pid=\"1\" "
                               "name=\"Other\">b</tw-passagedata></tw-storydata>",
      "<tw-storydata startnode=\"2\"><tw-passagedata pid=\"1\">no name</tw-passagedata>"
      "<tw-passagedata pid=\"2\" name=\"First\">[[Caption|First]] [[First]]</tw-passagedata>"
      "</tw-storydata>",
  };
  for (const std::string& page : pages) {
    const auto asJson = Orvanel::Story::LoadDocument(page, "story.html");
    ASSERT_TRUE(asJson.ok()) << asJson.error;
    std::vector<Orvanel::Story::StoryProblem> jsonProblems;
    const auto fromJson = Orvanel::Story::BuildLevelTable(asJson.passages, &jsonProblems);

    const auto straight =
        Orvanel::Story::LoadDocument(page, "story.html", Orvanel::Story::DocumentKind::Story,
                                     Orvanel::Story::HtmlReading::PassagesOnly);
    ASSERT_TRUE(straight.ok()) << straight.error;
    ASSERT_TRUE(straight.twine);
    EXPECT_FALSE(straight.document);
    EXPECT_TRUE(straight.twine->json.empty());
    EXPECT_EQ(straight.twine->startName, asJson.twine->startName);
    EXPECT_EQ(straight.twine->startRenamed, asJson.twine->startRenamed);
    std::vector<Orvanel::Story::StoryProblem> problems;
    const auto table = Orvanel::Story::LevelTableOf(straight, &problems);
    EXPECT_EQ(Orvanel::Story::DumpTable(*table), Orvanel::Story::DumpTable(*fromJson)) << page;
    EXPECT_EQ(Described(problems), Described(jsonProblems)) << page;
    // The JSON export's own reading goes the tree's way.
    EXPECT_EQ(Orvanel::Story::DumpTable(*Orvanel::Story::LevelTableOf(asJson)),
              Orvanel::Story::DumpTable(*fromJson));
  }
}

} // namespace

namespace {

using Orvanel::Story::ImportTwineHtml;
using Orvanel::Story::TwineReading;

// A long story page: passage i links to its neighbours and to passage `start` in every spelling.
std::string LongPage(int passages, int start, bool withStart) {
  std::vector<std::pair<std::string, std::string>> written;
  for (int i = 0; i < passages; ++i) {
    const std::string name = withStart && i == 0 ? "Start" : "P " + std::to_string(i);
    const std::string to = "P " + std::to_string(start);
    const std::string next = "P " + std::to_string((i + 1) % passages);
    written.emplace_back(name, "(set: $money = " + std::to_string(i) + ")Caf&eacute; &quot;" +
                                   std::to_string(i) + "&quot; [[Go-&gt;" + to + "]] [[" + to +
                                   "&lt;-Back]] [[Cap|" + to + "]] [[" + to + "]] [[" + next +
                                   "]] [[Odd|x|" + to + "]]");
  }
  return Page(written, std::to_string(start + 1));
}

// Read beside the page's reading in stretches, the passages and their table are those of the
// page read first and its passages after, whatever the page (a renamed start, passages after the
// story element, a second story, a page that is not one run).
TEST(TwineHtmlTest, TheTableReadBesideTheStretchesIsThatOfThePassagesReadAfter) {
  const std::string after = "<tw-passagedata pid=\"900\" name=\"After\">[[P 5]] "
                            "&amp;</tw-passagedata><tw-passagedata pid=\"901\">x</tw-passagedata>";
  struct Case {
    std::string page;
    bool inStretches; // the page is one long run of passages
  };
  const std::vector<Case> cases = {
      {LongPage(300, 5, false), true}, // the start renamed, links to it too
      {LongPage(300, 250, false), true},
      {LongPage(300, 5, true), true}, // a passage named "Start": nothing renamed
      {LongPage(300, 5, false) + after, true},
      {LongPage(300, 5, false) + "<tw-storydata>" + after + "</tw-storydata>", true},
      {"<tw-storydata></tw-storydata>" + LongPage(300, 5, false), false}, // a second story
      {Page({{"Start", "a <b>bold</b> [[Start]]"}, {"Next", "b"}}), false},
      {Page({{"Home", "[[Away]]"}, {"Away", "[[Home]]"}}), false},
  };
  for (const Case& c : cases) {
    const auto whole = ImportTwineHtml(c.page, "story.html", TwineReading{.writeJson = false});
    ASSERT_TRUE(whole->error.empty()) << whole->error;
    ASSERT_FALSE(whole->table);
    for (const std::size_t smallest : {std::size_t{1}, c.page.size() / 3}) {
      const auto beside =
          ImportTwineHtml(c.page, "story.html",
                          TwineReading{.writeJson = false,
                                       .readTable = true,
                                       .stretches = {.from = 0, .smallest = smallest}});
      ASSERT_TRUE(beside->error.empty()) << beside->error;
      EXPECT_EQ(beside->startRenamed, whole->startRenamed);
      if (c.inStretches && Orvanel::Platform::ParallelLanes() > 1) {
        EXPECT_TRUE(beside->table) << c.page.substr(0, 200);
      }
      ASSERT_EQ(beside->raw.size(), whole->raw.size());
      for (std::size_t i = 0; i < whole->raw.size(); ++i) {
        const auto& a = beside->raw[i];
        const auto& b = whole->raw[i];
        EXPECT_EQ(a.name, b.name) << i;
        EXPECT_EQ(a.text, b.text) << i;
        ASSERT_EQ(a.links.size(), b.links.size()) << i;
        for (std::size_t k = 0; k < a.links.size(); ++k) {
          EXPECT_EQ(a.links[k].name, b.links[k].name) << i;
          EXPECT_EQ(a.links[k].link, b.links[k].link) << i;
        }
        EXPECT_EQ(beside->passages[i].start, whole->passages[i].start) << i;
        EXPECT_TRUE(std::ranges::equal(beside->passages[i].points, whole->passages[i].points));
      }
      if (beside->table) {
        EXPECT_EQ(Orvanel::Story::DumpTable(*beside->table),
                  Orvanel::Story::DumpTable(*Orvanel::Story::BuildLevelTable(whole->raw)));
      }
    }
  }
}

} // namespace
