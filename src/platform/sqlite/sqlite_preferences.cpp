#include "platform/sqlite/sqlite_preferences.hpp"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/log.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform {
namespace {

constexpr std::string_view TypeInt = "int32";
constexpr std::string_view TypeFloat = "float32";
constexpr std::string_view TypeText = "text";

constexpr const char* CreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int32', 'float32', 'text')),"
    " value)"; // no affinity: values keep the class they were bound with

// Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) about "literal" + std::string.
std::string Quoted(std::string_view key) {
  std::string text(1, '"');
  text.append(key).push_back('"');
  return text;
}

// "SAVEPOINT g2", "RELEASE g2", "ROLLBACK TO g2": fixed words and a depth, never outside input.
std::string SavepointSql(std::string_view verb, int depth) {
  std::string text(verb);
  text.append(" g").append(std::to_string(depth));
  return text;
}

std::string PathText(const std::filesystem::path& path) {
  return path.string();
}

std::string SqliteMessage(sqlite3* db, int rc) {
  if (db != nullptr) {
    return sqlite3_errmsg(db);
  }
  return sqlite3_errstr(rc);
}

// Why a write failed, as the player is told it: a full disk, a file that cannot be written, or
// another disk error.
std::string FailureReason(int extended, int systemErrno, const std::filesystem::path& file) {
  int primary = extended & 0xff;
  std::string name = file.empty() ? std::string("the store") : file.filename().string();
  if (primary == SQLITE_FULL || systemErrno == ENOSPC || systemErrno == EFBIG ||
      systemErrno == EDQUOT) {
    return "the disk is full";
  }
  if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_CANTOPEN ||
      primary == SQLITE_AUTH || systemErrno == EACCES || systemErrno == EPERM ||
      systemErrno == EROFS) {
    return name + " cannot be written";
  }
  return name + " cannot be written (" + std::string(sqlite3_errstr(extended)) + ")";
}

// Result codes that say the file's content is bad, as opposed to the file being unreachable.
bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

struct Connection {
  sqlite3* db = nullptr;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { sqlite3_close(db); }
  sqlite3* Release() { return std::exchange(db, nullptr); }
};

// A store may be a file someone else made: its schema gets no trust (no functions with side
// effects from its views and triggers) and no writes that could corrupt it from SQL.
void Harden(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

struct Checked {
  int rc = SQLITE_OK;
  std::string text; // first column of the first row
};

// Runs a fixed statement and keeps the first row's first column as text.
Checked QueryText(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  Checked result;
  result.rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (result.rc == SQLITE_OK) {
    result.rc = sqlite3_step(stmt);
    if (result.rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      result.text = text != nullptr ? reinterpret_cast<const char*>(text) : "";
      result.rc = SQLITE_OK;
    } else if (result.rc == SQLITE_DONE) {
      result.rc = SQLITE_OK;
    }
  }
  if (result.rc != SQLITE_OK) {
    result.text = sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  return result;
}

std::vector<std::string> ColumnsOfPrefs(sqlite3* db, int& rc) {
  sqlite3_stmt* stmt = nullptr;
  std::vector<std::string> columns;
  rc = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid", -1, &stmt,
                          nullptr);
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
  }
  if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return columns;
}

struct Verdict {
  enum class Kind { Sound, Damaged, Unreadable } kind = Kind::Sound;
  std::string reason;
};

