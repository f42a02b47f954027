/*
 * Keeps analytics events in one SQLite table and hands them out in batches whose ids survive a
 * restart. Append inserts an event and trims the table by age and count; NextBatch stamps a batch
 * id on the rows it returns, and Delete removes them once the caller is done. Rows that still
 * carry a batch id are returned first, so an unfinished batch comes back before new events. One
 * mutex guards the connection, the limits and the recording and backlog flags. Methods ending in
 * Locked expect the caller to hold it, and it is not recursive.
 */
#include "platform/local/analytics_store.hpp"

#include <sqlite3.h>

#include <chrono>

#include "platform/local/service_files.hpp"
#include "platform/log.hpp"

namespace Orvanel::Platform::Local {

namespace {

// How long a statement waits for a lock held by another connection to the file before it fails as
// busy.
constexpr int BusyTimeoutMs = 2000;

// Holds just the first columns; new files get the rest from AddMissingColumns, the same way as old
// ones. AUTOINCREMENT never reuses the id of a deleted row, so ordering by id is ordering by
// insertion.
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

// Columns added since the first version of the store; older files get them when opened. Events
// kept by an older version count as backlog: nobody knows whether they could have been uploaded.
struct AddedColumn {
  const char* name;
  const char* definition;
};
// ALTER TABLE accepts a NOT NULL column only with a default that is not null, so each entry needs
// one. An empty `batch` means the event has not been put in a batch.
constexpr AddedColumn AddedColumns[] = {
    {"event_id", "TEXT NOT NULL DEFAULT ''"}, {"app_version", "TEXT NOT NULL DEFAULT ''"},
    {"platform", "TEXT NOT NULL DEFAULT ''"}, {"backlog", "INTEGER NOT NULL DEFAULT 1"},
    {"batch", "TEXT NOT NULL DEFAULT ''"},
};

// SelectLocked reads these by position, 0 for id to 10 for batch, so a change in order or number
// must be made there too.
const char* const Columns =
    "id, name, time, session, installation, source, event_id, app_version, platform, backlog, "
    "batch";

// Owns a prepared statement and finalizes it on leaving the scope; a copy would finalize it twice.
// When preparing fails the handle stays null, which callers test before they step.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
  ~Statement() { sqlite3_finalize(handle); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  void Text(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be bound.
    sqlite3_bind_text(handle, index, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
  }
  std::string Column(int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, index));
    // SQL NULL gives a null pointer, from which a std::string must not be built.
    return text != nullptr ? std::string(text) : std::string();
  }
};

// A failed query also answers false; adding a column that does exist then fails, and so does
// opening the store.
bool HasColumn(sqlite3* db, const char* column) {
  Statement info(db, "SELECT name FROM pragma_table_info('events')");
  while (info.handle != nullptr && sqlite3_step(info.handle) == SQLITE_ROW) {
    if (info.Column(0) == column) {
      return true;
    }
  }
  return false;
}

// Can run at each opening: columns already there are skipped, and only rows with an empty event id
// get a new one. randomblob is evaluated per row, and its 16 bytes become 32 hexadecimal digits.
bool AddMissingColumns(sqlite3* db) {
  for (const AddedColumn& added : AddedColumns) {
    if (HasColumn(db, added.name)) {
      continue;
    }
    std::string sql =
        std::string("ALTER TABLE events ADD COLUMN ") + added.name + " " + added.definition;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      return false;
    }
  }
  // Every event has an id of its own, also those kept before ids existed.
  return sqlite3_exec(db,
                      "UPDATE events SET event_id = lower(hex(randomblob(16))) WHERE event_id = ''",
                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The file may be someone else's: its schema gets no trust and SQL cannot corrupt it.
void Harden(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// Must be called before the connection is closed, since the message belongs to it. A null
// connection means SQLite could not even allocate the handle.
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
    // A failed open normally still leaves a handle that has to be closed; closing null does
    // nothing.
    sqlite3_close(db);
    return nullptr;
  }
  Harden(db);
  sqlite3_busy_timeout(db, BusyTimeoutMs);
  // Events are not progress: a crash may lose the last few, never corrupt the file.
  const char* setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
  if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, Schema, nullptr, nullptr, nullptr) != SQLITE_OK || !AddMissingColumns(db)) {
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
  Harden(db);
  sqlite3_busy_timeout(db, BusyTimeoutMs);
  // Preparing is enough of a test: it fails when there is no `events` table, while an empty table
  // still passes. The query is never stepped.
  Statement check(db, "SELECT 1 FROM events LIMIT 1");
  if (check.handle == nullptr) {
    error = Problem(db, file, "not an event store:");
    sqlite3_close(db);
    return nullptr;
  }
  return std::shared_ptr<AnalyticsStore>(new AnalyticsStore(db, file));
}

