#pragma once
// Key-value preferences store: 32-bit integers, 32-bit floats and texts by key, with a default.
// Every write outside a group is durable when it returns. A group commits its writes as one
// transaction: after a crash the store holds all of them or none.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Orvanel::Platform {

class IPreferences {
public:
  virtual ~IPreferences() = default;

  // A key stored with another type reads as the default (with one error log line naming the key).
  virtual std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) = 0;
  virtual float GetFloat(std::string_view key, float defaultValue) = 0;
  virtual std::u16string GetString(std::string_view key, const std::u16string& defaultValue) = 0;

  virtual void SetInt(std::string_view key, std::int32_t value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::u16string_view value) = 0;

  virtual bool HasKey(std::string_view key) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;

  // Groups nest; only the outermost commit writes. A group left without commit rolls back.
  // CommitGroup is false when the group's writes were not saved (a failed write or commit), so a
  // caller never reports a save that did not happen.
  virtual void BeginGroup() = 0;
  virtual bool CommitGroup() = 0;
  virtual void RollbackGroup() = 0;

  // Why the last failed write or commit failed, in words a player understands ("the disk is
  // full", "… cannot be written"); empty when the store cannot say.
  virtual std::string LastFailure() const { return {}; }
};

// Commits on Commit(); rolls back when it goes out of scope uncommitted.
class PreferencesGroup {
public:
  explicit PreferencesGroup(IPreferences& prefs) : prefs(&prefs) { prefs.BeginGroup(); }
  ~PreferencesGroup() {
    if (prefs != nullptr) {
      prefs->RollbackGroup();
    }
  }
  PreferencesGroup(const PreferencesGroup&) = delete;
  PreferencesGroup& operator=(const PreferencesGroup&) = delete;
  bool Commit() {
    bool saved = prefs->CommitGroup();
    prefs = nullptr;
    return saved;
  }

private:
  IPreferences* prefs;
};

} // namespace Orvanel::Platform
