#include "platform/web/web_front_end.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/assets.hpp"
#include "platform/core/canvas_walk.hpp"
#include "platform/log.hpp"
#include "platform/markup.hpp"
#include "platform/text.hpp"
#include "platform/web/js_bridge.hpp"

namespace {

// Widths and text are UTF-8; `face` is the drawing core's (1 bold, 2 italic, 4 underline).
EM_JS(double, orvanel_measure_text, (const char* text, int length, double size, int face),
      { return Orvanel.measureText(UTF8ToString(text, length), size, face); });

// The canvas's backing size in device pixels, made to follow its size in the page.
EM_JS(void, orvanel_canvas_size, (const char* id, int* width, int* height), {
  const size = Orvanel.canvasSize(UTF8ToString(id));
  HEAP32[width >> 2] = size[0];
  HEAP32[height >> 2] = size[1];
});

// The next input event: 0 none, 1 key (code in a), 2 tap (press at a, b; release at c, d in
// device pixels; e is 1 for a finger), 3 hidden, 4 shown, 5 a button of the page pressed (index in
// a), 6 the page's focus on one (index in a). Also says when a picture arrived (the frame must be
// drawn).
EM_JS(int, orvanel_next_event, (double* values), {
  const e = Orvanel.nextEvent();
  if (!e) {
    return 0;
  }
  for (let i = 1; i < e.length; i++) {
    HEAPF64[(values >> 3) + i - 1] = e[i];
  }
  return e[0];
});

EM_JS(int, orvanel_take_redraw, (), { return Orvanel.takeRedraw() ? 1 : 0; });
// 1 when a face that text was measured in while it loaded has arrived since the last call.
EM_JS(int, orvanel_take_faces_arrived, (), { return Orvanel.takeFacesArrived() ? 1 : 0; });
// 1 when the face ("bundled", "opendyslexic") is loaded and in use, 0 while it loads, -1 when it
// could not be loaded.
EM_JS(int, orvanel_use_font, (const char* face), { return Orvanel.useFont(UTF8ToString(face)); });

EM_JS(void, orvanel_draw_begin, (const char* id, double x, double y, double w, double h),
      { Orvanel.drawBegin(UTF8ToString(id), x, y, w, h); });
EM_JS(void, orvanel_draw_fill, (double x, double y, double w, double h, int rgba),
      { Orvanel.drawFill(x, y, w, h, rgba >>> 0); });
EM_JS(void, orvanel_draw_picture,
      (const char* key, double x, double y, double w, double h, int rgba),
      { Orvanel.drawPicture(UTF8ToString(key), x, y, w, h, rgba >>> 0); });
EM_JS(void, orvanel_draw_text,
      (const char* text, int length, double x, double y, double size, int face, int rgba),
      { Orvanel.drawText(UTF8ToString(text, length), x, y, size, face, rgba >>> 0); });
EM_JS(void, orvanel_open_page, (const char* address), { Orvanel.openPage(UTF8ToString(address)); });

} // namespace

namespace Orvanel::Platform::Web {
namespace {

constexpr float TapSlop = 40;

int Packed(Color c) {
  return static_cast<int>((static_cast<unsigned>(c.r) << 24) | (static_cast<unsigned>(c.g) << 16) |
                          (static_cast<unsigned>(c.b) << 8) | c.a);
}

// The canvas at one font size: the browser draws every character, taking the ones a face lacks
// from the next font in the list.
class CanvasRuns : public Core::IRunMeasure {
public:
  explicit CanvasRuns(float fontSize) : fontSize(fontSize) {}
  char32_t Drawn(char32_t c) override { return c; }
  float RunWidth(std::string_view run, int face) override {
    if (run.empty()) {
      return 0;
    }
    return static_cast<float>(
        orvanel_measure_text(run.data(), static_cast<int>(run.size()), fontSize, face));
  }

private:
  float fontSize;
};

} // namespace

// ---- text ----

const CanvasFontMeasure::Layout& CanvasFontMeasure::Lines(std::u16string_view text, float fontSize,
                                                          float wrapWidth, bool bold,
                                                          bool prose) const {
  // Prose without markup is laid out and drawn as plain text, as the window does.
  prose = prose && MayHoldMarkup(text);
  std::u16string key(text);
  key.push_back(prose ? u'p' : (bold ? u'b' : u'r'));
  for (float value : {fontSize, wrapWidth}) {
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    key.push_back(static_cast<char16_t>(bits >> 16));
    key.push_back(static_cast<char16_t>(bits & 0xFFFF));
  }
  if (auto found = cache.find(key); found != cache.end()) {
    return found->second;
  }
  if (cache.size() > 2048) {
    cache.clear(); // texts come and go with the passages
  }
  CanvasRuns runs(fontSize);
  const Core::MeasureScale scale{1, fontSize * font.lineSkipEm};
  Layout layout = prose
                      ? Core::LayOutProse(runs, text, wrapWidth, scale)
                      : Core::LayOutText(runs, text, wrapWidth, bold ? Core::Face::Bold : 0, scale);
  return cache.emplace(std::move(key), std::move(layout)).first->second;
}

void CanvasFontMeasure::Use(const Metrics& next) {
  font = next;
  cache.clear();
}

TextSize CanvasFontMeasure::Measure(std::u16string_view text, float fontSize, float wrapWidth,
                                    bool bold) const {
  return Lines(text, fontSize, wrapWidth, bold).size;
}

TextSize CanvasFontMeasure::MeasureProse(std::u16string_view text, float fontSize,
                                         float wrapWidth) const {
  return Lines(text, fontSize, wrapWidth, false, true).size;
}

// ---- the front end ----

struct WebFrontEnd::Command {
  enum class Kind : std::uint8_t { Fill, Picture, Text } kind = Kind::Fill;
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  int rgba = 0;
  int face = 0;
  std::string key;  // picture
  std::string text; // text, UTF-8
  bool operator==(const Command&) const = default;
};

// The drawing core's walk recorded as commands, drawn only when they differ from the last frame's.
class WebFrontEnd::Recorder : public Core::ICanvasPainter {
public:
  Recorder(std::vector<Command>& commands, const CanvasFontMeasure& font)
      : commands(commands), font(font) {}

