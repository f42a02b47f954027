/*
 * Records events into a local store and has a worker thread post them as JSON batches, deleting a
 * batch once the server accepts it or refuses it for good. Initialize decides whether uploading is
 * possible, so the endpoint and the session-event switch must be set before it; the worker then
 * reads the endpoint without a lock. Record appends to the store, raises `generation` and wakes
 * UploadLoop, which calls UploadBatch and sleeps according to the outcome. `mutex` guards
 * `generation`, `stopping` and `uploaded` and is not held during a post. SetEnabled can stop and
 * restart the worker, while Shutdown ends it for good.
 */
#include "platform/local/analytics_client.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/local/service_files.hpp"
#include "platform/log.hpp"

namespace Orvanel::Platform::Local {

namespace {

const char* const SessionStart = "session_start";
const char* const SessionEnd = "session_end";

// `sent_at` is taken afresh at each attempt while the batch and event ids come from the store, so
// a retry carries the same ids but not the same bytes.
std::string BatchBody(const Batch& batch) {
  nlohmann::json events = nlohmann::json::array();
  for (const auto& event : batch.events) {
    events.push_back({{"id", event.eventId},
                      {"name", event.name},
                      {"time", event.time},
                      {"session", event.session},
                      {"installation", event.installation},
                      {"source", event.source},
                      {"app_version", event.appVersion},
                      {"platform", event.platform}});
  }
  return nlohmann::json{
      {"batch_id", batch.id}, {"sent_at", IsoTimeNow()}, {"events", std::move(events)}}
      .dump();
}

std::string Seconds(std::chrono::milliseconds delay) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(delay.count()) / 1000.0);
  return text;
}

std::string Count(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " event" : " events");
}

// Worth sending again: no answer (down, timed out), 408, 429 and the server's own faults.
bool Retryable(long status) {
  // Asked only about answers that are not ok, so a status below 400 here is still a failure, such
  // as a redirect, and the batch is kept. 404 gives false and 503 gives true.
  return status == 0 || status == 408 || status == 429 || status >= 500 || status < 400;
}

// Cuts the authority out of the address and strips user info and port: localhost:8080 gives
// localhost. An address without a scheme gives an empty host, which matches no loopback form.
std::string HostOf(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) {
    return {};
  }
  std::size_t start = scheme + 3;
  std::size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
  // The last @ ends the user info, so a loopback name placed before it is not taken for the host.
  auto at = authority.rfind('@');
  if (at != std::string::npos) {
    authority.erase(0, at + 1);
  }
  // An IPv6 literal contains colons itself, so it is taken up to its bracket before the port cut
  // below; the brackets stay in the result.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    return close == std::string::npos ? std::string() : authority.substr(0, close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

// Accepts just the full form of four decimal parts: 127.1 ends with `parts` at 2 and is refused.
// Letters, empty parts and values above 255 are refused as well.
bool IsLoopbackIpv4(const std::string& host) {
  int parts = 0;
  int first = -1;
  std::size_t at = 0;
  // `<=` lets a trailing dot yield one last empty part, which is refused; an empty host fails the
  // same way.
  while (at <= host.size()) {
    std::size_t dot = host.find('.', at);
    std::string part = host.substr(at, dot == std::string::npos ? dot : dot - at);
    // The length and digit checks come before std::stoi, which would throw on an empty or
    // non-numeric part.
    if (part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(part) > 255) {
      return false;
    }
    if (parts == 0) {
      first = std::stoi(part);
    }
    ++parts;
    if (dot == std::string::npos) {
      break;
    }
    at = dot + 1;
  }
  return parts == 4 && first == 127;
}

} // namespace

bool IsLoopbackAddress(const std::string& url) {
  if (!Http::IsHttpUrl(url)) {
    return false;
  }
  std::string host = HostOf(url);
  // Host names ignore case. The lambda takes unsigned char because std::tolower is undefined for
  // negative values.
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return host == "localhost" || host == "[::1]" || IsLoopbackIpv4(host);
}

LocalAnalyticsClient::LocalAnalyticsClient(AnalyticsClientConfig config)
    : config(std::move(config)), random(std::random_device{}()) {
  // The parameter hides the member and has been moved from, so the member is reached through
  // `this`. A batch size of 0 would select no events and look like an empty queue; a jitter
  // outside 0 to 1 could give negative or lengthened waits.
  this->config.batchSize = std::max<std::size_t>(1, this->config.batchSize);
  this->config.jitter = std::clamp(this->config.jitter, 0.0, 1.0);
  enabled = this->config.enabled;
}

LocalAnalyticsClient::~LocalAnalyticsClient() {
  Shutdown();
}

void LocalAnalyticsClient::SetServerUrl(const std::string& address) {
  endpoint = address;
}
void LocalAnalyticsClient::SetLogging(bool on) {
  logging = on;
}
void LocalAnalyticsClient::SetAutomaticSessionEvents(bool on) {
  sessionEvents = on;
}

void LocalAnalyticsClient::Info(const std::string& text) const {
  if (logging) {
    Log::Info("Analytics: " + text);
  }
}

