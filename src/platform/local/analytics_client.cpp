#include "platform/local/analytics_client.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/local/service_files.hpp"
#include "platform/log.hpp"

namespace Orvanel::Platform::Local {

namespace {

const char* const SessionStart = "session_start";
const char* const SessionEnd = "session_end";

std::string BatchBody(const std::vector<StoredEvent>& batch) {
  nlohmann::json events = nlohmann::json::array();
  for (const auto& event : batch) {
    events.push_back({{"name", event.name},
                      {"time", event.time},
                      {"session", event.session},
                      {"installation", event.installation},
                      {"source", event.source}});
  }
  return nlohmann::json{{"sent_at", IsoTimeNow()}, {"events", std::move(events)}}.dump();
}

std::string Seconds(std::chrono::milliseconds delay) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(delay.count()) / 1000.0);
  return text;
}

} // namespace

LocalAnalyticsClient::LocalAnalyticsClient(AnalyticsClientConfig config)
    : config(std::move(config)) {
  this->config.batchSize = std::max<std::size_t>(1, this->config.batchSize);
}

LocalAnalyticsClient::~LocalAnalyticsClient() {
  Shutdown();
}

void LocalAnalyticsClient::SetServerUrl(const std::string& address) {
  endpoint = address;
}
void LocalAnalyticsClient::SetLogging(bool enabled) {
  logging = enabled;
}
void LocalAnalyticsClient::SetAutomaticSessionEvents(bool enabled) {
  sessionEvents = enabled;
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
  if (!config.store) {
    Log::Error("Analytics: the event store is not open; events are not kept.");
  }
  if (sessionEvents) {
    Record(SessionStart);
  }
  if (endpoint.empty()) {
    Info("no endpoint is set; events stay on this device.");
    return;
  }
  if (!Http::IsHttpUrl(endpoint)) {
    Log::Error("Analytics: the endpoint " + Http::Redacted(endpoint) +
               " is not an http or https address; events stay on this device.");
    return;
  }
  if (!keyFine) {
    Log::Error("Analytics: no valid API key; events stay on this device.");
    return;
  }
  if (!config.store) {
    return;
  }
  apiKey = key;
  Info("uploading events to " + Http::Redacted(endpoint) + ".");
  uploader = std::thread([this] { UploadLoop(); });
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
  StoredEvent event{
      0, std::string(name), IsoTimeNow(), config.sessionId, config.installationId, "analytics"};
  std::string error;
  if (!config.store->Append(event, error)) {
    Log::Error("Analytics: " + error);
    return;
  }
  Info("event \"" + event.name + "\" recorded.");
  {
    std::lock_guard lock(mutex);
    ++generation;
  }
  wake.notify_all();
}

void LocalAnalyticsClient::Shutdown() {
  if (shutDown) {
    return;
  }
  shutDown = true;
  if (initialized && sessionEvents) {
    Record(SessionEnd);
  }
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  wake.notify_all();
  if (uploader.joinable()) {
    uploader.join();
  }
}

std::size_t LocalAnalyticsClient::UploadedCount() const {
  std::lock_guard lock(mutex);
  return uploaded;
}

void LocalAnalyticsClient::UploadLoop() {
  std::chrono::milliseconds retryDelay = config.firstRetry;
  std::unique_lock lock(mutex);
  while (!stopping) {
    std::uint64_t seen = generation;
    lock.unlock();
    Upload outcome = UploadBatch(retryDelay);
    lock.lock();
    switch (outcome) {
    case Upload::Sent: // there may be more than one batch waiting
      retryDelay = config.firstRetry;
      break;
    case Upload::NothingWaiting:
      wake.wait(lock, [this, seen] { return stopping || generation != seen; });
      break;
    case Upload::Failed:
      wake.wait_for(lock, retryDelay, [this] { return stopping; });
      retryDelay = std::min(retryDelay * 2, config.longestRetry);
      break;
    }
  }
}

LocalAnalyticsClient::Upload
LocalAnalyticsClient::UploadBatch(std::chrono::milliseconds retryDelay) {
  std::vector<StoredEvent> batch = config.store->Oldest(config.batchSize);
  if (batch.empty()) {
    return Upload::NothingWaiting;
  }
  Http::Result answer =
      Http::Post(endpoint, BatchBody(batch),
                 {"Content-Type: application/json", "X-Api-Key: " + apiKey}, config.http);
  if (!answer.ok) {
    Log::Error("Analytics: upload of " + std::to_string(batch.size()) + " events failed (" +
               answer.error + "); they are kept and sent again in " + Seconds(retryDelay) + " s.");
    return Upload::Failed;
  }
  std::vector<std::int64_t> ids;
  ids.reserve(batch.size());
  for (const auto& event : batch) {
    ids.push_back(event.id);
  }
  std::string error;
  if (!config.store->Delete(ids, error)) {
    Log::Error("Analytics: " + error);
    return Upload::Failed;
  }
  {
    std::lock_guard lock(mutex);
    uploaded += batch.size();
  }
  Info("uploaded " + std::to_string(batch.size()) + " events.");
  return Upload::Sent;
}

} // namespace Orvanel::Platform::Local
