/*
 * Keeps typed preferences in memory and mirrors them, as one JSON text, in a single entry of the
 * browser's local storage. The constructor loads that entry once; after that reads are served from
 * memory, and a changed value reaches the storage through Changed and Save. Between BeginGroup and
 * the outermost CommitGroup the changes stay in memory, with a snapshot of the entries for each
 * open group to go back to. A key whose stored form does not fit its type tag is listed apart, so
 * it counts as present but reads as the caller's default.
 */
#include "platform/web/web_preferences.hpp"

#include <emscripten.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/web/js_bridge.hpp"

namespace {

// Null when the entry is absent; "\x01<why>" when the storage cannot be used.
EM_JS(char*, orvanel_storage_get, (const char* key),
      { return Orvanel.allocText(Orvanel.storageGet(UTF8ToString(key))); });
// Null when written; else why not.
EM_JS(char*, orvanel_storage_set, (const char* key, const char* value),
      { return Orvanel.allocText(Orvanel.storageSet(UTF8ToString(key), UTF8ToString(value))); });

// The type tags are part of the stored format: Save writes them, Load matches them and Find
// compares them, so changing one makes the values already stored under it unreadable.
constexpr std::string_view TypeInt = "int32";
constexpr std::string_view TypeFloat = "float32";
constexpr std::string_view TypeText = "text";

std::string Quoted(std::string_view key) {
  std::string text(1, '"');
  text.append(key).push_back('"');
  return text;
}

} // namespace

namespace Orvanel::Platform::Web {

using Json = nlohmann::json;

WebPreferences::WebPreferences(std::string storageKey) : storageKey(std::move(storageKey)) {
  Load();
}

// Only adds to the two maps and never empties them, so a caller that reloads has to clear both
// first.
void WebPreferences::Load() {
  char* raw = orvanel_storage_get(storageKey.c_str());
  if (raw == nullptr) {
    return; // a first visit
  }
  std::string text = TakeJsText(raw);
  if (!text.empty() && text[0] == '\x01') {
    Log::Error("preferences storage " + storageKey + " cannot be used (" + text.substr(1) +
               "); progress lasts only while the page is open");
    return;
  }
  // With exceptions off, a syntax error gives a discarded value. That is not an object either, so
  // broken text and valid JSON of another kind, such as [1], take the same path below.
  Json stored = Json::parse(text, nullptr, false);
  if (!stored.is_object()) {
    // The text is copied aside before anything else is written, because the next Save replaces the
    // main entry.
    std::string aside = storageKey + ".damaged";
    char* failed = orvanel_storage_set(aside.c_str(), text.c_str());
    std::string why = TakeJsText(failed);
    Log::Error("preferences storage " + storageKey + " is damaged (not a JSON object); " +
               (failed == nullptr ? "kept it as " + aside
                                  : "could not keep it as " + aside + " (" + why + ")") +
               " and started a new one");
    return;
  }
  for (const auto& [key, entry] : stored.items()) {
    // One bad entry does not cost the others: it is noted with its reason and the loop goes on.
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string()) {
      unreadable[key] = "an entry that is not [type, value]";
      continue;
    }
    const std::string type = entry[0].get<std::string>();
    const Json& value = entry[1];
    // The range is checked in 64 bits before narrowing: 2147483648 is one above the int32 maximum,
    // so it lands in the unreadable list instead of wrapping to a negative number.
    if (type == TypeInt && value.is_number_integer() &&
        value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
        value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) {
      entries[key] = static_cast<std::int32_t>(value.get<std::int64_t>());
    } else if (type == TypeFloat && value.is_number() &&
               std::isfinite(static_cast<float>(value.get<double>()))) {
      // A whole number is accepted here too, so 3 loads as 3.0. The check is made on the narrowed
      // value: 1e39 fits a double but becomes infinity as a float and is refused.
      entries[key] = static_cast<float>(value.get<double>());
    } else if (type == TypeText && value.is_string()) {
      entries[key] = value.get<std::string>();
    } else {
      unreadable[key] = type + " with a value that does not fit it";
    }
  }
}

bool WebPreferences::Save() {
  Json stored = Json::object();
  for (const auto& [key, value] : entries) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
      stored[key] = Json::array({TypeInt, *i});
    } else if (const auto* f = std::get_if<float>(&value)) {
      // Widening to double is exact, so Load's narrowing gives the same float back. 0.1f is
      // written as about 0.10000000149 for this reason.
      stored[key] = Json::array({TypeFloat, static_cast<double>(*f)});
    } else {
      stored[key] = Json::array({TypeText, std::get<std::string>(value)});
    }
  }
  // The replace handler puts a substitution character in place of invalid UTF-8; the default
  // handler would throw and the whole write would be lost.
  std::string text = stored.dump(-1, ' ', false, Json::error_handler_t::replace);
  char* failed = orvanel_storage_set(storageKey.c_str(), text.c_str());
  if (failed != nullptr) {
    Log::Error("preferences storage " + storageKey + ": could not write (" + TakeJsText(failed) +
               ")");
    return false;
  }
  return true;
}