// Looks at an existing file without changing it: the check connection is query-only and does not
// checkpoint on close, so nothing of a damaged file is overwritten before it is moved aside.
Verdict Inspect(const std::filesystem::path& file) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    return {Verdict::Kind::Unreadable, ec.message()};
  }
  if (size == 0) {
    // The game makes its store whole before it takes the name (CreateFresh): an empty file is
    // someone else's, and starting over in it would hand out the first-launch bonus again.
    return {Verdict::Kind::Damaged, "an empty file, not the game's store"};
  }
  std::ifstream in(file, std::ios::binary);
  std::array<char, 100> header{}; // the database header is the first 100 bytes
  if (!in.read(header.data(), header.size())) {
    if (!in.is_open()) {
      return {Verdict::Kind::Unreadable, "cannot read the file"};
    }
    return {Verdict::Kind::Damaged, "not a database (too short)"};
  }
  if (std::string_view(header.data(), 16) != std::string_view("SQLite format 3\0", 16)) {
    return {Verdict::Kind::Damaged, "not a database"};
  }
  // Bytes 18 and 19, the file format's write and read versions: 1 (rollback journal) or 2 (WAL).
  // A larger write version opens read-only, so no save would ever land.
  for (int at : {18, 19}) {
    auto version = static_cast<unsigned char>(header[static_cast<std::size_t>(at)]);
    if (version != 1 && version != 2) {
      return {Verdict::Kind::Damaged, "its header's format byte " + std::to_string(at) + " is " +
                                          std::to_string(version) + ", not 1 or 2"};
    }
  }

  Connection check;
  int rc = sqlite3_open_v2(PathText(file).c_str(), &check.db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    auto kind = IsDamage(rc) ? Verdict::Kind::Damaged : Verdict::Kind::Unreadable;
    return {kind, SqliteMessage(check.db, rc)};
  }
  sqlite3_db_config(check.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  Harden(check.db);
  sqlite3_exec(check.db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
  errno = 0;
  Checked integrity = QueryText(check.db, "PRAGMA integrity_check");
  if (integrity.rc != SQLITE_OK) {
    int after = errno;
    if (IsDamage(integrity.rc)) {
      return {Verdict::Kind::Damaged, integrity.text};
    }
    // Reading a store in WAL mode needs room for its index file: a full disk stops even that.
    bool full = after == ENOSPC || after == EFBIG || after == EDQUOT ||
                sqlite3_system_errno(check.db) == ENOSPC;
    return {Verdict::Kind::Unreadable, integrity.text + (full ? " (the disk is full)" : "")};
  }
  if (integrity.text != "ok") {
    return {Verdict::Kind::Damaged, "integrity check failed: " + integrity.text};
  }
  std::vector<std::string> columns = ColumnsOfPrefs(check.db, rc);
  if (rc != SQLITE_OK) {
    return {IsDamage(rc) ? Verdict::Kind::Damaged : Verdict::Kind::Unreadable,
            sqlite3_errmsg(check.db)};
  }
  if (columns.empty()) {
    return {Verdict::Kind::Damaged, "it has no prefs table: not the game's store"};
  }
  if (columns != std::vector<std::string>{"key", "type", "value"}) {
    return {Verdict::Kind::Damaged, "its prefs table has another layout"};
  }
  // The game makes no triggers or views: one would run someone else's SQL at every save.
  Checked foreign =
      QueryText(check.db, "SELECT count(*) FROM sqlite_schema WHERE type IN ('trigger', 'view')");
  if (foreign.rc != SQLITE_OK) {
    return {IsDamage(foreign.rc) ? Verdict::Kind::Damaged : Verdict::Kind::Unreadable,
            foreign.text};
  }
  if (foreign.text != "0") {
    return {Verdict::Kind::Damaged, "it has triggers or views the game never made"};
  }
  return {};
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &parts);
  return text.data();
}

std::filesystem::path FreeDamagedName(const std::filesystem::path& file) {
  std::string base = PathText(file) + ".damaged-" + UtcStamp();
  auto taken = [](const std::string& name) {
    return std::filesystem::exists(name) || std::filesystem::exists(name + "-wal") ||
           std::filesystem::exists(name + "-shm");
  };
  std::string candidate = base;
  for (int n = 2; taken(candidate); ++n) {
    candidate = base + "-" + std::to_string(n);
  }
  return candidate;
}

// Renames the database and its companions; false (with `error`) if the main file could not move.
bool MoveAside(const std::filesystem::path& file, const std::filesystem::path& target,
               std::string& error) {
  std::error_code ec;
  std::filesystem::rename(file, target, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path companion = PathText(file) + suffix;
    if (std::filesystem::exists(companion)) {
      std::filesystem::rename(companion, PathText(target) + suffix, ec);
      if (ec) {
        // A stale journal next to the new database would be replayed into it: remove it instead.
        std::filesystem::remove(companion, ec);
      }
    }
  }
  return true;
}

// Write-ahead log, full syncs and the prefs table.
bool SetUp(sqlite3* db, const std::filesystem::path& file, std::string& error) {
  sqlite3_busy_timeout(db, 5000);
  Checked mode = QueryText(db, "PRAGMA journal_mode=WAL");
  if (mode.rc != SQLITE_OK || mode.text != "wal") {
    error = "cannot use preferences database " + PathText(file) +
            ": write-ahead log unavailable (" + mode.text + ")";
    return false;
  }
  const char* setup[] = {"PRAGMA synchronous=FULL", CreateTable};
  for (const char* sql : setup) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      error = "cannot use preferences database " + PathText(file) + ": " +
              (message != nullptr ? message : sqlite3_errstr(rc));
      sqlite3_free(message);
      return false;
    }
  }
  return true;
}

