#pragma once
// No output and no input of its own: scripted play and tests drive the engine directly, and
// frames run as fast as they can on the virtual clock.
//
// What it implements of IFrontEnd: Name, PollInput and Render (both do nothing), RealTime
// (false), FontMeasure (fixed width). Not Screenshot: it draws nothing (false, with a line).
#include "platform/frontend.hpp"

namespace Orvanel::Platform {

class HeadlessFrontEnd : public IFrontEnd {
public:
  std::string_view Name() const override { return "headless"; }
  void PollInput(Engine&) override {}
  void Render(Engine&) override {}
  bool RealTime() const override { return false; }
  std::shared_ptr<const IFontMeasure> FontMeasure() const override;
  bool Screenshot(Engine& engine, const std::filesystem::path& file) override;
};

} // namespace Orvanel::Platform
