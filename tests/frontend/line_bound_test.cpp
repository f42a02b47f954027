// The bound on a text's lines that spares the author check laying out every passage: never fewer
// lines than the window's line breaker makes, for the texts it bounds, and close enough to them to
// leave few passages to lay out.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <random>
#include <string>
#include <vector>

#include "platform/sdl/font_measure.hpp"
#include "platform/sdl/ttf_text.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform::Sdl {
namespace {

class LineBoundTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    measure = TtfFontMeasure::Open(FindFonts(ORVANEL_SOURCE_DIR "/assets/fonts"), error);
    ASSERT_NE(measure, nullptr) << error;
    bound = LineBound::Of(measure->Book(), 40);
    ASSERT_NE(bound, nullptr) << "the game's font places its characters at their advances";
  }

  std::size_t Lines(const std::u16string& text, float wrap) const {
    return measure->Lines(text, 40, wrap).size();
  }

  // The bound holds for `text` at `wrap`, the same read from UTF-16 and UTF-8; the lines it
  // allows, or nothing when it does not bound the text.
  std::optional<std::size_t> Bounded(const std::u16string& text, float wrap) const {
    const std::optional<std::size_t> most = bound->MostLines(text, wrap);
    EXPECT_EQ(bound->MostLines(ToUtf8(text), wrap), most);
    if (most) {
      EXPECT_GE(*most, Lines(text, wrap)) << ToUtf8(text) << " at " << wrap;
    }
    return most;
  }

  std::shared_ptr<TtfFontMeasure> measure;
  std::unique_ptr<LineBound> bound;
};

std::u16string Prose(std::size_t sentences) {
  std::u16string text;
  for (std::size_t i = 0; i < sentences; ++i) {
    text += u"The investors want growth; the team wants a holiday. ";
  }
  return text;
}

TEST_F(LineBoundTest, NeverFewerLinesThanTheBreakerMakes) {
  struct Case {
    const char* what;
    std::u16string text;
  };
  const std::vector<Case> cases{
      {"one word", u"Rent"},
      {"prose", Prose(12)},
      {"paragraphs and empty lines", Prose(3) + u"\n\n" + Prose(5) + u"\n" + Prose(1)},
      {"a line break at the end", Prose(4) + u"\n"},
      {"Windows line ends", Prose(3) + u"\r\n" + Prose(3) + u"\r\n"},
      {"indentation", u"        " + Prose(6)},
      {"runs of blanks", u"one     two      three       four        five         six"},
      {"tabs and controls", u"a\tb\x01 c\x7F\x1Bd \t\t " + Prose(4)},
      {"a word wider than the line",
       u"Supercalifragilisticexpialidocious" + std::u16string(40, u'x') + u" and more"},
      {"kerning pairs", u"AV AVA To Ty LT Yo WA P. F, Te VA Wa yo \u201CT\u201D " + Prose(3)},
      {"Latin-1 and typography", u"Caf\u00E9 na\u00EFve \u00C6sir \u00DF \u2014 \u2018q\u2019 "
                                 u"\u201Cq\u201D \u2026 \u2013 \u00A0nbsp \u00BF\u00A1 " +
                                     Prose(3)},
      {"wide glyphs", std::u16string(60, u'W') + u" " + std::u16string(80, u'@')},
      {"narrow glyphs", std::u16string(300, u'i') + u" " + std::u16string(200, u'.')},
      {"blanks only", u"          "},
      {"empty", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const float wrap : {0.0F, 120.0F, 300.0F, 520.0F, 936.0F, 984.0F, 2000.0F}) {
      (void)Bounded(c.text, wrap);
    }
  }
}

TEST_F(LineBoundTest, TextsOfCharactersItDoesNotKnowAreNotBounded) {
  for (const std::u16string& text :
       {std::u16string(u"an emoji \U0001F468"), std::u16string(u"\u4E2D\u6587 text"),
        std::u16string(u"e\u0301 combining"), std::u16string(u"soft\u00ADhyphen"),
        std::u16string(u"x\xD800y"), std::u16string(u"\u0416\u0416")}) {
    EXPECT_FALSE(bound->MostLines(text, 984).has_value()) << ToUtf8(text);
    EXPECT_FALSE(bound->MostLines(ToUtf8(text), 984).has_value()) << ToUtf8(text);
  }
  // Malformed UTF-8 is not read as some other character.
  for (const std::string& bytes :
       {std::string("a\xC3"), std::string("\xE2\x80"), std::string("\xC0\xA0"), std::string("\xFF"),
        std::string("\xE0\x80\xA0")}) {
    EXPECT_FALSE(bound->MostLines(bytes, 984).has_value());
  }
}

