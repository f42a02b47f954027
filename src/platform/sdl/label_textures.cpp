/*
 * Keeps the drawn lines of each label as textures, keyed by the label's address. Get compares the
 * stored request with the new one and calls Render only when they differ; Render takes the line
 * breaks from the shared font measure and turns each line into one texture. Sweep, called after a
 * pass with the number Get was given on it, drops the labels that pass did not ask for. Creation
 * and destruction both move the generation counter.
 */
#include "platform/sdl/label_textures.hpp"

#include "platform/sdl/ttf_text.hpp"

#include <algorithm>

namespace Orvanel::Platform::Sdl {

LabelTextures::LabelTextures(SDL_Renderer* renderer, std::shared_ptr<TtfFontMeasure> measure)
    : renderer(renderer), measure(std::move(measure)) {}

LabelTextures::~LabelTextures() {
  // The textures belong to the renderer, which this class does not own: it has to outlive this
  // object.
  for (auto& [label, entry] : entries) {
    Destroy(entry.raster);
  }
}

bool LabelTextures::Entry::Matches(const TextRequest& r) const {
  // The colour is drawn into the pixels (a tinted copy blends faster than tinting on each
  // frame); the alpha is applied when drawing.
  return pixelSize == r.pixelSize && fontSize == r.fontSize && wrapWidth == r.wrapWidth &&
         bold == r.bold && prose == r.prose && color.r == r.color.r && color.g == r.color.g &&
         color.b == r.color.b && text == r.text;
}

const RasterText& LabelTextures::Get(const Label& label, const TextRequest& request,
                                     std::uint64_t pass) {
  // Only the address is the key. A new label at a dead one's address finds the old entry, and
  // Matches then decides by content whether its raster still fits. The returned reference stays
  // good until Sweep drops the entry, but a later Get for the same label may refill it.
  auto [found, made] = entries.try_emplace(&label);
  Entry& entry = found->second;
  entry.usedOnPass = pass;
  if (made || !entry.Matches(request)) {
    Render(entry, request);
  }
  return entry.raster;
}

void LabelTextures::Render(Entry& entry, const TextRequest& request) {
  // Also empties the line list, which the loop below appends to.
  Destroy(entry.raster);
  entry.text.assign(request.text);
  entry.fontSize = request.fontSize;
  entry.wrapWidth = request.wrapWidth;
  entry.bold = request.bold;
  entry.pixelSize = request.pixelSize;
  entry.color = {request.color.r, request.color.g, request.color.b, 255};
  entry.prose = request.prose;
  // The lines the layout pass measured (the measure keeps them), so they fit the label's rect.
  const TextLayout& layout = measure->Layout(request.text, request.fontSize, request.wrapWidth,
                                             request.bold, request.prose);
  entry.raster.lineHeight = layout.lineHeight;
  FontBook& book = measure->Book();
  SDL_Color ink{entry.color.r, entry.color.g, entry.color.b, 255};
  // Layout units to pixels: a font size of 16 shown at 24 pixels gives 1.5, so a rule in a wrap
  // width of 200 is 300 pixels wide. Without wrapping it spans eight font sizes: 16 * 8 * 1.5 =
  // 192 pixels.
  const float pixelsPerUnit = static_cast<float>(request.pixelSize) / request.fontSize;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const std::string& text = layout.lines[i];
    RasterLine line;
    SDL_Surface* surface = nullptr;
    // A rule wins over styled text, and that over plain text. The index checks allow `rules` and
    // `stretches` to be shorter than `lines`.
    if (i < layout.rules.size() && layout.rules[i]) {
      const float width = request.wrapWidth > 0 ? request.wrapWidth : request.fontSize * 8;
      surface = Rule(static_cast<int>(width * pixelsPerUnit), request.pixelSize, ink);
    } else if (i < layout.stretches.size() && !text.empty()) {
      surface = StyledLine(text, layout.stretches[i], request.pixelSize, ink);
    } else if (!text.empty()) {
      surface = book.Draw(text, request.bold ? Face::Bold : 0, request.pixelSize, ink);
    }
    if (surface != nullptr) {
      line.texture = SDL_CreateTextureFromSurface(renderer, surface);
      ++generation;
      line.width = surface->w;
      line.height = surface->h;
      SDL_FreeSurface(surface);
      if (line.texture != nullptr) {
        SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
      }
    }
    // Added even without a texture, so that index i here is line i of the layout and an empty line
    // keeps its place.
    entry.raster.lines.push_back(line);
  }
}

