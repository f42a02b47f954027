#include "platform/template/template_front_end.hpp"

#include <string>

#include "platform/log.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform {
namespace {

void NotAvailable(std::string_view call) {
  Log::Error("The template front end: " + std::string(call) + " is not available.");
}

} // namespace

void TemplateFrontEnd::PollInput(Engine& /*engine*/) {
  NotAvailable("PollInput (no input)");
}

void TemplateFrontEnd::Render(Engine& /*engine*/) {
  NotAvailable("Render (nothing is drawn)");
}

std::shared_ptr<const IFontMeasure> TemplateFrontEnd::FontMeasure() const {
  NotAvailable("FontMeasure (text is laid out in a fixed width)");
  // A real measure rather than null, so a caller can still lay text out.
  return std::make_shared<FixedWidthMeasure>();
}

bool TemplateFrontEnd::Screenshot(Engine& /*engine*/, const std::filesystem::path& file) {
  NotAvailable("Screenshot (nothing written to " + file.string() + ")");
  return false;
}

} // namespace Orvanel::Platform
