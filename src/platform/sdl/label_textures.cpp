#include "platform/sdl/label_textures.hpp"

#include "platform/sdl/ttf_text.hpp"

namespace Orvanel::Platform::Sdl {

LabelTextures::LabelTextures(SDL_Renderer* renderer, std::shared_ptr<TtfFontMeasure> measure)
    : renderer(renderer), measure(std::move(measure)) {}

LabelTextures::~LabelTextures() {
  for (auto& [label, entry] : entries) {
    Destroy(entry.raster);
  }
}

bool LabelTextures::Entry::Matches(const TextRequest& r) const {
  // The colour is drawn into the pixels (a tinted copy blends faster than tinting on each
  // frame); the alpha is applied when drawing.
  return pixelSize == r.pixelSize && fontSize == r.fontSize && wrapWidth == r.wrapWidth &&
         bold == r.bold && color.r == r.color.r && color.g == r.color.g && color.b == r.color.b &&
         text == r.text;
}

const RasterText& LabelTextures::Get(const Label& label, const TextRequest& request,
                                     std::uint64_t pass) {
  auto [found, made] = entries.try_emplace(&label);
  Entry& entry = found->second;
  entry.usedOnPass = pass;
  if (made || !entry.Matches(request)) {
    Render(entry, request);
  }
  return entry.raster;
}

void LabelTextures::Render(Entry& entry, const TextRequest& request) {
  Destroy(entry.raster);
  entry.text.assign(request.text);
  entry.fontSize = request.fontSize;
  entry.wrapWidth = request.wrapWidth;
  entry.bold = request.bold;
  entry.pixelSize = request.pixelSize;
  entry.color = {request.color.r, request.color.g, request.color.b, 255};
  // The lines the layout pass measured (the measure keeps them), so they fit the label's rect.
  const TextLayout& layout =
      measure->Layout(request.text, request.fontSize, request.wrapWidth, request.bold);
  entry.raster.lineHeight = layout.lineHeight;
  FontBook& book = measure->Book();
  SDL_Color ink{entry.color.r, entry.color.g, entry.color.b, 255};
  for (const std::string& text : layout.lines) {
    RasterLine line;
    if (!text.empty()) {
      if (SDL_Surface* surface = book.Draw(text, request.bold, request.pixelSize, ink)) {
        line.texture = SDL_CreateTextureFromSurface(renderer, surface);
        ++generation;
        line.width = surface->w;
        line.height = surface->h;
        SDL_FreeSurface(surface);
        if (line.texture != nullptr) {
          SDL_SetTextureBlendMode(line.texture, SDL_BLENDMODE_BLEND);
        }
      }
    }
    entry.raster.lines.push_back(line);
  }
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
    if (it->second.usedOnPass != pass) {
      Destroy(it->second.raster);
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
}

} // namespace Orvanel::Platform::Sdl
