/*
 * Opens an SDL window, feeds its events to the engine as keys, taps and scrolls, and paints the
 * engine's objects into it. Positions cross three spaces: window coordinates, output pixels (which
 * differ on high-DPI displays) and canvas units, and a viewport worked out afresh from the current
 * output size links the last two. PollInput first brings fullscreen and font in line with what the
 * engine asks for, then drains the event queue. Render walks the objects into a draw list and
 * draws and presents only when that list reports a change; whatever may have spoiled the window's
 * contents invalidates the list. The two texture caches, the list and the renderer share one
 * lifetime and must be torn down in that order.
 */
#include "platform/sdl/window_front_end.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/assets.hpp"
#include "platform/focus.hpp"
#include "platform/log.hpp"
#include "platform/sdl/draw_list.hpp"
#include "platform/sdl/label_textures.hpp"
#include "platform/sdl/picture_textures.hpp"
#include "platform/sdl/ttf_text.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform::Sdl {
namespace {

// A press that moves further than this before it is released is a drag, not a tap.
constexpr float TapSlop = 40;
// One notch of a mouse wheel scrolls this many canvas units (three lines of passage text).
constexpr float WheelNotch = 150;

// Where the canvas sits in the renderer's output: letterboxed, centred, aspect kept.
struct Viewport {
  // Output pixels per canvas unit; left and top are the bars in pixels. An output of 1920 x 1080
  // gives min(1.78, 0.5625) = 0.5625, so the canvas is 607.5 pixels wide with left = 656.25 and
  // top = 0.
  float scale = 1;
  float left = 0;
  float top = 0;

  SDL_FRect ToPixels(const Rect& r) const {
    return {left + r.x * scale, top + r.y * scale, r.width * scale, r.height * scale};
  }
  // Undoes ToPixels for a point, so scale must not be zero, which Letterbox sees to. A point on
  // the bars comes out negative or beyond the canvas size; callers that care test it with
  // InsideCanvas.
  Vec2 ToCanvas(Vec2 pixel) const { return {(pixel.x - left) / scale, (pixel.y - top) / scale}; }
  SDL_Rect CanvasPixels() const {
    return {static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
            static_cast<int>(std::lround(CanvasWidth * scale)),
            static_cast<int>(std::lround(CanvasHeight * scale))};
  }
};

Viewport Letterbox(int outputWidth, int outputHeight) {
  float scale = std::min(static_cast<float>(outputWidth) / CanvasWidth,
                         static_cast<float>(outputHeight) / CanvasHeight);
  // An output with no width or height would give a scale of 0, and ToCanvas would then divide by
  // it.
  if (scale <= 0) {
    scale = 1;
  }
  return {scale, (static_cast<float>(outputWidth) - CanvasWidth * scale) / 2,
          (static_cast<float>(outputHeight) - CanvasHeight * scale) / 2};
}

// An object partly on the canvas still counts; one without area does not, wherever it lies.
bool OnCanvas(const Rect& r) {
  return r.width > 0 && r.height > 0 && r.Intersects({0, 0, CanvasWidth, CanvasHeight});
}

// The right and bottom edges are outside, so x = CanvasWidth is already on the bar.
bool InsideCanvas(Vec2 p) {
  return p.x >= 0 && p.x < CanvasWidth && p.y >= 0 && p.y < CanvasHeight;
}

// Tries the named keys first, then the keypad digits, then takes what is left as a character.
// Key::None means the engine is not told of the press.
Key KeyFromSdl(SDL_Keycode sym) {
  switch (sym) {
  case SDLK_RETURN:
  case SDLK_RETURN2:
  case SDLK_KP_ENTER:
    return Key::Enter;
  case SDLK_ESCAPE:
  case SDLK_AC_BACK: // a phone's back button
    return Key::Escape;
  case SDLK_BACKSPACE:
    return Key::Backspace;
  case SDLK_UP:
    return Key::Up;
  case SDLK_DOWN:
    return Key::Down;
  case SDLK_LEFT:
    return Key::Left;
  case SDLK_RIGHT:
    return Key::Right;
  case SDLK_TAB:
    return Key::Tab;
  case SDLK_PAGEUP:
    return Key::PageUp;
  case SDLK_PAGEDOWN:
    return Key::PageDown;
  case SDLK_HOME:
    return Key::Home;
  case SDLK_END:
    return Key::End;
  // SDL numbers the keypad digits 1 to 9 and then 0, so 0 cannot be reached by the offset used for
  // the others below, where keypad 5 gives '1' + 4 = '5'.
  case SDLK_KP_0:
    return KeyOf(U'0');
  default:
    break;
  }
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
    return KeyOf(static_cast<char32_t>(U'1' + (sym - SDLK_KP_1)));
  }
  // The mask bit marks keys that stand for no character, such as the function keys. Control codes,
  // delete and values past the last Unicode code point are refused too, so the cast below gets a
  // number within Unicode's range.
  if ((sym & SDLK_SCANCODE_MASK) != 0 || sym < 0x20 || sym == 0x7F || sym > 0x10FFFF) {
    return Key::None;
  }
  return KeyOf(static_cast<char32_t>(u_tolower(static_cast<UChar32>(sym))));
}

} // namespace

