// Twine's map positions as a story file writes them: a position is only taken when it is two
// plain numbers, so a hand-edited file falls back to the layout by rank instead of drawing
// passages at nonsense places.
#include <gtest/gtest.h>

#include "analysis/map_positions.hpp"

namespace Orvanel::Tools {
namespace {

TEST(MapPositions, ReadsTwoPlainNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<MapPoint> point;
  };
  const Case cases[] = {
      {"412,189", MapPoint{412, 189}}, {" 100.5 , 200 ", MapPoint{100.5, 200}},
      {"0,0", MapPoint{0, 0}},         {"412", std::nullopt},
      {"412,", std::nullopt},          {",189", std::nullopt},
      {"-5,10", std::nullopt},         {"10,abc", std::nullopt},
      {"10,20,30", std::nullopt},      {"1e999,5", std::nullopt},
      {"nan,5", std::nullopt},         {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<MapPoint> read = ReadMapPoint(c.text);
    ASSERT_EQ(read.has_value(), c.point.has_value());
    if (read) {
      EXPECT_DOUBLE_EQ(read->x, c.point->x);
      EXPECT_DOUBLE_EQ(read->y, c.point->y);
    }
  }
}

} // namespace
} // namespace Orvanel::Tools
