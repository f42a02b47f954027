/*
 * Records a frame as a list of fills and texture copies, tells whether it differs from the last
 * one drawn, and issues it to the SDL renderer. The order is Begin, then the recording calls, then
 * Changed, then Draw, which keeps the frame as the one to compare with next. A GPU target is
 * cleared and gets every command. The software path skips what a later opaque command hides and
 * fills rectangles from cached strips of plain colour.
 */
#include "platform/sdl/draw_list.hpp"

#include <algorithm>

namespace Orvanel::Platform::Sdl {
namespace {

constexpr int StripRows = 64;
// Bounds the cache: at 1920 pixels wide a strip takes 1920 * 64 * 4 = 491520 bytes, so sixteen
// take about 7.5 MiB.
constexpr std::size_t MostStrips = 16;

// The pixels SDL covers for a rectangle: it truncates each of x, y, w and h.
SDL_Rect Truncated(const SDL_FRect& r) {
  // An x of 0.6 with a width of 9.6 becomes 0 and 9, so pixels 0 to 8 are covered.
  return {static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w),
          static_cast<int>(r.h)};
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Alpha is left out because strips are stored opaque and one strip serves every translucency of
// its colour.
bool SameColour(Color a, Color b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

} // namespace

// Textures compare by pointer, so new pixels in the same texture go unnoticed here; the generation
// number given to Changed is there to tell them apart.
bool DrawCommand::operator==(const DrawCommand& o) const {
  return texture == o.texture && dst.x == o.dst.x && dst.y == o.dst.y && dst.w == o.dst.w &&
         dst.h == o.dst.h && exact == o.exact && blend == o.blend && color == o.color;
}

DrawList::DrawList(SDL_Renderer* renderer, Uint32 stripFormat, bool software)
    : renderer(renderer), stripFormat(stripFormat), software(software) {
  // Draw swaps the two lists and Begin clears without freeing, so both buffers are reused from
  // frame to frame.
  commands.reserve(256);
  shown.reserve(256);
}

// The renderer must still exist here, since SDL frees a renderer's textures along with it.
// Textures in the commands belong to the caller.
DrawList::~DrawList() {
  for (Strip& strip : strips) {
    SDL_DestroyTexture(strip.texture);
  }
}

void DrawList::Begin(SDL_Rect canvasPixels) {
  commands.clear();
  backdrop = {};
  canvas = canvasPixels;
  output = {0, 0, 0, 0};
  SDL_GetRendererOutputSize(renderer, &output.w, &output.h);
}

void DrawList::Fill(const SDL_FRect& dst, Color color) {
  if (color.a == 0) {
    return;
  }
  commands.push_back({nullptr, dst, false, color.a < 255, color});
}

void DrawList::Copy(SDL_Texture* texture, const SDL_FRect& dst, bool exact, bool opaque,
                    Color color) {
  if (texture == nullptr || color.a == 0) {
    return;
  }
  // Without blending a command can count as covering the canvas, so `opaque` must be true only for
  // a texture with no translucent pixels.
  commands.push_back({texture, dst, exact, !opaque || color.a < 255, color});
}

void DrawList::Backdrop(SDL_Texture* texture, const SDL_FRect& dst, bool exact, Color color) {
  if (texture != nullptr) {
    backdrop = {texture, dst, exact, false, color};
  }
}

// Ask before Draw: afterwards `commands` holds the older frame until the next Begin.
bool DrawList::Changed(std::uint64_t textureGeneration) const {
  return invalid || textureGeneration != shownGeneration || !SameRect(canvas, shownCanvas) ||
         !SameRect(output, shownOutput) || !(backdrop == shownBackdrop) || commands != shown;
}

void DrawList::Draw(std::uint64_t textureGeneration) {
  // Counted first, so strips used below carry this draw's number.
  ++draws;
  std::size_t first = FirstVisible();
  // FirstVisible returns 0 both when command 0 covers the canvas and when nothing does, so the
  // command is tested again.
  bool covered = first < commands.size() && Covers(commands[first]);
  SDL_RenderSetClipRect(renderer, nullptr);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  // DrawBars relies on this black for its plain bars.
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  if (!software) {
    SDL_RenderClear(renderer);
  }
  DrawBars();
  if (software && !covered) {
    FillRect(canvas, Colors::Black);
  }
  // Keeps commands that reach past the canvas off the bars.
  SDL_RenderSetClipRect(renderer, &canvas);
  for (std::size_t i = first; i < commands.size(); ++i) {
    Issue(commands[i]);
  }
  SDL_RenderSetClipRect(renderer, nullptr);
  DropUnusedStrips();
  shown.swap(commands);
  shownBackdrop = backdrop;
  shownCanvas = canvas;
  shownOutput = output;
  shownGeneration = textureGeneration;
  invalid = false;
}

// The letterbox bars around the canvas: the backdrop picture where there is one, else black (a
// GPU target was cleared to black already).
void DrawList::DrawBars() {
  // With an 800x600 canvas at x 100 in a 1000x600 output, the top and bottom bars have no height
  // and are skipped; the left and right ones are 100 wide.
  const SDL_Rect bars[]{{0, 0, output.w, canvas.y},
                        {0, canvas.y + canvas.h, output.w, output.h - canvas.y - canvas.h},
                        {0, canvas.y, canvas.x, canvas.h},
                        {canvas.x + canvas.w, canvas.y, output.w - canvas.x - canvas.w, canvas.h}};
  for (const SDL_Rect& bar : bars) {
    if (bar.w <= 0 || bar.h <= 0) {
      continue;
    }
    if (backdrop.texture != nullptr) {
      // The whole picture is issued for each bar at the same place and clipped, so the bars show
      // matching parts of it.
      SDL_RenderSetClipRect(renderer, &bar);
      Issue(backdrop);
    } else if (software) {
      SDL_RenderFillRect(renderer, &bar);
    }
  }
  SDL_RenderSetClipRect(renderer, nullptr);
}

// The last command that hides everything before it. Only where pixels are whole: a GPU draws
// edges at fractions of a pixel, blended with what lies beneath.
std::size_t DrawList::FirstVisible() const {
  if (!software) {
    return 0;
  }
  // Searches from the end: if command 2 of 0 to 4 is the last to cover the canvas, drawing starts
  // at 2.
  for (std::size_t i = commands.size(); i > 0; --i) {
    if (Covers(commands[i - 1])) {
      return i - 1;
    }
  }
  return 0;
}

bool DrawList::Covers(const DrawCommand& c) const {
  if (c.blend) {
    return false;
  }
  // Tested on whole pixels: a width of 799.9 counts as 799 and does not cover an 800 pixel canvas.
  SDL_Rect r = Truncated(c.dst);
  return r.x <= canvas.x && r.y <= canvas.y && r.x + r.w >= canvas.x + canvas.w &&
         r.y + r.h >= canvas.y + canvas.h;
}

void DrawList::Issue(const DrawCommand& c) {
  if (c.texture == nullptr) {
    if (software) {
      FillRect(Truncated(c.dst), c.color);
    } else {
      SDL_SetRenderDrawBlendMode(renderer, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(renderer, c.color.r, c.color.g, c.color.b, c.color.a);
      SDL_RenderFillRectF(renderer, &c.dst);
    }
    return;
  }
  // These settings stay on the texture, so they are set for each copy; the same texture may appear
  // with another colour.
  SDL_SetTextureBlendMode(c.texture, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
  SDL_SetTextureAlphaMod(c.texture, c.color.a);
  if (c.exact) {
    SDL_Rect r = Truncated(c.dst);
    SDL_RenderCopy(renderer, c.texture, nullptr, &r);
  } else {
    SDL_RenderCopyF(renderer, c.texture, nullptr, &c.dst);
  }
}

// With the software renderer: bands copied from a strip of the colour, blended by the strip's
// alpha where the colour is translucent.
void DrawList::FillRect(SDL_Rect rect, Color color) {
  SDL_Rect area{};
  SDL_Rect visible{};
  // Clipping to the output also keeps visible.w within the strip, which is at least output.w wide.
  if (SDL_IntersectRect(&rect, &canvas, &area) == SDL_FALSE ||
      SDL_IntersectRect(&area, &output, &visible) == SDL_FALSE) {
    return;
  }
  SDL_Texture* strip = StripOf(color, output.w);
  // Without a strip the rectangle is filled directly, with the same colour and blending.
  if (strip == nullptr) {
    SDL_SetRenderDrawBlendMode(renderer, color.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRect(renderer, &visible);
    return;
  }
  SDL_SetTextureBlendMode(strip, color.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_SetTextureAlphaMod(strip, color.a);
  for (int y = visible.y; y < visible.y + visible.h; y += StripRows) {
    // A height of 150 is copied as bands of 64, 64 and 22 rows.
    int rows = std::min(StripRows, visible.y + visible.h - y);
    SDL_Rect from{0, 0, visible.w, rows};
    SDL_Rect to{visible.x, y, visible.w, rows};
    SDL_RenderCopy(renderer, strip, &from, &to);
  }
}

// The cache owns the returned texture; a later call may destroy it to make room, so use it at
// once.
SDL_Texture* DrawList::StripOf(Color color, int width) {
  for (Strip& strip : strips) {
    if (SameColour(strip.color, color) && strip.width >= width) {
      strip.usedOnDraw = draws;
      return strip.texture;
    }
  }
  SDL_PixelFormat* format = SDL_AllocFormat(stripFormat);
  if (format == nullptr) {
    return nullptr;
  }
  std::vector<Uint32> pixels(static_cast<std::size_t>(width) * StripRows,
                             SDL_MapRGBA(format, color.r, color.g, color.b, 255));
  SDL_FreeFormat(format);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, stripFormat, SDL_TEXTUREACCESS_STATIC, width, StripRows);
  // The pitch of four bytes per pixel requires a 32-bit stripFormat. Nothing in the cache has
  // changed yet, so a failure leaves it intact.
  if (texture == nullptr || SDL_UpdateTexture(texture, nullptr, pixels.data(), width * 4) != 0) {
    if (texture != nullptr) {
      SDL_DestroyTexture(texture);
    }
    return nullptr;
  }
  // A narrower strip of the colour (the window grew) or the least recently used one makes room.
  auto replaced = std::find_if(strips.begin(), strips.end(),
                               [&](const Strip& s) { return SameColour(s.color, color); });
  if (replaced == strips.end() && strips.size() >= MostStrips) {
    replaced = std::min_element(strips.begin(), strips.end(), [](const Strip& a, const Strip& b) {
      return a.usedOnDraw < b.usedOnDraw;
    });
  }
  if (replaced != strips.end()) {
    SDL_DestroyTexture(replaced->texture);
    *replaced = {{color.r, color.g, color.b, 255}, texture, width, draws};
  } else {
    strips.push_back({{color.r, color.g, color.b, 255}, texture, width, draws});
  }
  return texture;
}

void DrawList::DropUnusedStrips() {
  constexpr std::uint64_t KeepDraws = 600;
  for (auto it = strips.begin(); it != strips.end();) {
    // Age is counted in draws, not time: at draw 1000 a strip last used on draw 399 goes and one
    // used on 400 stays.
    if (it->usedOnDraw + KeepDraws < draws) {
      SDL_DestroyTexture(it->texture);
      it = strips.erase(it);
    } else {
      ++it;
    }
  }
}

} // namespace Orvanel::Platform::Sdl
