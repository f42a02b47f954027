#pragma once
// The analytics client on the device: every event goes to the event store first (name, time,
// session, installation); when an endpoint is configured, a worker thread posts the stored events
// in batches as JSON with the API key, deletes a batch on a 2xx answer, and otherwise keeps it and
// tries again later, waiting twice as long after each failure.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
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
  std::size_t batchSize = 20;
  std::chrono::milliseconds firstRetry{1000};
  std::chrono::milliseconds longestRetry{60000};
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

  // Ends the session (its automatic end event) and stops the uploader; unsent events stay stored.
  void Shutdown();
  bool Uploading() const { return uploader.joinable(); }
  std::size_t UploadedCount() const;

private:
  void Record(std::string_view name);
  enum class Upload { Sent, NothingWaiting, Failed };
  void UploadLoop();
  Upload UploadBatch(std::chrono::milliseconds retryDelay);
  void Info(const std::string& text) const;

  AnalyticsClientConfig config;
  std::string endpoint;
  std::string apiKey; // a credential: only ever put in the request header
  bool logging = false;
  bool sessionEvents = false;
  bool initialized = false;
  bool shutDown = false;
  bool reportedLostEvent = false;

  mutable std::mutex mutex;
  std::condition_variable wake;
  std::uint64_t generation = 0; // counts stored events, so the uploader never misses one
  std::size_t uploaded = 0;
  bool stopping = false;
  std::thread uploader;
};

} // namespace Orvanel::Platform::Local
