// Where lines may break, by the Unicode line breaking rules; the browser's small table agrees on
// these (web/CMakeLists.txt runs this test there too).
#include "platform/line_breaks.hpp"

#include <gtest/gtest.h>

#include "platform/text.hpp"

namespace {

using Orvanel::Platform::LineBreakOpportunities;

struct BreakCase {
  const char* what;
  std::string text;
  std::vector<std::size_t> breaks; // in bytes of the UTF-8
};

TEST(LineBreaksTest, BreaksWhereTheRulesAllow) {
  const std::vector<BreakCase> cases = {
      {"after blanks", "one two  three", {4, 9, 14}},
      {"after leading blanks", "  two", {2, 5}},
      {"ideographs, not before their full stop", "\u6211\u4EEC\u5F88\u5C0F\u3002", {3, 6, 9, 15}},
      {"after a hyphen and a slash", "well-known a/b", {5, 11, 13, 14}},
      {"not before closing punctuation", "word ) !", {8}},
      {"not after an opening bracket", "( word", {6}},
      {"an address after its slashes", "https://example.org/a", {8, 20, 21}},
      {"empty", "", {0}},
  };
  for (const BreakCase& c : cases) {
    EXPECT_EQ(LineBreakOpportunities(c.text), c.breaks) << c.what;
    // The same places in code units of UTF-16.
    std::vector<std::size_t> units;
    for (const std::size_t at : c.breaks) {
      units.push_back(Orvanel::Platform::ToUtf16(c.text.substr(0, at)).size());
    }
    EXPECT_EQ(LineBreakOpportunities(Orvanel::Platform::ToUtf16(c.text)), units) << c.what;
  }
}

} // namespace
