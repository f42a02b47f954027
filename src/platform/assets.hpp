#pragma once
// Pictures by key, loaded asynchronously: decoded on a worker, uploaded on the main thread,
// cached by key so that the same key yields the same picture object. A key is a name, never a
// path: separators, a leading dot, "..", and control characters are refused with an error line.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/tasks.hpp"

namespace Orvanel::Platform {

struct Picture {
  std::string key; // UTF-8
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba; // width * height * 4, straight alpha
  // Set by a front end that keeps a GPU copy (main thread only).
  mutable std::shared_ptr<void> texture;
};

struct PictureLoad {
  bool ok = false;
  std::shared_ptr<const Picture> picture;
  std::string error;
};

bool IsValidAssetKey(std::u16string_view key);

class IAssets {
public:
  virtual ~IAssets() = default;
  // Completes on the main thread. A failed load (refused key, missing or broken file) has ok false.
  virtual Future<PictureLoad> LoadPicture(std::u16string_view key) = 0;
  virtual std::filesystem::path Root() const = 0;
  // Loads asked for and not yet delivered to the main thread.
  virtual std::size_t PendingLoads() const { return 0; }
  // A picture that will not be shown again (the splash) leaves the cache, unless someone still
  // holds it.
  virtual void Forget(std::u16string_view key) { static_cast<void>(key); }
};

// Pictures are `pictures/<key>.png` below the assets folder.
//
// Decoded pictures stay cached up to a budget of pixel bytes. Past it, the pictures asked for
// least recently go first, but only those nothing outside the cache holds: a picture on stage
// is never dropped, and while anyone holds a picture its key yields that same object.
class FileAssets : public IAssets {
public:
  static constexpr std::size_t DefaultCacheBytes = std::size_t{96} << 20;

  explicit FileAssets(std::filesystem::path root, std::size_t cacheBytes = DefaultCacheBytes);
  Future<PictureLoad> LoadPicture(std::u16string_view key) override;
  std::filesystem::path Root() const override { return root; }
  std::size_t PendingLoads() const override;
  void Forget(std::u16string_view key) override;
  std::size_t CachedCount() const;
  // Pixel bytes of the pictures cached now.
  std::size_t CachedBytes() const;

private:
  struct Entry {
    Future<PictureLoad> pending;            // while the picture is being decoded
    std::shared_ptr<const Picture> picture; // once it is
    std::size_t bytes = 0;
    std::uint64_t lastAsked = 0;
  };
  // Drops pictures until the cache fits its budget or only held pictures are left (locked).
  void Trim();

  std::filesystem::path root;
  std::size_t cacheBytes;
  mutable std::mutex mutex;
  std::map<std::u16string, Entry> cache; // successful and in-flight loads
  std::size_t inFlight = 0;
  std::size_t cachedBytes = 0;
  std::uint64_t asked = 0;
};

// Decodes a PNG file into RGBA (worker thread safe): 8-bit RGB and RGBA pictures, the game's own,
// through the fast decoder of platform/png, every other kind and every broken file through
// SDL_image, which words the error.
PictureLoad DecodePicture(const std::filesystem::path& file, const std::string& key);

} // namespace Orvanel::Platform
