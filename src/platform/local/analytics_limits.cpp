// The drop rule of the analytics store, shared by its SQLite form and the page's.
#include <chrono>

#include "platform/local/analytics_store.hpp"
#include "platform/local/service_files.hpp"
#include "platform/log.hpp"

namespace Orvanel::Platform::Local {

std::string DropCutoff(const StoreLimits& limits) {
  return IsoTime(std::chrono::system_clock::now() - std::chrono::hours(24) * limits.maxAgeDays);
}

void ReportDropped(std::size_t dropped, const StoreLimits& limits) {
  if (dropped == 0) {
    return;
  }
  Log::Info("Analytics: dropped the " + std::to_string(dropped) +
            (dropped == 1 ? " oldest event" : " oldest events") + " (events are kept at most " +
            std::to_string(limits.maxAgeDays) + " days, at most " +
            std::to_string(limits.maxEvents) + " of them).");
}

} // namespace Orvanel::Platform::Local
