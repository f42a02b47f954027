#pragma once
// The remote service suite: a dependency check, the default app handle, the installation-identity
// service (an installation id and auth tokens) and the remote configuration (fetch, fetch info,
// activation that puts the fetched values in force).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/tasks.hpp"

namespace Orvanel::Platform::Remote {

enum class DependencyStatus {
  Available,
  UnavailableMissing,     // a folder or file the services need does not exist and cannot be made
  UnavailablePermission,  // it exists but cannot be written
  UnavailableStoreClosed, // a local store did not open
  UnavailableOther,
};
std::string_view DependencyStatusName(DependencyStatus status);

struct App {
  std::string name;
};
using AppHandle = std::shared_ptr<const App>;

class IInstallations {
public:
  virtual ~IInstallations() = default;
  // A token for this installation; a forced refresh mints a new one. Faults when the services
  // are not available. The token is a credential: callers never write it anywhere.
  virtual Future<std::string> GetTokenAsync(bool forceRefresh) = 0;
};

enum class LastFetchStatus { Success, Failure, Pending };
std::string_view LastFetchStatusName(LastFetchStatus status);

using Clock = std::chrono::system_clock;
// The default text form of a fetch time: "2024-05-01 12:34:56" (UTC).
std::string FormatTime(Clock::time_point time);

struct ConfigInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::Failure;
  Clock::time_point fetchTime{}; // of the last successful fetch; the epoch when there was none
  std::string lastFetchError;    // why the last fetch failed, empty after a success
};

// Values are kept as the text of their JSON scalar ("0.5", "true", "house-1").
using ConfigValues = std::map<std::string, std::string, std::less<>>;

class IRemoteConfig {
public:
  virtual ~IRemoteConfig() = default;
  // Completes (faulted when it failed) once the fetch has ended. A fetch younger than
  // `cacheExpiration` is reused instead of fetching again.
  virtual Future<Done> FetchAsync(std::chrono::seconds cacheExpiration) = 0;
  virtual ConfigInfo Info() const = 0;
  // Puts the last fetched values in force; true when that changed the values in force.
  virtual Future<bool> ActivateAsync() = 0;
  virtual ConfigValues ActiveValues() const = 0;
};

class IRemoteServices {
public:
  virtual ~IRemoteServices() = default;
  virtual Future<DependencyStatus> CheckAndFixDependenciesAsync() = 0;
  virtual AppHandle DefaultApp() = 0;
  virtual std::shared_ptr<IInstallations> Installations(AppHandle app) = 0;
  virtual IRemoteConfig& DefaultRemoteConfig() = 0;
};

} // namespace Orvanel::Platform::Remote
