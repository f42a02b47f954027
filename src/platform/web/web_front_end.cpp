/*
 * Turns the engine's object tree into drawing calls on a page canvas, and the page's events into
 * engine input. Render flattens the tree into a list of commands in device pixels and draws it
 * when it differs from the list last drawn or a picture has arrived. Both directions share one
 * viewport, the scale and bars that fit the game's canvas into the page: recording applies it and
 * input undoes it. Measuring and drawing text share one cached line layout, so a change of face
 * has to empty that cache and make the labels measure again.
 */
#include "platform/web/web_front_end.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/assets.hpp"
#include "platform/focus.hpp"
#include "platform/line_breaks.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/web/js_bridge.hpp"

namespace {

EM_JS(double, orvanel_measure_text, (const char16_t* text, int length, double size, int bold),
      { return Orvanel.measureText(Orvanel.str16(text, length), size, bold != 0); });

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
    // The pointer is a byte address, so it is divided by 8 to index the array of doubles. e[0] is
    // the type and goes back as the result, so e[1] lands in values[0].
    HEAPF64[(values >> 3) + i - 1] = e[i];
  }
  return e[0];
});

EM_JS(int, orvanel_take_redraw, (), { return Orvanel.takeRedraw() ? 1 : 0; });
// 1 when the face ("bundled", "opendyslexic") is loaded and in use, 0 while it loads, -1 when it
// could not be loaded.
EM_JS(int, orvanel_use_font, (const char* face), { return Orvanel.useFont(UTF8ToString(face)); });

EM_JS(void, orvanel_draw_begin, (const char* id, double x, double y, double w, double h),
      { Orvanel.drawBegin(UTF8ToString(id), x, y, w, h); });
// A colour arrives as a signed int, and >>> 0 makes it unsigned again: opaque red, 0xFF0000FF,
// comes in as -16776961 and goes on as 4278190335.
EM_JS(void, orvanel_draw_fill, (double x, double y, double w, double h, int rgba),
      { Orvanel.drawFill(x, y, w, h, rgba >>> 0); });
EM_JS(void, orvanel_draw_picture,
      (const char* key, double x, double y, double w, double h, int rgba),
      { Orvanel.drawPicture(UTF8ToString(key), x, y, w, h, rgba >>> 0); });
EM_JS(void, orvanel_draw_text,
      (const char16_t* text, int length, double x, double y, double size, int bold, int rgba),
      { Orvanel.drawText(Orvanel.str16(text, length), x, y, size, bold != 0, rgba >>> 0); });
EM_JS(void, orvanel_open_page, (const char* address), { Orvanel.openPage(UTF8ToString(address)); });

} // namespace

