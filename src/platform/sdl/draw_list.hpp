#pragma once
// One frame of the window as a list of copies and fills, recorded while the tree is visited and
// then drawn. Having the whole frame first lets the window
// - skip a frame that is the same as the one on screen (a player reading a passage costs no
//   drawing at all),
// - start at the last opaque picture that covers the canvas (the background hides what is below,
//   and the canvas needs no clearing),
// - and, with the software renderer, fill rectangles by copying from a strip of the colour: SDL
//   fills and blends colour rectangles pixel by pixel with uncached stores, while copies of rows
//   of the same colour take its fast paths.
// Main thread only.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/ui.hpp"

namespace Orvanel::Platform::Sdl {

struct DrawCommand {
  SDL_Texture* texture = nullptr; // null: a fill in `color`
  SDL_FRect dst{};
  bool exact = false; // a texture of the truncated rect's size: copied without stretching
  bool blend = false;
  Color color;
  bool operator==(const DrawCommand& o) const;
};

class DrawList {
public:
  DrawList(SDL_Renderer* renderer, Uint32 stripFormat, bool software);
  ~DrawList();
  DrawList(const DrawList&) = delete;
  DrawList& operator=(const DrawList&) = delete;

  // Starts a frame whose canvas lies at `canvas` in the renderer's output.
  void Begin(SDL_Rect canvas);
  void Fill(const SDL_FRect& dst, Color color);
  void Copy(SDL_Texture* texture, const SDL_FRect& dst, bool exact, bool opaque, Color color);
  // The picture shown outside the canvas, where the window is wider than it (drawn first, in the
  // bars beside the canvas only: the canvas covers the rest).
  void Backdrop(SDL_Texture* texture, const SDL_FRect& dst, bool exact, Color color);

  // True when the frame recorded is not the one on screen: a command differs, a texture was
  // remade since (`textureGeneration` counts texture changes), or a redraw was asked for.
  bool Changed(std::uint64_t textureGeneration) const;
  // Draws the frame recorded (the caller presents it) and remembers it as the one on screen.
  void Draw(std::uint64_t textureGeneration);
  // The window was exposed, resized or shown: the next frame is drawn whatever it holds.
  void Invalidate() { invalid = true; }

private:
  struct Strip {
    Color color; // opaque
    SDL_Texture* texture = nullptr;
    int width = 0;
    std::uint64_t usedOnDraw = 0;
  };

  std::size_t FirstVisible() const;
  bool Covers(const DrawCommand& c) const;
  void Issue(const DrawCommand& c);
  void FillRect(SDL_Rect rect, Color color);
  void DrawBars();
  SDL_Texture* StripOf(Color color, int width);
  void DropUnusedStrips();

  SDL_Renderer* renderer;
  Uint32 stripFormat;
  bool software;
  SDL_Rect canvas{};
  SDL_Rect output{};
  std::vector<DrawCommand> commands;
  std::vector<DrawCommand> shown;
  DrawCommand backdrop; // no texture: bare bars
  DrawCommand shownBackdrop;
  SDL_Rect shownCanvas{};
  SDL_Rect shownOutput{};
  std::uint64_t shownGeneration = 0;
  bool invalid = true;
  std::vector<Strip> strips;
  std::uint64_t draws = 0;
};

} // namespace Orvanel::Platform::Sdl