// A new store is made whole beside its name and then renamed into place: a store cut off while
// it was made is never an empty file under the store's name, which Inspect takes for someone
// else's.
bool CreateFresh(const std::filesystem::path& file, std::string& error) {
  const std::filesystem::path fresh = PathText(file) + ".new";
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::remove(PathText(fresh) + suffix, ec);
  }
  {
    Connection connection;
    int rc = sqlite3_open_v2(PathText(fresh).c_str(), &connection.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      error = "cannot open preferences database " + PathText(file) + ": " +
              SqliteMessage(connection.db, rc);
      return false;
    }
    Harden(connection.db);
    if (!SetUp(connection.db, file, error)) {
      return false;
    }
    // Everything into the main file, so it is whole without its log.
    Checked checkpoint = QueryText(connection.db, "PRAGMA wal_checkpoint(TRUNCATE)");
    if (checkpoint.rc != SQLITE_OK) {
      error = "cannot use preferences database " + PathText(file) + ": " + checkpoint.text;
      return false;
    }
  }
  std::filesystem::rename(fresh, file, ec);
  if (ec) {
    error = "cannot open preferences database " + PathText(file) + ": " + ec.message();
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::remove(PathText(fresh) + suffix, ec);
  }
  return true;
}

} // namespace

struct SqlitePreferences::Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
  // Unbinds and rewinds when the use ends, so the statement holds no read lock between calls.
  struct Use {
    sqlite3_stmt* stmt;
    explicit Use(Statement& s) : stmt(s.stmt) {}
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use() {
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
    int BindText(int index, std::string_view text) {
      return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
  };
};

struct SqlitePreferences::Stored {
  std::variant<std::int64_t, double, std::string> value;
  bool isNull = false;
};

std::shared_ptr<SqlitePreferences> SqlitePreferences::Open(const std::filesystem::path& file,
                                                           std::string& error) {
  std::vector<std::string> messages;
  std::filesystem::path setAside;
  if (std::filesystem::exists(file)) {
    Verdict verdict = Inspect(file);
    if (verdict.kind == Verdict::Kind::Unreadable) {
      error = "cannot read preferences database " + PathText(file) + ": " + verdict.reason;
      return nullptr;
    }
    if (verdict.kind == Verdict::Kind::Damaged) {
      std::filesystem::path target = FreeDamagedName(file);
      std::string moveError;
      if (!MoveAside(file, target, moveError)) {
        error = "preferences database " + PathText(file) + " is damaged (" + verdict.reason +
                ") and could not be moved to " + PathText(target) + ": " + moveError;
        return nullptr;
      }
      messages.push_back("preferences database " + PathText(file) + " is damaged (" +
                         verdict.reason + "); moved it to " + PathText(target) +
                         " and started a new one");
      Log::Error(messages.back());
      setAside = target;
    }
  }

  if (!std::filesystem::exists(file) && !CreateFresh(file, error)) {
    return nullptr;
  }
  Connection connection;
  int rc = sqlite3_open_v2(PathText(file).c_str(), &connection.db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    error = "cannot open preferences database " + PathText(file) + ": " +
            SqliteMessage(connection.db, rc);
    return nullptr;
  }
  Harden(connection.db);
  if (!SetUp(connection.db, file, error)) {
    return nullptr;
  }
  std::shared_ptr<SqlitePreferences> store(new SqlitePreferences(connection.Release(), file));
  if (!store->Prepare()) {
    error = "cannot use preferences database " + PathText(file) + ": " + sqlite3_errmsg(store->db);
    return nullptr;
  }
  store->openMessages = std::move(messages);
  store->setAsideAs = std::move(setAside);
  store->ProbeWrite();
  return store;
}

// One small committed write to a table of the store's own: a store that opened read-only (its
// file or folder not writable) or sits on a full disk says so now, not at the first lost save.
void SqlitePreferences::ProbeWrite() {
  static constexpr const char* Probe[] = {
      "BEGIN IMMEDIATE",
      "CREATE TABLE IF NOT EXISTS store_checks (name TEXT PRIMARY KEY NOT NULL, value)",
      "INSERT OR REPLACE INTO store_checks (name, value) VALUES ('opened', datetime('now'))",
      "COMMIT",
  };
  for (const char* sql : Probe) {
    errno = 0;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      continue;
    }
    NoteFailure(errno);
    writeProblem = lastFailure;
    std::string detail = sqlite3_errmsg(db);
    if (sqlite3_get_autocommit(db) == 0) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    openMessages.push_back("preferences database " + PathText(file) +
                           " cannot be written: " + detail + "; progress will not be saved");
    Log::Error(openMessages.back());
    return;
  }
}

