#pragma once
// The device's store of analytics and social events: one SQLite database in the data folder,
// apart from the preferences store. Safe to use from several threads.
//
// Each event keeps the random id it got when it was recorded, and, once it is part of an upload,
// the id of that batch: a batch that was not confirmed is sent again as it was, ids and all.
// Events recorded while nothing could be uploaded are marked as backlog. The store keeps at most
// a number of events for at most a number of days, dropping the oldest first; while recording is
// off (the player declined), nothing is kept at all.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace Orvanel::Platform::Local {

inline constexpr const char* AnalyticsFileName = "analytics.sqlite3";

struct StoredEvent {
  std::int64_t id = 0; // set by the store: the order of recording
  std::string name;
  std::string time; // UTC, "2024-05-01T12:34:56.789Z"
  std::string session;
  std::string installation;
  std::string source;  // "analytics" or "social"
  std::string eventId; // random, given when recorded (the store makes one when empty)
  std::string appVersion;
  std::string platform;
  bool backlog = false; // set by the store: recorded while uploads were not possible
  std::string batch;    // the upload it is part of; empty until then
};

struct StoreLimits {
  std::size_t maxEvents = 10000;
  int maxAgeDays = 30;
};

// The rule both stores drop by (the device's database and the page's storage): events recorded
// before the cutoff go, then the oldest past `maxEvents`.
std::string DropCutoff(const StoreLimits& limits);
// One log line saying how many were dropped and why; nothing when none were.
void ReportDropped(std::size_t dropped, const StoreLimits& limits);

struct Batch {
  std::string id;
  std::vector<StoredEvent> events; // empty: nothing waiting
};

class AnalyticsStore {
public:
  // nullptr with `error` set when the database cannot be opened or made.
  static std::shared_ptr<AnalyticsStore> Open(const std::filesystem::path& file,
                                              std::string& error);
  // For printing: never creates or changes anything.
  static std::shared_ptr<AnalyticsStore> OpenReadOnly(const std::filesystem::path& file,
                                                      std::string& error);
  ~AnalyticsStore();
  AnalyticsStore(const AnalyticsStore&) = delete;
  AnalyticsStore& operator=(const AnalyticsStore&) = delete;

  // Keeps the event (unless recording is off: then true and nothing is kept). Past the limits,
  // the oldest events are dropped, with one log line saying how many.
  bool Append(const StoredEvent& event, std::string& error);
  std::vector<StoredEvent> Oldest(std::size_t limit);
  // The batch to upload: the one formed earlier and not yet confirmed, else a new one of at most
  // `limit` of the oldest events (backlog only with `includeBacklog`), given a fresh id.
  Batch NextBatch(std::size_t limit, bool includeBacklog);

  // Recording off deletes every stored event; on, events are kept again.
  void SetRecording(bool on);
  bool Recording();
  // Whether events recorded from now on are backlog (true until uploads are known to work).
  void SetBacklog(bool backlog);
  // Applies the limits now and on every append; returns how many events were dropped.
  std::size_t SetLimits(StoreLimits limits);
  bool DeleteAll(std::string& error);
  std::vector<StoredEvent> All();
  // Removes the events with these ids, all or none.
  bool Delete(const std::vector<std::int64_t>& ids, std::string& error);
  std::size_t Count();
  const std::filesystem::path& File() const { return file; }

private:
  AnalyticsStore(sqlite3* db, std::filesystem::path file);
  std::vector<StoredEvent> Select(const char* sql, std::int64_t limit);
  std::vector<StoredEvent> SelectLocked(const char* sql, std::int64_t limit);
  std::size_t TrimLocked();

  bool recording = true;
  bool backlog = true;
  StoreLimits limits;
  std::mutex mutex;
  sqlite3* db;
  std::filesystem::path file;
};

} // namespace Orvanel::Platform::Local
