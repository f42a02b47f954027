#pragma once
// The window's textures of pictures. Each picture is uploaded once, in the pixel format the
// renderer draws into, and marked opaque when none of its pixels is translucent (it is then drawn
// without blending). With the software renderer, which stretches pictures pixel by pixel on every
// frame, a picture drawn at one size for a few frames in a row also gets a copy scaled to that
// size, so drawing it is a plain copy. Main thread only.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/assets.hpp"

namespace Orvanel::Platform::Sdl {

class PictureTextures {
public:
  // `software`: keep copies scaled to the sizes drawn (a GPU scales for free).
  PictureTextures(SDL_Renderer* renderer, SDL_Window* window, bool software);
  ~PictureTextures();
  PictureTextures(const PictureTextures&) = delete;
  PictureTextures& operator=(const PictureTextures&) = delete;

  struct Drawable {
    SDL_Texture* texture = nullptr; // null: nothing can be drawn
    bool opaque = false;
    bool exact = false; // the texture has the size asked for: copy it at the truncated rect
  };
  // The texture to draw `picture` with at `size` pixels on pass `pass`.
  Drawable Get(const std::shared_ptr<const Picture>& picture, SDL_Point size, std::uint64_t pass);
  // `picture` scaled to cover an output of `size` pixels, centred, blurred and darkened: the
  // scene behind the canvas in a window wider than it. Made once for each picture and size.
  Drawable Veiled(const std::shared_ptr<const Picture>& picture, SDL_Point size,
                  std::uint64_t pass);

  // After a pass: drops the scaled copies not drawn lately and the textures of pictures no one
  // holds any more.
  void Sweep(std::uint64_t pass);

  // Counts textures made and destroyed: a new texture may take a destroyed one's address.
  std::uint64_t Generation() const { return generation; }
  // The format opaque textures are kept in (the renderer's target's, with the software one).
  Uint32 OpaqueFormat() const { return opaqueFormat; }

  // Passes a size must be drawn at in a row before a scaled copy is made: a scale tween changes
  // the size on every frame, and scaling for each would cost more than drawing stretched.
  static constexpr int StablePasses = 3;

private:
  struct Source {
    std::weak_ptr<const Picture> picture;
    SDL_Texture* texture = nullptr;
    bool opaque = false;
  };
  struct ScaledKey {
    const Picture* picture;
    int width;
    int height;
    bool veiled = false;
    bool operator==(const ScaledKey&) const = default;
  };
  struct ScaledHash {
    std::size_t operator()(const ScaledKey& k) const;
  };
  struct Scaled {
    SDL_Texture* texture = nullptr;
    int stablePasses = 0;
    std::uint64_t usedOnPass = 0;
  };

  Source* SourceOf(const std::shared_ptr<const Picture>& picture);
  SDL_Texture* Upload(const Picture& picture, bool opaque, int width, int height,
                      const std::uint8_t* rgba);
  SDL_Texture* ScaledCopy(const Picture& picture, bool opaque, SDL_Point size);
  SDL_Texture* VeiledCopy(const Picture& picture, SDL_Point size);
  void DropScaled(const Picture* picture);
  void Destroy(SDL_Texture* texture);

  SDL_Renderer* renderer;
  bool software;
  Uint32 opaqueFormat = SDL_PIXELFORMAT_RGBA32;
  Uint32 alphaFormat = SDL_PIXELFORMAT_RGBA32;
  std::unordered_map<const Picture*, Source> sources;
  std::unordered_map<ScaledKey, Scaled, ScaledHash> scaled;
  std::uint64_t generation = 0;
};

} // namespace Orvanel::Platform::Sdl