void LocalAnalyticsClient::Initialize(const std::string& key) {
  if (initialized) {
    return;
  }
  initialized = true;
  bool keyFine = IsApiKey(key);
  if (!key.empty() && !keyFine) {
    Log::Error("Analytics: the API key is not 32 lower-case hexadecimal characters.");
  }
  // A missing store is not fatal: `canUpload` stays false and Record reports the first lost event.
  if (!config.store) {
    Log::Error("Analytics: the event store is not open; events are not kept.");
  }
  if (endpoint.empty()) {
    Info("no endpoint is set; events stay on this device.");
  } else if (!Http::IsHttpUrl(endpoint)) {
    Log::Error("Analytics: the endpoint " + Http::Redacted(endpoint) +
               " is not an http or https address; events stay on this device.");
  } else if (!keyFine) {
    Log::Error("Analytics: no valid API key; events stay on this device.");
  } else if (endpoint.rfind("http://", 0) == 0 && !IsLoopbackAddress(endpoint) &&
             !config.allowInsecure) {
    Log::Error("Analytics: the endpoint " + Http::Redacted(endpoint) +
               " is not encrypted and would carry the API key in clear; use an https address "
               "(or set analytics.allow_insecure). Events stay on this device.");
  } else {
    canUpload = config.store != nullptr;
  }
  if (config.store) {
    // The store is set up before the session start event is recorded, so that event already gets
    // the right backlog mark. With consent off, SetRecording(false) also deletes what earlier
    // launches left.
    config.store->SetLimits(config.limits);
    // What is recorded while nothing can be uploaded is backlog, not sent unless asked for.
    config.store->SetBacklog(!canUpload);
    config.store->SetRecording(enabled);
  }
  if (!enabled) {
    Log::Info("Analytics: sharing usage data is off; no events are recorded.");
  }
  if (sessionEvents) {
    Record(SessionStart);
  }
  if (canUpload) {
    // Kept even while consent is off, so that SetEnabled(true) can start the uploader later
    // without another Initialize.
    apiKey = key;
    if (enabled) {
      StartUploader();
    }
  }
}

void LocalAnalyticsClient::StartUploader() {
  // A joinable thread is already running. StopUploader joins it, so a later start passes this test
  // until Shutdown has run.
  if (uploader.joinable() || shutDown) {
    return;
  }
  {
    std::lock_guard lock(mutex);
    stopping = false;
  }
  cancel = false;
  Info("uploading events to " + Http::Redacted(endpoint) + ".");
  uploader = std::thread([this] { UploadLoop(); });
}

void LocalAnalyticsClient::StopUploader() {
  {
    // Set under the mutex so that the worker cannot test `stopping`, miss the notify and then
    // sleep on. It is also set before `cancel`, so a worker that returns with Upload::Stopped
    // finds the loop condition false.
    std::lock_guard lock(mutex);
    stopping = true;
  }
  cancel = true; // an upload under way is given up within milliseconds
  wake.notify_all();
  if (uploader.joinable()) {
    uploader.join();
  }
}

void LocalAnalyticsClient::SetEnabled(bool on) {
  if (on == enabled) {
    return;
  }
  enabled = on;
  if (!on) {
    StopUploader(); // nothing more goes out, not even the batch under way
    // Counted before SetRecording(false) empties the store, and after the worker has been joined
    // and can no longer delete events itself.
    std::size_t deleted = config.store ? config.store->Count() : 0;
    if (config.store) {
      config.store->SetRecording(false);
    }
    Log::Info("Analytics: sharing usage data is turned off; " + Count(deleted) +
              " kept on this device deleted.");
    return;
  }
  if (config.store) {
    config.store->SetRecording(true);
  }
  Log::Info("Analytics: sharing usage data is turned on.");
  if (canUpload && initialized) {
    StartUploader();
  }
}

void LocalAnalyticsClient::LogEvent(std::string_view name) {
  Record(name);
}

void LocalAnalyticsClient::Record(std::string_view name) {
  if (!config.store) {
    if (!reportedLostEvent) {
      reportedLostEvent = true;
      Log::Error("Analytics: event \"" + std::string(name) + "\" is lost: no event store.");
    }
    return;
  }
  if (!enabled) {
    return;
  }
  // The leading 0 is only a placeholder: Append does not bind the row id, the database assigns it.
  // The backlog mark likewise comes from the store's own setting.
  StoredEvent event{
      0, std::string(name), IsoTimeNow(), config.sessionId, config.installationId, "analytics"};
  event.eventId = RandomUuid();
  event.appVersion = config.appVersion;
  event.platform = config.platform;
  std::string error;
  if (!config.store->Append(event, error)) {
    Log::Error("Analytics: " + error);
    return;
  }
  Info("event \"" + event.name + "\" recorded.");
  {
    // Raised only after the event is stored, so a worker woken by it finds the event when it
    // queries.
    std::lock_guard lock(mutex);
    ++generation;
  }
  wake.notify_all();
}

