// Log lines cannot be forged or flooded by what comes from outside: values are quoted with their
// control characters escaped and cut with a marker; whole lines keep their line feeds only.
#include <gtest/gtest.h>

#include <string>

#include "platform/log.hpp"

namespace Orvanel::Platform {
namespace {

TEST(LogValue, EscapesControlCharactersAndCutsLongValuesWithAMarker) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain key", "\"plain key\""},
      {"a\nb", "\"a\\nb\""},
      {"x\r\x1b[2Jy\t", "\"x\\r\\x1b[2Jy\\t\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Log::Value(c.in), c.out) << c.in;
  }
  std::string huge(1'000'000, 'n');
  std::string shown = Log::Value(huge);
  EXPECT_LT(shown.size(), Log::ValueLimit + 40);
  EXPECT_NE(shown.find("[... 999700 more bytes]"), std::string::npos) << shown.substr(300);
  std::u16string wide(5000, u'\u00e9'); // two bytes each: the cut never splits one
  std::string cut = Log::Value(wide);
  EXPECT_NE(cut.find("more characters]"), std::string::npos);
  EXPECT_EQ(cut.find("\xc3\""), std::string::npos);
}

TEST(LogWrite, KeepsLineFeedsEscapesOtherControlsAndCutsHugeLines) {
  LogCapture log;
  Log::Error("FetchComplete was unsuccessful\nLastFetchStatus: Failure");
  Log::Info(std::string("bell\a and \x1b[31mred"));
  Log::Info(std::string(Log::LineLimit * 3, 'z'));
  auto texts = log.Texts();
  ASSERT_EQ(texts.size(), 3U);
  EXPECT_EQ(texts[0], "FetchComplete was unsuccessful\nLastFetchStatus: Failure");
  EXPECT_EQ(texts[1], "bell\\x07 and \\x1b[31mred");
  EXPECT_LT(texts[2].size(), Log::LineLimit + 40);
  EXPECT_NE(texts[2].find("more bytes]"), std::string::npos);
}

} // namespace
} // namespace Orvanel::Platform
