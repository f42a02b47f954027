/*
 * Hands out a new fixed-width measure on each call for laying out labels, and answers every
 * screenshot request with an error line and false.
 */
#include "platform/headless/headless_front_end.hpp"

#include "platform/log.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform {

std::shared_ptr<const IFontMeasure> HeadlessFrontEnd::FontMeasure() const {
  return std::make_shared<FixedWidthMeasure>();
}

bool HeadlessFrontEnd::Screenshot(Engine&, const std::filesystem::path& file) {
  Log::Error("No screenshot written to " + file.string() +
             ": the headless front end draws nothing (use --front window).");
  return false;
}

} // namespace Orvanel::Platform
