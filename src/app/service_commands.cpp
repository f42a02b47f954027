/*
 * Prints the settings and the stored events to a stream, for a run that only reports. ShowConfig
 * lays the active remote values over its own copy of the settings, prints that copy, then the
 * state of the last fetch and each remote value with a note on whether it took effect. ShowEvents
 * opens the event store read-only and writes its events out as JSON.
 */
#include "app/service_commands.hpp"

#include <ostream>

#include <nlohmann/json.hpp>

#include "app/service_setup.hpp"
#include "platform/local/analytics_store.hpp"
#include "platform/local/remote_services.hpp"
#include "platform/redact.hpp"

namespace Orvanel::App {

int ShowConfig(Settings settings, const std::filesystem::path& dataDir,
               const std::filesystem::path& assets, std::ostream& out) {
  Platform::Local::LocalRemoteConfig remote(RemoteConfigFrom(settings, dataDir, assets));
  Platform::Remote::ConfigValues active = remote.ActiveValues();
  // This comes before Describe so that the list shows remote values with their origin. The
  // settings came by value, so the caller's own stay as they were.
  ApplyRemoteValues(settings, active);
  out << settings.Describe();

  auto info = remote.Info();
  out << "\n# remote configuration from " << Platform::RedactAddresses(remote.Source()) << "\n";
  // A zero fetch time only says that no fetch has succeeded. Without an error text and with the
  // status Failure it is read as no attempt at all; a first fetch that left an error takes the
  // next branch, "never successful".
  bool neverFetched = info.fetchTime == Platform::Remote::Clock::time_point{} &&
                      info.lastFetchError.empty() &&
                      info.lastFetchStatus == Platform::Remote::LastFetchStatus::Failure;
  if (neverFetched) {
    out << "# last fetch: none yet (the game fetches it when it starts)\n";
  } else if (info.fetchTime == Platform::Remote::Clock::time_point{}) {
    out << "# last fetch: " << Platform::Remote::LastFetchStatusName(info.lastFetchStatus)
        << ", never successful\n";
  } else {
    out << "# last fetch: " << Platform::Remote::LastFetchStatusName(info.lastFetchStatus)
        << ", last success " << Platform::Remote::FormatTime(info.fetchTime) << " UTC\n";
  }
  if (!info.lastFetchError.empty()) {
    out << "# last error: " << Platform::RedactAddresses(info.lastFetchError) << "\n";
  }
  std::string activatedAt = remote.ActivatedAt();
  out << "# activated: " << (activatedAt.empty() ? "never" : activatedAt) << "\n";
  for (const auto& [name, value] : active) {
    // Origin is empty for a name that is no setting. If ads.fill_rate was set with --set, its
    // origin is "command line", so the remote value gets the overridden note.
    bool isSetting = name.rfind("ads.", 0) == 0 && !settings.Origin(name).empty();
    bool inForce = isSetting && settings.Origin(name) == RemoteOrigin;
    const char* note = inForce     ? "  (in force above)"
                       : isSetting ? "  (overridden by a higher source above)"
                                   : "  (no setting of this name)";
    out << "remote " << name << " = " << Platform::RedactAddresses(value) << note << "\n";
  }
  return 0;
}

int ShowEvents(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  std::filesystem::path file = dataDir / Platform::Local::AnalyticsFileName;
  std::error_code code;
  if (!std::filesystem::exists(file, code)) {
    return 0; // nothing was ever kept here
  }
  std::string error;
  auto store = Platform::Local::AnalyticsStore::OpenReadOnly(file, error);
  if (!store) {
    err << "orvanel: " << error << "\n";
    return 2;
  }
  for (const auto& event : store->All()) {
    // Without an indent dump() writes a single line and escapes line breaks inside texts, so an
    // event cannot spill over. The keys come out in alphabetical order, not in the order given
    // here.
    out << nlohmann::json{{"id", event.id},
                          {"name", event.name},
                          {"time", event.time},
                          {"session", event.session},
                          {"installation", event.installation},
                          {"source", event.source},
                          {"event_id", event.eventId},
                          {"app_version", event.appVersion},
                          {"platform", event.platform},
                          {"backlog", event.backlog},
                          {"batch", event.batch}}
               .dump()
        << "\n";
  }
  return 0;
}

} // namespace Orvanel::App
