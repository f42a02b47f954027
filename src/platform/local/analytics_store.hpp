#pragma once
// The device's store of analytics and social events: one SQLite database in the data folder,
// apart from the preferences store. Safe to use from several threads.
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
  std::int64_t id = 0; // set by the store
  std::string name;
  std::string time; // UTC, "2024-05-01T12:34:56.789Z"
  std::string session;
  std::string installation;
  std::string source; // "analytics" or "social"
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

  bool Append(const StoredEvent& event, std::string& error);
  std::vector<StoredEvent> Oldest(std::size_t limit);
  std::vector<StoredEvent> All();
  // Removes the events with these ids, all or none.
  bool Delete(const std::vector<std::int64_t>& ids, std::string& error);
  std::size_t Count();
  const std::filesystem::path& File() const { return file; }

private:
  AnalyticsStore(sqlite3* db, std::filesystem::path file);
  std::vector<StoredEvent> Select(const char* sql, std::int64_t limit);

  std::mutex mutex;
  sqlite3* db;
  std::filesystem::path file;
};

} // namespace Orvanel::Platform::Local
