#pragma once
// The preferences store of the page: every key in one entry of the browser's local storage, a
// JSON object {"key": ["int32" | "float32" | "text", value]}. Each write outside a group, and each
// outermost group, rewrites the entry with one storage write, so a closed tab keeps the old state
// or the new one, never a mix. An entry that cannot be read is kept aside under "<name>.damaged"
// and the store starts empty, with an error line, as the desktop store does with a damaged file.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/prefs.hpp"

namespace Orvanel::Platform::Web {

class WebPreferences : public IPreferences {
public:
  // `storageKey` names the local storage entry.
  explicit WebPreferences(std::string storageKey = "orvanel.preferences");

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

private:
  using Value = std::variant<std::int32_t, float, std::string>; // text as UTF-8
  using Entries = std::map<std::string, Value, std::less<>>;

  void Load();
  bool Save(); // false (and an error line) when the browser refused the write
  void Changed();
  const Value* Find(std::string_view key, std::string_view wanted);
  void ReportMismatch(std::string_view key, std::string_view wanted, std::string_view found);

  std::string storageKey;
  Entries entries;
  std::map<std::string, std::string, std::less<>> unreadable; // key -> why, kept as stored
  std::vector<Entries> groupSnapshots;                        // one per open group
  bool groupBroken = false;
  std::set<std::string, std::less<>> reportedMismatches;
};

} // namespace Orvanel::Platform::Web
