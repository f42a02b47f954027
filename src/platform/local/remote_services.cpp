/*
 * Reads a flat JSON document of settings from a bundled file, a file: address or an http address,
 * turns each value into text, and keeps the activated set in the data folder so the next launch
 * starts with it. A fetch only parks its values in the shared state; a later activation puts them
 * in force, saves them and posts the listeners to the main thread. Slow work runs in worker jobs
 * that hold their own reference to the mutex-guarded state, so a job may outlive the object that
 * started it. The same suite keeps an installation id on disk, mints tokens in memory, and checks
 * the data folder and local stores before use.
 */
#include "platform/local/remote_services.hpp"

#include <atomic>
#include <charconv>
#include <mutex>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "platform/local/service_files.hpp"
#include "platform/log.hpp"

namespace Orvanel::Platform::Local {

namespace {

using Remote::Clock;
using Remote::ConfigValues;
using Remote::DependencyStatus;
using Remote::LastFetchStatus;

// Both limits count bytes and are inclusive: a text of 1024 bytes passes and one of 1025 fails the
// whole document. Non-ASCII characters take several bytes each in UTF-8.
constexpr std::size_t MaxKeyLength = 64;
constexpr std::size_t MaxTextLength = 1024;
constexpr auto TokenLifetime = std::chrono::hours(1);
const char* const StateFileName = "remote_config_state.json";
const char* const InstallationFileName = "installation_id";

// Used both on fetched documents and on the saved state, so a name refused at fetch time cannot
// come back through the file. Capitals, spaces and '-' are refused: "ads.fill_rate" passes,
// "Ads.FillRate" does not.
bool IsConfigKey(std::string_view key) {
  if (key.empty() || key.size() > MaxKeyLength) {
    return false;
  }
  for (char c : key) {
    bool fine = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    if (!fine) {
      return false;
    }
  }
  return true;
}

// Accepts the 8-4-4-4-12 form with lower-case hex digits only, which puts the dashes at indexes 8,
// 13, 18 and 23. An id with capitals counts as damaged and InstallationId replaces it.
bool IsUuid(std::string_view text) {
  if (text.size() != 36) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    bool fine = dash ? c == '-' : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!fine) {
      return false;
    }
  }
  return true;
}

// to_chars without a precision gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 becomes "0.1", where to_string would give "0.100000".
std::string ShortestNumber(double value) {
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Decodes in a single pass, so "a%20b" becomes "a b" (2 * 16 + 0 = 32) and "%2541" becomes "%41",
// not "A". A '%' without two hex digits after it is kept as it stands, as in "100%" or "%zz".
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = HexDigit(text[i + 1]);
      int low = HexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// "file:///a/b", "file://localhost/a/b", "file:/a/b" and "file:a/b" (relative).
std::filesystem::path FilePathOf(std::string_view url) {
  std::string_view rest = url.substr(5);
  if (rest.rfind("//", 0) == 0) {
    rest.remove_prefix(2);
    if (rest.rfind("localhost", 0) == 0) {
      rest.remove_prefix(9);
    }
  }
  return PercentDecoded(rest);
}

std::optional<std::string> ReadFileSource(const std::filesystem::path& file, std::size_t limit,
                                          std::string& error) {
  // The size is checked before the file is read, so an oversized file is refused without being
  // loaded. A file of exactly the limit is accepted.
  std::error_code code;
  auto size = std::filesystem::file_size(file, code);
  if (code) {
    error = "cannot read " + file.string() + ": " + code.message();
    return std::nullopt;
  }
  if (size > limit) {
    error = file.string() + " is larger than " + std::to_string(limit) + " bytes";
    return std::nullopt;
  }
  return ReadWholeFile(file, error);
}

// Local files get the same size limit as http bodies. Returns nullopt with error filled in when
// nothing could be read; the text is not looked at here, that is left to ParseConfigDocument.
std::optional<std::string> ReadSource(const RemoteServicesConfig& config, std::string& error) {
  const std::string& url = config.configUrl;
  if (url.empty()) {
    return ReadFileSource(config.bundledConfig, config.http.maxBodyBytes, error);
  }
  if (url.rfind("file:", 0) == 0) {
    return ReadFileSource(FilePathOf(url), config.http.maxBodyBytes, error);
  }
  if (Http::IsHttpUrl(url)) {
    Http::Result answer = Http::Get(url, config.http);
    if (!answer.ok) {
      error = answer.error;
      return std::nullopt;
    }
    return std::move(answer.body);
  }
  // Addresses go through Redacted before they enter an error text, because that text is logged and
  // also saved as the last fetch error.
  error = "unsupported address " + Http::Redacted(url) + " (use file:, http: or https:)";
  return std::nullopt;
}

// Reads back what Persist wrote. A name it does not know becomes Failure, so an odd state file can
// never pass for a successful fetch.
LastFetchStatus StatusNamed(std::string_view name) {
  if (name == "Success") {
    return LastFetchStatus::Success;
  }
  if (name == "Pending") {
    return LastFetchStatus::Pending;
  }
  return LastFetchStatus::Failure;
}

} // namespace

