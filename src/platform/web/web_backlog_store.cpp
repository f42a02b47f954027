/*
 * Keeps the backlog in memory and mirrors it to one entry of the browser's storage, as a JSON
 * array of rows. The constructor loads that entry; afterwards each change goes to memory first and
 * then through Save, which rewrites the whole list. When a write fails the caller gets false, but
 * the change stays in memory and goes out with the next Save that succeeds.
 */
#include "platform/web/web_backlog_store.hpp"

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/web/js_bridge.hpp"

namespace {
// Null when the entry is absent; "\x01<why>" when the storage cannot be used.
EM_JS(char*, orvanel_backlog_get, (const char* key),
      { return Orvanel.allocText(Orvanel.storageGet(UTF8ToString(key))); });
// Null when written, else why not.
EM_JS(char*, orvanel_backlog_set, (const char* key, const char* value),
      { return Orvanel.allocText(Orvanel.storageSet(UTF8ToString(key), UTF8ToString(value))); });
} // namespace

namespace Orvanel::Platform::Web {

WebBacklogStore::WebBacklogStore(std::string key) : storageKey(std::move(key)) {
  char* raw = orvanel_backlog_get(storageKey.c_str());
  if (raw == nullptr) {
    return; // nothing read yet
  }
  std::string text = TakeJsText(raw);
  // No JSON text can begin with this control character, so the marker can't be mistaken for a
  // stored list.
  if (!text.empty() && text[0] == '\x01') {
    Log::Error("backlog storage " + storageKey + " cannot be used (" + text.substr(1) + ")");
    return;
  }
  nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
  bool readable = list.is_array();
  // The range is chosen once, before the first pass: text that is no array gives an empty loop and
  // goes straight to the damage branch below.
  for (const auto& row : readable ? list : nlohmann::json::array()) {
    if (!row.is_array() || row.size() != 3 || !row[0].is_string() || !row[1].is_string() ||
        !row[2].is_string()) {
      readable = false;
      break;
    }
    // The order speaker, text, choice must match the one Save writes.
    memory.Append({ToUtf16(row[0].get<std::string>()), ToUtf16(row[1].get<std::string>()),
                   ToUtf16(row[2].get<std::string>())});
  }
  // One bad row rejects the whole list: if the fourth is malformed, the three already appended are
  // cleared too. The raw text is copied aside because the next Save overwrites the entry.
  if (!readable) {
    memory.Clear();
    std::string aside = storageKey + ".damaged";
    std::string why = TakeJsText(orvanel_backlog_set(aside.c_str(), text.c_str()));
    Log::Error("backlog storage " + storageKey + " is damaged (not a list of passages); " +
               (why.empty() ? "kept aside as " + aside : "could not be kept aside: " + why) +
               ", the backlog starts empty");
  }
}

bool WebBacklogStore::Save() {
  // An empty backlog is written as [], which the constructor reads back as a valid list without
  // rows.
  nlohmann::json list = nlohmann::json::array();
  for (const BacklogEntry& entry : memory.Entries()) {
    list.push_back({ToUtf8(entry.speaker), ToUtf8(entry.text), ToUtf8(entry.choice)});
  }
  std::string text = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string why = TakeJsText(orvanel_backlog_set(storageKey.c_str(), text.c_str()));
  if (!why.empty()) {
    Log::Error("backlog storage " + storageKey + ": could not write (" + why + ")");
    return false;
  }
  return true;
}

bool WebBacklogStore::Append(const BacklogEntry& entry) {
  memory.Append(entry);
  return Save();
}

bool WebBacklogStore::SetLastChoice(std::u16string_view choice) {
  memory.SetLastChoice(choice);
  return Save();
}

bool WebBacklogStore::Clear() {
  memory.Clear();
  return Save();
}

} // namespace Orvanel::Platform::Web
