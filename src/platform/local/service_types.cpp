// Text forms of the service interfaces' small types.
#include <ctime>

#include "platform/ads.hpp"
#include "platform/remote.hpp"
#include "platform/review.hpp"

namespace Orvanel::Platform {

namespace Ads {

// Message "no fill" with code 3 gives "no fill (code 3)".
std::string AdError::ToString() const {
  return message + " (code " + std::to_string(code) + ")";
}

std::string ResponseInfo::ToString() const {
  return "response " + responseId + " from " + adapterClassName + " for " + adUnitId;
}

} // namespace Ads

namespace Remote {

// The switch has no default, so a warning such as -Wswitch can point out an enumerator added
// later. UnavailableOther leaves the switch and shares the last return with values outside the
// enumeration. The views refer to string literals, so they stay valid for the whole run.
std::string_view DependencyStatusName(DependencyStatus status) {
  switch (status) {
  case DependencyStatus::Available:
    return "Available";
  case DependencyStatus::UnavailableMissing:
    return "UnavailableMissing";
  case DependencyStatus::UnavailablePermission:
    return "UnavailablePermission";
  case DependencyStatus::UnavailableStoreClosed:
    return "UnavailableStoreClosed";
  case DependencyStatus::UnavailableOther:
    break;
  }
  return "UnavailableOther";
}

// A value outside the enumeration reads as "Failure", the same as the enumerator that breaks out
// of the switch.
std::string_view LastFetchStatusName(LastFetchStatus status) {
  switch (status) {
  case LastFetchStatus::Success:
    return "Success";
  case LastFetchStatus::Pending:
    return "Pending";
  case LastFetchStatus::Failure:
    break;
  }
  return "Failure";
}

// Fractions of a second are not shown. A default ConfigInfo, with no successful fetch, gives
// "1970-01-01 00:00:00".
std::string FormatTime(Clock::time_point time) {
  std::time_t seconds = Clock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

} // namespace Remote

// An unknown code falls through to "InternalError", so it cannot pass for NoError.
std::string_view ReviewErrorCodeName(ReviewErrorCode code) {
  switch (code) {
  case ReviewErrorCode::NoError:
    return "NoError";
  case ReviewErrorCode::ApiNotAvailable:
    return "ApiNotAvailable";
  case ReviewErrorCode::InvalidRequest:
    return "InvalidRequest";
  case ReviewErrorCode::InternalError:
    break;
  }
  return "InternalError";
}

} // namespace Orvanel::Platform