// Called straight after the failing call: SQLite keeps the system error only for some results, so
// errno (a write past the disk's end, EFBIG or ENOSPC) is the next best witness.
void SqlitePreferences::NoteFailure(int errnoAfter) {
  int systemErrno = sqlite3_system_errno(db);
  if (systemErrno == 0 || (errnoAfter == ENOSPC || errnoAfter == EFBIG || errnoAfter == EDQUOT)) {
    systemErrno = errnoAfter;
  }
  lastFailure = FailureReason(sqlite3_extended_errcode(db), systemErrno, file);
}

std::shared_ptr<SqlitePreferences> SqlitePreferences::OpenToRead(const std::filesystem::path& file,
                                                                 std::string& error) {
  // Without a log beside it the file holds everything: read as unchanging, it needs no index file
  // (which a folder that cannot be written could not hold).
  std::error_code ec;
  const bool whole = !std::filesystem::exists(PathText(file) + "-wal", ec);
  std::string address = "file:";
  for (const char c : PathText(file)) {
    if (c == '?' || c == '#' || c == '%') {
      static constexpr char Hex[] = "0123456789ABCDEF";
      address += '%';
      address += Hex[static_cast<unsigned char>(c) >> 4];
      address += Hex[static_cast<unsigned char>(c) & 15];
    } else {
      address += c;
    }
  }
  address += whole ? "?mode=ro&immutable=1" : "?mode=ro";
  Connection connection;
  int rc = sqlite3_open_v2(address.c_str(), &connection.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                           nullptr);
  if (rc == SQLITE_OK) {
    Harden(connection.db);
    sqlite3_busy_timeout(connection.db, 5000);
  }
  std::vector<std::string> columns;
  if (rc == SQLITE_OK) {
    columns = ColumnsOfPrefs(connection.db, rc);
  }
  if (rc != SQLITE_OK || columns != std::vector<std::string>{"key", "type", "value"}) {
    error = "cannot read preferences database " + PathText(file) + ": " +
            (rc != SQLITE_OK ? SqliteMessage(connection.db, rc) : "it is not the game's store");
    return nullptr;
  }
  std::shared_ptr<SqlitePreferences> store(new SqlitePreferences(connection.Release(), file));
  if (!store->Prepare()) {
    error = "cannot read preferences database " + PathText(file) + ": " + sqlite3_errmsg(store->db);
    return nullptr;
  }
  store->writeProblem = FailureReason(SQLITE_READONLY, 0, file);
  return store;
}

