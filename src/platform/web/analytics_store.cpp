// The page's event store: the events of this visit, kept in memory (the page has no SQLite).
// Same interface and the same all-or-none deletes as the desktop store.
#include "platform/local/analytics_store.hpp"

#include <algorithm>
#include <chrono>
#include <map>

#include "platform/local/service_files.hpp"
#include "platform/log.hpp"

namespace Orvanel::Platform::Local {
namespace {

// Ids grow with each append and are not reused after a clear, so walking the map by id goes from
// oldest to newest. Trimming, batching and Select rely on that order.
struct Events {
  std::int64_t nextId = 1;
  std::map<std::int64_t, StoredEvent> byId;
};

// One map for the whole program, never destroyed, so events outlive the store object that added
// them. Stores opened on the same path share events, while limits, recording and backlog belong to
// each store object.
std::map<std::filesystem::path, Events>& Stores() {
  static auto* stores = new std::map<std::filesystem::path, Events>();
  return *stores;
}

} // namespace

std::shared_ptr<AnalyticsStore> AnalyticsStore::Open(const std::filesystem::path& file,
                                                     std::string& /*error*/) {
  // Keeps the events already held under this path; only a new path starts empty.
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
  if (!recording) {
    return true; // the player declined: nothing is kept
  }
  Events& events = Stores()[file];
  StoredEvent stored = event;
  // The id and batch of the caller's event are overwritten, so a new event starts outside any
  // batch.
  stored.id = events.nextId++;
  if (stored.eventId.empty()) {
    stored.eventId = RandomUuid();
  }
  stored.backlog = backlog;
  stored.batch.clear();
  events.byId.emplace(stored.id, std::move(stored));
  TrimLocked();
  return true;
}

std::size_t AnalyticsStore::TrimLocked() {
  Events& events = Stores()[file];
  std::string cutoff = DropCutoff(limits);
  std::size_t dropped = 0;
  for (auto it = events.byId.begin(); it != events.byId.end();) {
    // Checked again after each erase: with maxEvents 3 and ids 1 to 5, ids 1 and 2 go as surplus,
    // then the rest go only if their time sorts before the cutoff. Events in an unconfirmed batch
    // can be dropped too.
    bool surplus = events.byId.size() > limits.maxEvents;
    if (surplus || it->second.time < cutoff) {
      it = events.byId.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  ReportDropped(dropped, limits);
  return dropped;
}

std::size_t AnalyticsStore::SetLimits(StoreLimits newLimits) {
  limits = newLimits;
  return TrimLocked();
}

void AnalyticsStore::SetRecording(bool on) {
  recording = on;
  if (!on) {
    // Turning recording off also discards what was kept; turning it on again brings nothing back.
    Stores()[file].byId.clear();
  }
}

bool AnalyticsStore::Recording() {
  return recording;
}

void AnalyticsStore::SetBacklog(bool value) {
  // Marks only events appended from now on.
  backlog = value;
}

Batch AnalyticsStore::NextBatch(std::size_t limit, bool includeBacklog) {
  Events& events = Stores()[file];
  Batch batch;
  // A batch that went out and was never confirmed goes out again, the same.
  for (const auto& [id, event] : events.byId) {
    // The oldest batched event picks the batch id, and only events with that id join it. This
    // resend ignores limit and includeBacklog.
    if (!event.batch.empty() && (batch.id.empty() || event.batch == batch.id)) {
      batch.id = event.batch;
      batch.events.push_back(event);
    }
  }
  if (!batch.events.empty()) {
    return batch;
  }
  batch.id = RandomUuid();
  for (auto& [id, event] : events.byId) {
    if (batch.events.size() >= limit) {
      break;
    }
    if (event.batch.empty() && (includeBacklog || !event.backlog)) {
      // Marked before the copy, so the returned event carries the batch id too. With limit 2 and
      // ids 1 to 3, calls return 1 and 2 until those are deleted, then 3.
      event.batch = batch.id;
      batch.events.push_back(event);
    }
  }
  if (batch.events.empty()) {
    batch.id.clear();
  }
  return batch;
}

bool AnalyticsStore::DeleteAll(std::string& /*error*/) {
  Stores()[file].byId.clear();
  return true;
}

std::vector<StoredEvent> AnalyticsStore::Select(const char* /*sql*/, std::int64_t limit) {
  std::vector<StoredEvent> out;
  for (const auto& [id, event] : Stores()[file].byId) {
    // A negative limit means no limit; zero returns nothing.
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
    // Ids not in the store are ignored.
    events.byId.erase(id);
  }
  return true;
}

std::size_t AnalyticsStore::Count() {
  return Stores()[file].byId.size();
}

} // namespace Orvanel::Platform::Local
