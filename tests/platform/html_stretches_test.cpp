// A story page read in stretches on several threads reads exactly as one pass reads it: every
// element, attribute, text, offset and anchor. Pages of the plain shape are read in stretches;
// pages with anything else in the run of passages are left to the one pass.
#include "platform/libxml2/html_stretches.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/html.hpp"

namespace Orvanel::Platform::Html {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string_view> Tags = {"tw-storydata", "tw-passagedata"};

// The first difference between two readings, or "" when they are the same.
std::string Difference(const Page& serial, const Page& other) {
  std::ostringstream out;
  if (serial.error != other.error) {
    return "error: \"" + serial.error + "\" against \"" + other.error + "\"";
  }
  if (serial.elements.size() != other.elements.size()) {
    out << serial.elements.size() << " elements against " << other.elements.size();
    return out.str();
  }
  for (std::size_t i = 0; i < serial.elements.size(); ++i) {
    const Element& a = serial.elements[i];
    const Element& b = other.elements[i];
    out << "element " << i << " (" << a.tag << " at " << a.tagOffset << "): ";
    if (a.tag != b.tag || a.tagOffset != b.tagOffset || a.contentOffset != b.contentOffset) {
      out << "tag or offsets differ: " << b.tag << " at " << b.tagOffset << ", content "
          << a.contentOffset << " against " << b.contentOffset;
      return out.str();
    }
    if (a.attributes.size() != b.attributes.size()) {
      return out.str() + "attribute count differs";
    }
    for (std::size_t j = 0; j < a.attributes.size(); ++j) {
      if (a.attributes[j].name != b.attributes[j].name ||
          a.attributes[j].value != b.attributes[j].value) {
        return out.str() + "attribute " + std::string(a.attributes[j].name) + " differs";
      }
    }
    if (a.text != b.text) {
      return out.str() + "text \"" + std::string(a.text.substr(0, 80)) + "\" against \"" +
             std::string(b.text.substr(0, 80)) + "\"";
    }
    if (!std::ranges::equal(a.anchors, b.anchors)) {
      out << "anchors differ (" << a.anchors.size() << " against " << b.anchors.size() << ")";
      return out.str();
    }
    out.str("");
  }
  return "";
}

// Reads the page every way it can be split and holds each reading to the one pass. Gives
// whether any split was read in stretches at all.
bool ReadsAsOnePass(const std::string& page, const std::string& label) {
  const Page serial = Libxml2::CollectSerial(page, Tags);
  bool stretched = false;
  for (const unsigned threads : {2U, 3U, 5U, 8U}) {
    for (const std::size_t smallest : {std::size_t{1}, std::size_t{97}, page.size() / 7 + 1}) {
      const auto parallel = Libxml2::CollectInStretches(page, Tags, threads, smallest);
      if (parallel) {
        stretched = true;
        EXPECT_EQ(Difference(serial, *parallel), "")
            << label << " in " << threads << " stretches of at least " << smallest;
      }
    }
  }
  // And the reader the game calls agrees, whichever way it reads.
  EXPECT_EQ(Difference(serial, Collect(page, Tags)), "") << label;
  return stretched;
}

struct Passage {
  std::string name;
  std::string text; // as it stands in the page
};

std::string StoryPage(const std::vector<Passage>& passages, const std::string& between = "",
                      const std::string& before = "", const std::string& after = "") {
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>T</title>"
                     "</head><body>\n<tw-story></tw-story>\n<tw-storydata name=\"T &amp; U\" "
                     "startnode=\"1\" creator=\"Twine\" hidden><style role=\"stylesheet\" "
                     "type=\"text/twine-css\">a > b {}</style><script role=\"script\" "
                     "type=\"text/twine-javascript\">if (a < b && c) {}</script>" +
                     before;
  int pid = 1;
  for (const Passage& passage : passages) {
    page += "<tw-passagedata pid=\"" + std::to_string(pid++) + "\" name=\"" + passage.name +
            "\" tags=\"\" position=\"100,200\" size=\"100,100\">" + passage.text +
            "</tw-passagedata>" + between;
  }
  return page + after + "</tw-storydata>\n<script>/* the story format */ if (x<y) {}</script>" +
         "\n</body></html>\n";
}

// Texts as Twine writes them: entities for markup characters, other letters as UTF-8, long
// runs (the parser hands text over in pieces), line breaks and links.
std::vector<Passage> Generated(unsigned seed, std::size_t count) {
  std::mt19937 random(seed);
  const std::vector<std::string> words = {"money",
                                          "&amp;",
                                          "&lt;b&gt;",
                                          "&quot;quoted&quot;",
                                          "&#39;",
                                          "caf\xC3\xA9",
                                          "&eacute;",
                                          "&#x1F600;",
                                          "\xF0\x9F\x98\x80",
                                          "(set: $money = 5)",
                                          "[[Go-&gt;Next]]",
                                          "\n",
                                          "\r\n",
                                          "  ",
                                          "&nbsp;",
                                          "&unknown;",
                                          "x",
                                          "[[Back&lt;-Start]]",
                                          "&#160;"};
  std::vector<Passage> passages;
  for (std::size_t i = 0; i < count; ++i) {
    Passage passage;
    passage.name = "P" + std::to_string(i) + (i % 3 == 0 ? " &amp; more" : "");
    const std::size_t length = random() % 5 == 0 ? 400 + random() % 400 : random() % 30;
    for (std::size_t w = 0; w < length; ++w) {
      passage.text += words[random() % words.size()];
      passage.text += ' ';
    }
    passages.push_back(std::move(passage));
  }
  return passages;
}

TEST(HtmlStretchesTest, GeneratedStoriesReadInStretchesAsInOnePass) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const auto passages = Generated(seed, 60);
    EXPECT_TRUE(ReadsAsOnePass(StoryPage(passages), "seed " + std::to_string(seed)));
    // Blanks between the passages belong to the story element, as in one pass.
    EXPECT_TRUE(
        ReadsAsOnePass(StoryPage(passages, "\n  "), "blanks, seed " + std::to_string(seed)));
  }
  // Passages that hold nothing, only blanks or only an entity, and a first passage of that kind:
  // the stretches read them as one pass does.
  auto bare = Generated(7, 60);
  for (std::size_t i = 0; i < bare.size(); i += 3) {
    bare[i].text = std::vector<std::string>{"", " ", "\n \r\n\t", "&amp;", " &#32; "}[i % 5];
  }
  EXPECT_TRUE(ReadsAsOnePass(StoryPage(bare), "bare passages"));
  EXPECT_TRUE(ReadsAsOnePass(StoryPage(bare, "\n"), "bare passages, blanks between"));
  // A page larger than the threshold, through the reader the game calls.
  const std::string large = StoryPage(Generated(9, 6000));
  ASSERT_GT(large.size(), std::size_t{1} << 20U);
  EXPECT_TRUE(ReadsAsOnePass(large, "large"));
}