  void Fill(const Rect& pixels, Color colour) override {
    commands.push_back(Box(Command::Kind::Fill, pixels, colour));
  }

  void Picture(const Image& image, const Rect& pixels) override {
    Command command = Box(Command::Kind::Picture, pixels, image.color);
    command.key = image.sprite->key;
    commands.push_back(std::move(command));
  }

  void Text(const Label& label, const Core::Viewport& view) override {
    const Core::LabelPlacement size = Core::PlaceLabel(label, view, 0);
    const CanvasFontMeasure::Layout& layout =
        font.Lines(label.text, label.fontSize, label.wrap ? size.box : 0, label.bold, label.markup);
    const Core::LabelPlacement place = Core::PlaceLabel(label, view, layout.lines.size());
    const float pixels = label.fontSize * place.pixelScale; // the size the text is drawn at
    const float ascent = label.fontSize * font.CurrentFont().ascentEm * place.pixelScale;
    for (std::size_t i = place.from; i < place.to; ++i) {
      const float top = place.LineTop(i, layout.lineHeight, label.lineSpacing);
      const bool styled = i < layout.segments.size();
      if (styled && layout.rules[i]) {
        // Across the line's box, as thick as the window draws it, in the middle of the line.
        const float width =
            (label.wrap && size.box > 0 ? size.box : label.fontSize * 8) * place.pixelScale;
        const float thick = std::max(1.0F, std::floor(pixels / 16));
        const float middle = top + (layout.lineHeight * place.pixelScale - thick) / 2;
        Fill({place.LineLeft(width, label.align), middle, width, thick}, label.color);
        continue;
      }
      if (layout.lines[i].empty()) {
        continue;
      }
      float pen = place.LineLeft(layout.widths[i] * place.pixelScale, label.align);
      if (!styled) {
        Line(layout.lines[i], pen, top + ascent, pixels, label.bold ? Core::Face::Bold : 0,
             label.color);
        continue;
      }
      std::size_t from = 0;
      for (const Core::TextLayout::Segment& segment : layout.segments[i]) {
        Line(layout.lines[i].substr(from, segment.bytes), pen, top + ascent, pixels, segment.face,
             label.color);
        from += segment.bytes;
        pen += segment.width * place.pixelScale;
      }
    }
  }

private:
  static Command Box(Command::Kind kind, const Rect& pixels, Color colour) {
    Command command;
    command.kind = kind;
    command.x = pixels.x;
    command.y = pixels.y;
    command.w = pixels.width;
    command.h = pixels.height;
    command.rgba = Packed(colour);
    return command;
  }

  void Line(std::string text, float x, float baseline, float pixels, int face, Color colour) {
    Command command;
    command.kind = Command::Kind::Text;
    command.x = x;
    command.y = baseline;
    command.h = pixels;
    command.rgba = Packed(colour);
    command.face = face;
    command.text = std::move(text);
    commands.push_back(std::move(command));
  }