std::shared_ptr<SqlitePreferences> SqlitePreferences::OpenInMemory() {
  Connection connection;
  if (sqlite3_open_v2(":memory:", &connection.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK ||
      sqlite3_exec(connection.db, CreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return nullptr;
  }
  std::shared_ptr<SqlitePreferences> store(new SqlitePreferences(connection.Release(), {}));
  return store->Prepare() ? store : nullptr;
}

SqlitePreferences::SqlitePreferences(sqlite3* db, std::filesystem::path file)
    : db(db), file(std::move(file)) {}

SqlitePreferences::~SqlitePreferences() {
  if (groupDepth > 0) {
    Exec("ROLLBACK"); // a group never committed leaves nothing behind
  }
  selectStatement.reset();
  upsertStatement.reset();
  deleteStatement.reset();
  deleteAllStatement.reset();
  sqlite3_close(db);
}

bool SqlitePreferences::Prepare() {
  struct Wanted {
    std::unique_ptr<Statement>* target;
    const char* sql;
  };
  const Wanted wanted[] = {
      {&selectStatement, "SELECT type, value FROM prefs WHERE key = ?1"},
      // REPLACE rather than an ON CONFLICT upsert: the upsert makes SQLite grow and trim the
      // heap on every write, which costs more than the write itself (measured in bench/).
      {&upsertStatement, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"},
      {&deleteStatement, "DELETE FROM prefs WHERE key = ?1"},
      {&deleteAllStatement, "DELETE FROM prefs"},
  };
  for (const Wanted& w : wanted) {
    *w.target = std::make_unique<Statement>();
    if (sqlite3_prepare_v3(db, w.sql, -1, SQLITE_PREPARE_PERSISTENT, &(*w.target)->stmt, nullptr) !=
        SQLITE_OK) {
      return false;
    }
  }
  return true;
}

bool SqlitePreferences::Exec(const char* sql) {
  char* message = nullptr;
  errno = 0; // so that NoteFailure sees this call's system error, not an older one
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    NoteFailure(errno);
    Log::Error(std::string("preferences database ") + (file.empty() ? ":memory:" : PathText(file)) +
               ": " + sql + " failed: " + (message != nullptr ? message : sqlite3_errstr(rc)));
  }
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

void SqlitePreferences::ReportMismatch(std::string_view key, std::string_view wanted,
                                       std::string_view found) {
  if (!reportedMismatches.emplace(key).second) {
    return;
  }
  Log::Error("preferences key " + Quoted(key) + " holds " + std::string(found) + ", not " +
             std::string(wanted) + "; reading the default and leaving the stored value as it is");
}

void SqlitePreferences::ReportFailure(std::string_view what, std::string_view key) {
  NoteFailure(errno);
  Log::Error("preferences database " + (file.empty() ? std::string(":memory:") : PathText(file)) +
             ": could not " + std::string(what) + " key " + Quoted(key) + ": " +
             sqlite3_errmsg(db));
}

// True when the key holds a value of `wantedType`; false for a missing key and for a mismatch
// (which is logged).
bool SqlitePreferences::Read(std::string_view key, std::string_view wantedType, Stored& stored) {
  Statement::Use use(*selectStatement);
  use.BindText(1, key);
  int rc = sqlite3_step(use.stmt);
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) {
      ReportFailure("read", key);
    }
    return false;
  }
  auto typeText = reinterpret_cast<const char*>(sqlite3_column_text(use.stmt, 0));
  std::string_view type = typeText != nullptr ? typeText : "";
  if (type != wantedType) {
    ReportMismatch(key, wantedType, type);
    return false;
  }
  switch (sqlite3_column_type(use.stmt, 1)) {
  case SQLITE_INTEGER:
    stored.value = static_cast<std::int64_t>(sqlite3_column_int64(use.stmt, 1));
    return true;
  case SQLITE_FLOAT:
    stored.value = sqlite3_column_double(use.stmt, 1);
    return true;
  case SQLITE_TEXT:
    stored.value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(use.stmt, 1)),
                               static_cast<std::size_t>(sqlite3_column_bytes(use.stmt, 1)));
    return true;
  case SQLITE_NULL:
    stored.isNull = true;
    return true;
  default:
    ReportMismatch(key, wantedType, std::string(type) + " with a binary value");
    return false;
  }
}

std::int32_t SqlitePreferences::GetInt(std::string_view key, std::int32_t defaultValue) {
  Stored stored;
  if (!Read(key, TypeInt, stored)) {
    return defaultValue;
  }
  const auto* number = std::get_if<std::int64_t>(&stored.value);
  if (stored.isNull || number == nullptr || *number < std::numeric_limits<std::int32_t>::min() ||
      *number > std::numeric_limits<std::int32_t>::max()) {
    ReportMismatch(key, TypeInt, "int32 with a value that is not a 32-bit integer");
    return defaultValue;
  }
  return static_cast<std::int32_t>(*number);
}

float SqlitePreferences::GetFloat(std::string_view key, float defaultValue) {
  Stored stored;
  if (!Read(key, TypeFloat, stored)) {
    return defaultValue;
  }
  if (stored.isNull) {
    return std::numeric_limits<float>::quiet_NaN(); // SQLite keeps a NaN as NULL
  }
  double number = 0;
  if (const auto* real = std::get_if<double>(&stored.value)) {
    number = *real;
  } else if (const auto* whole = std::get_if<std::int64_t>(&stored.value)) {
    number = static_cast<double>(*whole); // a hand edit may leave a float as 1 rather than 1.0
  } else {
    ReportMismatch(key, TypeFloat, "float32 with a text value");
    return defaultValue;
  }
  if (std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max()) {
    ReportMismatch(key, TypeFloat, "float32 with a value beyond the 32-bit range");
    return defaultValue;
  }
  return static_cast<float>(number);
}

