// Story numbers read the same on every device.
#include "platform/numbers.hpp"

#include <clocale>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using Orvanel::Platform::ParseFloat32;
using Orvanel::Platform::ParseFloat64;
using Orvanel::Platform::ParseInt32;

// The text is a view without storage of its own, which works because the cases point at string
// literals. An expected nullopt means the parser must refuse the text.
struct IntCase {
  std::string_view text;
  std::optional<std::int32_t> expected;
};

TEST(StoryNumbersTest, IntegersAreSignedDecimalDigitsWithinThe32BitRange) {
  // Both ends of the range are tried one step apart: 2147483647 is read, while 2147483648 is
  // refused instead of wrapped or clamped. The no-break space entry is split into two literals
  // because a hex escape also takes in the hex digits after it, so the 5 would be lost to it.
  const std::vector<IntCase> cases = {
      {"0", 0},
      {"-100", -100},
      {"+7", 7},
      {" 30 ", 30},
      {"\t5\r\n", 5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"- 1", std::nullopt},
      {"1 000", std::nullopt},
      {"1,000", std::nullopt},
      {"1.0", std::nullopt},
      {"\"5\"", std::nullopt},
      {"$money - 100", std::nullopt},
      {"0x10", std::nullopt},
      {"\xC2\xA0"
       "5",
       std::nullopt}, // a no-break space is not white space here
  };
  for (const IntCase& c : cases) {
    EXPECT_EQ(ParseInt32(c.text), c.expected) << "'" << c.text << "'";
  }
  EXPECT_EQ(ParseInt32(std::u16string_view(u" -12 ")), -12);
  EXPECT_EQ(ParseInt32(std::u16string_view(u"\uFF11")), std::nullopt); // a full-width digit
}

struct DecimalCase {
  std::string_view text;
  std::optional<float> expected;
};

TEST(StoryNumbersTest, DecimalsUseAFullStopAndCommaGroups) {
  // Commas are dropped without checking for groups of three, so "1,2,3" is 123 and "2,5" is 25. A
  // comma before the first digit or after the full stop makes the text unreadable, as in ",5" and
  // "1.000,5".
  const std::vector<DecimalCase> cases = {
      {"2.5", 2.5F},
      {" 2.5 ", 2.5F},
      {"-0.5", -0.5F},
      {"+3", 3.0F},
      {".5", 0.5F},
      {"5.", 5.0F},
      {"1,000.25", 1000.25F},
      {"1,2,3", 123.0F},
      {"2,5", 25.0F},
      {"1e3", 1000.0F},
      {"1.5E-2", 0.015F},
      {"1e-60", 0.0F},        // too small for a float: zero
      {"1e39", std::nullopt}, // too large for a float
      {"3.5e38", std::nullopt},
      {"1e", std::nullopt},
      {"e5", std::nullopt},
      {",5", std::nullopt},
      {"1.000,5", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"inf", std::nullopt},
      {"NaN", std::nullopt},
      {"high", std::nullopt},
      {"0x1p3", std::nullopt},
      {"2.5.1", std::nullopt},
  };
  for (const DecimalCase& c : cases) {
    EXPECT_EQ(ParseFloat32(c.text), c.expected) << "'" << c.text << "'";
  }
  // The limits follow the target type: 1e300 is too large for a float but fits a double.
  EXPECT_EQ(ParseFloat64("1e300"), 1e300);
  EXPECT_EQ(ParseFloat64("1e400"), std::nullopt);
  EXPECT_EQ(ParseFloat64("1e-400"), 0.0);
}

// A device whose culture writes "2,5" must still read "2.5" as two and a half.
TEST(StoryNumbersTest, TheProcessLocaleDoesNotChangeTheResult) {
  // Passing nullptr only asks for the current locale. The answer is copied because a later
  // setlocale call may overwrite it.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
    // A null result means the machine lacks this locale, so the name is passed over.
    if (std::setlocale(LC_ALL, name) == nullptr) {
      continue;
    }
    EXPECT_EQ(ParseFloat32("2.5"), 2.5F) << name;
    EXPECT_EQ(ParseFloat32("1,000"), 1000.0F) << name;
  }
  // The locale belongs to the whole process, so later tests in the same run would inherit it.
  std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