// Takes over the connection, and the destructor closes it. Statements live only inside the
// methods, so none is left open to make sqlite3_close refuse.
AnalyticsStore::AnalyticsStore(sqlite3* db, std::filesystem::path file)
    : db(db), file(std::move(file)) {}

AnalyticsStore::~AnalyticsStore() {
  sqlite3_close(db);
}

// Success does not prove that a row was written: with recording off the event is discarded and the
// answer is still true.
bool AnalyticsStore::Append(const StoredEvent& event, std::string& error) {
  {
    std::lock_guard lock(mutex);
    if (!recording) {
      return true;
    }
    Statement insert(db, "INSERT INTO events (name, time, session, installation, source, "
                         "event_id, app_version, platform, backlog) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    insert.Text(1, event.name);
    insert.Text(2, event.time);
    insert.Text(3, event.session);
    insert.Text(4, event.installation);
    insert.Text(5, event.source);
    insert.Text(6, event.eventId.empty() ? RandomUuid() : event.eventId);
    insert.Text(7, event.appVersion);
    insert.Text(8, event.platform);
    // Marked with the store's state at the moment of recording. A later SetBacklog does not change
    // rows already stored.
    sqlite3_bind_int(insert.handle, 9, backlog ? 1 : 0);
    if (insert.handle == nullptr || sqlite3_step(insert.handle) != SQLITE_DONE) {
      error = Problem(db, file, "cannot store an event in");
      return false;
    }
    TrimLocked();
  }
  return true;
}

// Drops by age first and then counts what is left, so expired events do not push out newer ones. A
// failing statement is passed over and adds nothing to the count.
std::size_t AnalyticsStore::TrimLocked() {
  std::size_t dropped = 0;
  std::string cutoff =
      IsoTime(std::chrono::system_clock::now() - std::chrono::hours(24) * limits.maxAgeDays);
  // Times are compared as text, which relies on their ISO form sorting in time order.
  Statement old(db, "DELETE FROM events WHERE time < ?1");
  old.Text(1, cutoff);
  if (old.handle != nullptr && sqlite3_step(old.handle) == SQLITE_DONE) {
    dropped += static_cast<std::size_t>(sqlite3_changes(db));
  }
  // With 1005 events and a limit of 1000 the five lowest ids go. The max(0, ...) matters: SQLite
  // reads a negative LIMIT as no limit, so a store below its maximum would be emptied.
  Statement surplus(db, "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id "
                        "LIMIT max(0, (SELECT COUNT(*) FROM events) - ?1))");
  sqlite3_bind_int64(surplus.handle, 1, static_cast<std::int64_t>(limits.maxEvents));
  if (surplus.handle != nullptr && sqlite3_step(surplus.handle) == SQLITE_DONE) {
    dropped += static_cast<std::size_t>(sqlite3_changes(db));
  }
  if (dropped > 0) {
    Log::Info("Analytics: dropped the " + std::to_string(dropped) +
              (dropped == 1 ? " oldest event" : " oldest events") + " (events are kept at most " +
              std::to_string(limits.maxAgeDays) + " days, at most " +
              std::to_string(limits.maxEvents) + " of them).");
  }
  return dropped;
}

// Trims at once, so lowered limits apply without waiting for the next event.
std::size_t AnalyticsStore::SetLimits(StoreLimits newLimits) {
  std::lock_guard lock(mutex);
  limits = newLimits;
  return TrimLocked();
}

void AnalyticsStore::SetRecording(bool on) {
  std::string error;
  {
    std::lock_guard lock(mutex);
    // Turned off before the deletion: an Append running at the same time either finishes first and
    // is deleted, or sees the flag and stores nothing. The lock is released before DeleteAll takes
    // it again.
    recording = on;
  }
  if (!on && !DeleteAll(error)) {
    Log::Error("Analytics: " + error);
  }
}

bool AnalyticsStore::Recording() {
  std::lock_guard lock(mutex);
  return recording;
}

void AnalyticsStore::SetBacklog(bool value) {
  std::lock_guard lock(mutex);
  backlog = value;
}

bool AnalyticsStore::DeleteAll(std::string& error) {
  std::lock_guard lock(mutex);
  if (sqlite3_exec(db, "DELETE FROM events", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = Problem(db, file, "cannot delete the events in");
    return false;
  }
  return true;
}

// With a limit of 20 and 50 new events, the first call marks and returns 20; until those are
// deleted, further calls return the same ones, then come 20 and 10. An empty batch means that
// nothing is waiting or that marking failed.
Batch AnalyticsStore::NextBatch(std::size_t limit, bool includeBacklog) {
  std::lock_guard lock(mutex);
  Batch batch;
  // A batch that went out and was never confirmed goes out again, the same.
  std::string pending = std::string("SELECT ") + Columns +
                        " FROM events WHERE batch = (SELECT batch FROM events WHERE batch != '' "
                        "ORDER BY id LIMIT 1) ORDER BY id LIMIT ?1";
  // -1 lifts the limit, so a marked batch is repeated whole even if the batch size has since been
  // lowered. Backlog rows in it come along whatever `includeBacklog` says.
  batch.events = SelectLocked(pending.c_str(), -1);
  if (!batch.events.empty()) {
    batch.id = batch.events.front().batch;
    return batch;
  }
  std::string fresh = std::string("SELECT ") + Columns + " FROM events WHERE batch = ''" +
                      (includeBacklog ? "" : " AND backlog = 0") + " ORDER BY id LIMIT ?1";
  batch.events = SelectLocked(fresh.c_str(), static_cast<std::int64_t>(limit));
  if (batch.events.empty()) {
    return batch;
  }
  batch.id = RandomUuid();
  // One transaction marks the whole batch or none of it. BEGIN IMMEDIATE takes the write lock up
  // front rather than at the first UPDATE.
  bool fine = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  Statement mark(db, "UPDATE events SET batch = ?1 WHERE id = ?2");
  fine = fine && mark.handle != nullptr;
  for (std::size_t i = 0; fine && i < batch.events.size(); ++i) {
    // A stepped statement must be reset before it can be bound again.
    sqlite3_reset(mark.handle);
    mark.Text(1, batch.id);
    sqlite3_bind_int64(mark.handle, 2, batch.events[i].id);
    fine = sqlite3_step(mark.handle) == SQLITE_DONE;
    batch.events[i].batch = batch.id;
  }
  if (!fine || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    Log::Error(Problem(db, file, "Analytics: cannot mark a batch in"));
    // Without a stored mark a retry could not repeat the same batch, so nothing is handed out.
    return {};
  }
  return batch;
}

std::vector<StoredEvent> AnalyticsStore::Select(const char* sql, std::int64_t limit) {
  std::lock_guard lock(mutex);
  return SelectLocked(sql, limit);
}

// The query must select `Columns` in their order and use ?1 as its limit. One that cannot be
// prepared gives an empty list, the same as no matching rows.
std::vector<StoredEvent> AnalyticsStore::SelectLocked(const char* sql, std::int64_t limit) {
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
    event.eventId = select.Column(6);
    event.appVersion = select.Column(7);
    event.platform = select.Column(8);
    event.backlog = sqlite3_column_int(select.handle, 9) != 0;
    event.batch = select.Column(10);
    events.push_back(std::move(event));
  }
  return events;
}

std::vector<StoredEvent> AnalyticsStore::Oldest(std::size_t limit) {
  std::string sql = std::string("SELECT ") + Columns + " FROM events ORDER BY id LIMIT ?1";
  return Select(sql.c_str(), static_cast<std::int64_t>(limit));
}

std::vector<StoredEvent> AnalyticsStore::All() {
  std::string sql = std::string("SELECT ") + Columns + " FROM events ORDER BY id LIMIT ?1";
  return Select(sql.c_str(), -1);
}

// All ids go in one transaction, so a failure leaves the batch complete for another attempt. Ids
// that are no longer there are not an error, and an empty list succeeds.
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
    // The message is read before ROLLBACK, which would replace it with its own result.
    error = Problem(db, file, "cannot delete events from");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

// Counts backlog and batched events too; a failed query also gives 0.
std::size_t AnalyticsStore::Count() {
  std::lock_guard lock(mutex);
  Statement count(db, "SELECT COUNT(*) FROM events");
  if (count.handle == nullptr || sqlite3_step(count.handle) != SQLITE_ROW) {
    return 0;
  }
  return static_cast<std::size_t>(sqlite3_column_int64(count.handle, 0));
}

} // namespace Orvanel::Platform::Local