namespace Orvanel::Platform::Web {
namespace {

constexpr float TapSlop = 40;

// Red goes in the top byte, alpha in the lowest. The shifts are unsigned because a red of 128 or
// more reaches an int's sign bit.
int Packed(Color c) {
  return static_cast<int>((static_cast<unsigned>(c.r) << 24) | (static_cast<unsigned>(c.g) << 16) |
                          (static_cast<unsigned>(c.b) << 8) | c.a);
}

bool OnCanvas(const Rect& r) {
  return r.width > 0 && r.height > 0 && r.Intersects({0, 0, CanvasWidth, CanvasHeight});
}

bool InsideCanvas(Vec2 p) {
  return p.x >= 0 && p.x < CanvasWidth && p.y >= 0 && p.y < CanvasHeight;
}

float Width(std::u16string_view text, float fontSize, bool bold) {
  if (text.empty()) {
    return 0;
  }
  return static_cast<float>(
      orvanel_measure_text(text.data(), static_cast<int>(text.size()), fontSize, bold ? 1 : 0));
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

// The desktop window's line breaking, on UTF-16 text.
class LineBreaker {
public:
  LineBreaker(float fontSize, bool bold, float wrapWidth)
      : fontSize(fontSize), bold(bold), wrapWidth(wrapWidth) {}

  // Appends at least one line per paragraph, so an empty one still takes up its height. A line
  // grows while the whole candidate, blanks included, fits when measured as one string; a wrap
  // width of zero or less turns wrapping off.
  void Paragraph(const std::u16string& paragraph, CanvasFontMeasure::Layout& out) {
    if (wrapWidth <= 0 || Measure(paragraph) <= wrapWidth) {
      Emit(paragraph, out);
      return;
    }
    // Words end where the line breaking rules allow a break, without the blanks there.
    const std::vector<std::size_t> breaks = LineBreakOpportunities(paragraph);
    std::u16string line;
    std::size_t position = 0;
    bool emitted = false;
    while (position < paragraph.size()) {
      std::size_t wordStart = paragraph.find_first_not_of(u' ', position);
      if (wordStart == std::u16string::npos) {
        break;
      }
      // The first break strictly after the word's start, which gives the word at least one
      // character and so makes the loop advance. The search needs the breaks in ascending order.
      const auto opportunity = std::upper_bound(breaks.begin(), breaks.end(), wordStart);
      std::size_t wordEnd = opportunity == breaks.end() ? paragraph.size() : *opportunity;
      // Blanks before the break are left for the next pass, which picks them up as `spaces`. In
      // "ab cd" with a break at 3, the first word ends at 2 and the next pass finds one blank
      // before "cd".
      while (wordEnd > wordStart + 1 && paragraph[wordEnd - 1] == u' ') {
        --wordEnd;
      }
      std::u16string spaces = paragraph.substr(position, wordStart - position);
      std::u16string word = paragraph.substr(wordStart, wordEnd - wordStart);
      position = wordEnd;
      std::u16string candidate = line + spaces + word;
      if (Measure(candidate) <= wrapWidth) {
        line = std::move(candidate);
        continue;
      }
      // Blanks are dropped where a line wraps, but kept at the start of a paragraph as its indent.
      std::u16string next = line.empty() ? spaces + word : word;
      if (!line.empty()) {
        Emit(line, out);
        emitted = true;
      }
      line = BreakLongWord(next, out, emitted);
    }
    // A paragraph of blanks alone can get here with nothing emitted, and still gives one empty
    // line.
    if (!line.empty() || !emitted) {
      Emit(line, out);
    }
  }

private:
  float Measure(const std::u16string& text) const { return Width(text, fontSize, bold); }

  // Emits the full lines cut from the word and returns the rest, which either fits or is a single
  // character wider than the limit.
  std::u16string BreakLongWord(const std::u16string& word, CanvasFontMeasure::Layout& out,
                               bool& emitted) {
    std::u16string rest = word;
    while (Measure(rest) > wrapWidth) {
      std::u16string part;
      std::size_t i = 0;
      while (i < rest.size()) {
        // A surrogate pair moves as one, since half of it is not a character.
        std::size_t n = IsHighSurrogate(rest[i]) && i + 1 < rest.size() ? 2 : 1;
        std::u16string longer = part + rest.substr(i, n);
        // The first character is taken even when it is too wide; otherwise the part would stay
        // empty and the outer loop would never end.
        if (!part.empty() && Measure(longer) > wrapWidth) {
          break;
        }
        part = std::move(longer);
        i += n;
      }
      if (i >= rest.size()) {
        break;
      }
      Emit(part, out);
      emitted = true;
      rest = rest.substr(i);
    }
    return rest;
  }

  void Emit(const std::u16string& line, CanvasFontMeasure::Layout& out) const {
    out.lines.push_back(line);
    out.widths.push_back(Measure(line));
  }

  float fontSize;
  bool bold;
  float wrapWidth;
};

} // namespace

// ---- text ----

const CanvasFontMeasure::Layout& CanvasFontMeasure::Lines(std::u16string_view text, float fontSize,
                                                          float wrapWidth, bool bold) const {
  // The key is the text followed by five units: the weight, then the bits of both floats in
  // halves. A size of 24 is 0x41C00000 and adds 0x41C0 and 0x0000. The tail has a fixed length, so
  // different requests cannot share a key. The face is not in it, which is why Use clears the
  // cache.
  std::u16string key(text);
  key.push_back(bold ? u'b' : u'r');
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
  // Clearing ends the life of references returned earlier, so a caller must finish with one layout
  // before asking for another.
  if (cache.size() > 2048) {
    cache.clear(); // texts come and go with the passages
  }
  Layout layout;
  layout.lineHeight = fontSize * face.lineSkipEm;
  LineBreaker breaker(fontSize, bold, wrapWidth);
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(u'\n', start);
    std::u16string paragraph(text.substr(
        start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
    if (!paragraph.empty() && paragraph.back() == u'\r') {
      paragraph.pop_back();
    }
    breaker.Paragraph(paragraph, layout);
    if (end == std::u16string_view::npos) {
      break;
    }
    start = end + 1;
  }
  float widest = 0;
  for (float w : layout.widths) {
    widest = std::max(widest, w);
  }
  layout.size = {widest, layout.lineHeight * static_cast<float>(layout.lines.size())};
  return cache.emplace(std::move(key), std::move(layout)).first->second;
}

void CanvasFontMeasure::Use(const Face& next) {
  face = next;
  cache.clear();
}

TextSize CanvasFontMeasure::Measure(std::u16string_view text, float fontSize, float wrapWidth,
                                    bool bold) const {
  return Lines(text, fontSize, wrapWidth, bold).size;
}

// ---- the front end ----

struct WebFrontEnd::Command {
  enum class Kind : std::uint8_t { Fill, Picture, Text } kind = Kind::Fill;
  // Device pixels. For text, x and y are the left end of the baseline, h is the font size and w
  // stays 0.
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  int rgba = 0;
  bool bold = false;
  std::string key;     // picture
  std::u16string text; // text
  bool operator==(const Command&) const = default;
};

WebFrontEnd::WebFrontEnd(std::string canvasId)
    : canvasId(std::move(canvasId)), font(std::make_shared<CanvasFontMeasure>()) {}

// Defined here because destroying the vectors of Command needs the complete type, which the header
// only declares.
WebFrontEnd::~WebFrontEnd() = default;

WebFrontEnd::Viewport WebFrontEnd::CurrentViewport() const {
  int width = 0;
  int height = 0;
  orvanel_canvas_size(canvasId.c_str(), &width, &height);
  float scale =
      std::min(static_cast<float>(width) / CanvasWidth, static_cast<float>(height) / CanvasHeight);
  // A canvas without a size would give 0, and PollInput divides by the scale.
  if (scale <= 0) {
    scale = 1;
  }
  return {scale, (static_cast<float>(width) - CanvasWidth * scale) / 2,
          (static_cast<float>(height) - CanvasHeight * scale) / 2};
}

void WebFrontEnd::FollowFont(Engine& engine) {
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
    // This also makes the next poll return early, so the error is not logged at each poll.
    // `wanted` refers to this same string, so the message has to be built first.
    engine.Screen().font = fontShown; // the switch says what is shown
    return;
  }
  fontShown = wanted;
  font->Use(wanted == "opendyslexic" ? CanvasFontMeasure::DyslexicFace
                                     : CanvasFontMeasure::BundledFace);
  // Emptying the font's cache is not enough: each label keeps a measurement of its own.
  engine.Visit([](Object& o) {
    if (auto* label = dynamic_cast<Label*>(&o)) {
      label->measured.fontSize = -1; // measured with the old face
    }
  });
}

void WebFrontEnd::PollInput(Engine& engine) {
  FollowFont(engine);
  double values[5] = {};
  Viewport view = CurrentViewport();
  // The inverse of the mapping used when recording: with a scale of 2 and a left bar of 100,
  // device x 300 becomes canvas x 100.
  auto toCanvas = [&view](double x, double y) {
    return Vec2{(static_cast<float>(x) - view.left) / view.scale,
                (static_cast<float>(y) - view.top) / view.scale};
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
      // The distance is taken in canvas units, so the limit scales with the page: at a scale of
      // 0.5, a move of 20 device pixels is 40 units and still a tap. A release on the letterbox
      // bars is dropped.
      if (InsideCanvas(released) &&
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
      // Repeated events are swallowed: the engine hears of a change, not of each event.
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

void WebFrontEnd::RecordImage(const Image& image, const Viewport& view) {
  const Color& c = image.color;
  if (c.a == 0) {
    return;
  }
  const Rect& r = image.rectTransform().drawnRect();
  Command command;
  command.x = view.left + r.x * view.scale;
  command.y = view.top + r.y * view.scale;
  command.w = r.width * view.scale;
  command.h = r.height * view.scale;
  command.rgba = Packed(c);
  if (!image.sprite) {
    commands.push_back(std::move(command));
    return;
  }
  const Picture& picture = *image.sprite;
  if (picture.width <= 0 || picture.height <= 0) {
    return;
  }
  // The picture is fitted inside the box and centred: 200 by 100 in a box of 100 by 100 gives a
  // fit of 0.5, so it is drawn 100 by 50 and moved down by 25.
  if (image.preserveAspect) {
    float fit = std::min(command.w / static_cast<float>(picture.width),
                         command.h / static_cast<float>(picture.height));
    float w = static_cast<float>(picture.width) * fit;
    float h = static_cast<float>(picture.height) * fit;
    command.x += (command.w - w) / 2;
    command.y += (command.h - h) / 2;
    command.w = w;
    command.h = h;
  }
  command.kind = Command::Kind::Picture;
  // The list holds the key, not the pixels, so a picture that loads later leaves the commands
  // equal. That is why Render also asks the page whether one arrived.
  command.key = picture.key;
  commands.push_back(std::move(command));
}

void WebFrontEnd::RecordFocusRing(const Rect& button, const Viewport& view) {
  for (const RingBand& band : FocusRingBands(button)) {
    Command command;
    command.x = view.left + band.rect.x * view.scale;
    command.y = view.top + band.rect.y * view.scale;
    command.w = band.rect.width * view.scale;
    command.h = band.rect.height * view.scale;
    command.rgba = Packed(band.colour);
    commands.push_back(std::move(command));
  }
}

void WebFrontEnd::RecordLabel(const Label& label, const Viewport& view) {
  if (label.Shown().empty() || label.color.a == 0) {
    return;
  }
  const Rect& laid = label.rectTransform().rect();
  const Rect& drawn = label.rectTransform().drawnRect();
  // How much larger the object is drawn than it was laid out, taken from the height when there is
  // no width. Text is laid out unscaled and enlarged afterwards, so its line breaks do not shift
  // while the drawn scale changes.
  float objectScale = laid.width > 0 ? drawn.width / laid.width
                                     : (laid.height > 0 ? drawn.height / laid.height : 1);
  float pad = label.fitPadding;
  float box = laid.width - 2 * pad; // the width the layout wrapped at
  const CanvasFontMeasure::Layout& layout =
      font->Lines(label.Shown(), label.fontSize, label.wrap ? box : 0, label.bold);
  float pixelScale = view.scale * objectScale;
  float left = view.left + (drawn.x + pad * objectScale) * view.scale;
  float top = view.top + (drawn.y + pad * objectScale) * view.scale;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    // The index still counts an empty line, so the lines below keep their places.
    if (layout.lines[i].empty()) {
      continue;
    }
    float width = layout.widths[i];
    float x = 0;
    if (label.align == TextAlign::Center) {
      x = (box - width) / 2;
    } else if (label.align == TextAlign::Right) {
      x = box - width;
    }
    Command command;
    command.kind = Command::Kind::Text;
    command.x = left + x * pixelScale;
    // The baseline, not the top: at size 100 in the bundled face the second line sits 116.4 + 92.8
    // = 209.2 layout units below the padding.
    command.y = top + (static_cast<float>(i) * layout.lineHeight +
                       label.fontSize * font->CurrentFace().ascentEm) *
                          pixelScale;
    command.h = label.fontSize * pixelScale; // the size the line is drawn at
    command.rgba = Packed(label.color);
    command.bold = label.bold;
    command.text = layout.lines[i];
    commands.push_back(std::move(command));
  }
}

void WebFrontEnd::Render(Engine& engine) {
  commands.clear();
  Viewport view = CurrentViewport();
  // The letterbox's bars and the canvas's backing size are part of what is shown.
  Command frame;
  // The viewport rides in slot 0, with the scale in w, so a resize that changes it makes the lists
  // differ. It is not a rectangle to paint, and the drawing loop starts at 1.
  frame.x = view.left;
  frame.y = view.top;
  frame.w = view.scale;
  commands.push_back(frame);
  const Image* focused = engine.Focus().Ring();
  // Visiting order is painting order: what comes later covers what came before, so the ring goes
  // in straight after its button's image.
  engine.Visit([&](Object& o) {
    if (!OnCanvas(o.rectTransform().drawnRect())) {
      return;
    }
    if (const auto* label = dynamic_cast<const Label*>(&o)) {
      RecordLabel(*label, view);
    } else if (const auto* image = dynamic_cast<const Image*>(&o)) {
      RecordImage(*image, view);
      if (image == focused) {
        RecordFocusRing(image->rectTransform().drawnRect(), view);
      }
    }
  });
  // Comes before the early return below, so the reader is updated even when nothing is redrawn.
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
      orvanel_draw_text(c.text.data(), static_cast<int>(c.text.size()), c.x, c.y, c.h,
                        c.bold ? 1 : 0, c.rgba);
      break;
    }
  }
  // The list just drawn becomes the one to compare with; the old one is cleared and refilled by
  // the next Render.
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