std::string ParseConfigDocument(const std::string& text, ConfigValues& values) {
  // The parser owns the memory that elements and string views point into, so it must outlive them;
  // whatever is kept is copied into std::string.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (auto error = parser.parse(text).get(root); error != simdjson::SUCCESS) {
    return std::string("not JSON: ") + simdjson::error_message(error);
  }
  simdjson::dom::object members;
  if (root.get_object().get(members) != simdjson::SUCCESS) {
    return "the document is not a JSON object";
  }
  // Members are collected aside and moved into values only at the end, so one bad member rejects
  // the document and leaves the caller's values untouched. If a name occurs twice, the later value
  // wins.
  ConfigValues parsed;
  for (auto [key, value] : members) {
    std::string name(key);
    if (!IsConfigKey(name)) {
      return "\"" + name.substr(0, MaxKeyLength) +
             "\" is not a configuration name (lower-case letters, digits, '_' and '.')";
    }
    // The case already proves the type, which is what makes value_unsafe valid in each branch.
    // Null, arrays and nested objects fall to default and are refused.
    switch (value.type()) {
    case simdjson::dom::element_type::STRING: {
      std::string_view textValue = value.get_string().value_unsafe();
      if (textValue.size() > MaxTextLength) {
        return "the value of \"" + name + "\" is longer than " + std::to_string(MaxTextLength);
      }
      parsed[name] = std::string(textValue);
      break;
    }
    case simdjson::dom::element_type::INT64:
      parsed[name] = std::to_string(value.get_int64().value_unsafe());
      break;
    // The parser reports this type only for whole numbers too large for a signed 64-bit integer,
    // such as 9223372036854775808.
    case simdjson::dom::element_type::UINT64:
      parsed[name] = std::to_string(value.get_uint64().value_unsafe());
      break;
    case simdjson::dom::element_type::DOUBLE:
      parsed[name] = ShortestNumber(value.get_double().value_unsafe());
      break;
    case simdjson::dom::element_type::BOOL:
      parsed[name] = value.get_bool().value_unsafe() ? "true" : "false";
      break;
    default:
      return "the value of \"" + name + "\" is not a number, a text or true/false";
    }
  }
  values = std::move(parsed);
  return {};
}

// Returns an empty id, with error set, when a new id could not be written: an id that would be
// different at the next launch is not handed out.
std::string InstallationId(const std::filesystem::path& dataFolder, std::string& error) {
  std::filesystem::path file = dataFolder / InstallationFileName;
  // Kept apart from error because a missing file is normal on first use and must not reach the
  // caller as a failure.
  std::string readError;
  if (auto text = ReadWholeFile(file, readError)) {
    std::string id = *text;
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) {
      id.pop_back();
    }
    if (IsUuid(id)) {
      return id;
    }
    Log::Error("The installation id in " + file.string() + " is damaged; a new one is made.");
  }
  std::string id = RandomUuid();
  if (std::string writeError = WriteFileAtomically(file, id + "\n", true); !writeError.empty()) {
    error = "cannot keep the installation id: " + writeError;
    return {};
  }
  return id;
}

// ---- remote configuration ----

