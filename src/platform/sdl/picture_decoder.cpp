#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>

#include "platform/file_bytes.hpp"
#include "platform/png/png_decoder.hpp"
#include "platform/sdl/picture_decoder.hpp"
#include "platform/tasks.hpp"

namespace Orvanel::Platform {

namespace {

// SDL keeps an error text per thread. Pool threads are not SDL's own, so nothing frees it when
// they end: let it go after each decode (it is made again on the next error).
struct ThreadStorageRelease {
  ThreadStorageRelease() = default;
  ThreadStorageRelease(const ThreadStorageRelease&) = delete;
  ThreadStorageRelease& operator=(const ThreadStorageRelease&) = delete;
  ~ThreadStorageRelease() {
    if (!TaskSystem::Current().IsMainThread()) {
      SDL_TLSCleanup();
    }
  }
};

std::string NotConverted(const std::string& key) {
  return "Picture \"" + key + "\" could not be converted: " + SDL_GetError();
}

// Through a second, converted surface: for paletted pictures, whose colours only the surface
// conversion knows. Frees `loaded`.
PictureLoad ConvertThroughSurface(SDL_Surface* loaded, const std::string& key) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) {
    return {false, nullptr, NotConverted(key)};
  }
  auto picture = std::make_shared<Picture>();
  picture->key = key;
  picture->width = rgba->w;
  picture->height = rgba->h;
  picture->rgba.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    std::memcpy(picture->rgba.data() + static_cast<std::size_t>(y) * rgba->w * 4,
                static_cast<const std::uint8_t*>(rgba->pixels) +
                    static_cast<std::size_t>(y) * rgba->pitch,
                static_cast<std::size_t>(rgba->w) * 4);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return {true, picture, ""};
}

// SDL_Surface -> the picture's RGBA. Frees `loaded`.
PictureLoad FromSurface(SDL_Surface* loaded, const std::string& key) {
  if (SDL_ISPIXELFORMAT_INDEXED(loaded->format->format)) {
    return ConvertThroughSurface(loaded, key);
  }
  // Converted straight into the picture's pixels: a full-screen picture is 8 MB, and a second
  // converted surface would add as much to the peak of every decode.
  auto picture = std::make_shared<Picture>();
  picture->key = key;
  picture->width = loaded->w;
  picture->height = loaded->h;
  picture->rgba.resize(static_cast<std::size_t>(loaded->w) * static_cast<std::size_t>(loaded->h) *
                       4);
  SDL_LockSurface(loaded);
  const int converted =
      SDL_ConvertPixels(loaded->w, loaded->h, loaded->format->format, loaded->pixels, loaded->pitch,
                        SDL_PIXELFORMAT_ABGR8888, picture->rgba.data(), loaded->w * 4);
  SDL_UnlockSurface(loaded);
  SDL_FreeSurface(loaded);
  if (converted != 0) {
    return {false, nullptr, NotConverted(key)};
  }
  return {true, picture, ""};
}

PictureLoad NotRead(const std::filesystem::path& file, const std::string& key) {
  return {false, nullptr,
          "Picture \"" + key + "\" could not be read (" + file.string() + "): " + IMG_GetError()};
}

bool IsFile(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

PictureLoad NotFound(const std::filesystem::path& file, const std::string& key) {
  return {false, nullptr, "Picture \"" + key + "\" not found: " + file.string()};
}

} // namespace

namespace Sdl {

PictureLoad DecodeWithSdlImage(const std::filesystem::path& file, const std::string& key) {
  ThreadStorageRelease release;
  if (!IsFile(file)) {
    return NotFound(file, key);
  }
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (loaded == nullptr) {
    return NotRead(file, key);
  }
  return FromSurface(loaded, key);
}

PictureLoad DecodeWithSdlImage(std::span<const std::uint8_t> bytes,
                               const std::filesystem::path& file, const std::string& key) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return DecodeWithSdlImage(file, key);
  }
  ThreadStorageRelease release;
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* loaded = source != nullptr ? IMG_Load_RW(source, 1) : nullptr;
  if (loaded == nullptr) {
    return NotRead(file, key);
  }
  return FromSurface(loaded, key);
}

} // namespace Sdl

PictureLoad DecodePicture(const std::filesystem::path& file, const std::string& key) {
  if (!IsFile(file)) {
    return NotFound(file, key);
  }
  // Read whole before decoding: a picture cut short or rewritten meanwhile is an error naming it.
  std::string error;
  const std::unique_ptr<FileBytes> read = FileBytes::Read(file, error);
  if (read == nullptr) {
    return {false, nullptr, "Picture \"" + key + "\" could not be read: " + error};
  }
  const std::string_view text = read->Text();
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  if (std::optional<Png::Rgba> common = Png::DecodeCommon(bytes)) {
    auto picture = std::make_shared<Picture>();
    picture->key = key;
    picture->width = common->width;
    picture->height = common->height;
    picture->rgba = std::move(common->pixels);
    return {true, picture, ""};
  }
  return Sdl::DecodeWithSdlImage(bytes, file, key);
}

} // namespace Orvanel::Platform