TEST_F(LineBoundTest, GeneratedTextsAreNeverBoundedBelowTheirLines) {
  // Words of every character the bound knows, long and short, separated by one blank or several,
  // in paragraphs, at widths from a caption's to a wide screen's.
  const std::vector<char32_t> known = LineBound::Known();
  std::mt19937 random(7);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::size_t bounded = 0;
  for (int round = 0; round < 400; ++round) {
    std::u16string text;
    const std::size_t words = 1 + pick(120);
    const std::size_t longest = round % 10 == 0 ? 60 : 12;
    for (std::size_t w = 0; w < words; ++w) {
      const std::size_t length = 1 + pick(longest);
      for (std::size_t k = 0; k < length; ++k) {
        const char32_t c = known[pick(known.size())];
        text += c == U' ' ? u'e' : static_cast<char16_t>(c);
      }
      const std::size_t gap = pick(20);
      text += gap == 0 ? u"\n" : gap == 1 ? u"   " : u" ";
    }
    for (const float wrap : {300.0F, 936.0F, 984.0F, 1600.0F}) {
      bounded += Bounded(text, wrap) ? 1 : 0;
    }
  }
  EXPECT_GT(bounded, 1000U) << "most are bounded: only a word too wide for the line is not";
}

TEST_F(LineBoundTest, WordsTheBreakerKeepsTogetherAcrossBlanksAreBounded) {
  // Punctuation that the line breaking rules keep on the line of the word beside it though a
  // blank stands between: closing brackets, exclamations, slashes, quotes, opening brackets.
  const std::vector<std::u16string> pieces = {
      u"word", u"longerword", u"x",      u")",      u"!",      u"?",      u"/", u",",
      u"(",    u"[",          u"\u201C", u"\u201D", u"\u00AB", u"\u2014", u"-", u"\u00A1"};
  std::mt19937 random(3);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    const std::size_t count = 1 + pick(80);
    for (std::size_t k = 0; k < count; ++k) {
      text += pieces[pick(pieces.size())];
      text += pick(4) == 0 ? u"" : pick(6) == 0 ? u"  " : u" ";
    }
    for (const float wrap : {120.0F, 300.0F, 936.0F}) {
      Bounded(text, wrap);
    }
  }
}

TEST_F(LineBoundTest, ProseIsBoundedCloseToItsLines) {
  // Sentences of short words at the widths of the passage text and the choices: the bound is
  // rarely more than a quarter above the lines, so few passages are laid out to be sure.
  std::mt19937 random(11);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::size_t texts = 0;
  std::size_t close = 0;
  for (int round = 0; round < 200; ++round) {
    std::u16string text;
    const std::size_t words = 5 + pick(150);
    for (std::size_t w = 0; w < words; ++w) {
      const std::size_t length = 1 + pick(9);
      for (std::size_t k = 0; k < length; ++k) {
        text += static_cast<char16_t>((k == 0 && pick(8) == 0 ? u'A' : u'a') + pick(26));
      }
      text += pick(10) == 0 ? u", " : pick(30) == 0 ? u".\n" : u" ";
    }
    for (const float wrap : {936.0F, 984.0F}) {
      const std::optional<std::size_t> most = Bounded(text, wrap);
      ASSERT_TRUE(most.has_value()) << ToUtf8(text);
      const std::size_t lines = Lines(text, wrap);
      ++texts;
      close += *most <= lines + lines / 4 + 1 ? 1 : 0;
    }
  }
  EXPECT_GT(close, texts * 9 / 10);
}

TEST_F(LineBoundTest, TheFontPlacesEveryPairOfKnownCharactersAtTheirAdvances) {
  // What the bound rests on, pair by pair: between two glyphs that neither kern nor join, a pair
  // adds exactly what each adds on its own (the guards keep the ink of both ends out of it).
  TTF_Font* face = measure->Book().Get(false, 40);
  ASSERT_NE(face, nullptr);
  const auto width = [face](const std::u16string& text) {
    int w = 0;
    int h = 0;
    TTF_SizeUTF8(face, ToUtf8(text).c_str(), &w, &h);
    return w;
  };
  const std::vector<char32_t> known = LineBound::Known();
  std::vector<int> alone;
  alone.reserve(known.size());
  for (const char32_t c : known) {
    alone.push_back(width(u"H" + std::u16string(1, static_cast<char16_t>(c)) + u"H"));
  }
  const int guards = width(u"HH");
  std::size_t apart = 0;
  for (std::size_t a = 0; a < known.size(); ++a) {
    for (std::size_t b = 0; b < known.size(); ++b) {
      const std::u16string pair{static_cast<char16_t>(known[a]), static_cast<char16_t>(known[b])};
      const int together = width(u"H" + pair + u"H");
      apart += together - alone[a] - alone[b] + guards != 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(apart, 0U);
}

} // namespace
} // namespace Orvanel::Platform::Sdl
