// The delimiter operations, to the code unit.
#include "story/string_extensions.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "platform/text.hpp"
#include "story/slicing.hpp"

namespace {

using Orvanel::Exception::Comparison;
using Orvanel::Exception::Font;
using Orvanel::Exception::StringExtensions;

std::string Show(const std::optional<std::u16string>& text) {
  return text ? "'" + Orvanel::Platform::ToUtf8(*text) + "'" : "absent";
}

struct SliceCase {
  std::u16string value;
  std::optional<std::u16string> from;
  std::u16string to;
  std::optional<std::u16string> expected;
};

TEST(StringExtensionsTest, SliceTakesTheFirstFromAndTheNearestTo) {
  const std::vector<SliceCase> cases = {
      {u"p(set: $a = 5)q", u"(set: $a = ", u")", u"5"},
      {u"p(set: $a = 5q", u"(set: $a = ", u")", std::nullopt},
      {u"ab)cd)", std::nullopt, u")", u"ab"},
      {u"x()", u"(", u")", u""},
      {u"(a(b)", u"(", u")", u"a(b"},
      {u"no delimiters", u"(", u")", std::nullopt},
      // Only the first `from` counts, even when a later pair would match.
      {u"(a (b)", u"(a", u"x", std::nullopt},
      {u")(", u"(", u")", std::nullopt},
      {u"", u"(", u")", std::nullopt},
      {u"abc", u"", u"", u""},
      // Code units, not characters: a soft hyphen is a code unit like any other.
      {u"(set: $mo\u00ADney = 1)(set: $money = 2)", u"(set: $money = ", u")", u"2"},
      {u"(\U0001F600)", u"(", u")", u"\U0001F600"},
  };
  for (const SliceCase& c : cases) {
    EXPECT_EQ(Show(StringExtensions::Slice(c.value, c.from, c.to)), Show(c.expected))
        << Orvanel::Platform::ToUtf8(c.value);
  }
}

TEST(StringExtensionsTest, SubstringIsSliceWithAPresentLeft) {
  EXPECT_EQ(Show(StringExtensions::Substring(u"k(v)w", u"(", u")")), "'v'");
  EXPECT_EQ(Show(StringExtensions::Substring(u"kvw", u"(", u")")), "absent");
}

struct RemovalCase {
  std::u16string value;
  std::u16string left;
  std::u16string right;
  std::u16string expected;
};

TEST(StringExtensionsTest, RemoveSliceCutsTheSliceWhereItStands) {
  const std::vector<RemovalCase> cases = {
      // The slice's text also stands earlier; the delimited one goes, and so does its pair.
      {u"ab (ab)", u"(", u")", u"ab "},
      {u"items (s) and (s)", u"(", u")", u"items  and (s)"},
      // Both empty pairs go in one replace-all.
      {u"k (v) w ()", u"(", u")", u"k  w "},
      {u"no slice", u"(", u")", u"no slice"},
      // Replace-all runs once: a pair made by the replacement stays.
      {u"x(y)(())", u"(", u")", u"x()"},
      {u"(set: $type = \"a\")rest", u"(set: $type", u")", u"rest"},
      // The empty slice cuts nothing; the pair still goes, every copy of it.
      {u"ab(set: $info_link= \"a\")c(set: $info_link= \"a\")", u"(set: $info_link= ", u"\"a\")",
       u"abc"},
  };
  for (const RemovalCase& c : cases) {
    EXPECT_EQ(Orvanel::Platform::ToUtf8(StringExtensions::RemoveSlice(c.value, c.left, c.right)),
              Orvanel::Platform::ToUtf8(c.expected))
        << Orvanel::Platform::ToUtf8(c.value);
  }
}

TEST(StringExtensionsTest, RemoveSlicesRepeatsUntilNoSliceIsLeft) {
  const std::vector<RemovalCase> cases = {
      {u"a (x) b (y) c", u"(", u")", u"a  b  c"},
      {u"x(a (b) c)", u"(", u")", u"x c)"},
      {u"keep (open", u"(", u")", u"keep (open"},
      {u"(a)(b)(c)", u"(", u")", u""},
      // The slice is the inner "(": the pair it leaves goes, and the outer ")" stays.
      {u"(())", u"(", u")", u")"},
      {u"()(x)", u"(", u")", u""},
      {u"ab (ab)", u"(", u")", u"ab "},
      // An aside whose text stands earlier in the prose takes no letters from the words.
      {u"two basic objects, item(s) (s)", u"(", u")", u"two basic objects, item "},
      {u"a (a) [[a]] b", u"(", u")", u"a  [[a]] b"},
      {u"see [[a]] or [[a]]", u"[[", u"]]", u"see  or "},
      {u"go [[A->B]] or [[C]]", u"[[", u"]]", u"go  or "},
      // Link markup does not nest: the inner "[[x" goes and one "]]" is left.
      {u"[[[[x]]]]", u"[[", u"]]", u"]]"},
      // A pair that can overlap itself takes the literal way; the result is the same procedure.
      {u"a|b|c|d", u"|", u"|", u"ac|d"},
      {u"", u"(", u")", u""},
      {u"unchanged", u"", u"", u"unchanged"},
  };
  for (const RemovalCase& c : cases) {
    EXPECT_EQ(Orvanel::Platform::ToUtf8(StringExtensions::RemoveSlices(c.value, c.left, c.right)),
              Orvanel::Platform::ToUtf8(c.expected))
        << Orvanel::Platform::ToUtf8(c.value);
  }
}

// The single removal compacts its copy in place; it must give what cutting a fresh copy and
// replacing the pairs into a new string gives.
TEST(StringExtensionsTest, RemoveSliceMatchesACopyingRemovalOnRandomTexts) {
  namespace Slicing = Orvanel::Story::Slicing;
  std::mt19937 random(20261222);
  const std::u16string alphabet = u"()[]ab \n";
  const std::vector<std::pair<std::u16string, std::u16string>> delimiters = {
      {u"(", u")"}, {u"[[", u"]]"}, {u"(s", u")"}, {u"ab", u"b"}, {u"(", u"))"}, {u"a", u"a"}};
  for (int round = 0; round < 20000; ++round) {
    std::u16string text;
    const std::size_t length = random() % 24;
    for (std::size_t i = 0; i < length; ++i) {
      text.push_back(alphabet[random() % alphabet.size()]);
    }
    for (const auto& [left, right] : delimiters) {
      std::u16string copying = text;
      if (const auto slice = Slicing::Slice<char16_t>(text, std::u16string_view(left), right)) {
        copying.erase(static_cast<std::size_t>(slice->data() - text.data()), slice->size());
        copying = Slicing::ReplaceAll<char16_t>(copying, left + right, u"");
      }
      ASSERT_EQ(Orvanel::Platform::ToUtf8(Slicing::RemoveSlice<char16_t>(text, left, right)),
                Orvanel::Platform::ToUtf8(copying))
          << "text '" << Orvanel::Platform::ToUtf8(text) << "' with "
          << Orvanel::Platform::ToUtf8(left) << " " << Orvanel::Platform::ToUtf8(right);
    }
  }
}

// The quick removal only looks where something was cut; it must end where the literal procedure
// (find the slice, cut it where it stands, replace pairs until none) ends.
TEST(StringExtensionsTest, RemoveSlicesMatchesTheLiteralProcedureOnRandomTexts) {
  namespace Slicing = Orvanel::Story::Slicing;
  std::mt19937 random(20240611);
  const std::u16string alphabet = u"()[]ab \n";
  const std::vector<std::pair<std::u16string, std::u16string>> delimiters = {
      {u"(", u")"}, {u"[[", u"]]"}, {u"(s", u")"}, {u"ab", u"b"}, {u"(", u"))"}};
  for (int round = 0; round < 20000; ++round) {
    std::u16string text;
    const std::size_t length = random() % 24;
    for (std::size_t i = 0; i < length; ++i) {
      text.push_back(alphabet[random() % alphabet.size()]);
    }
    for (const auto& [left, right] : delimiters) {
      const std::u16string quick = Slicing::RemoveSlices<char16_t>(text, left, right);
      const std::u16string literal =
          Slicing::Detail::RemoveSlicesLiterally<char16_t>(text, left, right);
      ASSERT_EQ(Orvanel::Platform::ToUtf8(quick), Orvanel::Platform::ToUtf8(literal))
          << "text '" << Orvanel::Platform::ToUtf8(text) << "' with "
          << Orvanel::Platform::ToUtf8(left) << " " << Orvanel::Platform::ToUtf8(right);
    }
  }
}

// The display text takes one pass for the usual body; it must end where the literal procedure does.
TEST(StringExtensionsTest, ConfigureGameTextMatchesTheLiteralProcedureOnRandomTexts) {
  namespace Slicing = Orvanel::Story::Slicing;
  std::mt19937 random(99);
  const std::vector<std::u16string> pieces = {
      u"(",         u")", u"[", u"]", u"[[", u"]]", u"a", u"b", u" ", u"\n", u"(set: $a = 1)",
      u"[[Go->B]]", u"ab"};
  for (int round = 0; round < 30000; ++round) {
    std::u16string text;
    const std::size_t count = random() % 12;
    for (std::size_t i = 0; i < count; ++i) {
      text += pieces[random() % pieces.size()];
    }
    std::u16string literal = Slicing::Detail::RemoveSlicesLiterally<char16_t>(text, u"(", u")");
    literal = Slicing::Detail::RemoveSlicesLiterally<char16_t>(literal, u"[[", u"]]");
    Slicing::TrimTrailingLineFeeds(literal);
    ASSERT_EQ(Orvanel::Platform::ToUtf8(StringExtensions::ConfigureGameText(text)),
              Orvanel::Platform::ToUtf8(literal))
        << "text '" << Orvanel::Platform::ToUtf8(text) << "'";
  }
}

// Long bodies where slice texts do and do not occur earlier must end as the literal procedure
// ends, in both code unit types.
TEST(StringExtensionsTest, ConfigureGameTextOfLongBodiesMatchesTheLiteralProcedure) {
  namespace Slicing = Orvanel::Story::Slicing;
  std::mt19937 random(5);
  const std::vector<std::u16string> plain = {u"The office smells of paint. ",
                                             u"(set: $money = 100)",
                                             u"(again)",
                                             u"[[Go->B]]",
                                             u"(x)",
                                             u"(\u00E9t\u00E9)",
                                             u"\n",
                                             u"(set: $type = dialog)",
                                             u"(if: $a > 1)[yes]"};
  // Prose that holds the text of a later slice.
  const std::vector<std::u16string> rare = {u" again ", u"Go->B ", u" x ", u"\u00E9t\u00E9 ",
                                            u"set: $money = 1"};
  for (int round = 0; round < 12; ++round) {
    std::u16string text;
    const std::size_t length = 14000 + random() % 4000;
    while (text.size() < length) {
      const bool late = text.size() > 11000 && random() % 40 == 0;
      text += late ? rare[random() % rare.size()] : plain[random() % plain.size()];
    }
    std::u16string literal = Slicing::Detail::RemoveSlicesLiterally<char16_t>(text, u"(", u")");
    literal = Slicing::Detail::RemoveSlicesLiterally<char16_t>(literal, u"[[", u"]]");
    Slicing::TrimTrailingLineFeeds(literal);
    const std::string expected = Orvanel::Platform::ToUtf8(literal);
    ASSERT_EQ(Orvanel::Platform::ToUtf8(StringExtensions::ConfigureGameText(text)), expected)
        << "round " << round;
    ASSERT_EQ(Slicing::ConfigureGameText<char>(Orvanel::Platform::ToUtf8(text)), expected)
        << "round " << round;
  }
}

struct DisplayCase {
  std::u16string body;
  std::u16string expected;
};

TEST(StringExtensionsTest, ConfigureGameTextRemovesMacrosLinksAndTrailingLineFeeds) {
  const std::vector<DisplayCase> cases = {
      {u"(set: $m = 1)\nHello [[Go->Next]]\n\n", u"\nHello "},
      // An opening "(" with no ")" after it keeps the rest; links still go.
      {u"Price (approx [[Go->Next]] end", u"Price (approx  end"},
      {u"She smiled (finally).", u"She smiled ."},
      {u"(if: $x)[Yes]", u"[Yes]"},
      {u"(set: $money= 5)\nHello\n", u"\nHello"},
      {u"line\r\n", u"line\r"},
      {u"tab\t\n", u"tab\t"},
      {u"\n\n", u""},
      {u"", u""},
      {u"caf\u00E9 (x) \U0001F600\n", u"caf\u00E9  \U0001F600"},
  };
  for (const DisplayCase& c : cases) {
    EXPECT_EQ(Orvanel::Platform::ToUtf8(StringExtensions::ConfigureGameText(c.body)),
              Orvanel::Platform::ToUtf8(c.expected))
        << Orvanel::Platform::ToUtf8(c.body);
  }
}

TEST(StringExtensionsTest, ConfigureIfLevelsRemovesOnlyAssignments) {
  EXPECT_EQ(Orvanel::Platform::ToUtf8(StringExtensions::ConfigureIfLevels(
                u"(set: $a = 1)She smiled (finally). [[Go]]\n")),
            "She smiled (finally). ");
}

TEST(StringExtensionsTest, RemoveNewLinesTrimsLineFeedsThenTabs) {
  const std::vector<DisplayCase> cases = {
      {u"a\t\n", u"a"},
      {u"a\n\t", u"a\n"},
      {u"a\n\n\t\t", u"a\n\n"},
      {u"\ta", u"\ta"},
  };
  for (const DisplayCase& c : cases) {
    EXPECT_EQ(Orvanel::Platform::ToUtf8(StringExtensions::RemoveNewLines(c.body)),
              Orvanel::Platform::ToUtf8(c.expected));
  }
}

struct RangesCase {
  std::u16string value;
  std::u16string start;
  std::u16string end;
  Comparison comparison;
  std::vector<std::u16string> expected;
};

TEST(StringExtensionsTest, RangesListsEveryDelimitedPiece) {
  const std::vector<RangesCase> cases = {
      {u"(set: $a= 1)(set: $b= 2)", u"(set: $", u"=", Comparison::IgnoreCase, {u"a", u"b"}},
      {u"(SET: $Price= 900)", u"(set: $", u"=", Comparison::IgnoreCase, {u"Price"}},
      {u"(SET: $Price= 900)", u"(set: $", u"=", Comparison::Exact, {}},
      // A start with no end after it ends the scan.
      {u"(set: $a= 1)(set: $b", u"(set: $", u"=", Comparison::Exact, {u"a"}},
      {u"", u"(", u")", Comparison::Exact, {}},
      // The next search begins at the end delimiter itself.
      {u"<a>b>", u">", u">", Comparison::Exact, {u"b"}},
      {u"(x)(y)", u"(", u")", Comparison::Exact, {u"x", u"y"}},
      // An empty start would find the same place for ever; the scan moves on instead.
      {u"a=b", u"", u"=", Comparison::Exact, {u"a", u""}},
  };
  for (const RangesCase& c : cases) {
    EXPECT_EQ(StringExtensions::Ranges(c.value, c.start, c.end, c.comparison), c.expected)
        << Orvanel::Platform::ToUtf8(c.value);
    EXPECT_EQ(StringExtensions::Substrings(c.value, c.start, c.end, c.comparison), c.expected);
  }
}

struct PhraseCase {
  std::u16string value;
  std::u16string needle;
  std::int32_t expected;
};

TEST(StringExtensionsTest, PhrasesNumberCountsWholeWordsIgnoringCase) {
  const std::vector<PhraseCase> cases = {
      {u"The cat saw a CAT and a category.", u"cat", 2},
      {u"a.b a.b axb", u"a.b", 2}, // the needle is literal, "." is no wildcard
      {u"x (y) x", u"(y)", 0},     // no word boundary before "(" after a blank
      {u"", u"cat", 0},
      {u"caf\u00E9 CAF\u00C9", u"caf\u00E9", 2},
  };
  for (const PhraseCase& c : cases) {
    EXPECT_EQ(StringExtensions::PhrasesNumber(c.value, c.needle), c.expected)
        << Orvanel::Platform::ToUtf8(c.value);
  }
}

class FixedMeasure : public Orvanel::Platform::IFontMeasure {
public:
  Orvanel::Platform::TextSize Measure(std::u16string_view text, float fontSize, float wrapWidth,
                                      bool /*bold*/ = false) const override {
    const float width = static_cast<float>(text.size()) * fontSize / 2;
    const float lines = wrapWidth > 0 ? std::max(1.0F, std::ceil(width / wrapWidth)) : 1.0F;
    return {.width = std::min(width, wrapWidth), .height = lines * fontSize};
  }
};

TEST(StringExtensionsTest, HeightIsTheMeasuredHeightAtTheWidth) {
  const FixedMeasure measure;
  const Font font{.measure = &measure, .size = 10};
  EXPECT_FLOAT_EQ(StringExtensions::Height(u"abcd", 100, font), 10);
  EXPECT_FLOAT_EQ(StringExtensions::Height(u"abcdefghij", 20, font), 30);
  EXPECT_FLOAT_EQ(StringExtensions::Height(u"abcd", 100, Font{}), 0);
}

TEST(StringExtensionsTest, ToIntAndToDoubleReadStoryNumbers) {
  EXPECT_EQ(StringExtensions::ToInt(u" -42 "), -42);
  EXPECT_EQ(StringExtensions::ToInt(u"4.2"), std::nullopt);
  EXPECT_EQ(StringExtensions::ToDouble(u"1,000.5"), 1000.5);
  EXPECT_EQ(StringExtensions::ToDouble(u"2,5"), 25.0); // "," groups digits; it is no decimal sign
  EXPECT_EQ(StringExtensions::ToDouble(u"high"), std::nullopt);
}

} // namespace
