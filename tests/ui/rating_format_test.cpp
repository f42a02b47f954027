/*
 * Pins the text that numbers become in different cultures: ratings as floats, whole numbers with
 * grouping, and the values that are not finite. Tests pass the locale by name, apart from the one
 * that sets the current locale and leaves the argument out. Results are compared as UTF-16 and
 * turned into UTF-8 just for failure messages.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/numbers_format.hpp"
#include "platform/text.hpp"
#include "ui/rating_format.hpp"

namespace Orvanel::UI {
namespace {

TEST(RatingFormat, SevenSignificantDigitsNoTrailingZerosTheCulturesSeparator) {
  struct Case {
    float rating;
    const char* locale;
    std::u16string shown;
  };
  // Seven digits count both sides of the separator: 100/3 keeps two before it and five after,
  // 33.33333. The float nearest 99.99999 is about 99.9999924, which must not round up to 100.
  for (const auto& c : std::vector<Case>{
           {12.5F, "en_US", u"12.5"},
           {12.5F, "de_DE", u"12,5"},
           {12.5F, "fr_FR", u"12,5"},
           {40.0F, "en_US", u"40"},
           {40.0F, "de_DE", u"40"},
           {100.0F, "en_US", u"100"},
           {0.0F, "en_US", u"0"},
           {0.1F, "en_US", u"0.1"}, // the float's binary tail is below 7 digits
           {100.0F / 3.0F, "en_US", u"33.33333"},
           {99.99999F, "en_US", u"99.99999"},
           {1234.5678F, "de_DE", u"1234,568"}, // no grouping, rounded to 7 digits
           {12.5F, "de-DE", u"12,5"},          // the other spelling of a culture
           {12.5F, "de_DE.UTF-8", u"12,5"},    // as the environment writes it
           {12.5F, "C", u"12.5"},
           {12.5F, "", u"12.5"},
           {12.5F, "xx_NOWHERE", u"12.5"}, // unknown: the root culture
           // Cultures that count in other digits: their separator, ASCII digits.
           {12.5F, "ar_EG", u"12\u066B5"},
           {12.5F, "fa_IR", u"12\u066B5"},
           {40.0F, "ar_EG", u"40"},
           {12.5F, "hi_IN@numbers=deva", u"12.5"},
       }) {
    EXPECT_EQ(FormatRating(c.rating, c.locale), c.shown)
        << c.rating << " " << c.locale << " -> "
        << Platform::ToUtf8(FormatRating(c.rating, c.locale));
  }
}

TEST(RatingFormat, WholeNumbersHaveTheCulturesGroupingAndASCIIDigits) {
  EXPECT_EQ(Platform::FormatWhole(2000000, "en_US"), u"2,000,000");
  EXPECT_EQ(Platform::FormatWhole(2000000, "de_DE"), u"2.000.000");
  EXPECT_EQ(Platform::FormatWhole(2000000, "ar_EG"), u"2\u066C000\u066C000");
  // Looks just for the digits, so the test does not depend on how the culture writes its minus
  // sign.
  const std::u16string negative = Platform::FormatWhole(-40, "fa_IR");
  EXPECT_NE(negative.find(u"40"), std::u16string::npos) << Platform::ToUtf8(negative);
}

TEST(RatingFormat, TheCurrentCultureIsTheOneSet) {
  // Two locales in a row show that the current one is looked up on each call, not kept from the
  // first.
  Platform::SetCurrentLocale("de_DE");
  EXPECT_EQ(FormatRating(12.5F), u"12,5");
  Platform::SetCurrentLocale("en_GB");
  EXPECT_EQ(FormatRating(12.5F), u"12.5");
}

TEST(RatingFormat, ValuesThatAreNotNumbersStillGiveAText) {
  EXPECT_EQ(Platform::FormatSignificant(std::nan(""), 7, "en_US"), u"NaN");
  EXPECT_EQ(Platform::FormatSignificant(HUGE_VAL, 7, "en_US"), u"\u221E");
}

} // namespace
} // namespace Orvanel::UI