// The state behind the front end, and the owner of the window and renderer. Open fills it step by
// step and may drop it half built, so the destructor copes with null members. It may only be
// created once the video subsystem is up, because the destructor gives that back.
struct WindowFrontEnd::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::shared_ptr<TtfFontMeasure> measure;
  WindowOptions options;
  // The font name last put into effect; FollowFont acts only when the engine's wish differs from
  // it. It starts as the name for options.fonts, which Open loads.
  std::string fontShown = "bundled";
  std::unique_ptr<PictureTextures> pictures;
  std::unique_ptr<LabelTextures> texts;
  std::unique_ptr<DrawList> frame;
  // Counts the walks over the objects. Both texture caches get the same number with each request
  // of a walk and with the sweep that ends it.
  std::uint64_t pass = 0;
  std::uint64_t framesDrawn = 0;
  bool visible = true;
  // Where the left button went down, in canvas units; empty while it is up. Finger presses are
  // kept by finger id, so several fingers can tap or drag independently.
  std::optional<Vec2> mousePress;
  std::map<SDL_FingerID, Vec2> fingerPresses;
  // A press that moved beyond the tap slop drags: where it was last, to scroll by the motion.
  std::optional<Vec2> mouseDrag;
  std::map<SDL_FingerID, Vec2> fingerDrags;

  // Destroying a renderer frees its textures, so whatever holds textures goes first, then the
  // renderer, then its window. The font measure is shared, and resetting it gives up only this
  // share.
  ~Impl() {
    frame.reset();
    texts.reset();
    pictures.reset();
    if (renderer != nullptr) {
      SDL_DestroyRenderer(renderer);
    }
    if (window != nullptr) {
      SDL_DestroyWindow(window);
    }
    measure.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // SDL as a whole is shut down only when no subsystem is left running; audio started elsewhere,
    // for instance, keeps it alive.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
      SDL_Quit();
    }
  }

  Viewport CurrentViewport() const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    return Letterbox(w, h);
  }

  // Window coordinates (what mouse events carry) to canvas units.
  Vec2 WindowToCanvas(Vec2 point) const {
    int windowW = 0;
    int windowH = 0;
    int outputW = 0;
    int outputH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    SDL_GetRendererOutputSize(renderer, &outputW, &outputH);
    // Mouse events count in window coordinates, the renderer in pixels. With a 540 x 960 window
    // and a 1080 x 1920 output both factors are 2, so the point (270, 480) is pixel (540, 960). An
    // empty window falls back to 1 rather than dividing by zero.
    float sx = windowW > 0 ? static_cast<float>(outputW) / static_cast<float>(windowW) : 1;
    float sy = windowH > 0 ? static_cast<float>(outputH) / static_cast<float>(windowH) : 1;
    return CurrentViewport().ToCanvas({point.x * sx, point.y * sy});
  }

  // SDL reports a finger as a fraction of the window, 0 to 1 on each axis; scaling it to window
  // coordinates lets it share the mouse's path.
  Vec2 FingerToCanvas(float x, float y) const {
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    return WindowToCanvas({x * static_cast<float>(windowW), y * static_cast<float>(windowH)});
  }

  // Content follows the pointer: moving it up shows later lines.
  static void Drag(Engine& engine, Vec2 pressed, std::optional<Vec2>& last, Vec2 now) {
    if (!last) {
      if (std::hypot(now.x - pressed.x, now.y - pressed.y) <= TapSlop) {
        return;
      }
      // Starting from the press rather than the current point makes the first scroll cover the
      // distance already moved. A press at y = 1000 moved to 950 queues 50, and a further move to
      // 930 queues 20. From here on the slop is no longer tested.
      last = pressed;
    }
    // The scroll stays aimed at where the press began, so the same area keeps scrolling when the
    // pointer leaves it. Positive amounts go towards later lines.
    engine.QueueScroll(pressed, last->y - now.y);
    last = now;
  }

  // Queues a tap at the release point when it lies within the slop of the press. A release without
  // a known press, or one over the bars, does nothing.
  static void Release(Engine& engine, std::optional<Vec2> pressed, Vec2 released) {
    if (!pressed || !InsideCanvas(released)) {
      return;
    }
    if (std::hypot(released.x - pressed->x, released.y - pressed->y) <= TapSlop) {
      engine.QueuePointer(released);
    }
  }

  bool Fullscreen() const {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }

  // The window follows what the game asks for; what it became is what the game reads back.
  // The font the game asks for: text is measured and drawn anew with it.
  void FollowFont(Engine& engine) {
    const std::string& wanted = engine.Screen().font;
    if (wanted == fontShown) {
      return;
    }
    std::string error;
    // Any other name gets the default files, and is still recorded as the font shown once the
    // switch succeeds.
    const FontFiles& files = wanted == "opendyslexic" ? options.dyslexicFonts : options.fonts;
    if (!measure->Switch(files, options.fonts, error)) {
      // `wanted` refers to the engine's own string, so it must be logged before the next
      // assignment overwrites it. Putting the shown name back also stops the following polls from
      // repeating the failed switch.
      Log::Error("The font " + wanted + " cannot be shown: " + error);
      engine.Screen().font = fontShown; // the switch says what is shown
      return;
    }
    fontShown = wanted;
    // The cached label textures were drawn with the old font, so the whole cache is replaced.
    texts = std::make_unique<LabelTextures>(renderer, measure);
    engine.Visit([](Object& o) {
      if (auto* label = dynamic_cast<Label*>(&o)) {
        label->measured.fontSize = -1; // measured with the old font
      }
    });
    frame->Invalidate();
  }

  // Compares the wish with the window's actual state, not with an earlier wish. Reading the state
  // back after the attempt means a refused change is logged once and not retried at each poll.
  void FollowFullscreen(Engine& engine) {
    Engine::Display& display = engine.Screen();
    display.fullscreenAvailable = true;
    if (display.fullscreen != Fullscreen()) {
      if (SDL_SetWindowFullscreen(window, display.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) !=
          0) {
        Log::Error(std::string("The window could not change to or from fullscreen: ") +
                   SDL_GetError());
      }
      frame->Invalidate();
      display.fullscreen = Fullscreen();
    }
  }

  // Tells the engine only of real changes: a window that reports both hidden and minimised causes
  // one notification. Render relies on the flag to skip its work.
  void SetVisible(Engine& engine, bool value) {
    if (visible != value) {
      visible = value;
      engine.NotifyVisibility(value);
    }
  }

  void Handle(Engine& engine, const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
      engine.Quit();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      frame->Invalidate();
      break;
    case SDL_WINDOWEVENT:
      // Exposed, resized, shown again: what the window showed may be gone.
      frame->Invalidate();
      if (e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        SetVisible(engine, false);
      } else if (e.window.event == SDL_WINDOWEVENT_SHOWN ||
                 e.window.event == SDL_WINDOWEVENT_RESTORED ||
                 e.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
        SetVisible(engine, true);
      }
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      SetVisible(engine, false);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      frame->Invalidate();
      SetVisible(engine, true);
      break;
    case SDL_KEYDOWN:
      // The window's own keys are taken out first and never reach the engine. Other Ctrl
      // combinations arrive there as the bare key, since KeyFromSdl looks at no modifiers.
      if (e.key.keysym.sym == SDLK_q && (e.key.keysym.mod & KMOD_CTRL) != 0) {
        engine.Quit();
      } else if (e.key.keysym.sym == SDLK_F11) {
        // Auto-repeat would otherwise flip the window back and forth while F11 is held.
        if (e.key.repeat == 0) {
          // Negates what the window is, and applies it at once, so a second F11 in the same poll
          // starts from the result of the first.
          engine.Screen().fullscreen = !Fullscreen();
          FollowFullscreen(engine);
        }
      } else if (e.key.repeat == 0) {
        // Only the initial press gets here, so a held key is queued once.
        Key key = KeyFromSdl(e.key.keysym.sym);
        // SDL reports Shift+Tab as Tab with a modifier; the engine has a key of its own for it.
        if (key == Key::Tab && (e.key.keysym.mod & KMOD_SHIFT) != 0) {
          key = Key::BackTab;
        }
        if (key != Key::None) {
          engine.QueueKey(key);
        }
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      // Mouse events that SDL derives from touches are skipped here as well as being turned off by
      // the hint in Open, because the finger events already cover them.
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        mousePress =
            WindowToCanvas({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
        Release(engine, mousePress,
                WindowToCanvas({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}));
        // Cleared only after Release has read the press. A drag point left behind would make the
        // next press scroll from the old position without passing the slop.
        mousePress.reset();
        mouseDrag.reset();
      }
      break;
    case SDL_MOUSEMOTION:
      if (mousePress && e.motion.which != SDL_TOUCH_MOUSEID) {
        Drag(engine, *mousePress, mouseDrag,
             WindowToCanvas({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}));
      }
      break;
    case SDL_MOUSEWHEEL: {
      int x = 0;
      int y = 0;
      SDL_GetMouseState(&x, &y);
      // A flipped wheel reports the opposite sign, which is undone here. Turning the wheel towards
      // the user then gives -1 notch, queued below as +150, towards later lines.
      float notches = e.wheel.y * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0F : 1.0F);
      engine.QueueScroll(WindowToCanvas({static_cast<float>(x), static_cast<float>(y)}),
                         -notches * WheelNotch);
      break;
    }
    case SDL_FINGERMOTION:
      // A motion without a recorded press is ignored. Drag works on a local optional, which is
      // stored only if it was set, so a finger still within the slop has no entry in fingerDrags.
      if (auto found = fingerPresses.find(e.tfinger.fingerId); found != fingerPresses.end()) {
        std::optional<Vec2> last;
        if (auto drag = fingerDrags.find(e.tfinger.fingerId); drag != fingerDrags.end()) {
          last = drag->second;
        }
        Drag(engine, found->second, last, FingerToCanvas(e.tfinger.x, e.tfinger.y));
        if (last) {
          fingerDrags[e.tfinger.fingerId] = *last;
        }
      }
      break;
    case SDL_FINGERDOWN:
      engine.Screen().touched = true;
      fingerPresses[e.tfinger.fingerId] = FingerToCanvas(e.tfinger.x, e.tfinger.y);
      break;
    case SDL_FINGERUP: {
      std::optional<Vec2> pressed;
      if (auto found = fingerPresses.find(e.tfinger.fingerId); found != fingerPresses.end()) {
        // Copied out because erasing the entry invalidates what `found` points to. Both maps must
        // forget the finger, or a later touch with the same id would continue the old drag.
        pressed = found->second;
        fingerPresses.erase(found);
      }
      fingerDrags.erase(e.tfinger.fingerId);
      Release(engine, pressed, FingerToCanvas(e.tfinger.x, e.tfinger.y));
      break;
    }
    default:
      break;
    }
  }

  // ---- drawing ----

  void DrawFill(const Image& image, const Viewport& view) {
    const Color& c = image.color;
    if (c.a == 0) {
      return;
    }
    frame->Fill(view.ToPixels(image.rectTransform().drawnRect()), c);
  }

  void DrawImage(const Image& image, const Viewport& view) {
    if (!image.sprite) {
      DrawFill(image, view);
      return;
    }
    const Color& c = image.color;
    const Picture& picture = *image.sprite;
    // Besides saving work for an invisible picture, this keeps a zero width or height out of the
    // divisions below.
    if (c.a == 0 || picture.width <= 0 || picture.height <= 0) {
      return;
    }
    SDL_FRect dst = view.ToPixels(image.rectTransform().drawnRect());
    if (image.preserveAspect) {
      // The smaller ratio fits the whole picture inside, and the rest is split evenly. A 400 x 200
      // picture in a 300 x 300 box has fit = min(0.75, 1.5), becoming 300 x 150 and starting 75
      // pixels lower.
      float fit = std::min(dst.w / static_cast<float>(picture.width),
                           dst.h / static_cast<float>(picture.height));
      float w = static_cast<float>(picture.width) * fit;
      float h = static_cast<float>(picture.height) * fit;
      dst = {dst.x + (dst.w - w) / 2, dst.y + (dst.h - h) / 2, w, h};
    }
    // The pixels the renderer covers: it truncates each of x, y, w and h.
    SDL_Rect covered{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                     static_cast<int>(dst.h)};
    PictureTextures::Drawable drawable = pictures->Get(image.sprite, {covered.w, covered.h}, pass);
    frame->Copy(drawable.texture, dst, drawable.exact, drawable.opaque, c);
  }

  void DrawLabel(const Label& label, const Viewport& view) {
    if (label.Shown().empty() || label.color.a == 0) {
      return;
    }
    const Rect& laid = label.rectTransform().rect();
    const Rect& drawn = label.rectTransform().drawnRect();
    // How much the object is enlarged on screen against its layout: 400 laid out and 440 drawn
    // gives 1.1. The height serves for a label without width, and 1 for one with neither.
    float objectScale = laid.width > 0 ? drawn.width / laid.width
                                       : (laid.height > 0 ? drawn.height / laid.height : 1);
    float pad = label.fitPadding;
    float box = laid.width - 2 * pad; // the width the layout wrapped at
    float pixelScale = view.scale * objectScale;
    // The wrap width and font size are in layout units, while the pixel size includes the window's
    // and the object's scale. A size of 40 at view scale 0.5 and object scale 1.1 passes 22 to
    // PixelSize. A wrap width of 0 stands for no wrapping.
    TextRequest request{label.text,
                        label.fontSize,
                        label.wrap ? box : 0,
                        label.bold,
                        PixelSize(label.fontSize * pixelScale),
                        label.color,
                        label.markup};
    const RasterText& raster = texts->Get(label, request, pass);
    float boxPixels = box * pixelScale;
    float left = view.left + (drawn.x + pad * objectScale) * view.scale;
    float top = view.top + (drawn.y + pad * objectScale) * view.scale;
    // A label that scrolls inside its area shows the window of lines from its first line on.
    std::size_t from = 0;
    std::size_t to = raster.lines.size();
    if (label.maxLines > 0 && label.lineCount > label.maxLines) {
      // Clamping keeps the range valid whatever firstLine holds. With 12 lines and maxLines 5,
      // firstLine 3 shows indices 3 to 7, a negative one starts at 0, and 20 gives an empty range.
      from = std::min(static_cast<std::size_t>(std::max(0, label.firstLine)), to);
      to = std::min(to, from + static_cast<std::size_t>(label.maxLines));
    }
    for (std::size_t i = from; i < to; ++i) {
      const RasterLine& line = raster.lines[i];
      // A line without a texture draws nothing but keeps its height, since the lines below are
      // placed by index.
      if (line.texture == nullptr) {
        continue;
      }
      auto width = static_cast<float>(line.width);
      float x = left;
      // In a box of 200 pixels a line of 120 starts 40 in when centred and 80 in when
      // right-aligned.
      if (label.align == TextAlign::Center) {
        x = left + (boxPixels - width) / 2;
      } else if (label.align == TextAlign::Right) {
        x = left + boxPixels - width;
      }
      // Counted from the first line shown, so a scrolled label still begins at its top edge.
      float lineTop =
          static_cast<float>(i - from) * raster.lineHeight * label.lineSpacing * pixelScale;
      SDL_FRect dst{x, top + lineTop, width, static_cast<float>(line.height)};
      // The colour is in the text's pixels.
      frame->Copy(line.texture, dst, false, false, {255, 255, 255, label.color.a});
    }
  }

  // The scene's picture over the whole window, veiled so the canvas stands out; only where the
  // window is wider than the canvas, which leaves bars at its sides.
  void RecordBackdrop(const Image& image, const Viewport& view) {
    // Bars only above and below leave left at 0, and a side bar narrower than a pixel is not worth
    // a backdrop.
    if (!image.sprite || view.left < 1) {
      return;
    }
    SDL_Point output{0, 0};
    SDL_GetRendererOutputSize(renderer, &output.x, &output.y);
    PictureTextures::Drawable drawable = pictures->Veiled(image.sprite, output, pass);
    frame->Backdrop(drawable.texture,
                    {0, 0, static_cast<float>(output.x), static_cast<float>(output.y)}, true,
                    Colors::White);
  }

  // Records the frame; the caller draws it (or not, when it is what the window shows).
  void RecordTree(Engine& engine) {
    // Must come before any texture is requested, so that this walk's requests carry the new
    // number.
    ++pass;
    // What the visit needs, held in one place: a visitor that captures a single reference is
    // kept inside the std::function, so an idle frame allocates nothing.
    struct Visit {
      Impl& impl;
      Viewport view;
      const Image* focused;
    } visit{*this, CurrentViewport(), engine.Focus().Ring()};
    frame->Begin(visit.view.CanvasPixels());
    engine.Visit([&visit](Object& o) {
      // An object off the canvas requests no textures in this walk. This holds for the backdrop
      // too: its image must touch the canvas for the bars to be filled.
      if (!OnCanvas(o.rectTransform().drawnRect())) {
        return;
      }
      if (const auto* label = dynamic_cast<const Label*>(&o)) {
        visit.impl.DrawLabel(*label, visit.view);
      } else if (const auto* image = dynamic_cast<const Image*>(&o)) {
        if (image->backdrop) {
          visit.impl.RecordBackdrop(*image, visit.view);
        }
        visit.impl.DrawImage(*image, visit.view);
        // Over the button, under its caption and key hint.
        if (image == visit.focused) {
          visit.impl.DrawFocusRing(image->rectTransform().drawnRect(), visit.view);
        }
      }
    });
    // Only after the whole walk has each visible object made its requests; a sweep before that
    // would judge the textures too early.
    texts->Sweep(pass);
    pictures->Sweep(pass);
  }

  void DrawFocusRing(const Rect& button, const Viewport& view) {
    for (const RingBand& band : FocusRingBands(button)) {
      frame->Fill(view.ToPixels(band.rect), band.colour);
    }
  }

  // One number for both caches. The draw list gets it along with the recorded commands, so a
  // change in either cache's count can cause a redraw even when the commands are the same.
  std::uint64_t TextureGeneration() const { return texts->Generation() + pictures->Generation(); }
};