SDL_Surface* LabelTextures::StyledLine(const std::string& text,
                                       const std::vector<TextLayout::Stretch>& stretches,
                                       int pixelSize, SDL_Color ink) {
  struct Piece {
    SDL_Surface* surface;
    int x;
  };
  std::vector<Piece> pieces;
  int pen = 0;
  int height = 0;
  std::size_t from = 0;
  for (const TextLayout::Stretch& stretch : stretches) {
    // `bytes` counts UTF-8 bytes, not characters. Stretches of 3 and 2 bytes cut "ab cd" into "ab
    // " and "cd". Their sum must not pass the text's length, or substr can throw.
    const std::string piece = text.substr(from, stretch.bytes);
    from += stretch.bytes;
    if (piece.empty()) {
      continue;
    }
    // Each stretch advances the pen by its measured width, as the layout measured the line
    // (signs the face lacks are drawn from the fallback face, in both).
    FontBook& book = measure->Book();
    const int advance = book.Width(piece, stretch.face, pixelSize);
    if (SDL_Surface* surface = book.Draw(piece, stretch.face, pixelSize, ink)) {
      pieces.push_back({surface, pen});
      height = std::max(height, surface->h);
    }
    // Moves on even when nothing was drawn, so the pieces after it keep their places.
    pen += advance;
  }
  // A slanted last piece can reach past its advance. With advances of 30 and 40 the pen ends at
  // 70, but a second surface 44 wide, placed at 30, needs 74.
  int width = pen;
  for (const Piece& p : pieces) {
    width = std::max(width, p.x + p.surface->w);
  }
  SDL_Surface* line =
      width > 0 && height > 0
          ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)
          : nullptr;
  if (line != nullptr) {
    // Clear in the ink's colour, so blending the stretches in keeps their edges' colour exact.
    SDL_FillRect(line, nullptr, SDL_MapRGBA(line->format, ink.r, ink.g, ink.b, 0));
    for (const Piece& p : pieces) {
      SDL_Rect at{p.x, 0, p.surface->w, p.surface->h};
      // Blended, not copied: the clear left edge of one piece must not wipe out the overhang of
      // the piece before it.
      SDL_SetSurfaceBlendMode(p.surface, SDL_BLENDMODE_BLEND);
      SDL_BlitSurface(p.surface, nullptr, line, &at);
    }
  }
  // The pieces are freed here whether or not the line surface could be made; the caller frees the
  // returned line.
  for (const Piece& p : pieces) {
    SDL_FreeSurface(p.surface);
  }
  return line;
}

SDL_Surface* LabelTextures::Rule(int width, int pixelSize, SDL_Color ink) {
  TTF_Font* font = measure->Book().Get(false, pixelSize);
  // As high as a line of the regular face, so the rule takes up a text line's room. Null, for a
  // width or height of zero, becomes a line without a texture in Render.
  const int height = font != nullptr ? TTF_FontHeight(font) : pixelSize;
  if (width <= 0 || height <= 0) {
    return nullptr;
  }
  SDL_Surface* line =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (line != nullptr) {
    SDL_FillRect(line, nullptr, SDL_MapRGBA(line->format, ink.r, ink.g, ink.b, 0));
    // A sixteenth of the size, at least one pixel: size 40 gives 2. In a height of 47 the bar then
    // starts at row (47 - 2) / 2 = 22.
    const int thickness = std::max(1, pixelSize / 16);
    SDL_Rect bar{0, (height - thickness) / 2, width, thickness};
    SDL_FillRect(line, &bar, SDL_MapRGBA(line->format, ink.r, ink.g, ink.b, 255));
  }
  return line;
}

void LabelTextures::Destroy(RasterText& raster) {
  for (auto& line : raster.lines) {
    if (line.texture != nullptr) {
      SDL_DestroyTexture(line.texture);
      ++generation;
    }
  }
  raster.lines.clear();
}

void LabelTextures::Sweep(std::uint64_t pass) {
  for (auto it = entries.begin(); it != entries.end();) {
    // Must be the pass number the last Get calls used; with another number every entry goes.
    if (it->second.usedOnPass != pass) {
      Destroy(it->second.raster);
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
}

} // namespace Orvanel::Platform::Sdl