struct LocalRemoteConfig::State {
  // Set in the constructor before any job can run and not changed afterwards, which is why Source
  // and the workers read it without the lock.
  RemoteServicesConfig config;
  mutable std::mutex mutex;
  // The values in force, and the only set that is saved. What sits in fetched is gone after a
  // restart unless it was activated first.
  ConfigValues active;
  ConfigValues fetched;
  // True once a fetch has succeeded in this run. Load leaves it false, so the first fetch of each
  // launch reads the source however recent the saved fetch time is, and activation before that
  // changes nothing.
  bool hasFetched = false;
  Remote::ConfigInfo info;
  std::string activatedAt;
  std::vector<std::function<void(const ConfigValues&)>> listeners;
  std::atomic<bool> cancelled{false}; // the game is quitting: a fetch under way is given up

  std::filesystem::path File() const { return config.dataFolder / StateFileName; }

  // Called with the lock held.
  void Persist() const {
    nlohmann::json doc;
    // Created first so that an empty set is still written as {} and not left out.
    doc["active"] = nlohmann::json::object();
    for (const auto& [key, value] : active) {
      doc["active"][key] = value;
    }
    doc["activated_at"] = activatedAt;
    doc["last_fetch_status"] = std::string(Remote::LastFetchStatusName(info.lastFetchStatus));
    doc["last_fetch_time"] =
        std::chrono::duration_cast<std::chrono::seconds>(info.fetchTime.time_since_epoch()).count();
    doc["last_fetch_error"] = info.lastFetchError;
    // A failed write is only logged: the values in memory stay in force for this run, but the next
    // launch will not see them.
    std::string error = WriteFileAtomically(File(), doc.dump(2) + "\n");
    if (!error.empty()) {
      Log::Error("Remote configuration: " + error);
    }
  }

  // Runs from the constructor, before the state is shared, so it takes no lock. No file means a
  // first launch and is not reported. Each field is read on its own, so a missing or mistyped one
  // keeps its default while the others still load.
  void Load() {
    std::string error;
    std::error_code code;
    if (!std::filesystem::exists(File(), code)) {
      return;
    }
    auto text = ReadWholeFile(File(), error);
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (!text || parser.parse(*text).get(root) != simdjson::SUCCESS || !root.is_object()) {
      Log::Error("Remote configuration: " + File().string() +
                 " is damaged; no earlier values are in force.");
      return;
    }
    simdjson::dom::object activeMembers;
    if (root["active"].get_object().get(activeMembers) == simdjson::SUCCESS) {
      for (auto [key, value] : activeMembers) {
        std::string_view textValue;
        if (IsConfigKey(key) && value.get_string().get(textValue) == simdjson::SUCCESS) {
          active[std::string(key)] = std::string(textValue);
        }
      }
    }
    std::string_view textValue;
    if (root["activated_at"].get_string().get(textValue) == simdjson::SUCCESS) {
      activatedAt = std::string(textValue);
    }
    if (root["last_fetch_status"].get_string().get(textValue) == simdjson::SUCCESS) {
      info.lastFetchStatus = StatusNamed(textValue);
    }
    if (root["last_fetch_error"].get_string().get(textValue) == simdjson::SUCCESS) {
      info.lastFetchError = std::string(textValue);
    }
    std::int64_t seconds = 0;
    if (root["last_fetch_time"].get_int64().get(seconds) == simdjson::SUCCESS) {
      info.fetchTime = Clock::time_point(std::chrono::seconds(seconds));
    }
  }
};

LocalRemoteConfig::LocalRemoteConfig(RemoteServicesConfig config)
    : state(std::make_shared<State>()) {
  state->config = std::move(config);
  state->Load();
}

// Does not wait for running jobs. They hold the state through their own shared_ptr, see the flag
// and end with an error.
LocalRemoteConfig::~LocalRemoteConfig() {
  CancelFetches();
}

void LocalRemoteConfig::CancelFetches() {
  // Never cleared again, so the object cannot fetch after this call. The flag is atomic and needs
  // no lock, so quitting does not wait for a job that holds the mutex.
  state->cancelled = true;
}

