#pragma once
// The game engine: an object tree with first-frame and per-frame calls, scenes loaded by key in
// single mode, objects kept alive across scenes, one clock in integer ticks and a time scale.
//
// Frame order: input -> first-frame calls -> per-frame calls -> main-thread jobs and sequences
// whose wait is over -> tweens -> destruction -> layout -> render.
//
// Every object carries a rectangle (RectTransform) in the 1080 x 1920 portrait canvas. Anchors and
// pivots are fractions of the parent's rect with y = 1 at the top (anchoredPosition.y > 0 moves
// up); the laid-out rect is in canvas units with the origin at the top-left and y growing down.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sequence.hpp"
#include "platform/tasks.hpp"

namespace Orvanel::Platform {

using Ticks = std::int64_t;
inline constexpr Ticks TicksPerSecond = 60'000'000; // 1/60 s is exactly 1,000,000 ticks
inline constexpr Ticks FixedStep = TicksPerSecond / 60;
Ticks SecondsToTicks(double seconds);
double TicksToSeconds(Ticks ticks);

inline constexpr float CanvasWidth = 1080;
inline constexpr float CanvasHeight = 1920;

struct Vec2 {
  float x = 0;
  float y = 0;
  bool operator==(const Vec2&) const = default;
};

struct Rect {
  float x = 0; // left, canvas units
  float y = 0; // top, canvas units (y grows down)
  float width = 0;
  float height = 0;
  bool Contains(Vec2 point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
  }
  bool Intersects(const Rect& o) const {
    return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
  }
};

class Object;
class Engine;
class TweenRunner;
class IAssets;
class IFontMeasure;
class IBrowser;

class RectTransform {
public:
  Vec2 anchorMin{0.5F, 0.5F};
  Vec2 anchorMax{0.5F, 0.5F};
  Vec2 pivot{0.5F, 0.5F};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  float scale = 1; // uniform, around the pivot; applies to the subtree when drawn

  // The laid-out rect (as of the last layout pass), without scale.
  const Rect& rect() const { return laidOut; }
  // The rect as drawn: scales of this rectangle and its ancestors applied.
  const Rect& drawnRect() const { return drawn; }

  // Convenience for authoring.
  void SetAnchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  void Stretch() { // fill the parent
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
  }

  Object& owner() const { return *ownerObject; }

private:
  friend class Object;
  friend class Engine;
  Object* ownerObject = nullptr;
  Rect laidOut;
  Rect drawn;
};

// Base of everything in the tree. Construct only through Engine::Create / Object::AddChild:
// the base constructor links the new object into its parent, so a constructor (the creation step)
// may already use engine(), parent() and create children of its own.
class Object {
public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  virtual void Start() {}     // first frame after creation (while active)
  virtual void Update() {}    // every frame while active
  virtual void OnDestroy() {} // before the object and its subtree go

  Engine& engine() const { return *ownerEngine; }
  Object* parent() const { return parentObject; }
  const std::vector<std::unique_ptr<Object>>& children() const { return childObjects; }
  RectTransform& rectTransform() { return rectangle; }
  const RectTransform& rectTransform() const { return rectangle; }

  template <class T, class... Args> T& AddChild(Args&&... args);

  bool activeSelf() const { return active; }
  bool activeInHierarchy() const;
  void SetActive(bool value) { active = value; }

  // Destroys this object (and its subtree) at the end of the frame, or after `delaySeconds`
  // of game time. Its sequences stop and the tweens on its rectangles are killed.
  void Destroy(double delaySeconds = 0);
  bool destroyRequested() const { return destroyPending; }

  // Keeps this object (and its subtree) when a scene is loaded. Moves it to the root.
  void DontDestroyOnLoad();
  bool keptAlive() const { return kept; }

  // Timed sequences bound to this object: destroying it stops them.
  SequenceRef StartSequence(Sequence sequence);
  void StopAllSequences();

  // A copy of this object made by its template factory (set by the screen author).
  using Factory = std::function<Object&(Object& parent)>;
  void SetTemplateFactory(Factory factory) { templateFactory = std::move(factory); }
  bool IsTemplate() const { return static_cast<bool>(templateFactory); }
  template <class T> static T& Instantiate(const T& original, Object& newParent);

  std::string name; // for logs and the debug tree
  // Draw and hit-test order: later siblings are on top. Layout and drawing skip inactive objects.

private:
  friend class Engine;
  Engine* ownerEngine = nullptr;
  Object* parentObject = nullptr;
  std::vector<std::unique_ptr<Object>> childObjects;
  RectTransform rectangle;
  Factory templateFactory;
  bool active = true;
  bool started = false;
  bool destroyPending = false;
  bool kept = false;
  std::uint64_t serial = 0;
};

enum class Key : std::uint32_t {
  None = 0,
  Enter = 0x110001,
  Escape,
  Backspace,
  Up,
  Down,
  Left,
  Right,
  Tab,
  PageUp,
  PageDown,
  Home,
  End,
  BackTab, // Shift+Tab
  // Printable keys are their lower-case Unicode scalar value: Key{'1'}, Key{'d'}.
};
constexpr Key KeyOf(char32_t c) {
  return static_cast<Key>(c);
}
std::string KeyName(Key key);

class Button;
class KeyboardFocus;

class Engine {
public:
  struct Services {
    std::shared_ptr<IAssets> assets;          // required for pictures
    std::shared_ptr<const IFontMeasure> font; // default: a fixed-width measure
    std::shared_ptr<IBrowser> browser;        // default: records the addresses opened
    unsigned workerThreads = 2;
  };

