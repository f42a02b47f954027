#pragma once
// The front end to copy for a new platform. Every call it cannot serve says so in the log, with
// "not available" and the call's name, so a copy run before it is finished shows what is left
// to write. To start one: copy this folder, rename the class and Name(), fill in each call (the
// drawing core in platform/core/ walks the tree and breaks lines; a front end only paints), list
// in its header what it implements, and add its row to app/front_ends.cpp.
//
// What it implements of IFrontEnd: Name, RealTime (false: frames on the virtual clock). Not
// available: PollInput, Render, FontMeasure (a fixed-width stand-in), Screenshot.
#include "platform/frontend.hpp"

namespace Orvanel::Platform {

class TemplateFrontEnd : public IFrontEnd {
public:
  std::string_view Name() const override { return "template"; }
  void PollInput(Engine& engine) override;
  void Render(Engine& engine) override;
  bool RealTime() const override { return false; }
  std::shared_ptr<const IFontMeasure> FontMeasure() const override;
  bool Screenshot(Engine& engine, const std::filesystem::path& file) override;
};

} // namespace Orvanel::Platform