Future<Done> LocalRemoteConfig::FetchAsync(std::chrono::seconds cacheExpiration) {
  {
    std::lock_guard lock(state->mutex);
    // With an expiration of 3600 seconds, a success 600 seconds ago answers at once without
    // reading the source. Zero always fetches, and so does a last status of Failure or Pending.
    bool fresh = state->hasFetched && state->info.lastFetchStatus == LastFetchStatus::Success &&
                 Clock::now() - state->info.fetchTime < cacheExpiration;
    if (fresh) {
      return Future<Done>::FromValue(Done{});
    }
    state->info.lastFetchStatus = LastFetchStatus::Pending;
  }
  Promise<Done> promise;
  TaskSystem::Current().RunOnWorker([s = state, promise] {
    std::string error;
    ConfigValues values;
    // A copy, so that the cancel pointer can be set without touching the shared config. The
    // pointer stays valid because the job holds s.
    RemoteServicesConfig source = s->config;
    source.http.cancel = &s->cancelled;
    if (auto text = ReadSource(source, error)) {
      error = ParseConfigDocument(*text, values);
    }
    if (s->cancelled) {
      promise.SetError("the game is quitting"); // what was in force stays, and is not rewritten
      return;
    }
    {
      std::lock_guard lock(s->mutex);
      if (error.empty()) {
        s->fetched = std::move(values);
        s->hasFetched = true;
        s->info = {LastFetchStatus::Success, Clock::now(), ""};
      } else {
        // Only the status and the error change. The fetch time and any values fetched earlier in
        // this run stay, so those can still be activated.
        s->info.lastFetchStatus = LastFetchStatus::Failure;
        s->info.lastFetchError = error;
      }
      s->Persist();
    }
    // Completed after the lock is released, so code that reacts to the result can call Info or
    // ActivateAsync without meeting a held mutex.
    if (error.empty()) {
      promise.SetResult(Done{});
    } else {
      Log::Error("Remote configuration fetch failed: " + error);
      promise.SetError(error);
    }
  });
  return promise.GetFuture();
}

Remote::ConfigInfo LocalRemoteConfig::Info() const {
  std::lock_guard lock(state->mutex);
  return state->info;
}

Future<bool> LocalRemoteConfig::ActivateAsync() {
  Promise<bool> promise;
  TaskSystem::Current().RunOnWorker([s = state, promise] {
    std::vector<std::function<void(const ConfigValues&)>> listeners;
    ConfigValues inForce;
    bool changed = false;
    {
      std::lock_guard lock(s->mutex);
      if (!s->hasFetched) {
        promise.SetResult(false); // nothing fetched in this run: what is in force stays
        return;
      }
      // Compared before the assignment, since this is the result the caller gets. fetched is
      // copied, not moved, so activating again without a new fetch gives false.
      changed = s->active != s->fetched;
      s->active = s->fetched;
      s->activatedAt = IsoTimeNow();
      s->Persist();
      // Listeners and values are copied under the lock and used outside it, so a listener may call
      // back into this object, and all of them see the values of this activation even if another
      // follows.
      listeners = s->listeners;
      inForce = s->active;
    }
    for (auto& listener : listeners) {
      TaskSystem::Current().PostToMain([listener, inForce] { listener(inForce); });
    }
    promise.SetResult(changed);
  });
  return promise.GetFuture();
}

ConfigValues LocalRemoteConfig::ActiveValues() const {
  std::lock_guard lock(state->mutex);
  return state->active;
}

std::string LocalRemoteConfig::ActivatedAt() const {
  std::lock_guard lock(state->mutex);
  return state->activatedAt;
}

std::string LocalRemoteConfig::Source() const {
  const auto& config = state->config;
  return config.configUrl.empty() ? config.bundledConfig.string()
                                  : Http::Redacted(config.configUrl);
}

// A listener hears only of activations that take the lock after this call; for values already in
// force, read ActiveValues.
void LocalRemoteConfig::AddActivationListener(std::function<void(const ConfigValues&)> listener) {
  std::lock_guard lock(state->mutex);
  state->listeners.push_back(std::move(listener));
}

// ---- installations ----

namespace {

class LocalInstallations : public Remote::IInstallations {
public:
  explicit LocalInstallations(std::filesystem::path dataFolder)
      : shared(std::make_shared<Shared>()) {
    shared->dataFolder = std::move(dataFolder);
  }