  Engine();
  explicit Engine(Services services);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine running on this thread (the last one created and not yet destroyed).
  static Engine& Current();
  static bool HasCurrent();

  // Objects.
  template <class T, class... Args> T& Create(Args&&... args); // a root object
  template <class T, class... Args> T& CreateChild(Object& parent, Args&&... args);
  const std::vector<std::unique_ptr<Object>>& Roots() const { return roots; }
  RectTransform& Canvas() { return canvas; }
  // Visits active objects in draw order (parents before children, earlier siblings first).
  void Visit(const std::function<void(Object&)>& visitor);

  // Scenes: `build` authors the scene's objects. Loading destroys every root not kept alive,
  // at the start of the next frame, then builds the scene.
  void AddScene(std::string key, std::function<void(Engine&)> build);
  Future<Done> LoadScene(const std::string& key);
  const std::string& ActiveScene() const { return activeScene; }

  // Time.
  void SetTargetFrameRate(int framesPerSecond) { targetFrameRate = framesPerSecond; }
  int TargetFrameRate() const { return targetFrameRate; }
  void SetTimeScale(double scale);
  double TimeScale() const { return timeScale; }
  // A factor on game time beside the time scale, for playing something faster than written (a
  // passage change hurried or skipped); 1 normally. Pausing (time scale 0) still stops time.
  void SetSpeed(double factor);
  double Speed() const { return speed; }
  // Game time as the reader lives it: paused with the time scale, not hurried by the speed (what
  // floats beside the counters keeps its pace while a transition is skipped).
  Ticks ReaderNow() const { return readerTime; }
  Ticks Now() const { return gameTime; } // game time, scaled
  Ticks RealNow() const { return realTime; }
  double TimeSeconds() const { return TicksToSeconds(gameTime); }
  std::uint64_t FrameCount() const { return frameCount; }

  // Runs one frame that advances real time by `realDelta` (game time by realDelta * scale).
  void Step(Ticks realDelta = FixedStep);
  void RunFrames(int frames);  // fixed 1/60 s steps
  void RunFor(double seconds); // fixed steps until that much real time has passed
  // Fixed steps until `done` holds (checked after each frame) or `maxSeconds` real time passed.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 60);

  // Input. Queued input is handled in the input phase of the next frame.
  void QueueKey(Key key);
  void QueuePointer(Vec2 canvasPoint);
  // Immediate forms (scripted play and tests).
  bool PressKey(Key key); // a visible button with this shortcut, else the key handlers
  // Clicks the topmost button there, unless something covers it. The rest of a double click (more
  // clicks on the same spot, each within the double-click time of the last) is for buttons only,
  // never the pointer handlers; after a click that hid its button (a panel's Close) it is for
  // nothing: it does not reach what lay beneath the panel.
  bool PointerAt(Vec2 canvasPoint);
  static constexpr double DoubleClickSeconds = 0.5;
  static constexpr float DoubleClickReach = 60; // layout units around the first click
  bool Click(Button& button);                   // clicks when active in hierarchy and interactable
  int AddKeyHandler(std::function<bool(Key)> handler); // handlers return true when they used it
  void RemoveKeyHandler(int id);
  // A tap that no button took: on nothing, on a picture, or on a button that cannot be pressed
  // now (`hit`: the topmost raycast target there, or null). Handlers return true when they used it.
  int AddPointerHandler(std::function<bool(Vec2, Object* hit)> handler);
  void RemovePointerHandler(int id);
  // A wheel turn or a drag at a canvas point: `delta` canvas units towards later content.
  void QueueScroll(Vec2 canvasPoint, float delta);
  bool Scroll(Vec2 canvasPoint, float delta);
  int AddScrollHandler(std::function<bool(Vec2 point, float delta)> handler);
  void RemoveScrollHandler(int id);
  // While set, every key goes to `grab` before any button or handler (a box being typed in);
  // an empty function ends it.
  void SetKeyGrab(std::function<bool(Key)> grab) { keyGrab = std::move(grab); }
  // Buttons a player can reach now, in draw order: active, interactable, on the canvas, uncovered.
  std::vector<Button*> ReachableButtons();
  // The topmost raycast target at a canvas point (what a tap there lands on), or null.
  Object* TargetAt(Vec2 canvasPoint);
  // Keyboard focus over the reachable buttons (platform/focus.hpp): PressKey gives it Enter and
  // Space first, and the navigation keys that neither a shortcut nor a key handler took; a
  // pointer press hides its ring.
  KeyboardFocus& Focus() { return *focus; }