std::u16string SqlitePreferences::GetString(std::string_view key,
                                            const std::u16string& defaultValue) {
  Stored stored;
  if (!Read(key, TypeText, stored)) {
    return defaultValue;
  }
  const auto* text = std::get_if<std::string>(&stored.value);
  if (stored.isNull || text == nullptr) {
    ReportMismatch(key, TypeText, "text with a value that is not text");
    return defaultValue;
  }
  return ToUtf16(*text);
}

void SqlitePreferences::Write(std::string_view key, std::string_view type, const Stored& stored) {
  if (groupBroken) {
    return; // the open group is lost already; its later writes must not land on their own
  }
  Statement::Use use(*upsertStatement);
  use.BindText(1, key);
  use.BindText(2, type);
  if (const auto* whole = std::get_if<std::int64_t>(&stored.value)) {
    sqlite3_bind_int64(use.stmt, 3, *whole);
  } else if (const auto* real = std::get_if<double>(&stored.value)) {
    sqlite3_bind_double(use.stmt, 3, *real);
  } else {
    use.BindText(3, std::get<std::string>(stored.value));
  }
  errno = 0;
  if (sqlite3_step(use.stmt) != SQLITE_DONE) {
    ReportFailure("write", key);
    groupBroken = groupDepth > 0;
    return;
  }
  // The key holds its written type now; a later mismatch is worth a new line.
  if (auto found = reportedMismatches.find(key); found != reportedMismatches.end()) {
    reportedMismatches.erase(found);
  }
}

void SqlitePreferences::SetInt(std::string_view key, std::int32_t value) {
  Write(key, TypeInt, Stored{std::int64_t{value}});
}

void SqlitePreferences::SetFloat(std::string_view key, float value) {
  Write(key, TypeFloat, Stored{double{value}});
}

void SqlitePreferences::SetString(std::string_view key, std::u16string_view value) {
  Write(key, TypeText, Stored{ToUtf8(value)});
}

bool SqlitePreferences::HasKey(std::string_view key) {
  Statement::Use use(*selectStatement);
  use.BindText(1, key);
  return sqlite3_step(use.stmt) == SQLITE_ROW;
}

void SqlitePreferences::DeleteKey(std::string_view key) {
  Statement::Use use(*deleteStatement);
  use.BindText(1, key);
  if (sqlite3_step(use.stmt) != SQLITE_DONE) {
    ReportFailure("delete", key);
  }
}

void SqlitePreferences::DeleteAll() {
  Statement::Use use(*deleteAllStatement);
  if (sqlite3_step(use.stmt) != SQLITE_DONE) {
    ReportFailure("delete", "*");
  }
}

// Nesting: the outermost group is the transaction, inner groups are savepoints named by depth.
void SqlitePreferences::BeginGroup() {
  if (groupDepth == 0) {
    groupBroken = !Exec("BEGIN IMMEDIATE"); // without the transaction the group would save in part
  } else {
    Exec(SavepointSql("SAVEPOINT", groupDepth).c_str());
  }
  ++groupDepth;
}

bool SqlitePreferences::CommitGroup() {
  if (groupDepth == 0) {
    Log::Error("preferences: commit without an open group");
    return false;
  }
  --groupDepth;
  if (groupDepth > 0) {
    return !groupBroken && Exec(SavepointSql("RELEASE", groupDepth).c_str());
  }
  bool broken = std::exchange(groupBroken, false);
  if (broken || sqlite3_get_autocommit(db) != 0) {
    if (sqlite3_get_autocommit(db) == 0) {
      Exec("ROLLBACK");
    }
    // A group with a failed write (disk full, I/O error) would be saved in part, and SQLite may
    // have ended the transaction itself already: none of the group is kept.
    Log::Error("preferences: a group of writes was abandoned after a failed write; none of it was "
               "saved");
    return false;
  }
  if (Exec("COMMIT")) {
    return true;
  }
  if (sqlite3_get_autocommit(db) == 0) {
    Exec("ROLLBACK");
  }
  return false;
}

void SqlitePreferences::RollbackGroup() {
  if (groupDepth == 0) {
    Log::Error("preferences: rollback without an open group");
    return;
  }
  --groupDepth;
  if (groupDepth == 0) {
    groupBroken = false;
  }
  if (sqlite3_get_autocommit(db) != 0) {
    return; // already rolled back by SQLite
  }
  if (groupDepth == 0) {
    Exec("ROLLBACK");
  } else {
    Exec(SavepointSql("ROLLBACK TO", groupDepth).c_str());
    Exec(SavepointSql("RELEASE", groupDepth).c_str());
  }
}

} // namespace Orvanel::Platform
