#pragma once
// The preferences store in one SQLite database file of the data folder.
//
// Table `prefs(key, type, value)`: type is "int32", "float32" or "text"; texts are UTF-8. The
// database runs in WAL mode with synchronous=FULL, so a write outside a group is one committed
// transaction that is on disk when the call returns. A group is one transaction; nested groups are
// savepoints, so an inner rollback undoes only the inner writes.
//
// A file that is not a database, is corrupt, fails the integrity check or has a `prefs` table of
// another layout is never written to: it is renamed (with its -wal and -shm files) to
// `<file>.damaged-<UTC time>`, the error log names both files, and the store starts empty. A
// header whose format bytes SQLite would only open read-only (a write version above 2) is damage
// too: such a store would take no save at all.
//
// Opening also proves that the store takes a write (a small committed write to a table of its
// own). A store that can be read but not written still opens, with WriteProblem() saying why, so
// the game can play on and tell the player that nothing is being saved.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prefs.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace Orvanel::Platform {

class SqlitePreferences final : public IPreferences {
public:
  static constexpr const char* FileName = "prefs.sqlite3";

  // Opens (creating when needed) the store in `file`. Null with `error` set when the file cannot
  // be opened or created at all (for instance an unwritable folder).
  static std::shared_ptr<SqlitePreferences> Open(const std::filesystem::path& file,
                                                 std::string& error);
  // The store in `file` opened to read only, changing nothing (a folder that cannot be written,
  // looked at): every write fails. Null with `error` set when it cannot be read as the game's.
  static std::shared_ptr<SqlitePreferences> OpenToRead(const std::filesystem::path& file,
                                                       std::string& error);
  // A store that lives in memory only, with the same types, groups and logging (tests).
  static std::shared_ptr<SqlitePreferences> OpenInMemory();

  ~SqlitePreferences() override;
  SqlitePreferences(const SqlitePreferences&) = delete;
  SqlitePreferences& operator=(const SqlitePreferences&) = delete;

  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) override;
  float GetFloat(std::string_view key, float defaultValue) override;
  std::u16string GetString(std::string_view key, const std::u16string& defaultValue) override;

  void SetInt(std::string_view key, std::int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::u16string_view value) override;

  bool HasKey(std::string_view key) override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;

  void BeginGroup() override;
  bool CommitGroup() override;
  void RollbackGroup() override;

  std::string LastFailure() const override { return lastFailure; }

  const std::filesystem::path& File() const { return file; }
  // The open database, for the game's own tables in the same file (they then share its groups).
  sqlite3* Database() const { return db; }
  // What opening had to say (a damaged file moved aside, a store that cannot be written), for the
  // log, stderr and the screen: the caller's sinks may not have been attached when it was said.
  const std::vector<std::string>& OpenMessages() const { return openMessages; }
  // Where a damaged file was moved, or empty.
  const std::filesystem::path& SetAsideAs() const { return setAsideAs; }
  // Empty when the store took its test write; else why not ("the disk is full", ...).
  const std::string& WriteProblem() const { return writeProblem; }
  int GroupDepth() const { return groupDepth; }

private:
  struct Statement;
  struct Stored;

  SqlitePreferences(sqlite3* db, std::filesystem::path file);
  bool Prepare();
  bool Read(std::string_view key, std::string_view wantedType, Stored& stored);
  void Write(std::string_view key, std::string_view type, const Stored& value);
  bool Exec(const char* sql);
  void ReportMismatch(std::string_view key, std::string_view wanted, std::string_view found);
  void ReportFailure(std::string_view what, std::string_view key);
  void NoteFailure(int errnoAfter);
  void ProbeWrite();

  sqlite3* db;
  std::filesystem::path file; // empty for the in-memory store
  std::unique_ptr<Statement> selectStatement;
  std::unique_ptr<Statement> upsertStatement;
  std::unique_ptr<Statement> deleteStatement;
  std::unique_ptr<Statement> deleteAllStatement;
  int groupDepth = 0;
  bool groupBroken = false; // a write of the open group failed: it must not commit in part
  // Keys whose mismatch was already logged: a key read every passage logs once, not every time.
  std::set<std::string, std::less<>> reportedMismatches;
  std::string lastFailure;
  std::vector<std::string> openMessages;
  std::filesystem::path setAsideAs;
  std::string writeProblem;
};

} // namespace Orvanel::Platform