  // The window was hidden (minimised) or shown again.
  int AddVisibilityHandler(std::function<void(bool visible)> handler);
  void RemoveVisibilityHandler(int id);
  void NotifyVisibility(bool visible);

  void Quit() { quitRequested = true; }
  bool QuitRequested() const { return quitRequested; }

  // What the front end offers beside drawing: a window can cover the screen (the game asks with
  // SetFullscreen, the window follows; F11 there changes it too), and a touch screen was used
  // (key hints are for keyboards).
  struct Display {
    bool fullscreenAvailable = false;
    bool fullscreen = false;
    bool touched = false;
    // The font a window draws with: "bundled" or "opendyslexic" (the window follows a change).
    std::string font = "bundled";
    // The front end prints text as it is (a terminal): no size, face, line spacing or key badges
    // of the game's own.
    bool plainText = false;
  };
  Display& Screen() { return display; }
  const Display& Screen() const { return display; }

  // Facilities.
  Scheduler& Sequences() { return *scheduler; }
  TweenRunner& Tweens() { return *tweens; }
  TaskSystem& Tasks() { return *tasks; }
  IAssets& Assets();
  const IFontMeasure& Font() const { return *services.font; }
  IBrowser& Browser() { return *services.browser; }

  // Layout pass (run every frame; tests may call it after changing rectangles).
  void Layout();

private:
  friend class Object;
  struct Construction {
    Engine* engine;
    Object* parent;
  };
  static thread_local Construction construction;

  template <class T, class... Args> T& Make(Object* parent, Args&&... args);
  void Register(Object& object);
  void RunStarts();
  void RunUpdates();
  void ProcessDestruction();
  void DestroyNow(Object& object);
  void UnlinkAndDelete(Object& object);
  void LoadPendingScene();
  void HandleInput();
  void LayoutNode(Object& node, const Rect& parentRect, float parentScale, Vec2 scaleOrigin);

  Services services;
  std::unique_ptr<TaskSystem> tasks;
  std::unique_ptr<Scheduler> scheduler;
  std::unique_ptr<TweenRunner> tweens;
  std::unique_ptr<KeyboardFocus> focus;
  RectTransform canvas;
  std::vector<std::unique_ptr<Object>> roots;
  std::vector<Object*> pendingStart;
  std::vector<Object*> startBatch;
  std::vector<Object*> startWaiting;
  std::vector<std::pair<Object*, std::uint64_t>> updateOrder;
  struct DelayedDestroy {
    Ticks due;
    Object* object;
    std::uint64_t serial;
  };
  std::vector<DelayedDestroy> delayedDestroy;
  std::map<std::uint64_t, Object*> live; // serial -> object, for safe delayed references
  std::map<std::string, std::function<void(Engine&)>, std::less<>> scenes;
  std::string activeScene;
  std::string pendingScene;
  Promise<Done> pendingSceneDone;
  bool sceneRequested = false;
  std::vector<Key> queuedKeys;
  std::vector<Vec2> queuedPointers;
  std::map<int, std::function<bool(Key)>> keyHandlers;
  std::map<int, std::function<bool(Vec2, Object*)>> pointerHandlers;
  struct PointerHold {
    Vec2 point;
    Ticks until = 0;  // real time
    bool hid = false; // the first click hid its button
  };
  std::optional<PointerHold> pointerHold;
  std::vector<std::pair<Vec2, float>> queuedScrolls;
  std::map<int, std::function<bool(Vec2, float)>> scrollHandlers;
  std::function<bool(Key)> keyGrab;
  std::map<int, std::function<void(bool)>> visibilityHandlers;
  int nextHandlerId = 1;
  Ticks gameTime = 0;
  Ticks readerTime = 0;
  double readerRemainder = 0;
  Ticks realTime = 0;
  Ticks gameRemainder = 0;
  double timeScale = 1;
  double speed = 1;
  Display display;
  int targetFrameRate = 60;
  std::uint64_t frameCount = 0;
  std::uint64_t nextSerial = 1;
  bool quitRequested = false;
  Engine* previousCurrent = nullptr;
};

template <class T, class... Args> T& Engine::Make(Object* parent, Args&&... args) {
  Construction saved = construction;
  construction = {this, parent};
  T* made = new T(std::forward<Args>(args)...); // the base constructor links it into the tree
  construction = saved;
  return *made;
}

template <class T, class... Args> T& Engine::Create(Args&&... args) {
  return Make<T>(nullptr, std::forward<Args>(args)...);
}

template <class T, class... Args> T& Engine::CreateChild(Object& parent, Args&&... args) {
  return Make<T>(&parent, std::forward<Args>(args)...);
}

template <class T, class... Args> T& Object::AddChild(Args&&... args) {
  return ownerEngine->CreateChild<T>(*this, std::forward<Args>(args)...);
}

template <class T> T& Object::Instantiate(const T& original, Object& newParent) {
  return static_cast<T&>(original.templateFactory(newParent));
}

} // namespace Orvanel::Platform