// Runs once even though the destructor calls it again, so there is no second session end event.
// That event is stored before the worker stops and may go out only at a later launch.
void LocalAnalyticsClient::Shutdown() {
  if (shutDown) {
    return;
  }
  if (initialized && sessionEvents) {
    Record(SessionEnd);
  }
  shutDown = true;
  StopUploader();
}

std::size_t LocalAnalyticsClient::UploadedCount() const {
  std::lock_guard lock(mutex);
  return uploaded;
}

// Takes a random share off the wait: 4000 ms with a jitter of 0.5 gives between 2000 and 4000 ms.
// `random` has no lock because only the worker draws from it.
std::chrono::milliseconds LocalAnalyticsClient::Jittered(std::chrono::milliseconds delay) {
  std::uniform_real_distribution<double> share(0.0, config.jitter);
  return std::chrono::milliseconds(
      static_cast<std::int64_t>(static_cast<double>(delay.count()) * (1.0 - share(random))));
}

void LocalAnalyticsClient::UploadLoop() {
  std::chrono::milliseconds retryDelay = config.firstRetry;
  std::unique_lock lock(mutex);
  while (!stopping) {
    // Noted before the store is queried: an event recorded during UploadBatch changes
    // `generation`, so the wait below returns at once instead of missing it.
    std::uint64_t seen = generation;
    // UploadBatch blocks on the network and takes this non-recursive mutex itself to count
    // uploads, so it must run unlocked.
    lock.unlock();
    std::chrono::milliseconds wait{0};
    Upload outcome = UploadBatch(retryDelay, wait);
    lock.lock();
    switch (outcome) {
    case Upload::Sent: // there may be more than one batch waiting
    case Upload::Dropped:
      retryDelay = config.firstRetry;
      break;
    case Upload::NothingWaiting:
      wake.wait(lock, [this, seen] { return stopping || generation != seen; });
      break;
    case Upload::Failed:
      // New events do not shorten this wait, otherwise each one would defeat the back-off; only
      // stopping ends it early.
      wake.wait_for(lock, wait, [this] { return stopping; });
      // From 1000 ms with a 60000 ms cap, the waits before jitter run 1000, 2000, 4000 and so on
      // to 32000, then 60000.
      retryDelay = std::min(retryDelay * 2, config.longestRetry);
      break;
    case Upload::Stopped:
      break;
    }
  }
}

LocalAnalyticsClient::Upload LocalAnalyticsClient::UploadBatch(std::chrono::milliseconds retryDelay,
                                                               std::chrono::milliseconds& wait) {
  Batch batch = config.store->NextBatch(config.batchSize, config.uploadBacklog);
  if (batch.events.empty()) {
    return Upload::NothingWaiting;
  }
  Http::Options http = config.http;
  http.cancel = &cancel;
  // Only the status counts: a 2xx is a success whatever its body, read no further than its start.
  http.bodyNeeded = false;
  http.maxBodyBytes = std::min<std::size_t>(http.maxBodyBytes, 4096);
  Http::Result answer = Http::Post(
      endpoint, BatchBody(batch),
      {"Content-Type: application/json", "X-Api-Key: " + apiKey, "Idempotency-Key: " + batch.id},
      http);
  // Tested before the status, so that giving up on purpose is neither logged as a failure nor
  // answered with a drop.
  if (answer.cancelled) {
    Info("the upload of " + Count(batch.events.size()) +
         " under way was given up; they stay queued.");
    return Upload::Stopped;
  }
  std::vector<std::int64_t> ids;
  ids.reserve(batch.events.size());
  for (const auto& event : batch.events) {
    ids.push_back(event.id);
  }
  if (!answer.ok && !Retryable(answer.status)) {
    Log::Error("Analytics: the server refused a batch of " + Count(batch.events.size()) +
               " with HTTP " + std::to_string(answer.status) + "; the batch is dropped.");
    std::string error;
    if (!config.store->Delete(ids, error)) {
      Log::Error("Analytics: " + error);
      wait = retryDelay;
      return Upload::Failed;
    }
    return Upload::Dropped;
  }
  if (!answer.ok) {
    // The server's own wait is capped but not jittered.
    wait = answer.retryAfter
               ? std::min<std::chrono::milliseconds>(*answer.retryAfter, config.longestRetryAfter)
               : Jittered(retryDelay);
    Log::Error("Analytics: upload of " + Count(batch.events.size()) + " failed (" + answer.error +
               "); they are kept and sent again in " + Seconds(wait) + " s.");
    return Upload::Failed;
  }
  std::string error;
  // The server already has these events. If deleting fails, the batch keeps its id in the store
  // and is posted again under the same Idempotency-Key; it is not counted as uploaded yet.
  if (!config.store->Delete(ids, error)) {
    Log::Error("Analytics: " + error);
    wait = retryDelay;
    return Upload::Failed;
  }
  {
    std::lock_guard lock(mutex);
    uploaded += batch.events.size();
  }
  Info("uploaded " + Count(batch.events.size()) + ".");
  return Upload::Sent;
}

} // namespace Orvanel::Platform::Local
