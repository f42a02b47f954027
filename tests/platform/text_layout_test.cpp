#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "platform/core/text_layout.hpp"

namespace Orvanel::Platform::Core {
namespace {

// Every character 10 units wide, 12 in bold, 11 in italic (underline changes nothing); a joiner
// is not drawn and an emoji is drawn as the replacement sign. Counts the runs it measures.
class FakeRuns : public IRunMeasure {
public:
  char32_t Drawn(char32_t c) override {
    if (c == 0x200D) {
      return 0;
    }
    return c == 0x1F600 ? 0xFFFD : c;
  }
  float RunWidth(std::string_view run, int face) override {
    ++measured;
    float each = (face & Face::Bold) != 0 ? 12 : ((face & Face::Italic) != 0 ? 11 : 10);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < run.size(); i += Utf8SequenceLength(run[i])) {
      ++characters;
    }
    return each * static_cast<float>(characters);
  }
  int measured = 0;
};

const MeasureScale Scale{1, 20};

TEST(TextLayout, PlainTextBreaksAtOpportunitiesWithinTheWidth) {
  struct Case {
    std::u16string text;
    float wrap;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {u"one two three", 0, {"one two three"}},
      {u"one two three", 130, {"one two three"}},
      {u"one two three", 70, {"one two", "three"}},
      {u"one two three", 50, {"one", "two", "three"}},
      // A word wider than the line breaks between characters, each part as long as fits.
      {u"abcdefghij", 40, {"abcd", "efgh", "ij"}},
      // After a hyphen or slash inside a word; never before closing punctuation.
      {u"well-known red/green", 60, {"well-", "known", "red/", "green"}},
      {u"wait (yes)!", 60, {"wait", "(yes)!"}},
      // Ideographs break between each other.
      {u"\u4E00\u4E8C\u4E09\u56DB", 20, {"\u4E00\u4E8C", "\u4E09\u56DB"}},
      // Line feeds end paragraphs; a carriage return before one is dropped; an empty paragraph
      // is an empty line.
      {u"a\r\n\nb", 0, {"a", "", "b"}},
      // Indentation before the first word stays; trailing blanks hang past the edge.
      {u"  ab cd   ", 50, {"  ab", "cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " @" + std::to_string(c.wrap));
    FakeRuns runs;
    TextLayout layout = LayOutText(runs, c.text, c.wrap, 0, Scale);
    EXPECT_EQ(layout.lines, c.lines);
    ASSERT_EQ(layout.widths.size(), layout.lines.size());
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
      EXPECT_FLOAT_EQ(layout.widths[i], runs.RunWidth(layout.lines[i], 0));
      if (c.wrap > 0 && layout.lines[i].size() > 1) {
        EXPECT_LE(layout.widths[i], c.wrap) << layout.lines[i];
      }
    }
    EXPECT_FLOAT_EQ(layout.size.height, 20 * static_cast<float>(c.lines.size()));
    EXPECT_TRUE(layout.segments.empty()) << "plain text has no styled runs";
  }
}

TEST(TextLayout, WidthsAreInLayoutUnitsAndTheBreakIsInTheMeasuresOwn) {
  // A face opened at half the size measures in half units: 2 layout units per unit.
  FakeRuns runs;
  TextLayout layout = LayOutText(runs, u"one two three", 140, Face::Bold, {2, 30});
  EXPECT_EQ(layout.lines, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_FLOAT_EQ(layout.widths[2], 2 * 12 * 5);
  EXPECT_FLOAT_EQ(layout.size.width, 120);
  EXPECT_FLOAT_EQ(layout.size.height, 90);
}

TEST(TextLayout, DisplayableTextDropsWhatIsNotDrawn) {
  struct Case {
    std::u16string paragraph;
    std::string shown;
  };
  const Case cases[] = {
      {u"a\tb", "a b"},
      {u"a\u0001\u007F\u0085b", "ab"},
      {u"a\u200Db", "ab"},
      {u"\U0001F600", "\xEF\xBF\xBD"},
      {std::u16string{u'x', char16_t(0xD800), u'y'}, "x\xEF\xBF\xBDy"},
      {std::u16string{char16_t(0xDC00)}, "\xEF\xBF\xBD"},
      {u"\u00E9\u2605", "\xC3\xA9\xE2\x98\x85"},
  };
  for (const Case& c : cases) {
    FakeRuns runs;
    EXPECT_EQ(Displayable(runs, c.paragraph), c.shown);
  }
}

TEST(TextLayout, ProseRunsKeepTheirFacesAcrossBreaks) {
  FakeRuns runs;
  TextLayout layout = LayOutProse(runs, u"aa <b>bb cc</b> <i>dd</i><hr>ee", 70, Scale);
  ASSERT_EQ(layout.lines, (std::vector<std::string>{"aa bb", "cc dd", "", "ee"}));
  ASSERT_EQ(layout.segments.size(), 4U);
  ASSERT_EQ(layout.rules, (std::vector<bool>{false, false, true, false}));
  struct Want {
    std::size_t bytes;
    int face;
    float width;
  };
  const std::vector<std::vector<Want>> wanted = {
      {{3, 0, 30}, {2, Face::Bold, 24}},
      {{2, Face::Bold, 24}, {1, 0, 10}, {2, Face::Italic, 22}},
      {},
      {{2, 0, 20}},
  };
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(layout.segments[i].size(), wanted[i].size());
    float sum = 0;
    for (std::size_t k = 0; k < wanted[i].size(); ++k) {
      EXPECT_EQ(layout.segments[i][k].bytes, wanted[i][k].bytes);
      EXPECT_EQ(layout.segments[i][k].face, wanted[i][k].face);
      EXPECT_FLOAT_EQ(layout.segments[i][k].width, wanted[i][k].width);
      sum += layout.segments[i][k].width;
    }
    EXPECT_FLOAT_EQ(layout.widths[i], sum) << "a line is as wide as its runs side by side";
  }
}

TEST(TextLayout, UnderlineAndHeadingsKeepTheLineHeight) {
  FakeRuns runs;
  TextLayout layout = LayOutProse(runs, u"<h1>Top</h1><u>under</u>", 0, Scale);
  ASSERT_EQ(layout.lines, (std::vector<std::string>{"Top", "under"}));
  EXPECT_EQ(layout.segments[0][0].face, Face::Bold);
  EXPECT_EQ(layout.segments[1][0].face, Face::Underline);
  EXPECT_FLOAT_EQ(layout.size.height, 40);
}

TEST(TextLayout, ALongRunIsMeasuredInLinearlyManyPieces) {
  // Each part of a long word is measured from where the last ended: about one measure per
  // character and line, never the whole rest of the word again.
  FakeRuns runs;
  const std::u16string word(2000, u'x');
  TextLayout layout = LayOutText(runs, word, 100, 0, Scale);
  EXPECT_EQ(layout.lines.size(), 200U);
  EXPECT_LT(runs.measured, 2 * 2000 + 3 * 200);
}

} // namespace
} // namespace Orvanel::Platform::Core