TEST(HtmlStretchesTest, SharedFixturesReadAsInOnePass) {
  const fs::path fixtures = fs::path(ORVANEL_SOURCE_DIR) / "tests" / "fixtures" / "twine";
  ASSERT_TRUE(fs::is_directory(fixtures)) << "no fixtures at " << fixtures;
  std::size_t pages = 0;
  for (const auto& entry : fs::directory_iterator(fixtures)) {
    if (entry.path().extension() != ".html") {
      continue;
    }
    std::ifstream file(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    ReadsAsOnePass(text.str(), entry.path().filename().string());
    ++pages;
  }
  EXPECT_GE(pages, 4U);
}

// Whatever stands in or around the run of passages, the reading is the one pass's; where the
// run is not plain, it is the one pass that reads it.
TEST(HtmlStretchesTest, AnythingUnusualIsLeftToTheOnePass) {
  const auto plain = Generated(5, 40);
  const auto with = [&plain](std::size_t at, const std::string& text, bool asName = false) {
    auto passages = plain;
    (asName ? passages[at].name : passages[at].text) += text;
    return passages;
  };
  struct Case {
    std::string label;
    std::string page;
    bool stretched; // whether it may be read in stretches
  };
  const std::vector<Case> cases = {
      {"markup in a passage", StoryPage(with(20, "<b>bold</b>")), false},
      {"a comment in a passage", StoryPage(with(20, "<!-- <tw-passagedata pid=\"9\"> -->")), false},
      {"a tag in a name", StoryPage(with(20, "\"><tw-passagedata x=\"", true)), false},
      {"a bare < in a name", StoryPage(with(20, "a<b", true)), false},
      {"an unclosed passage", StoryPage(with(20, "</tw-passagedata")), false},
      {"invalid UTF-8 in a passage", StoryPage(with(30, "\xC3\x28 \xFF")), false},
      {"invalid UTF-8 before the passages", StoryPage(plain, "", "\xE9t\xE9"), false},
      {"invalid UTF-8 in the story's start tag",
       [&plain] {
         std::string page = StoryPage(plain);
         page.insert(page.find("startnode=\"1\"") + 13, "\xE0\x97\x96\xA3"
                                                        "den");
         return page;
       }(),
       false},
      {"a zero byte", StoryPage(with(20, std::string("a\0b", 3))), false},
      {"text between passages", StoryPage(plain, " and "), false},
      {"upper case tags",
       StoryPage(with(20, "</tw-passagedata><TW-PASSAGEDATA>x</TW-PASSAGEDATA><tw-passagedata>")),
       false},
      {"the story never closed",
       StoryPage(plain).replace(StoryPage(plain).find("</tw-storydata>"), 15, ""), false},
      {"the passages in a script", StoryPage(plain, "", "<script>", "</script>"), false},
      {"the passages in a textarea", StoryPage(plain, "", "<textarea>", "</textarea>"), false},
      {"the passages in a comment", StoryPage(plain, "", "<!--", "-->"), false},
      {"an open element around the passages", StoryPage(plain, "", "<div>"), false},
      {"an unquoted attribute",
       StoryPage(
           with(20, "</tw-passagedata><tw-passagedata pid=7>x</tw-passagedata><tw-passagedata>")),
       false},
      {"a start tag left open before", StoryPage(plain, "", "<p title=\"x"), false},
      {"an end tag left open before", StoryPage(plain, "", "</tw-story "), false},
      {"single quotes and a bare attribute",
       StoryPage(with(20, "</tw-passagedata><tw-passagedata hidden name='a "
                          "\"b\"'>x</tw-passagedata><tw-passagedata>")),
       true},
      {"two stories", StoryPage(plain) + StoryPage(plain), true},
      {"a passage larger than the storage's blocks",
       StoryPage(with(20, std::string(3U << 20U, 'x') + "&amp;" + std::string(300000, 'y'))), true},
      {"line breaks in tags",
       StoryPage(with(
           20,
           "</tw-passagedata><tw-passagedata\nname=\"n\"\n>x</tw-passagedata><tw-passagedata >")),
       true},
  };
  for (const Case& c : cases) {
    const bool stretched = ReadsAsOnePass(c.page, c.label);
    if (!c.stretched) {
      EXPECT_FALSE(stretched) << c.label;
    }
  }
}

} // namespace
} // namespace Orvanel::Platform::Html

