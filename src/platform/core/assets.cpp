/*
 * Loads pictures by key through a cache guarded by one mutex. A request is answered from the
 * cache, joins a load in flight, or starts one: a worker decodes the file, then the main thread
 * stores the picture, fulfils the promise and trims. Bytes are counted only once a picture has
 * arrived, so entries in flight weigh nothing.
 */
#include "platform/assets.hpp"

#include "platform/log.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform {

// The limit of 200 counts UTF-16 units. Dots inside a name pass: "a.b" is accepted, ".a" and
// "a..b" are not.
bool IsValidAssetKey(std::u16string_view key) {
  if (key.empty() || key.size() > 200 || key.front() == u'.' ||
      key.find(u"..") != std::u16string_view::npos) {
    return false;
  }
  for (char16_t c : key) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      return false;
    }
    switch (c) {
    case u'/':
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
      return false;
    default:
      break;
    }
  }
  return true;
}

FileAssets::FileAssets(std::filesystem::path root, std::size_t cacheBytes)
    : root(std::move(root)), cacheBytes(cacheBytes) {}

std::size_t FileAssets::PendingLoads() const {
  std::lock_guard lock(mutex);
  return inFlight;
}

std::size_t FileAssets::CachedCount() const {
  std::lock_guard lock(mutex);
  return cache.size();
}

std::size_t FileAssets::CachedBytes() const {
  std::lock_guard lock(mutex);
  return cachedBytes;
}

void FileAssets::Forget(std::u16string_view key) {
  std::lock_guard lock(mutex);
  const auto it = cache.find(std::u16string(key));
  // A load in flight has no picture yet and is left alone; a use count of 1 means the cache is the
  // only holder.
  if (it != cache.end() && it->second.picture && it->second.picture.use_count() == 1) {
    cachedBytes -= it->second.bytes;
    cache.erase(it);
  }
}

// At the default budget of 96 MiB, 24 pictures of 1024 x 1024 (4 MiB each) fit exactly; a 25th
// makes the least recently asked free one go.
void FileAssets::Trim() {
  while (cachedBytes > cacheBytes) {
    auto oldest = cache.end();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      // Held only by the cache: no view shows it and no load is still handing it out.
      const bool free = it->second.picture && it->second.picture.use_count() == 1;
      if (free && (oldest == cache.end() || it->second.lastAsked < oldest->second.lastAsked)) {
        oldest = it;
      }
    }
    // Everything left is held or in flight, so the cache may stay over budget until a later trim.
    if (oldest == cache.end()) {
      return;
    }
    cachedBytes -= oldest->second.bytes;
    cache.erase(oldest);
  }
}

Future<PictureLoad> FileAssets::LoadPicture(std::u16string_view key) {
  std::string utf8 = ToUtf8(key);
  if (!IsValidAssetKey(key)) {
    std::string error = "Picture key \"" + utf8 + "\" refused: a key is a name, not a path.";
    Log::Error(error);
    return Future<PictureLoad>::FromValue({false, nullptr, error});
  }
  std::lock_guard lock(mutex);
  std::u16string owned(key);
  ++asked;
  if (auto it = cache.find(owned); it != cache.end()) {
    it->second.lastAsked = asked;
    if (it->second.picture) {
      return Future<PictureLoad>::FromValue({true, it->second.picture, {}});
    }
    // A second request for a key being decoded shares the first one's future, so the file is
    // decoded once.
    return it->second.pending;
  }
  // Pictures let go since the last trim make room before this one arrives.
  Trim();
  Promise<PictureLoad> promise;
  cache.emplace(owned, Entry{.pending = promise.GetFuture(), .lastAsked = asked});
  ++inFlight;
  std::filesystem::path file = root / "pictures" / std::filesystem::u8path(utf8 + ".png");
  TaskSystem& tasks = TaskSystem::Current();
  // Both tasks use this object, so it must outlive its loads.
  tasks.RunOnWorker([this, promise, file, utf8, owned, &tasks]() {
    PictureLoad load = DecodePicture(file, utf8);
    tasks.PostToMain([this, promise, load, owned]() {
      {
        std::lock_guard relock(mutex);
        --inFlight;
        auto it = cache.find(owned);
        if (!load.ok) {
          cache.erase(owned); // a missing file may appear later; only successes stay cached
        } else if (it != cache.end()) {
          it->second.picture = load.picture;
          // The entry now holds the picture just once, as the use-count tests in Trim and Forget
          // expect.
          it->second.pending = Future<PictureLoad>();
          it->second.bytes = load.picture->rgba.size();
          cachedBytes += it->second.bytes;
        }
      }
      if (!load.ok) {
        Log::Error(load.error);
      }
      // Called with the mutex released, so code it runs can call LoadPicture without a deadlock.
      promise.SetResult(load);
      // After the result is handed out: the caller may already hold the new picture.
      std::lock_guard relock(mutex);
      Trim();
    });
  });
  return promise.GetFuture();
}

} // namespace Orvanel::Platform
