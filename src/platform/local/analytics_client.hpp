#pragma once
// The analytics client on the device: every event goes to the event store first, with a random id
// of its own; when an endpoint is configured, a worker thread posts the stored events in batches
// as JSON with the API key (see docs/services.md). A batch gets an id when it is first sent and
// keeps it, and its events, until the server confirms it: a retry, also at a later launch, sends
// the same ids, so a server can drop copies. A 2xx answer deletes the batch; a timeout, no
// answer, 408, 429 and 5xx keep it and try again after a jittered, doubling wait (Retry-After
// when the server gives one); any other 4xx drops that batch, said in an error line, so the rest
// of the queue moves on.
//
// The player's consent rules it all: with recording off nothing is recorded and the stored events
// are deleted. Events recorded while no endpoint was set are backlog, and are only uploaded when
// `uploadBacklog` says so. Shutdown never waits on the network: an upload under way is given up
// and its events stay queued for the next launch.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "platform/analytics_client.hpp"
#include "platform/curl/http.hpp"
#include "platform/local/analytics_store.hpp"

namespace Orvanel::Platform::Local {

struct AnalyticsClientConfig {
  std::shared_ptr<AnalyticsStore> store; // null when it did not open: events are lost, said once
  std::string installationId;
  std::string sessionId;
  std::string appVersion;
  std::string platform;
  std::size_t batchSize = 20;
  std::chrono::milliseconds firstRetry{1000};
  std::chrono::milliseconds longestRetry{60000};
  // Share of a retry wait taken off at random (0: exact doubling waits).
  double jitter = 0.5;
  // The longest Retry-After a server may ask for.
  std::chrono::milliseconds longestRetryAfter{3600000};
  bool enabled = true;        // the player's consent (analytics.enabled and the menu's switch)
  bool uploadBacklog = false; // analytics.upload_backlog
  bool allowInsecure = false; // analytics.allow_insecure: http:// to a host that is not loopback
  StoreLimits limits;         // analytics.max_events, analytics.max_age_days
  Http::Options http;
};

class LocalAnalyticsClient : public IAnalyticsClient {
public:
  explicit LocalAnalyticsClient(AnalyticsClientConfig config);
  ~LocalAnalyticsClient() override; // Shutdown()

  void SetServerUrl(const std::string& address) override;
  void SetLogging(bool enabled) override;
  void SetAutomaticSessionEvents(bool enabled) override;
  void Initialize(const std::string& apiKey) override;
  void LogEvent(std::string_view name) override;

  // The player's consent, at once: off stops recording and uploading and deletes what is stored;
  // on records again (and uploads, when an endpoint works).
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled; }

  // Ends the session (its automatic end event) and stops the uploader without waiting for the
  // network; unsent events stay stored.
  void Shutdown();
  bool Uploading() const { return uploader.joinable(); }
  std::size_t UploadedCount() const;

private:
  void Record(std::string_view name);
  void StartUploader();
  void StopUploader();
  enum class Upload { Sent, Dropped, NothingWaiting, Failed, Stopped };
  void UploadLoop();
  Upload UploadBatch(std::chrono::milliseconds retryDelay, std::chrono::milliseconds& wait);
  std::chrono::milliseconds Jittered(std::chrono::milliseconds delay);
  void Info(const std::string& text) const;

  AnalyticsClientConfig config;
  std::string endpoint;
  std::string apiKey; // a credential: only ever put in the request header
  bool logging = false;
  bool sessionEvents = false;
  bool initialized = false;
  bool canUpload = false; // endpoint, key and store are fine
  bool enabled = true;
  bool shutDown = false;
  bool reportedLostEvent = false;

  mutable std::mutex mutex;
  std::condition_variable wake;
  std::uint64_t generation = 0; // counts stored events, so the uploader never misses one
  std::size_t uploaded = 0;
  bool stopping = false;
  std::atomic<bool> cancel{false};
  std::mt19937_64 random;
  std::thread uploader;
};

// True for http(s) addresses whose host is 127.0.0.0/8, ::1 or "localhost".
bool IsLoopbackAddress(const std::string& url);

} // namespace Orvanel::Platform::Local