WindowFrontEnd::WindowFrontEnd(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
// Defined here, where Impl is complete; the header only declares it, and unique_ptr could not
// delete it there.
WindowFrontEnd::~WindowFrontEnd() = default;

namespace {

// One variable is enough, and one set to an empty string counts as unset.
bool HasDisplay() {
  for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      return true;
    }
  }
  return false;
}

// The canvas scaled to fit the display, with a margin for the desktop's panels.
void DefaultWindowSize(int& width, int& height) {
  SDL_Rect bounds{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
    // Half the canvas in each direction, for when SDL cannot tell the usable area.
    width = 540;
    height = 960;
    return;
  }
  float scale = std::min(0.9F * static_cast<float>(bounds.w) / CanvasWidth,
                         0.9F * static_cast<float>(bounds.h) / CanvasHeight);
  // A usable area of 1920 x 1040 gives min(1.6, 0.4875), so a window of about 526 x 936. The lower
  // limits are a tenth of the canvas, the same as the minimum size Open sets on the window.
  width = std::max(108, static_cast<int>(CanvasWidth * scale));
  height = std::max(192, static_cast<int>(CanvasHeight * scale));
}

} // namespace

// Each failure sets `error` and returns null. Once Impl exists, dropping it undoes the steps
// already taken, so the early returns need no cleanup of their own.
std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(const WindowOptions& options,
                                                     std::string& error) {
  if (!HasDisplay()) {
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  // Touch is handled as touch; SDL's copies of it as mouse events would click twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // SDL reads this hint when a texture is created, so it has to be set before the caches make
  // theirs.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display (") + SDL_GetError() + ")";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->measure = TtfFontMeasure::Open(options.fonts, error);
  if (!impl->measure) {
    return nullptr;
  }
  int width = options.width;
  int height = options.height;
  // Both sizes must be given: 800 x 0 discards the 800 as well.
  if (width <= 0 || height <= 0) {
    DefaultWindowSize(width, height);
  }
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                      (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (impl->window == nullptr) {
    error = std::string("no window could be opened (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_SetWindowMinimumSize(impl->window, 108, 192);
  impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
  // The first attempt lets SDL choose; if that fails, the software renderer is asked for by name.
  if (impl->renderer == nullptr) {
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (impl->renderer == nullptr) {
    error = std::string("no renderer could be created (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(impl->renderer, &info);
  impl->pictures = std::make_unique<PictureTextures>(impl->renderer, impl->window,
                                                     (info.flags & SDL_RENDERER_SOFTWARE) != 0);
  impl->texts = std::make_unique<LabelTextures>(impl->renderer, impl->measure);
  // Needs the picture cache to exist already, because it takes its opaque pixel format from it.
  impl->frame = std::make_unique<DrawList>(impl->renderer, impl->pictures->OpaqueFormat(),
                                           (info.flags & SDL_RENDERER_SOFTWARE) != 0);
  Log::Info(std::string("Window front end: ") + SDL_GetCurrentVideoDriver() + " video, " +
            info.name + " renderer, " + std::to_string(width) + "x" + std::to_string(height) + ".");
  // The constructor is private, which puts it out of reach of make_unique.
  return std::unique_ptr<WindowFrontEnd>(new WindowFrontEnd(std::move(impl)));
}

// The engine's wishes are applied before the events, so an F11 handled in this poll toggles from
// the state the engine had asked for.
void WindowFrontEnd::PollInput(Engine& engine) {
  impl->FollowFullscreen(engine);
  impl->FollowFont(engine);
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    impl->Handle(engine, event);
  }
}

void WindowFrontEnd::Render(Engine& engine) {
  // A hidden window is not even walked, so `pass` and the caches stand still until it is shown
  // again.
  if (!impl->visible) {
    return;
  }
  impl->RecordTree(engine);
  // The generation is read after recording, since the walk may have created textures. The walk
  // itself runs on each visible frame; what an unchanged frame saves is the drawing and
  // presenting.
  if (impl->frame->Changed(impl->TextureGeneration())) {
    impl->frame->Draw(impl->TextureGeneration());
    SDL_RenderPresent(impl->renderer);
    ++impl->framesDrawn;
  }
}

// Screenshots draw and present too, but are not counted here.
std::uint64_t WindowFrontEnd::FramesDrawn() const {
  return impl->framesDrawn;
}

void WindowFrontEnd::RedrawNextFrame() {
  impl->frame->Invalidate();
}

// Shares the object that FollowFont switches in place, so a holder measures with the new font
// without asking again.
std::shared_ptr<const IFontMeasure> WindowFrontEnd::FontMeasure() const {
  return impl->measure;
}

Vec2 WindowFrontEnd::WindowToCanvas(Vec2 windowPixel) const {
  return impl->WindowToCanvas(windowPixel);
}

// Walks and draws even when the window is hidden, as it does not look at `visible`. Returns false,
// with the reason logged, if the surface, the read-back or the saving fails.
bool WindowFrontEnd::Screenshot(Engine& engine, const std::filesystem::path& file) {
  impl->RecordTree(engine);
  impl->frame->Invalidate(); // the target is read back: draw it whatever the window shows
  impl->frame->Draw(impl->TextureGeneration());
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(impl->renderer, &w, &h);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  bool ok =
      surface != nullptr && SDL_RenderReadPixels(impl->renderer, nullptr, SDL_PIXELFORMAT_RGBA32,
                                                 surface->pixels, surface->pitch) == 0;
  if (ok) {
    // Read back from an opaque target: make the picture opaque whatever the driver left there.
    auto* bytes = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // RGBA32 stores the bytes as red, green, blue, alpha on any byte order, so alpha is the
        // fourth. Rows are pitch bytes apart, which may exceed w * 4: with a pitch of 400, pixel
        // (2, 1) has its alpha at 400 + 8 + 3 = 411.
        bytes[static_cast<std::size_t>(y) * surface->pitch + static_cast<std::size_t>(x) * 4 + 3] =
            255;
      }
    }
    ok = IMG_SavePNG(surface, file.c_str()) == 0;
  }
  if (!ok) {
    Log::Error("Screenshot " + file.string() + " could not be written: " + SDL_GetError());
  }
  if (surface != nullptr) {
    SDL_FreeSurface(surface);
  }
  // Presenting has to wait until the pixels are read, because the back buffer's contents are
  // undefined afterwards. It is still needed, since the draw list now takes this frame as drawn
  // and the next Render may skip it.
  SDL_RenderPresent(impl->renderer);
  return ok;
}

} // namespace Orvanel::Platform::Sdl
