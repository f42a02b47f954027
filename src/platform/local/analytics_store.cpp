#include "platform/local/analytics_store.hpp"

#include <sqlite3.h>

namespace Orvanel::Platform::Local {

namespace {

constexpr int BusyTimeoutMs = 2000;

const char* const Schema = R"sql(
CREATE TABLE IF NOT EXISTS events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  time TEXT NOT NULL,
  session TEXT NOT NULL,
  installation TEXT NOT NULL,
  source TEXT NOT NULL
);
)sql";

struct Statement {
  sqlite3_stmt* handle = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
  ~Statement() { sqlite3_finalize(handle); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  void Text(int index, const std::string& value) {
    sqlite3_bind_text(handle, index, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
  }
  std::string Column(int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, index));
    return text != nullptr ? std::string(text) : std::string();
  }
};

std::string Problem(sqlite3* db, const std::filesystem::path& file, const char* what) {
  return std::string(what) + " " + file.string() + ": " +
         (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

} // namespace

std::shared_ptr<AnalyticsStore> AnalyticsStore::Open(const std::filesystem::path& file,
                                                     std::string& error) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = Problem(db, file, "cannot open the event store");
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, BusyTimeoutMs);
  // Events are not progress: a crash may lose the last few, never corrupt the file.
  const char* setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
  if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, Schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = Problem(db, file, "cannot prepare the event store");
    sqlite3_close(db);
    return nullptr;
  }
  return std::shared_ptr<AnalyticsStore>(new AnalyticsStore(db, file));
}

std::shared_ptr<AnalyticsStore> AnalyticsStore::OpenReadOnly(const std::filesystem::path& file,
                                                             std::string& error) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    error = Problem(db, file, "cannot open the event store");
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, BusyTimeoutMs);
  Statement check(db, "SELECT 1 FROM events LIMIT 1");
  if (check.handle == nullptr) {
    error = Problem(db, file, "not an event store:");
    sqlite3_close(db);
    return nullptr;
  }
  return std::shared_ptr<AnalyticsStore>(new AnalyticsStore(db, file));
}

AnalyticsStore::AnalyticsStore(sqlite3* db, std::filesystem::path file)
    : db(db), file(std::move(file)) {}

AnalyticsStore::~AnalyticsStore() {
  sqlite3_close(db);
}

bool AnalyticsStore::Append(const StoredEvent& event, std::string& error) {
  std::lock_guard lock(mutex);
  Statement insert(db, "INSERT INTO events (name, time, session, installation, source) "
                       "VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.Text(1, event.name);
  insert.Text(2, event.time);
  insert.Text(3, event.session);
  insert.Text(4, event.installation);
  insert.Text(5, event.source);
  if (insert.handle == nullptr || sqlite3_step(insert.handle) != SQLITE_DONE) {
    error = Problem(db, file, "cannot store an event in");
    return false;
  }
  return true;
}

std::vector<StoredEvent> AnalyticsStore::Select(const char* sql, std::int64_t limit) {
  std::lock_guard lock(mutex);
  Statement select(db, sql);
  std::vector<StoredEvent> events;
  if (select.handle == nullptr) {
    return events;
  }
  sqlite3_bind_int64(select.handle, 1, limit);
  while (sqlite3_step(select.handle) == SQLITE_ROW) {
    StoredEvent event;
    event.id = sqlite3_column_int64(select.handle, 0);
    event.name = select.Column(1);
    event.time = select.Column(2);
    event.session = select.Column(3);
    event.installation = select.Column(4);
    event.source = select.Column(5);
    events.push_back(std::move(event));
  }
  return events;
}

std::vector<StoredEvent> AnalyticsStore::Oldest(std::size_t limit) {
  return Select("SELECT id, name, time, session, installation, source FROM events "
                "ORDER BY id LIMIT ?1",
                static_cast<std::int64_t>(limit));
}

std::vector<StoredEvent> AnalyticsStore::All() {
  return Select(
      "SELECT id, name, time, session, installation, source FROM events ORDER BY id LIMIT ?1", -1);
}

bool AnalyticsStore::Delete(const std::vector<std::int64_t>& ids, std::string& error) {
  std::lock_guard lock(mutex);
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = Problem(db, file, "cannot delete events from");
    return false;
  }
  Statement remove(db, "DELETE FROM events WHERE id = ?1");
  bool fine = remove.handle != nullptr;
  for (std::size_t i = 0; fine && i < ids.size(); ++i) {
    sqlite3_reset(remove.handle);
    sqlite3_bind_int64(remove.handle, 1, ids[i]);
    fine = sqlite3_step(remove.handle) == SQLITE_DONE;
  }
  if (!fine || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = Problem(db, file, "cannot delete events from");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

std::size_t AnalyticsStore::Count() {
  std::lock_guard lock(mutex);
  Statement count(db, "SELECT COUNT(*) FROM events");
  if (count.handle == nullptr || sqlite3_step(count.handle) != SQLITE_ROW) {
    return 0;
  }
  return static_cast<std::size_t>(sqlite3_column_int64(count.handle, 0));
}

} // namespace Orvanel::Platform::Local