// Called after each accepted change to the maps. Outside a group it writes at once.
void WebPreferences::Changed() {
  if (!groupSnapshots.empty()) {
    return; // written when the outermost group commits
  }
  if (!Save()) {
    // The write did not happen: what is in memory goes back to what is stored.
    entries.clear();
    // The reload merges into the maps, so a leftover here would outlive the refused write.
    unreadable.clear();
    Load();
  }
}

void WebPreferences::ReportMismatch(std::string_view key, std::string_view wanted,
                                    std::string_view found) {
  // The set remembers the key, so a value read on each frame logs one line and not thousands.
  if (!reportedMismatches.emplace(key).second) {
    return;
  }
  Log::Error("preferences key " + Quoted(key) + " holds " + std::string(found) + ", not " +
             std::string(wanted) + "; reading the default and leaving the stored value as it is");
}

// Gives the value only when its type is the wanted one, with no conversion: an int32 3 asked for
// as float32 gives null. The pointer leads into the entries map, so use it before the next change.
const WebPreferences::Value* WebPreferences::Find(std::string_view key, std::string_view wanted) {
  // Checked first, since such a key has a reason to report but no usable value.
  if (auto bad = unreadable.find(key); bad != unreadable.end()) {
    ReportMismatch(key, wanted, bad->second);
    return nullptr;
  }
  auto found = entries.find(key);
  if (found == entries.end()) {
    return nullptr;
  }
  const Value& value = found->second;
  std::string_view held = std::holds_alternative<std::int32_t>(value) ? TypeInt
                          : std::holds_alternative<float>(value)      ? TypeFloat
                                                                      : TypeText;
  if (held != wanted) {
    ReportMismatch(key, wanted, held);
    return nullptr;
  }
  return &value;
}

// The std::get cannot throw, because Find has already matched the type.
std::int32_t WebPreferences::GetInt(std::string_view key, std::int32_t defaultValue) {
  const Value* value = Find(key, TypeInt);
  return value != nullptr ? std::get<std::int32_t>(*value) : defaultValue;
}

float WebPreferences::GetFloat(std::string_view key, float defaultValue) {
  const Value* value = Find(key, TypeFloat);
  return value != nullptr ? std::get<float>(*value) : defaultValue;
}

std::u16string WebPreferences::GetString(std::string_view key, const std::u16string& defaultValue) {
  const Value* value = Find(key, TypeText);
  return value != nullptr ? ToUtf16(std::get<std::string>(*value)) : defaultValue;
}

// The key leaves the unreadable list first, or Find would go on refusing it after the new value is
// in. The new value may be of another type than the old one.
void WebPreferences::SetInt(std::string_view key, std::int32_t value) {
  unreadable.erase(std::string(key));
  entries[std::string(key)] = value;
  Changed();
}

void WebPreferences::SetFloat(std::string_view key, float value) {
  // JSON has no form for NaN or infinity. The old value stays, and inside a group the refusal also
  // makes the outermost commit fail.
  if (!std::isfinite(value)) {
    Log::Error("preferences: could not write key " + Quoted(key) + ": the value is not finite");
    groupBroken = !groupSnapshots.empty();
    return;
  }
  unreadable.erase(std::string(key));
  entries[std::string(key)] = value;
  Changed();
}

void WebPreferences::SetString(std::string_view key, std::u16string_view value) {
  unreadable.erase(std::string(key));
  entries[std::string(key)] = ToUtf8(value);
  Changed();
}

// True for an unreadable key as well, although the getters return the default for it.
bool WebPreferences::HasKey(std::string_view key) {
  return entries.find(key) != entries.end() || unreadable.find(key) != unreadable.end();
}

void WebPreferences::DeleteKey(std::string_view key) {
  unreadable.erase(std::string(key));
  if (auto found = entries.find(key); found != entries.end()) {
    entries.erase(found);
  }
  Changed();
}

void WebPreferences::DeleteAll() {
  entries.clear();
  unreadable.clear();
  Changed();
}

void WebPreferences::BeginGroup() {
  // A full copy of the entries, so a group costs in proportion to the size of the store.
  groupSnapshots.push_back(entries);
}

// Only the outermost commit writes. For Begin, Begin, SetInt, Commit, Commit the first commit
// drops its snapshot and the second makes the single Save.
bool WebPreferences::CommitGroup() {
  if (groupSnapshots.empty()) {
    Log::Error("preferences: commit without an open group");
    return false;
  }
  Entries before = std::move(groupSnapshots.back());
  groupSnapshots.pop_back();
  if (!groupSnapshots.empty()) {
    return !groupBroken;
  }
  // The flag is cleared as it is read, so the next group starts clean whichever way this one ends.
  bool broken = std::exchange(groupBroken, false);
  if (broken) {
    entries = std::move(before);
    Log::Error("preferences: a group of writes was abandoned after a failed write; none of it was "
               "saved");
    return false;
  }
  if (!Save()) {
    entries = std::move(before);
    return false;
  }
  return true;
}

// Undoes the innermost group alone. A refused write inside it still counts against the groups
// around it, as the flag is cleared with the last one.
void WebPreferences::RollbackGroup() {
  if (groupSnapshots.empty()) {
    Log::Error("preferences: rollback without an open group");
    return;
  }
  entries = std::move(groupSnapshots.back());
  groupSnapshots.pop_back();
  if (groupSnapshots.empty()) {
    groupBroken = false;
  }
}

} // namespace Orvanel::Platform::Web
