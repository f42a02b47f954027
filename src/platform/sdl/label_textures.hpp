#pragma once
// The window's textures of label text: one per line, drawn in the label's colour at the size in
// pixels it is shown at. Kept per label and compared with it in place on every frame, so a label
// whose text, size and colour stay the same costs no allocation and no rendering. Main thread only.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sdl/font_measure.hpp"
#include "platform/sdl/ttf_text.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform::Sdl {

struct RasterLine {
  SDL_Texture* texture = nullptr; // null for an empty line
  int width = 0;
  int height = 0;
};

struct RasterText {
  std::vector<RasterLine> lines;
  float lineHeight = 0; // in layout units
};

// What a label's text is drawn from; equal requests give the same raster.
struct TextRequest {
  std::u16string_view text;
  float fontSize = 0;
  float wrapWidth = 0; // in layout units; 0: only at line breaks
  bool bold = false;
  int pixelSize = 1;
  Color color;
  bool prose = false; // story prose read as markup
};

class LabelTextures {
public:
  LabelTextures(SDL_Renderer* renderer, std::shared_ptr<TtfFontMeasure> measure);
  ~LabelTextures();
  LabelTextures(const LabelTextures&) = delete;
  LabelTextures& operator=(const LabelTextures&) = delete;

  const RasterText& Get(const Label& label, const TextRequest& request, std::uint64_t pass);
  // After a pass: drops the textures of labels not drawn on it.
  void Sweep(std::uint64_t pass);
  // Counts textures made and destroyed: a new texture may take a destroyed one's address.
  std::uint64_t Generation() const { return generation; }

private:
  struct Entry {
    std::u16string text;
    float fontSize = 0;
    float wrapWidth = 0;
    bool bold = false;
    int pixelSize = 0;
    Color color;
    bool prose = false;
    RasterText raster;
    std::uint64_t usedOnPass = 0;
    bool Matches(const TextRequest& r) const;
  };

  void Render(Entry& entry, const TextRequest& request);
  // One line of styled prose: its segments drawn each in its face, side by side.
  SDL_Surface* StyledLine(const std::string& text, const std::vector<TextLayout::Segment>& segments,
                          int pixelSize, SDL_Color ink);
  // A rule across `width` pixels, centred in a line's height.
  SDL_Surface* Rule(int width, int pixelSize, SDL_Color ink);
  void Destroy(RasterText& raster);

  SDL_Renderer* renderer;
  std::shared_ptr<TtfFontMeasure> measure;
  std::unordered_map<const Label*, Entry> entries;
  std::uint64_t generation = 0;
};

} // namespace Orvanel::Platform::Sdl