namespace Orvanel::Platform::Html {
namespace {

// What the storage keeps stays where it is and as it was: small and large pieces, moved storage,
// storage taken over by another.
TEST(HtmlStorageTest, KeptPiecesStayWhereTheyAreThroughMovesAndTakeOvers) {
  std::vector<std::string> texts;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{5000},
                           std::size_t{300000}, std::size_t{1} << 20U, (std::size_t{1} << 20U) + 3,
                           std::size_t{7}, std::size_t{2} << 20U, std::size_t{40}}) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      text[i] = static_cast<char>('a' + (i * 7 + texts.size()) % 26);
    }
    texts.push_back(std::move(text));
  }
  Storage first;
  Storage second;
  std::vector<std::string_view> kept;
  std::vector<std::span<const std::pair<std::size_t, std::size_t>>> pairs;
  for (std::size_t round = 0; round < 200; ++round) {
    Storage& into = round % 2 == 0 ? first : second;
    const std::string& text = texts[round % texts.size()];
    kept.push_back(into.Keep(text));
    const std::vector<std::pair<std::size_t, std::size_t>> values(round % 5, {round, round + 1});
    pairs.push_back(into.Keep(
        std::span<const std::pair<std::size_t, std::size_t>>(values.data(), values.size())));
  }
  Storage moved = std::move(first);
  moved.Take(std::move(second));
  for (std::size_t round = 0; round < 200; ++round) {
    EXPECT_EQ(kept[round], texts[round % texts.size()]) << round;
    ASSERT_EQ(pairs[round].size(), round % 5) << round;
    for (const auto& [a, b] : pairs[round]) {
      EXPECT_EQ(a, round);
      EXPECT_EQ(b, round + 1);
    }
    const auto address = reinterpret_cast<std::uintptr_t>(pairs[round].data());
    EXPECT_EQ(address % alignof(std::pair<std::size_t, std::size_t>), 0U) << round;
  }
}

} // namespace
} // namespace Orvanel::Platform::Html
