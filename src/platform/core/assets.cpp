#include "platform/assets.hpp"

#include "platform/log.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform {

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

FileAssets::FileAssets(std::filesystem::path root) : root(std::move(root)) {}

std::size_t FileAssets::PendingLoads() const {
  std::lock_guard lock(mutex);
  return inFlight;
}

std::size_t FileAssets::CachedCount() const {
  std::lock_guard lock(mutex);
  return cache.size();
}

Future<PictureLoad> FileAssets::LoadPicture(std::u16string_view key) {
  std::string utf8 = ToUtf8(key);
  if (!IsValidAssetKey(key)) {
    std::string error = "Picture key " + Log::Value(key) + " refused: a key is a name, not a path.";
    Log::Error(error);
    return Future<PictureLoad>::FromValue({false, nullptr, error});
  }
  std::lock_guard lock(mutex);
  std::u16string owned(key);
  if (auto it = cache.find(owned); it != cache.end()) {
    return it->second;
  }
  Promise<PictureLoad> promise;
  cache.emplace(owned, promise.GetFuture());
  ++inFlight;
  std::filesystem::path file = root / "pictures" / std::filesystem::u8path(utf8 + ".png");
  TaskSystem& tasks = TaskSystem::Current();
  tasks.RunOnWorker([this, promise, file, utf8, owned, &tasks]() {
    PictureLoad load = DecodePicture(file, utf8);
    tasks.PostToMain([this, promise, load, owned]() {
      {
        std::lock_guard relock(mutex);
        --inFlight;
        if (!load.ok) {
          cache.erase(owned); // a missing file may appear later; only successes stay cached
        }
      }
      if (!load.ok) {
        Log::Error(load.error);
      }
      promise.SetResult(load);
    });
  });
  return promise.GetFuture();
}

} // namespace Orvanel::Platform