  std::vector<Command>& commands;
  const CanvasFontMeasure& font;
};

WebFrontEnd::WebFrontEnd(std::string canvasId)
    : canvasId(std::move(canvasId)), font(std::make_shared<CanvasFontMeasure>()) {}

WebFrontEnd::~WebFrontEnd() = default;

Core::Viewport WebFrontEnd::CurrentViewport() const {
  int width = 0;
  int height = 0;
  orvanel_canvas_size(canvasId.c_str(), &width, &height);
  return Core::Letterbox(static_cast<float>(width), static_cast<float>(height));
}

void WebFrontEnd::Remeasure(Engine& engine) {
  font->Use(fontShown == "opendyslexic" ? CanvasFontMeasure::DyslexicFont
                                        : CanvasFontMeasure::BundledFont);
  Core::MeasureLabelsAgain(engine);
}

void WebFrontEnd::FollowFont(Engine& engine) {
  if (orvanel_take_faces_arrived() != 0) {
    Remeasure(engine); // a face text was measured in while it loaded is here
  }
  const std::string& wanted = engine.Screen().font;
  if (wanted == fontShown) {
    return;
  }
  int state = orvanel_use_font(wanted.c_str());
  if (state == 0) {
    return; // the old face until the new one has loaded
  }
  if (state < 0) {
    Log::Error("The font " + wanted + " cannot be shown: its file could not be loaded");
    engine.Screen().font = fontShown; // the switch says what is shown
    return;
  }
  fontShown = wanted;
  Remeasure(engine);
}

void WebFrontEnd::PollInput(Engine& engine) {
  FollowFont(engine);
  double values[5] = {};
  const Core::Viewport view = CurrentViewport();
  auto toCanvas = [&view](double x, double y) {
    return view.ToCanvas({static_cast<float>(x), static_cast<float>(y)});
  };
  for (int type = orvanel_next_event(values); type != 0; type = orvanel_next_event(values)) {
    switch (type) {
    case 1:
      engine.QueueKey(static_cast<Key>(static_cast<std::uint32_t>(values[0])));
      break;
    case 2: {
      if (values[4] != 0) {
        engine.Screen().touched = true; // key hints are for keyboards
      }
      Vec2 pressed = toCanvas(values[0], values[1]);
      Vec2 released = toCanvas(values[2], values[3]);
      if (Core::InsideCanvas(released) &&
          std::hypot(released.x - pressed.x, released.y - pressed.y) <= TapSlop) {
        engine.QueuePointer(released);
      }
      break;
    }
    case 5:
      reader.Press(engine, static_cast<int>(values[0]));
      break;
    case 6:
      reader.Focus(engine, static_cast<int>(values[0]));
      break;
    case 3:
    case 4:
      if (visible != (type == 4)) {
        visible = type == 4;
        engine.NotifyVisibility(visible);
      }
      break;
    default:
      break;
    }
  }
}

void WebFrontEnd::Render(Engine& engine) {
  commands.clear();
  const Core::Viewport view = CurrentViewport();
  // The letterbox's bars and the canvas's backing size are part of what is shown.
  Command frame;
  frame.x = view.left;
  frame.y = view.top;
  frame.w = view.scale;
  commands.push_back(frame);
  Recorder recorder(commands, *font);
  Core::DrawTree(engine, view, recorder);
  reader.Update(engine);
  bool arrived = orvanel_take_redraw() != 0;
  if (!arrived && commands == shown) {
    return; // a player reading a passage costs no drawing at all
  }
  orvanel_draw_begin(canvasId.c_str(), view.left, view.top, CanvasWidth * view.scale,
                     CanvasHeight * view.scale);
  for (std::size_t i = 1; i < commands.size(); ++i) {
    const Command& c = commands[i];
    switch (c.kind) {
    case Command::Kind::Fill:
      orvanel_draw_fill(c.x, c.y, c.w, c.h, c.rgba);
      break;
    case Command::Kind::Picture:
      orvanel_draw_picture(c.key.c_str(), c.x, c.y, c.w, c.h, c.rgba);
      break;
    case Command::Kind::Text:
      orvanel_draw_text(c.text.data(), static_cast<int>(c.text.size()), c.x, c.y, c.h, c.face,
                        c.rgba);
      break;
    }
  }
  shown.swap(commands);
}

bool WebFrontEnd::Screenshot(Engine& /*engine*/, const std::filesystem::path& file) {
  Log::Error("The screenshot " + file.string() +
             " cannot be written from the page: take it with the browser.");
  return false;
}

void WebBrowser::OpenURL(const std::string& address) {
  const std::string bundled = "file://" + assetsRoot + "/";
  std::string target;
  if (address.rfind(bundled, 0) == 0) {
    target = address.substr(bundled.size()); // beside the page: pages/terms.html
  } else if (address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0) {
    target = address;
  } else {
    Log::Error("Could not open " + address + ": the page opens only http and https addresses.");
    return;
  }
  orvanel_open_page(target.c_str());
  Log::Info("Opened " + address);
}

} // namespace Orvanel::Platform::Web
