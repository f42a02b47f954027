// The TrueType font measure: known sizes of DejaVu Sans, wrapping as the window draws it, and
// text the font cannot show.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine.hpp"
#include "platform/sdl/font_measure.hpp"
#include "platform/sdl/ttf_text.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform::Sdl {
namespace {

// Text is measured here with real font files, and the answers are checked against each other. Each
// test gets a freshly opened measure: Measure gives a text's size, Lines gives the same text cut
// into UTF-8 lines, and a wrap width of 0 means no wrapping. The wrapping tests measure every line
// again on its own and compare the height with the number of lines. Other tests give the measure
// to an engine and check the labels laid out with it, or switch its faces and compare the measured
// width with the drawn one.
class FontMeasureTest : public ::testing::Test {
protected:
  // Opening happens here and not in a constructor because ASSERT needs a function it can return
  // from; when it fails, the test body is skipped and never touches a null measure.
  void SetUp() override {
    std::string error;
    measure = TtfFontMeasure::Open(FindFonts(ORVANEL_SOURCE_DIR "/assets/fonts"), error);
    ASSERT_NE(measure, nullptr) << error;
  }
  std::shared_ptr<TtfFontMeasure> measure;
};

TEST_F(FontMeasureTest, MeasuresAKnownStringAsTheFontDefinesIt) {
  // DejaVu Sans advances (units of 2048 per em): H 1540, e 1260, l 569, o 1253 -> "Hello" is
  // 5191 units, 101.4 px at 40 px; its line is ascender 1901 + descender 483 = 46.6 px.
  TextSize size = measure->Measure(u"Hello", 40, 0);
  EXPECT_NEAR(size.width, 101.4, 2.0);
  EXPECT_NEAR(size.height, 46.6, 1.0);
  // Twice the size, twice the measure (within hinting).
  TextSize twice = measure->Measure(u"Hello", 80, 0);
  EXPECT_NEAR(twice.width, 2 * size.width, 3.0);
  EXPECT_NEAR(twice.height, 2 * size.height, 2.0);
}

TEST_F(FontMeasureTest, WrapsAtSpacesWithinTheWidth) {
  const std::u16string text = u"The office had a view of the car park and a coffee machine "
                              u"that only made hot water, which the founder called character.";
  struct Case {
    float wrapWidth;
  };
  for (Case c : {Case{300}, Case{520}, Case{900}}) {
    SCOPED_TRACE(c.wrapWidth);
    auto lines = measure->Lines(text, 40, c.wrapWidth);
    ASSERT_GT(lines.size(), 1U);
    std::u16string joined;
    for (const auto& line : lines) {
      // The width 0 measures the line without wrapping it again, so a line that is too long shows
      // its true width.
      TextSize one = measure->Measure(ToUtf16(line), 40, 0);
      EXPECT_LE(one.width, c.wrapWidth) << line;
      EXPECT_FALSE(line.empty());
      EXPECT_NE(line.front(), ' ') << "breaks eat the space";
      // Lines are joined with a single space, so the result equals the text only if each break
      // removed exactly one space and no letter.
      joined += (joined.empty() ? u"" : u" ") + ToUtf16(line);
    }
    EXPECT_EQ(joined, text) << "every word is kept, in order";
    TextSize size = measure->Measure(text, 40, c.wrapWidth);
    EXPECT_FLOAT_EQ(size.height, static_cast<float>(lines.size()) * measure->LineHeight(40));
    EXPECT_LE(size.width, c.wrapWidth);
  }
}

// Lines break where the Unicode line breaking rules allow, within the passage text's width (936
// layout units at size 40): an address after its slashes, not between its letters; a
// slash-joined list after its slashes; closing punctuation never starts a line. (Ideographs:
// tests/platform/line_breaks_test.cpp; the game's font draws them as replacement marks.)
TEST_F(FontMeasureTest, LinesBreakWhereTheLineBreakingRulesAllow) {
  struct Case {
    const char* what;
    std::u16string text;
    float wrap;
    std::vector<std::string> lines;
  };
  // The expected lines are written out in full. After a slash nothing is lost at the break, while
  // a break at a space drops it. In the last case the space before "!" is not a place to break, so
  // "(finally) !" moves down together.
  const std::vector<Case> cases = {
      {"a 60-character address",
       u"See https://example.org/stories/orvanel/chapter-one/the-office today.",
       936,
       {"See https://example.org/stories/orvanel/", "chapter-one/the-office today."}},
      {"a slash-joined list",
       u"Pick one: designer/developer/lawyer/assistant/product/office",
       936,
       {"Pick one: designer/developer/lawyer/assistant/", "product/office"}},
      {"closing punctuation",
       u"She left at last (finally) !",
       420,
       {"She left at last", "(finally) !"}},
  };
  for (const Case& c : cases) {
    const auto lines = measure->Lines(c.text, 40, c.wrap);
    EXPECT_EQ(lines, c.lines) << c.what;
    for (const std::string& line : lines) {
      EXPECT_LE(measure->Measure(ToUtf16(line), 40, 0).width, c.wrap) << c.what << ": " << line;
    }
  }
}

TEST_F(FontMeasureTest, LineBreaksLongWordsAndEmptyText) {
  struct Case {
    const char* what;
    std::u16string text;
    float wrapWidth;
    std::size_t lines;
  };
  // A count of 0 marks the word that has to be cut between letters, where the exact number of
  // lines is left open. The others show how line breaks count: "one\ntwo\n\nfour" gives 4 with its
  // blank line, a break at the end adds an empty second line, and empty text is still one line.
  const std::vector<Case> cases{
      {"no wrapping", u"one two three four five six seven", 0, 1},
      {"line breaks", u"one\ntwo\n\nfour", 0, 4},
      {"a line break at the end", u"one\n", 0, 2},
      {"empty", u"", 100, 1},
      {"a word wider than the line", u"Supercalifragilisticexpialidocious", 150, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto lines = measure->Lines(c.text, 40, c.wrapWidth);
    if (c.lines != 0) {
      EXPECT_EQ(lines.size(), c.lines);
    } else {
      EXPECT_GT(lines.size(), 2U);
      std::string joined;
      for (const auto& line : lines) {
        EXPECT_LE(measure->Measure(ToUtf16(line), 40, 0).width, c.wrapWidth) << line;
        joined += line;
      }
      // Joined without spaces, the pieces must give back the whole word: a cut inside a word drops
      // nothing and adds no hyphen.
      EXPECT_EQ(joined, ToUtf8(c.text));
    }
  }
  EXPECT_FLOAT_EQ(measure->Measure(u"", 40, 0).width, 0);
  // Empty text has no width but keeps the height of one line.
  EXPECT_FLOAT_EQ(measure->Measure(u"", 40, 0).height, measure->LineHeight(40));
}

TEST_F(FontMeasureTest, LabelsLaidOutWithItAreAsTallAsTheirLines) {
  Engine::Services services;
  services.font = measure;
  services.workerThreads = 1;
  Engine engine(services);
  auto& label = engine.Create<Label>();
  label.text = u"Three candidates waited in the hall, each sure the job was theirs and each "
               u"wrong about something important.";
  label.fontSize = 44;
  label.fitHeight = true;
  label.fitPadding = 10;
  auto& r = label.rectTransform();
  r.SetAnchors({0, 1}, {0, 1});
  r.pivot = {0, 1};
  r.sizeDelta = {600, 0};
  engine.Layout();
  // The padding of 10 is taken off both sides, so the text wraps at 600 - 2 * 10 = 580. The height
  // is the lines' height rounded up to a whole unit, with the same 20 added afterwards.
  auto lines = measure->Lines(label.text, 44, 600 - 20);
  EXPECT_FLOAT_EQ(r.rect().height,
                  std::ceil(static_cast<float>(lines.size()) * measure->LineHeight(44)) + 20);
}

TEST_F(FontMeasureTest, BoldTextIsMeasuredWithTheBoldFace) {
  const std::u16string text =
      u"The founder signed the lease with a borrowed pen and a steady hand.";
  TextSize regular = measure->Measure(text, 40, 0);
  TextSize bold = measure->Measure(text, 40, 0, true);
  EXPECT_GT(bold.width, regular.width * 1.05F) << "DejaVu Sans Bold is wider";
  // Same text, size and width as the first call, with a bold measurement in between: the bold
  // result must not be handed back for the regular face.
  EXPECT_FLOAT_EQ(measure->Measure(text, 40, 0).width, regular.width) << "the faces kept apart";
  // Wrapped in the bold face, every line fits the width as drawn in it.
  for (float wrap : {300.0F, 600.0F}) {
    SCOPED_TRACE(wrap);
    auto lines = measure->Lines(text, 40, wrap, true);
    // The bold face is wider, so at the same width it can need more lines but not fewer.
    EXPECT_GE(lines.size(), measure->Lines(text, 40, wrap).size());
    for (const auto& line : lines) {
      EXPECT_LE(measure->Measure(ToUtf16(line), 40, 0, true).width, wrap) << line;
    }
  }
}

TEST_F(FontMeasureTest, ManyTextsMeasuredInTurnKeepTheirOwnSizes) {
  // More texts than the measure keeps laid out: each one's size stays its own.
  std::vector<std::u16string> texts;
  std::vector<TextSize> first;
  // The number at the end makes every text different, while wrapping and boldness vary with i. For
  // i = 14 the text is "ww and 14" (14 % 13 + 1 = 2), not wrapped and not bold.
  for (int i = 0; i < 80; ++i) {
    texts.push_back(std::u16string(static_cast<std::size_t>(i % 13 + 1), u'w') + u" and " +
                    ToUtf16(std::to_string(i)));
    first.push_back(measure->Measure(texts.back(), 40, i % 2 == 0 ? 0 : 120, i % 3 == 0));
  }
  // Goes back from the last text to the first, so sizes that were dropped and sizes still kept are
  // both asked for. Width and boldness must follow the same rules as in the first loop, or the
  // sizes would rightly differ.
  for (int i = 79; i >= 0; --i) {
    TextSize again =
        measure->Measure(texts[static_cast<std::size_t>(i)], 40, i % 2 == 0 ? 0 : 120, i % 3 == 0);
    EXPECT_FLOAT_EQ(again.width, first[static_cast<std::size_t>(i)].width) << i;
    EXPECT_FLOAT_EQ(again.height, first[static_cast<std::size_t>(i)].height) << i;
  }
}

TEST_F(FontMeasureTest, ALabelMadeBoldIsMeasuredAgain) {
  Engine::Services services;
  services.font = measure;
  services.workerThreads = 1;
  Engine engine(services);
  auto& label = engine.Create<Label>();
  label.text = u"Hire the designer";
  label.fitWidth = true;
  label.wrap = false;
  engine.Layout();
  float regular = label.rectTransform().rect().width;
  // Only the face changes; text, size and settings stay as they were. The second layout must
  // notice that and not reuse the width from the first.
  label.bold = true;
  engine.Layout();
  EXPECT_FLOAT_EQ(label.rectTransform().rect().width,
                  std::ceil(measure->Measure(label.text, label.fontSize, 0, true).width));
  EXPECT_GT(label.rectTransform().rect().width, regular);
}

TEST_F(FontMeasureTest, TextTheFontLacksIsShownAsTheReplacementCharacter) {
  struct Case {
    const char* what;
    std::u16string text;
    std::string drawn;
  };
  // The expected text shows three treatments. A visible character the font lacks becomes one
  // replacement mark, even when it takes two UTF-16 units, as the emoji does; a lone surrogate
  // gets one too. Invisible characters and controls vanish, so an escape sequence leaves its
  // printable "[0m". A tab becomes a space.
  const std::vector<Case> cases{
      {"an emoji the font lacks", u"a\U0001F468b", "a\uFFFDb"},
      {"a script the font lacks", u"\u4E2D\u6587", "\uFFFD\uFFFD"},
      {"invisible characters the font lacks", u"a\U000E0100b\u180Bc", "abc"},
      {"lone surrogates", std::u16string(u"x\xD800y\xDC00"), "x\uFFFDy\uFFFD"},
      {"controls", u"a\x01\x1B[0mb\x7F", "a[0mb"},
      {"a tab", u"a\tb", "a b"},
      {"letters the font has", u"\u00E9t\u00E9 \u0416", "\u00E9t\u00E9 \u0416"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto lines = measure->Lines(c.text, 40, 0);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0], c.drawn);
    TextSize size = measure->Measure(c.text, 40, 200);
    EXPECT_TRUE(std::isfinite(size.width));
    EXPECT_GT(size.height, 0);
  }
}

TEST_F(FontMeasureTest, SignsAFaceLacksAreDrawnFromTheFallbackFace) {
  const FontFiles dyslexic = FindDyslexicFonts(ORVANEL_SOURCE_DIR "/assets/fonts");
  const FontFiles bundled = FindFonts(ORVANEL_SOURCE_DIR "/assets/fonts");
  const std::u16string text = u"5 \u2605 \u25C6 3 \u25BC more \u25B8 Launch";
  std::string error;
  // With the same files as face and fallback there is nowhere else to find the signs, which shows
  // what happens without help.
  ASSERT_TRUE(measure->Switch(dyslexic, dyslexic, error)) << error;
  EXPECT_EQ(measure->Lines(text, 40, 0)[0], "5 ? ? 3 ? more ? Launch") << "the face has none";
  const float withoutSigns = measure->Measure(u"5  3  more  Launch", 40, 0).width;

  ASSERT_TRUE(measure->Switch(dyslexic, bundled, error)) << error;
  const std::string line = measure->Lines(text, 40, 0)[0];
  EXPECT_EQ(line, ToUtf8(text));
  FontBook& book = measure->Book();
  // Four signs split the text into five stretches of the main face: "5 ", " ", " 3 ", " more " and
  // " Launch". With the signs between them that makes 9 runs.
  EXPECT_EQ(book.Runs(line, false, 40).size(), 9U) << "face, fallback, face ... by turns";
  SDL_Surface* drawn = book.Draw(line, false, 40, {255, 255, 255, 255});
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->w, book.Width(line, false, 40)) << "measured as drawn";
  // Four signs at more than 20 pixels each must add over 80 to the width of the words alone.
  EXPECT_GT(static_cast<float>(drawn->w), withoutSigns + 4 * 20) << "each sign takes room";
  // The surface belongs to the caller once drawn, so the test frees it after its last use.
  SDL_FreeSurface(drawn);
  EXPECT_FLOAT_EQ(measure->Measure(text, 40, 0).width,
                  static_cast<float>(book.Width(line, false, 40)));
}

// With no fonts in the assets folder the search moves on to the system's, so this test needs
// DejaVu Sans installed on the machine. Opening files that do not exist gives null and an error
// naming the regular face's path.
TEST_F(FontMeasureTest, FindsTheSystemsFontsWhenTheAssetsHaveNone) {
  FontFiles files = FindFonts("/nonexistent-assets/fonts");
  EXPECT_EQ(files.regular.filename(), "DejaVuSans.ttf");
  EXPECT_EQ(files.bold.filename(), "DejaVuSans-Bold.ttf");
  std::string error;
  EXPECT_EQ(TtfFontMeasure::Open({"/nonexistent/a.ttf", "/nonexistent/b.ttf"}, error), nullptr);
  EXPECT_NE(error.find("/nonexistent/a.ttf"), std::string::npos) << error;
}

} // namespace
} // namespace Orvanel::Platform::Sdl
