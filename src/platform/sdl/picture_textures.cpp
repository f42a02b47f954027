/*
 * Uploads pictures as textures and caches them in two maps: full-size ones by picture address, and
 * fitted ones by address, size and veil. Get and Veiled both go through SourceOf, which checks the
 * pixels and notices a reused address; Get then counts passes before it makes a fitted copy, while
 * Veiled makes its copy at once. Sweep runs after the pass with the same number, and the counting
 * relies on pass numbers that rise by one. Textures replaced or dropped on the way go through
 * Destroy, so that the generation moves with them.
 */
#include "platform/sdl/picture_textures.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/log.hpp"

namespace Orvanel::Platform::Sdl {
namespace {

// Scaled copies not drawn for this many passes are dropped (a story that goes back to a room a
// few passages later finds its background still scaled) ...
constexpr std::uint64_t KeepPasses = 1800;
// ... and beyond this many pixels of them, the least recently drawn go first.
constexpr long long ScaledPixelBudget = 24LL * 1024 * 1024;
// A copy larger than this is not made: a picture blown up far past the window is drawn stretched.
constexpr long long LargestScaledCopy = 16LL * 1024 * 1024;

// Looks at the alpha byte of each pixel (offsets 3, 7, 11 and so on) and stops at the first that
// is not 255. It reads width * height * 4 bytes, so the caller checks the buffer's size first.
bool IsOpaque(const Picture& picture) {
  const std::size_t size = static_cast<std::size_t>(picture.width) * picture.height * 4;
  for (std::size_t i = 3; i < size; i += 4) {
    if (picture.rgba[i] != 255) {
      return false;
    }
  }
  return true;
}

} // namespace

// Each step mixes in the shifted hash so far, so the order of the numbers counts and 800x600
// generally lands apart from 600x800. A collision costs only a comparison, since the key's
// operator== decides.
std::size_t PictureTextures::ScaledHash::operator()(const ScaledKey& k) const {
  std::size_t h = std::hash<const Picture*>{}(k.picture);
  h ^= std::hash<int>{}(k.width) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  h ^= std::hash<int>{}(k.height) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  return h ^ static_cast<std::size_t>(k.veiled);
}

PictureTextures::PictureTextures(SDL_Renderer* renderer, SDL_Window* window, bool software)
    : renderer(renderer), software(software) {
  if (!software) {
    return; // a GPU converts on upload; the pictures' own format needs no work here
  }
  // The software renderer draws into the window's pixels: textures in that layout are copied
  // without converting each pixel, and its alpha twin takes the blitter's fast blending path.
  Uint32 target = SDL_GetWindowPixelFormat(window);
  int bits = 0;
  Uint32 r = 0;
  Uint32 g = 0;
  Uint32 b = 0;
  Uint32 a = 0;
  // Both formats stay RGBA32 unless the window has 4 bytes per pixel and no alpha. An unknown
  // window format counts as 0 bytes and ends here too.
  if (SDL_BYTESPERPIXEL(target) != 4 || SDL_ISPIXELFORMAT_ALPHA(target) ||
      SDL_PixelFormatEnumToMasks(target, &bits, &r, &g, &b, &a) == SDL_FALSE) {
    return;
  }
  // The bits no colour uses become the alpha mask: with red 0x00FF0000, green 0x0000FF00 and blue
  // 0x000000FF it is 0xFF000000, which gives ARGB8888. The two formats are set together or not at
  // all.
  Uint32 withAlpha = SDL_MasksToPixelFormatEnum(32, r, g, b, ~(r | g | b));
  if (withAlpha != SDL_PIXELFORMAT_UNKNOWN) {
    opaqueFormat = target;
    alphaFormat = withAlpha;
  }
}

// The renderer must still exist here. The generation is left alone, as it ends with this object.
PictureTextures::~PictureTextures() {
  for (auto& [key, entry] : scaled) {
    if (entry.texture != nullptr) {
      SDL_DestroyTexture(entry.texture);
    }
  }
  for (auto& [key, source] : sources) {
    if (source.texture != nullptr) {
      SDL_DestroyTexture(source.texture);
    }
  }
}

// `picture` must not be null. Until a fitted copy exists, or if making one fails, the full-size
// texture is returned with `exact` false and the caller stretches it.
PictureTextures::Drawable PictureTextures::Get(const std::shared_ptr<const Picture>& picture,
                                               SDL_Point size, std::uint64_t pass) {
  Source* source = SourceOf(picture);
  if (source == nullptr || source->texture == nullptr) {
    return {};
  }
  Drawable drawn{source->texture, source->opaque,
                 size.x == picture->width && size.y == picture->height};
  // The product is taken in 64 bits, since two large int sides could overflow. A size of 4096x4096
  // is exactly at the limit and still gets a copy.
  if (!software || drawn.exact || size.x <= 0 || size.y <= 0 ||
      static_cast<long long>(size.x) * size.y > LargestScaledCopy) {
    return drawn;
  }
  auto [found, made] = scaled.try_emplace(ScaledKey{picture.get(), size.x, size.y});
  Scaled& copy = found->second;
  // For a size first drawn on pass 10 the count is 1, then 2 on pass 11 and 3 on pass 12, when the
  // copy is made. A second draw on the same pass matches neither branch and does not count; a
  // missed pass starts again at 1, but a copy already made stays in use.
  if (copy.usedOnPass + 1 == pass) {
    copy.stablePasses = std::min(copy.stablePasses + 1, StablePasses);
  } else if (copy.usedOnPass != pass) {
    copy.stablePasses = 1;
  }
  copy.usedOnPass = pass;
  if (copy.texture == nullptr && copy.stablePasses >= StablePasses) {
    copy.texture = ScaledCopy(*picture, source->opaque, size);
  }
  if (copy.texture != nullptr) {
    drawn.texture = copy.texture;
    drawn.exact = true;
  }
  return drawn;
}

// Works with either kind of renderer and does not wait for a stable size. The key's `veiled` flag
// keeps this copy apart from a plain one of the same size.
PictureTextures::Drawable PictureTextures::Veiled(const std::shared_ptr<const Picture>& picture,
                                                  SDL_Point size, std::uint64_t pass) {
  Source* source = SourceOf(picture);
  if (source == nullptr || size.x <= 0 || size.y <= 0 ||
      static_cast<long long>(size.x) * size.y > LargestScaledCopy) {
    return {};
  }
  auto [found, made] = scaled.try_emplace(ScaledKey{picture.get(), size.x, size.y, true});
  Scaled& copy = found->second;
  copy.usedOnPass = pass;
  copy.stablePasses = StablePasses;
  // Tried only when the entry is new: after a failure the null texture stays, and the work is not
  // repeated on each pass while the entry is in use.
  if (made) {
    copy.texture = VeiledCopy(*picture, size);
  }
  return {copy.texture, true, true};
}

// Returns null for a picture without a usable size or with too few bytes (1920x1080 needs
// 8294400). A failed upload still leaves an entry with a null texture, so it is tried and logged
// once, not on every frame. The pointer stays good while other entries come and go, as the map
// does not move its elements.
PictureTextures::Source* PictureTextures::SourceOf(const std::shared_ptr<const Picture>& picture) {
  auto found = sources.find(picture.get());
  if (found != sources.end()) {
    // The address alone proves nothing once a picture is freed; the weak pointer tells whether
    // this is still the same object. If not, the fitted copies under that address show the old
    // picture and must go as well.
    if (found->second.picture.lock() == picture) {
      return &found->second;
    }
    // A new picture at a freed one's address.
    Destroy(found->second.texture);
    sources.erase(found);
    DropScaled(picture.get());
  }
  if (picture->width <= 0 || picture->height <= 0 ||
      picture->rgba.size() < static_cast<std::size_t>(picture->width) * picture->height * 4) {
    return nullptr;
  }
  bool opaque = IsOpaque(*picture);
  Source& source = sources[picture.get()];
  source.picture = picture;
  source.opaque = opaque;
  source.texture = Upload(*picture, opaque, picture->width, picture->height, picture->rgba.data());
  return &source;
}

// `rgba` must hold `height` rows of width * 4 bytes with no padding. It may be a scaled image, so
// the size is passed separately and `picture` only names it in the log.
SDL_Texture* PictureTextures::Upload(const Picture& picture, bool opaque, int width, int height,
                                     const std::uint8_t* rgba) {
  Uint32 format = opaque ? opaqueFormat : alphaFormat;
  SDL_Texture* texture = nullptr;
  bool written = false;
  if (format == SDL_PIXELFORMAT_RGBA32) {
    texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, width, height);
    written = texture != nullptr && SDL_UpdateTexture(texture, nullptr, rgba, width * 4) == 0;
  } else {
    // Converted straight into the texture's memory: no buffer in between.
    texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    void* pixels = nullptr;
    int pitch = 0;
    if (texture != nullptr && SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
      written = SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, rgba, width * 4, format,
                                  pixels, pitch) == 0;
      SDL_UnlockTexture(texture);
    }
  }
  // A texture that failed to fill never left this method, so it is freed without moving the
  // generation. The error text is read before that cleanup.
  if (!written) {
    Log::Error("Picture \"" + picture.key + "\" could not be uploaded: " + SDL_GetError());
    if (texture != nullptr) {
      SDL_DestroyTexture(texture);
    }
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  ++generation;
  return texture;
}

