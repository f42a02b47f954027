// The page's event store: the events of this visit, kept in memory (the page has no SQLite).
// Same interface and the same all-or-none deletes as the desktop store.
#include "platform/local/analytics_store.hpp"

#include <algorithm>
#include <map>

namespace Orvanel::Platform::Local {
namespace {

struct Events {
  std::int64_t nextId = 1;
  std::map<std::int64_t, StoredEvent> byId;
};

std::map<std::filesystem::path, Events>& Stores() {
  static auto* stores = new std::map<std::filesystem::path, Events>();
  return *stores;
}

} // namespace

std::shared_ptr<AnalyticsStore> AnalyticsStore::Open(const std::filesystem::path& file,
                                                     std::string& /*error*/) {
  Stores().try_emplace(file);
  return std::shared_ptr<AnalyticsStore>(new AnalyticsStore(nullptr, file));
}

std::shared_ptr<AnalyticsStore> AnalyticsStore::OpenReadOnly(const std::filesystem::path& file,
                                                             std::string& error) {
  if (Stores().count(file) == 0) {
    error = "the event store " + file.string() + " does not exist";
    return nullptr;
  }
  return std::shared_ptr<AnalyticsStore>(new AnalyticsStore(nullptr, file));
}

AnalyticsStore::AnalyticsStore(sqlite3* db, std::filesystem::path file)
    : db(db), file(std::move(file)) {}

AnalyticsStore::~AnalyticsStore() = default;

bool AnalyticsStore::Append(const StoredEvent& event, std::string& /*error*/) {
  Events& events = Stores()[file];
  StoredEvent stored = event;
  stored.id = events.nextId++;
  events.byId.emplace(stored.id, std::move(stored));
  return true;
}

std::vector<StoredEvent> AnalyticsStore::Select(const char* /*sql*/, std::int64_t limit) {
  std::vector<StoredEvent> out;
  for (const auto& [id, event] : Stores()[file].byId) {
    if (limit >= 0 && static_cast<std::int64_t>(out.size()) >= limit) {
      break;
    }
    out.push_back(event);
  }
  return out;
}

std::vector<StoredEvent> AnalyticsStore::Oldest(std::size_t limit) {
  return Select(nullptr, static_cast<std::int64_t>(limit));
}

std::vector<StoredEvent> AnalyticsStore::All() {
  return Select(nullptr, -1);
}

bool AnalyticsStore::Delete(const std::vector<std::int64_t>& ids, std::string& /*error*/) {
  Events& events = Stores()[file];
  for (std::int64_t id : ids) {
    events.byId.erase(id);
  }
  return true;
}

std::size_t AnalyticsStore::Count() {
  return Stores()[file].byId.size();
}

} // namespace Orvanel::Platform::Local