  Future<std::string> GetTokenAsync(bool forceRefresh) override {
    Promise<std::string> promise;
    TaskSystem::Current().RunOnWorker([s = shared, forceRefresh, promise] {
      // Held while the id is read or made, so two first requests running at once through this
      // object cannot each create an id file.
      std::lock_guard lock(s->mutex);
      std::string error;
      if (InstallationId(s->dataFolder, error).empty()) {
        promise.SetError(error);
        return;
      }
      // A token is reused until its hour is up: one minted at 12:00 is still given at 12:59 and
      // replaced from 13:00 on. forceRefresh replaces it at any time.
      if (forceRefresh || s->token.empty() || Clock::now() >= s->expires) {
        s->token = RandomHex(32);
        s->expires = Clock::now() + TokenLifetime;
      }
      promise.SetResult(s->token);
    });
    return promise.GetFuture();
  }

private:
  struct Shared {
    std::filesystem::path dataFolder;
    std::mutex mutex;
    std::string token; // in memory only
    Clock::time_point expires{};
  };
  std::shared_ptr<Shared> shared;
};

// What the suite hands out for an app it never made available.
class UnavailableInstallations : public Remote::IInstallations {
public:
  Future<std::string> GetTokenAsync(bool) override {
    return Future<std::string>::FromError("the remote services are not available");
  }
};

DependencyStatus CheckDataFolder(const std::filesystem::path& folder) {
  if (folder.empty()) {
    Log::Error("Remote services: no data folder is set.");
    return DependencyStatus::UnavailableMissing;
  }
  std::error_code code;
  // The error code is not looked at, because the is_directory test that follows decides: an
  // existing folder is fine, and a plain file in its place is not.
  std::filesystem::create_directories(folder, code);
  if (!std::filesystem::is_directory(folder, code)) {
    Log::Error("Remote services: the data folder " + folder.string() + " does not exist.");
    return DependencyStatus::UnavailableMissing;
  }
  // Writing a real file tests what the backends will need to do, which permission bits alone may
  // not show. The random name keeps the probe away from other files in the folder.
  std::filesystem::path probe = folder / (".probe-" + RandomHex(4));
  if (std::string error = WriteFileAtomically(probe, "probe\n"); !error.empty()) {
    Log::Error("Remote services: the data folder is not writable: " + error);
    return DependencyStatus::UnavailablePermission;
  }
  std::filesystem::remove(probe, code);
  return DependencyStatus::Available;
}

} // namespace

// Inside this list config means the parameter, so each part gets its own copy. The remote
// configuration loads its saved state here, which makes earlier values available before any fetch.
LocalRemoteServices::LocalRemoteServices(RemoteServicesConfig config)
    : config(config), app(std::make_shared<Remote::App>(Remote::App{config.appName})),
      remoteConfig(std::make_shared<LocalRemoteConfig>(config)),
      installations(std::make_shared<LocalInstallations>(config.dataFolder)) {}

LocalRemoteServices::~LocalRemoteServices() = default;

Future<DependencyStatus> LocalRemoteServices::CheckAndFixDependenciesAsync() {
  Promise<DependencyStatus> promise;
  TaskSystem::Current().RunOnWorker(
      [folder = config.dataFolder, checks = config.storeChecks, promise] {
        DependencyStatus status = CheckDataFolder(folder);
        // Store checks run only when the data folder is usable, and the first problem ends the
        // loop, so one cause is logged at a time.
        for (std::size_t i = 0; i < checks.size() && status == DependencyStatus::Available; ++i) {
          if (std::string problem = checks[i](); !problem.empty()) {
            Log::Error("Remote services: " + problem);
            status = DependencyStatus::UnavailableStoreClosed;
          }
        }
        promise.SetResult(status);
      });
  return promise.GetFuture();
}

std::shared_ptr<Remote::IInstallations>
LocalRemoteServices::Installations(Remote::AppHandle forApp) {
  // Handles are compared by pointer: a separately built App with the same name is still refused.
  // The caller gets an object whose requests fail, not null, so it needs no null check.
  if (!forApp || forApp != app) {
    return std::make_shared<UnavailableInstallations>();
  }
  return installations;
}

} // namespace Orvanel::Platform::Local