void PictureTextures::Destroy(SDL_Texture* texture) {
  if (texture != nullptr) {
    SDL_DestroyTexture(texture);
    ++generation;
  }
}

SDL_Texture* PictureTextures::ScaledCopy(const Picture& picture, bool opaque, SDL_Point size) {
  // The same filter the renderer stretches with, so the copy looks as the stretched picture did.
  // The source is a view of the picture's own pixels (SDL only reads them).
  SDL_Surface* full = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(picture.rgba.data()), picture.width, picture.height, 32,
      picture.width * 4, SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* fitted =
      SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Texture* texture = nullptr;
  // Upload takes rows without padding, so a surface with a wider pitch is not used.
  if (full != nullptr && fitted != nullptr && fitted->pitch == size.x * 4 &&
      SDL_SoftStretchLinear(full, nullptr, fitted, nullptr) == 0) {
    texture =
        Upload(picture, opaque, size.x, size.y, static_cast<const std::uint8_t*>(fitted->pixels));
  }
  // Freeing this surface leaves the picture's pixels alone, because SDL does not own memory passed
  // in this way.
  if (full != nullptr) {
    SDL_FreeSurface(full);
  }
  if (fitted != nullptr) {
    SDL_FreeSurface(fitted);
  }
  return texture;
}

SDL_Texture* PictureTextures::VeiledCopy(const Picture& picture, SDL_Point size) {
  // Blurred by scaling down to a few pixels per screen inch and back up with the linear filter;
  // the up-scaling takes only the part of the small picture that covers the output.
  constexpr int BlurFactor = 24;
  constexpr int Darkness = 85; // of 255
  // The larger ratio makes the picture fill both sides. For 1920x1080 shown at 2560x1080 it is
  // 1.333, not 1.0, and the excess height is cropped below.
  float cover = std::max(static_cast<float>(size.x) / static_cast<float>(picture.width),
                         static_cast<float>(size.y) / static_cast<float>(picture.height));
  // In the same example the small picture is 80x45 and smallCover is 32, so the crop is 80x33
  // (33.75 cut down) at x 0, y 6. The lower bound of 1 keeps pictures under 24 pixels from
  // shrinking to nothing, and the upper bounds keep the crop inside the small picture.
  int smallW = std::max(1, picture.width / BlurFactor);
  int smallH = std::max(1, picture.height / BlurFactor);
  float smallCover = cover * static_cast<float>(BlurFactor);
  SDL_Rect crop{0, 0, std::max(1, static_cast<int>(static_cast<float>(size.x) / smallCover)),
                std::max(1, static_cast<int>(static_cast<float>(size.y) / smallCover))};
  crop.w = std::min(crop.w, smallW);
  crop.h = std::min(crop.h, smallH);
  crop.x = (smallW - crop.w) / 2;
  crop.y = (smallH - crop.h) / 2;

  SDL_Surface* full = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(picture.rgba.data()), picture.width, picture.height, 32,
      picture.width * 4, SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* small =
      SDL_CreateRGBSurfaceWithFormat(0, smallW, smallH, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Surface* veiled =
      SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Texture* texture = nullptr;
  if (full != nullptr && small != nullptr && veiled != nullptr && veiled->pitch == size.x * 4 &&
      SDL_SoftStretchLinear(full, nullptr, small, nullptr) == 0 &&
      SDL_SoftStretchLinear(small, &crop, veiled, nullptr) == 0) {
    auto* bytes = static_cast<std::uint8_t*>(veiled->pixels);
    const std::size_t count = static_cast<std::size_t>(size.x) * size.y * 4;
    // Colours drop to a third, rounded down: 255 becomes 85 and 200 becomes 66. Alpha is set to
    // 255 because the result is uploaded as opaque, even for a translucent picture.
    for (std::size_t i = 0; i < count; i += 4) {
      for (std::size_t c = 0; c < 3; ++c) {
        bytes[i + c] = static_cast<std::uint8_t>(bytes[i + c] * Darkness / 255);
      }
      bytes[i + 3] = 255;
    }
    texture = Upload(picture, true, size.x, size.y, bytes);
  }
  for (SDL_Surface* surface : {full, small, veiled}) {
    if (surface != nullptr) {
      SDL_FreeSurface(surface);
    }
  }
  return texture;
}

// Takes plain and veiled copies alike. The pointer is only compared, so the picture may already be
// freed.
void PictureTextures::DropScaled(const Picture* picture) {
  for (auto it = scaled.begin(); it != scaled.end();) {
    if (it->first.picture == picture) {
      Destroy(it->second.texture);
      it = scaled.erase(it);
    } else {
      ++it;
    }
  }
}

void PictureTextures::Sweep(std::uint64_t pass) {
  long long kept = 0;
  for (auto it = scaled.begin(); it != scaled.end();) {
    Scaled& copy = it->second;
    // An entry still waiting for its copy goes after one missed pass, which clears the sizes a
    // tween leaves behind. A finished copy last drawn on pass 100 stays through pass 1900 and goes
    // on 1901. Adding to the older number avoids an unsigned wrap in the first 1800 passes.
    bool stale =
        copy.usedOnPass != pass && (copy.texture == nullptr || copy.usedOnPass + KeepPasses < pass);
    if (stale) {
      Destroy(copy.texture);
      it = scaled.erase(it);
      continue;
    }
    if (copy.texture != nullptr) {
      kept += static_cast<long long>(it->first.width) * it->first.height;
    }
    ++it;
  }
  // The budget is 25165824 pixels: twelve copies of 1920x1080 fit and a thirteenth does not.
  // Copies drawn on this pass are never chosen, even over budget, since the next frame will
  // probably want them again.
  while (kept > ScaledPixelBudget) {
    auto oldest = scaled.end();
    for (auto it = scaled.begin(); it != scaled.end(); ++it) {
      if (it->second.texture != nullptr && it->second.usedOnPass != pass &&
          (oldest == scaled.end() || it->second.usedOnPass < oldest->second.usedOnPass)) {
        oldest = it;
      }
    }
    if (oldest == scaled.end()) {
      break; // all drawn on this pass
    }
    kept -= static_cast<long long>(oldest->first.width) * oldest->first.height;
    Destroy(oldest->second.texture);
    scaled.erase(oldest);
  }
  // The weak pointers do not keep pictures alive, so this is where textures of released pictures
  // are found. DropScaled needs the key, so it runs before the entry is erased.
  for (auto it = sources.begin(); it != sources.end();) {
    if (it->second.picture.expired()) {
      Destroy(it->second.texture);
      DropScaled(it->first);
      it = sources.erase(it);
    } else {
      ++it;
    }
  }
}

} // namespace Orvanel::Platform::Sdl
