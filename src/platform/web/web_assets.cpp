/*
 * Answers picture loads from a size list read once at construction, while the page is asked
 * separately for the image itself. A known key gives a Picture holding only name and size, and its
 * future is cached, so the page is asked once per key. Results go through the main-thread queue of
 * the current TaskSystem, so a new load completes only when that queue is drained. A failed
 * reading of the list is kept as text for Ready, and later loads then report their pictures as not
 * found.
 */
#include "platform/web/web_assets.hpp"

#include <emscripten.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/log.hpp"
#include "platform/text.hpp"

namespace {

EM_JS(void, orvanel_request_picture, (const char* key, const char* address),
      { Orvanel.requestPicture(UTF8ToString(key), UTF8ToString(address)); });

// "Teddy Orwin" -> "Teddy%20Orwin": a key is a file name, escaped for the address.
std::string Escaped(const std::string& key) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : key) {
    // Works on bytes, so a letter outside ASCII becomes several escapes: "é" gives "%C3%A9". The
    // unsigned loop variable keeps the index into Hex within 0 to 15.
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(Hex[c >> 4]);
      out.push_back(Hex[c & 15]);
    }
  }
  return out;
}

} // namespace

namespace Orvanel::Platform::Web {

WebAssets::WebAssets(std::filesystem::path root, std::string pictureBase)
    : root(std::move(root)), pictureBase(std::move(pictureBase)) {
  // The parameter of the same name has already been moved from, hence the member through `this`.
  std::filesystem::path list = this->root / "pictures.json";
  std::ifstream file(list, std::ios::binary);
  if (!file) {
    listError = "The list of pictures " + list.string() + " cannot be read.";
    return;
  }
  std::stringstream text;
  text << file.rdbuf();
  // With exceptions off, broken JSON gives a discarded value, which is not an object either, so
  // the one check below covers both cases.
  nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
  if (!parsed.is_object()) {
    listError = "The list of pictures " + list.string() + " is not a JSON object.";
    return;
  }
  for (const auto& [key, size] : parsed.items()) {
    // An entry of another shape is skipped without a message; loading that key then fails as not
    // found.
    if (size.is_array() && size.size() == 2 && size[0].is_number_integer() &&
        size[1].is_number_integer()) {
      sizes[key] = {size[0].get<int>(), size[1].get<int>()};
    }
  }
}

bool WebAssets::Ready(std::string& error) const {
  error = listError;
  return listError.empty();
}

Future<PictureLoad> WebAssets::LoadPicture(std::u16string_view key) {
  std::string utf8 = ToUtf8(key);
  if (!IsValidAssetKey(key)) {
    std::string error = "Picture key \"" + utf8 + "\" refused: a key is a name, not a path.";
    Log::Error(error);
    return Future<PictureLoad>::FromValue({false, nullptr, error});
  }
  std::u16string owned(key);
  // A repeated request shares the first future, delivered or not, and leaves inFlight alone.
  if (auto it = cache.find(owned); it != cache.end()) {
    return it->second;
  }
  Promise<PictureLoad> promise;
  PictureLoad load;
  auto size = sizes.find(utf8);
  if (size == sizes.end()) {
    load.error =
        "Picture \"" + utf8 + "\" not found: " + (root / "pictures" / (utf8 + ".png")).string();
  } else {
    auto picture = std::make_shared<Picture>();
    picture->key = utf8;
    picture->width = size->second.first;
    picture->height = size->second.second;
    load.ok = true;
    load.picture = std::move(picture);
    orvanel_request_picture(utf8.c_str(), (pictureBase + Escaped(utf8) + ".png").c_str());
    cache.emplace(owned, promise.GetFuture()); // only successes stay cached
  }
  // Failures are counted and delivered like successes, but not cached, so each new request for a
  // missing picture logs again. The job uses `this`, so this object must outlive the drain that
  // runs it.
  ++inFlight;
  // Delivered with the next drain of the main-thread queue, as a decoded file is on the desktop.
  TaskSystem::Current().PostToMain([this, promise, load] {
    --inFlight;
    if (!load.ok) {
      Log::Error(load.error);
    }
    promise.SetResult(load);
  });
  return promise.GetFuture();
}

} // namespace Orvanel::Platform::Web
