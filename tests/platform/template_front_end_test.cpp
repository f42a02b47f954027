#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/template/template_front_end.hpp"

namespace Orvanel::Platform {
namespace {

TEST(TemplateFrontEnd, EveryCallItLacksSaysItIsNotAvailable) {
  TemplateFrontEnd frontEnd;
  Engine engine;
  struct Case {
    std::string call;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"PollInput", [&] { frontEnd.PollInput(engine); }},
      {"Render", [&] { frontEnd.Render(engine); }},
      {"FontMeasure", [&] { EXPECT_NE(frontEnd.FontMeasure(), nullptr); }},
      {"Screenshot", [&] { EXPECT_FALSE(frontEnd.Screenshot(engine, "shot.png")); }},
  };
  for (const Case& c : cases) {
    LogCapture log;
    c.make();
    c.make(); // every call, not only the first
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 2U) << c.call;
    for (const std::string& line : errors) {
      EXPECT_NE(line.find(c.call + " "), std::string::npos) << line;
      EXPECT_NE(line.find("not available"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(frontEnd.Name(), "template");
  EXPECT_FALSE(frontEnd.RealTime());
}

} // namespace
} // namespace Orvanel::Platform
