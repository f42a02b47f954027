/*
 * Runs the game in frames: it owns the object tree and drives time, input, scenes, updates and
 * layout from Step. Scene changes, queued input and destruction are applied at set points of a
 * Step, so objects stay allocated while their callbacks run. An object is owned by its parent's
 * child list or by `roots`, and `live` maps its serial to it, which tells a kept pointer from one
 * whose object is gone. Layout comes last in the frame, so the next frame's hit tests use the
 * rects the player saw.
 */
#include "platform/engine.hpp"

#include <algorithm>
#include <cmath>

#include "platform/assets.hpp"
#include "platform/focus.hpp"
#include "platform/log.hpp"
#include "platform/tween.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform {

// Carries the engine and parent into Object's constructor, which takes no arguments. While it is
// null, a new object belongs to no engine.
thread_local Engine::Construction Engine::construction{nullptr, nullptr};

namespace {

thread_local Engine* currentEngine = nullptr;

// Maps laid-out canvas points to drawn ones: p -> a * p + b.
struct Affine {
  float a = 1;
  Vec2 b{};
  Vec2 Apply(Vec2 p) const { return {a * p.x + b.x, a * p.y + b.y}; }
  // The centre `c` stays where it was. From the identity, s = 2 around (10, 10) gives a = 2 and b
  // = (-10, -10), so 10 maps to 2 * 10 - 10 = 10.
  Affine ScaledAround(float s, Vec2 c) const {
    // this o (p -> s * p + (1 - s) * c)
    return {a * s, {a * (1 - s) * c.x + b.x, a * (1 - s) * c.y + b.y}};
  }
};

class NoAssets : public IAssets {
public:
  Future<PictureLoad> LoadPicture(std::u16string_view) override {
    return Future<PictureLoad>::FromValue({false, nullptr, "no asset folder"});
  }
  std::filesystem::path Root() const override { return {}; }
};

} // namespace

Ticks SecondsToTicks(double seconds) {
  return static_cast<Ticks>(std::llround(seconds * static_cast<double>(TicksPerSecond)));
}

double TicksToSeconds(Ticks ticks) {
  return static_cast<double>(ticks) / static_cast<double>(TicksPerSecond);
}

std::string KeyName(Key key) {
  switch (key) {
  case Key::None:
    return "";
  case Key::Enter:
    return "Enter";
  case Key::Escape:
    return "Esc";
  case Key::Backspace:
    return "Backspace";
  case Key::Up:
    return "Up";
  case Key::Down:
    return "Down";
  case Key::Left:
    return "Left";
  case Key::Right:
    return "Right";
  case Key::Tab:
    return "Tab";
  case Key::PageUp:
    return "PageUp";
  case Key::PageDown:
    return "PageDown";
  case Key::Home:
    return "Home";
  case Key::End:
    return "End";
  case Key::BackTab:
    return "Shift+Tab";
  }
  // Keys not named above are character codes: ASCII letters are shown in upper case, and a code
  // from 0x80 up becomes "?".
  auto c = static_cast<char32_t>(key);
  if (c < 0x80) {
    char ch = static_cast<char>(c);
    if (ch >= 'a' && ch <= 'z') {
      ch = static_cast<char>(ch - 'a' + 'A');
    }
    return std::string(1, ch);
  }
  return "?";
}

// ---- Object ----

Object::Object() {
  ownerEngine = Engine::construction.engine;
  parentObject = Engine::construction.parent;
  rectangle.ownerObject = this;
  if (ownerEngine != nullptr) {
    // Hands ownership to the engine while the derived constructors have yet to run. That is why
    // Register only queues the object and Start is called later, from RunStarts.
    ownerEngine->Register(*this);
  }
}

Object::~Object() = default;

// One inactive ancestor is enough to hide an object, whatever its own flag says.
bool Object::activeInHierarchy() const {
  for (const Object* o = this; o != nullptr; o = o->parentObject) {
    if (!o->active) {
      return false;
    }
  }
  return true;
}

// Nothing is freed here, so an object may destroy itself from its own callback. Without a delay it
// is marked at once, which keeps it from further Start, Update and clicks, and ProcessDestruction
// removes it later. A delay counts in game time, so it stands still while the time scale is 0.
void Object::Destroy(double delaySeconds) {
  if (ownerEngine == nullptr) {
    return;
  }
  Ticks due = ownerEngine->gameTime + SecondsToTicks(std::max(0.0, delaySeconds));
  if (delaySeconds <= 0) {
    destroyPending = true;
  }
  // The serial goes along with the pointer because the object may be gone by the due time,
  // destroyed with its parent for example.
  ownerEngine->delayedDestroy.push_back({due, this, serial});
}

// Moves the object up to the roots, since a scene change looks at the `kept` flag of roots only
// and destroys the others with everything below them.
void Object::DontDestroyOnLoad() {
  kept = true;
  if (parentObject == nullptr || ownerEngine == nullptr) {
    return;
  }
  auto& siblings = parentObject->childObjects;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const std::unique_ptr<Object>& o) { return o.get() == this; });
  if (it != siblings.end()) {
    // Ownership is taken out before the slot is erased; erasing the filled slot would delete this
    // very object.
    std::unique_ptr<Object> self = std::move(*it);
    siblings.erase(it);
    parentObject = nullptr;
    ownerEngine->roots.push_back(std::move(self));
  }
}

// The object must belong to an engine. It is passed as the sequence's owner, by which
// StopAllSequences and DestroyNow find what to stop.
SequenceRef Object::StartSequence(Sequence sequence) {
  return ownerEngine->Sequences().Start(this, std::move(sequence));
}

void Object::StopAllSequences() {
  ownerEngine->Sequences().StopAll(this);
}

// ---- Engine ----

Engine::Engine() : Engine(Services{}) {}

Engine::Engine(Services given) : services(std::move(given)) {
  if (!services.assets) {
    services.assets = std::make_shared<NoAssets>();
  }
  if (!services.font) {
    services.font = std::make_shared<FixedWidthMeasure>();
  }
  if (!services.browser) {
    services.browser = std::make_shared<RecordingBrowser>();
  }
  tasks = std::make_unique<TaskSystem>(services.workerThreads);
  TaskSystem::SetCurrent(tasks.get());
  // Sequences and tweens read game time through these callbacks, so both follow the time scale and
  // the speed factor.
  scheduler = std::make_unique<Scheduler>([this] { return gameTime; });
  tweens = std::make_unique<TweenRunner>([this] { return gameTime; });
  focus = std::make_unique<KeyboardFocus>(*this);
  canvas.anchorMin = {0, 0};
  canvas.anchorMax = {0, 0};
  canvas.pivot = {0, 0};
  canvas.sizeDelta = {CanvasWidth, CanvasHeight};
  canvas.laidOut = {0, 0, CanvasWidth, CanvasHeight};
  canvas.drawn = canvas.laidOut;
  // Engines may nest: the one that was current is remembered and put back by the destructor, so
  // they must be destroyed in reverse order of creation.
  previousCurrent = currentEngine;
  currentEngine = this;
}

Engine::~Engine() {
  // Sequences first: their frames may refer to the objects.
  scheduler.reset();
  // Each DestroyNow takes its object out of `roots`, so the loop ends when the list is empty.
  // Focus and tweens are still alive here, as DestroyNow tells them of each object.
  while (!roots.empty()) {
    DestroyNow(*roots.back());
  }
  tweens.reset();
  // Workers finish first, then the results they left for the main thread are delivered, and only
  // then does the task system go.
  tasks->WaitIdle();
  tasks->DrainMain();
  tasks.reset();
  currentEngine = previousCurrent;
}

// There must be a current engine on this thread: ask HasCurrent first where that is not certain.
Engine& Engine::Current() {
  return *currentEngine;
}
bool Engine::HasCurrent() {
  return currentEngine != nullptr;
}

IAssets& Engine::Assets() {
  return *services.assets;
}

// Serials only grow, so a new object at a freed object's address still has a different number. The
// raw pointer becomes owned at the end, by the parent or by the roots.
void Engine::Register(Object& object) {
  object.serial = nextSerial++;
  live.emplace(object.serial, &object);
  pendingStart.push_back(&object);
  std::unique_ptr<Object> owned(&object);
  if (object.parentObject != nullptr) {
    object.parentObject->childObjects.push_back(std::move(owned));
  } else {
    roots.push_back(std::move(owned));
  }
}

// Parents come before children and siblings in list order, which serves as draw order too. An
// inactive object hides its whole subtree. The loops go by index because a visitor may add
// objects, which can move the vector's storage; added ones at the end are visited in the same
// walk.
void Engine::Visit(const std::function<void(Object&)>& visitor) {
  std::function<void(Object&)> walk = [&](Object& node) {
    if (!node.active) {
      return;
    }
    visitor(node);
    for (std::size_t i = 0; i < node.childObjects.size(); ++i) {
      walk(*node.childObjects[i]);
    }
  };
  for (std::size_t i = 0; i < roots.size(); ++i) {
    walk(*roots[i]);
  }
}

void Engine::AddScene(std::string key, std::function<void(Engine&)> build) {
  scenes[std::move(key)] = std::move(build);
}

// Only records the request: the running scene stays until the next LoadPendingScene. An unknown
// key is logged and returns a failed future, leaving the current scene alone.
Future<Done> Engine::LoadScene(const std::string& key) {
  if (!scenes.contains(key)) {
    Log::Error("Scene \"" + key + "\" does not exist.");
    return Future<Done>::FromError("no scene " + key);
  }
  pendingScene = key;
  pendingSceneDone = Promise<Done>();
  sceneRequested = true;
  return pendingSceneDone.GetFuture();
}

void Engine::LoadPendingScene() {
  if (!sceneRequested) {
    return;
  }
  sceneRequested = false;
  // Collected before anything is destroyed, because DestroyNow erases from `roots` and would upset
  // a loop over it.
  std::vector<Object*> doomed;
  for (auto& root : roots) {
    if (!root->kept) {
      doomed.push_back(root.get());
    }
  }
  for (Object* o : doomed) {
    DestroyNow(*o);
  }
  activeScene = pendingScene;
  // A copy, so a builder that registers its own key again does not replace the function it is
  // running in.
  auto build = scenes[pendingScene];
  build(*this);
  pendingSceneDone.SetResult(Done{});
}

// Negative values become 0, so game time can stop but never run backwards.
void Engine::SetTimeScale(double scale) {
  timeScale = std::max(0.0, scale);
}

void Engine::SetSpeed(double factor) {
  speed = std::max(0.0, factor);
}

void Engine::Step(Ticks realDelta) {
  ++frameCount;
  realTime += realDelta;
  double scaled =
      static_cast<double>(realDelta) * timeScale * speed + static_cast<double>(gameRemainder);
  auto whole = static_cast<Ticks>(std::floor(scaled));
  gameRemainder = static_cast<Ticks>(scaled - static_cast<double>(whole));
  gameTime += whole;
  // Reader time follows the time scale but not the speed factor. The fraction is carried over: at
  // half time scale a step of 3 ticks adds 1 and keeps 0.5, and the next adds 2.
  double paced = static_cast<double>(realDelta) * timeScale + readerRemainder;
  auto pacedWhole = static_cast<Ticks>(std::floor(paced));
  readerRemainder = paced - static_cast<double>(pacedWhole);
  readerTime += pacedWhole;
  TaskSystem::SetCurrent(tasks.get());
  scheduler->BeginFrame(frameCount);

  // The order matters. A requested scene is built before input, so input meets the new objects,
  // and Start runs before Update. Sequences run again after the tweens so that whatever those made
  // ready need not wait a frame. Destruction precedes layout, so what is gone takes no room, and
  // focus is resolved against fresh rects.
  LoadPendingScene();
  HandleInput();
  RunStarts();
  RunUpdates();
  tasks->DrainMain();
  scheduler->ResumeDue();
  scheduler->RunReady();
  tweens->Advance();
  scheduler->RunReady();
  ProcessDestruction();
  Layout();
  if (focus->Visible()) {
    focus->Resolve();
  }
}

void Engine::RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) {
    Step(FixedStep);
  }
}

// Counts real time, so it ends even when game time is stopped. Steps are whole, so it may run past
// the end by part of a step.
void Engine::RunFor(double seconds) {
  Ticks end = realTime + SecondsToTicks(seconds);
  while (realTime < end) {
    Step(FixedStep);
  }
}

// The condition is checked after each step and once more at the end; with maxSeconds 0 nothing is
// stepped and the present state decides.
bool Engine::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  Ticks end = realTime + SecondsToTicks(maxSeconds);
  while (realTime < end) {
    Step(FixedStep);
    if (done()) {
      return true;
    }
  }
  return done();
}

void Engine::RunStarts() {
  // The lists keep their capacity between frames: hidden objects waiting for their first frame
  // cost no allocation per frame.
  bool progress = true;
  // Goes on while something started, because a Start may create or show objects that can start in
  // this same frame. A round that finds only hidden objects makes no progress and ends the loop,
  // which would otherwise never stop.
  while (progress && !pendingStart.empty()) {
    progress = false;
    startBatch.clear();
    // Start may create objects, and Register adds them to `pendingStart`, so the batch being
    // walked must be a separate list.
    startBatch.swap(pendingStart);
    startWaiting.clear();
    for (Object* o : startBatch) {
      auto found = live.find(o->serial);
      if (found == live.end() || found->second != o || o->destroyPending) {
        continue;
      }
      if (!o->activeInHierarchy()) {
        startWaiting.push_back(o);
        continue;
      }
      o->started = true;
      progress = true;
      o->Start();
    }
    // Hidden objects go before the ones just created, which keeps creation order for the next
    // round.
    startWaiting.insert(startWaiting.end(), pendingStart.begin(), pendingStart.end());
    pendingStart.swap(startWaiting);
  }
}

void Engine::RunUpdates() {
  auto& order = updateOrder; // kept between frames: an idle frame allocates nothing
  order.clear();
  // The list is taken before the first Update, as updates may change the tree. Objects made during
  // an Update have not started and wait for the next frame.
  Visit([&](Object& o) {
    if (o.started) {
      order.emplace_back(&o, o.serial);
    }
  });
  for (auto [o, serial] : order) {
    auto it = live.find(serial);
    // Checked again just before the call, since an earlier Update may have hidden or destroyed
    // this object. The serial is looked up before the pointer is used.
    if (it != live.end() && it->second == o && o->activeInHierarchy() && !o->destroyPending) {
      o->Update();
    }
  }
}

void Engine::ProcessDestruction() {
  std::vector<DelayedDestroy> due;
  std::vector<DelayedDestroy> later;
  for (auto& d : delayedDestroy) {
    (d.due <= gameTime ? due : later).push_back(d);
  }
  // The queue is settled before anything is destroyed, because OnDestroy may ask for further
  // destruction, which then waits for the next pass.
  delayedDestroy.swap(later);
  for (auto& d : due) {
    auto it = live.find(d.serial);
    // An object queued twice, or already removed with its parent, is no longer in `live` and is
    // passed over without touching its pointer.
    if (it != live.end() && it->second == d.object) {
      DestroyNow(*d.object);
    }
  }
}

// Works in passes over the whole subtree, parents first: all are marked, then all get OnDestroy
// while every one of them is still allocated, then sequences, tweens and focus let go of them.
// Deleting the top object last frees the rest through the child lists.
void Engine::DestroyNow(Object& object) {
  std::vector<Object*> subtree;
  std::function<void(Object&)> collect = [&](Object& o) {
    subtree.push_back(&o);
    for (auto& child : o.childObjects) {
      collect(*child);
    }
  };
  collect(object);
  for (Object* o : subtree) {
    o->destroyPending = true;
  }
  for (Object* o : subtree) {
    o->OnDestroy();
  }
  for (Object* o : subtree) {
    // Null while the engine itself is being destroyed, where the scheduler goes before the
    // objects.
    if (scheduler) {
      scheduler->StopAll(o);
    }
    if (tweens) {
      tweens->Kill(o->rectangle);
    }
    live.erase(o->serial);
    if (focus) {
      focus->Forget(o);
    }
  }
  // Objects that never started still stand in this list, and RunStarts would read their freed
  // memory.
  std::erase_if(pendingStart, [&](Object* o) {
    return std::find(subtree.begin(), subtree.end(), o) != subtree.end();
  });
  UnlinkAndDelete(object);
}

void Engine::UnlinkAndDelete(Object& object) {
  auto& siblings = object.parentObject != nullptr ? object.parentObject->childObjects : roots;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [&](const std::unique_ptr<Object>& o) { return o.get() == &object; });
  if (it != siblings.end()) {
    // The object is deleted when `doomed` leaves scope, after its slot is gone, so its destructor
    // runs with the sibling list already in order.
    std::unique_ptr<Object> doomed = std::move(*it);
    siblings.erase(it);
  }
}

// ---- Input ----

void Engine::QueueKey(Key key) {
  queuedKeys.push_back(key);
}
void Engine::QueuePointer(Vec2 canvasPoint) {
  queuedPointers.push_back(canvasPoint);
}

// The queues are swapped out first, so input queued by a handler waits for the next frame. Keys
// are handled before pointers and pointers before scrolls, whatever order they arrived in.
void Engine::HandleInput() {
  std::vector<Key> keys;
  keys.swap(queuedKeys);
  std::vector<Vec2> pointers;
  pointers.swap(queuedPointers);
  std::vector<std::pair<Vec2, float>> scrolls;
  scrolls.swap(queuedScrolls);
  for (Key key : keys) {
    PressKey(key);
  }
  for (Vec2 p : pointers) {
    PointerAt(p);
  }
  for (auto [point, delta] : scrolls) {
    Scroll(point, delta);
  }
}

void Engine::QueueScroll(Vec2 canvasPoint, float delta) {
  queuedScrolls.emplace_back(canvasPoint, delta);
}

bool Engine::Scroll(Vec2 canvasPoint, float delta) {
  auto handlers = scrollHandlers; // a handler may remove itself
  // The first handler to return true takes the scroll. As this is a copy, a handler removed by an
  // earlier one in the same round is still asked.
  for (auto& [id, handler] : handlers) {
    if (handler(canvasPoint, delta)) {
      return true;
    }
  }
  return false;
}

int Engine::AddScrollHandler(std::function<bool(Vec2, float)> handler) {
  // All kinds of handler draw from one counter, so an id belongs to one handler only and must go
  // back to the matching Remove method.
  int id = nextHandlerId++;
  scrollHandlers.emplace(id, std::move(handler));
  return id;
}

void Engine::RemoveScrollHandler(int id) {
  scrollHandlers.erase(id);
}

namespace {

struct HitCandidate {
  Object* object;
  Button* button;
};

// Keeps the visit's order, so later entries are drawn over earlier ones. Images that are not
// buttons are included, with a null button, because they cover what lies beneath.
std::vector<HitCandidate> RaycastTargets(Engine& engine) {
  std::vector<HitCandidate> out;
  engine.Visit([&](Object& o) {
    // An object on its way out (destroyed at the end of this frame) takes no more input.
    if (auto* image = dynamic_cast<Image*>(&o);
        image != nullptr && image->raycastTarget && !o.destroyRequested()) {
      out.push_back({&o, dynamic_cast<Button*>(&o)});
    }
  });
  return out;
}

// Searches from the end, where the topmost objects are, and tests the drawn rect, so a scaled
// object is hit where it is seen.
Object* TopmostAt(const std::vector<HitCandidate>& targets, Vec2 point) {
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    if (it->object->rectTransform().drawnRect().Contains(point)) {
      return it->object;
    }
  }
  return nullptr;
}

} // namespace

bool Engine::PointerAt(Vec2 canvasPoint) {
  focus->Hide();
  // Clicks in quick succession on one spot are one gesture: each restarts the double-click time.
  bool repeat = pointerHold && realTime < pointerHold->until &&
                std::abs(canvasPoint.x - pointerHold->point.x) <= DoubleClickReach &&
                std::abs(canvasPoint.y - pointerHold->point.y) <= DoubleClickReach;
  if (!repeat) {
    pointerHold.reset();
  } else if (pointerHold->hid) {
    pointerHold->until = realTime + SecondsToTicks(DoubleClickSeconds);
    return true; // what the first click closed is gone: nothing beneath takes the rest
  }
  auto targets = RaycastTargets(*this);
  Object* hit = TopmostAt(targets, canvasPoint);
  auto* button = dynamic_cast<Button*>(hit);
  if (button != nullptr && Click(*button)) {
    // The button can still be read after its click: destruction waits for the end of the frame. If
    // the click hid it, the following clicks on this spot are swallowed above.
    pointerHold = PointerHold{canvasPoint, realTime + SecondsToTicks(DoubleClickSeconds),
                              !button->activeInHierarchy()};
    return true;
  }
  if (repeat) {
    // The rest of a double click on a button that acted: a button may take it (and refuse it),
    // nothing else (it must not hurry the passage change the first click started).
    pointerHold->until = realTime + SecondsToTicks(DoubleClickSeconds);
    return true;
  }
  // Reached when no button acted. `hit` may be null, a plain image, or a button that refused the
  // click.
  auto handlers = pointerHandlers; // a handler may remove itself
  for (auto& [id, handler] : handlers) {
    if (handler(canvasPoint, hit)) {
      return true;
    }
  }
  return false;
}

Object* Engine::TargetAt(Vec2 canvasPoint) {
  return TopmostAt(RaycastTargets(*this), canvasPoint);
}

std::vector<Button*> Engine::ReachableButtons() {
  auto targets = RaycastTargets(*this);
  Rect screen{0, 0, CanvasWidth, CanvasHeight};
  std::vector<Button*> out;
  for (auto& candidate : targets) {
    Button* button = candidate.button;
    if (button == nullptr || !button->interactable) {
      continue;
    }
    const Rect& r = button->rectTransform().drawnRect();
    if (!r.Intersects(screen) || r.width <= 0 || r.height <= 0) {
      continue;
    }
    // The centre of a button partly off the canvas is moved onto it: x = -80 with width 100 has
    // its centre at -30, which becomes 0, still inside the button.
    Vec2 centre{std::clamp(r.x + r.width / 2, 0.0F, CanvasWidth - 1),
                std::clamp(r.y + r.height / 2, 0.0F, CanvasHeight - 1)};
    // A button covered at that point does not count, even if its edges show, so keys cannot press
    // what lies under a panel.
    if (TopmostAt(targets, centre) == button) {
      out.push_back(button);
    }
  }
  return out;
}

bool Engine::Click(Button& button) {
  if (!button.activeInHierarchy() || !button.interactable || button.destroyPending) {
    return false;
  }
  button.InvokeClick();
  return true;
}

// A key is offered in turn to the grab, the focus, button shortcuts, the handlers and focus
// navigation, and the first taker ends it. Navigation comes last so that it never takes a key that
// a button or handler wants.
bool Engine::PressKey(Key key) {
  if (key == Key::None) {
    return false;
  }
  if (keyGrab) {
    auto grab = keyGrab; // the grab may end itself
    if (grab(key)) {
      return true;
    }
  }
  if (focus->Press(key)) {
    return true;
  }
  auto buttons = ReachableButtons();
  // Topmost first, so of two buttons with the same shortcut the one in front gets the key.
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
    if ((*it)->shortcut == key) {
      return Click(**it);
    }
  }
  auto handlers = keyHandlers; // a handler may remove itself
  for (auto& [id, handler] : handlers) {
    if (handler(key)) {
      return true;
    }
  }
  return focus->Navigate(key);
}

int Engine::AddKeyHandler(std::function<bool(Key)> handler) {
  int id = nextHandlerId++;
  keyHandlers.emplace(id, std::move(handler));
  return id;
}

void Engine::RemoveKeyHandler(int id) {
  keyHandlers.erase(id);
}

int Engine::AddPointerHandler(std::function<bool(Vec2, Object*)> handler) {
  int id = nextHandlerId++;
  pointerHandlers.emplace(id, std::move(handler));
  return id;
}

void Engine::RemovePointerHandler(int id) {
  pointerHandlers.erase(id);
}

int Engine::AddVisibilityHandler(std::function<void(bool)> handler) {
  int id = nextHandlerId++;
  visibilityHandlers.emplace(id, std::move(handler));
  return id;
}

void Engine::RemoveVisibilityHandler(int id) {
  visibilityHandlers.erase(id);
}

void Engine::NotifyVisibility(bool visible) {
  // Iterates over a copy, so a handler can add or remove handlers during the round.
  auto handlers = visibilityHandlers;
  for (auto& [id, handler] : handlers) {
    handler(visible);
  }
}

// ---- Layout ----

namespace {

// In a 200x100 parent at the canvas origin, anchors and pivot at 0.5, size 40x20 and position (0,
// 10) give left 100 - 20 = 80 and top 30. With position 0 the top would be 40: a positive y moves
// up, though the rects count y downwards.
Rect Place(const RectTransform& r, const Rect& parent) {
  // Work with y up from the canvas bottom, as anchors do.
  float parentBottom = CanvasHeight - (parent.y + parent.height);
  float ax0 = parent.x + r.anchorMin.x * parent.width;
  float ax1 = parent.x + r.anchorMax.x * parent.width;
  float ay0 = parentBottom + r.anchorMin.y * parent.height;
  float ay1 = parentBottom + r.anchorMax.y * parent.height;
  // Size is added to the span between the anchors: with equal anchors it is the full size, with
  // stretched ones a negative value is an inset.
  float w = (ax1 - ax0) + r.sizeDelta.x;
  float h = (ay1 - ay0) + r.sizeDelta.y;
  float px = ax0 + (ax1 - ax0) * r.pivot.x + r.anchoredPosition.x;
  float py = ay0 + (ay1 - ay0) * r.pivot.y + r.anchoredPosition.y;
  float left = px - w * r.pivot.x;
  float bottom = py - h * r.pivot.y;
  return {left, CanvasHeight - (bottom + h), w, h};
}

float AnchorSpanY(const RectTransform& r, const Rect& parent) {
  return (r.anchorMax.y - r.anchorMin.y) * parent.height;
}
float AnchorSpanX(const RectTransform& r, const Rect& parent) {
  return (r.anchorMax.x - r.anchorMin.x) * parent.width;
}

TextSize MeasureLabel(const Label& label, const IFontMeasure& font, float wrapWidth) {
  // Text is measured again only when one of the compared values differs. Line spacing is applied
  // after the cache, so changing it needs no new measuring.
  auto& cache = label.measured;
  if (cache.fontSize != label.fontSize || cache.wrapWidth != wrapWidth ||
      cache.bold != label.bold || cache.text != label.text) {
    cache.size = label.markup ? font.MeasureProse(label.text, label.fontSize, wrapWidth)
                              : font.Measure(label.text, label.fontSize, wrapWidth, label.bold);
    cache.text = label.text;
    cache.fontSize = label.fontSize;
    cache.wrapWidth = wrapWidth;
    cache.bold = label.bold;
  }
  TextSize size = cache.size;
  size.height *= label.lineSpacing; // the space is added below each line, the last one too
  return size;
}

// A label that sizes itself to its text; returns the rect after fitting.
Rect FitLabel(Label& label, const IFontMeasure& font, const Rect& parent) {
  auto& r = label.rectTransform();
  Rect placed = Place(r, parent);
  if (label.fitWidth) {
    TextSize size = MeasureLabel(label, font, 0);
    // Place adds the anchor span back, so it is taken off here. Text 90.2 wide with padding 5 and
    // span 60 gives 91 + 10 - 60 = 41, and the rect comes out 101 wide.
    r.sizeDelta.x = std::ceil(size.width) + 2 * label.fitPadding - AnchorSpanX(r, parent);
    placed = Place(r, parent);
  }
  if (label.fitHeight) {
    // The width must be settled by now, as it decides where the lines break. A wrap width of 0
    // stands for no wrapping.
    float wrap = label.wrap ? placed.width - 2 * label.fitPadding : 0;
    TextSize size = MeasureLabel(label, font, wrap);
    float height = size.height;
    if (label.maxLines > 0) {
      // A line as drawn, its spacing included, so that maxLines of them fill the rect.
      label.lineHeight =
          font.Measure(u"Ag", label.fontSize, 0, label.bold).height * label.lineSpacing;
      // Both heights include the line spacing, so it cancels out. Rounding absorbs small
      // differences: 95 / 24 is 3.96 and counts as 4 lines.
      label.lineCount =
          label.lineHeight > 0
              ? std::max(1, static_cast<int>(std::lround(size.height / label.lineHeight)))
              : 1;
      if (label.lineCount > label.maxLines) {
        height = static_cast<float>(label.maxLines) * label.lineHeight;
      }
    }
    r.sizeDelta.y = std::ceil(height) + 2 * label.fitPadding - AnchorSpanY(r, parent);
    placed = Place(r, parent);
  }
  return placed;
}

void StackChildren(VerticalLayoutGroup& group, const IFontMeasure& font, const Rect& own) {
  float cursor = group.paddingTop;
  bool any = false;
  for (const auto& child : group.children()) {
    if (!child->activeSelf()) {
      continue;
    }
    auto& r = child->rectTransform();
    r.anchorMin = {0, 1};
    r.anchorMax = {1, 1};
    r.pivot = {0.5F, 1};
    r.sizeDelta.x = -(group.paddingLeft + group.paddingRight);
    // Children hang from the parent's top edge, and anchored y points up, hence the minus.
    // Paddings of 30 left and 10 right shrink the width by 40 and shift the centre by 10, which
    // leaves exactly 30 on the left.
    r.anchoredPosition = {(group.paddingLeft - group.paddingRight) / 2, -cursor};
    if (auto* label = dynamic_cast<Label*>(child.get()); label != nullptr && label->fitHeight) {
      FitLabel(*label, font, own);
    }
    // Both y anchors are 1, so sizeDelta.y is the child's whole height. With top padding 10,
    // spacing 5 and heights 20 and 30, the children start at 10 and 35 and the cursor ends at 70.
    cursor += r.sizeDelta.y + group.spacing;
    any = true;
  }
  // Takes back the spacing after the last child; an empty group added none.
  if (any) {
    cursor -= group.spacing;
  }
  if (group.fitHeight) {
    group.rectTransform().sizeDelta.y = cursor + group.paddingBottom;
  }
}

} // namespace

void Engine::Layout() {
  for (auto& root : roots) {
    LayoutNode(*root, canvas.laidOut, 1, {0, 0});
  }
}

void Engine::LayoutNode(Object& node, const Rect& parentRect, float, Vec2) {
  // The drawn transform is carried in `canvas`-independent form through a small recursion.
  struct Walker {
    Engine& engine;
    void Walk(Object& o, const Rect& parent, const Affine& transform) {
      if (!o.active) {
        return;
      }
      auto& r = o.rectangle;
      Rect placed;
      if (auto* label = dynamic_cast<Label*>(&o); label != nullptr) {
        placed = FitLabel(*label, engine.Font(), parent);
      } else {
        placed = Place(r, parent);
      }
      if (auto* group = dynamic_cast<VerticalLayoutGroup*>(&o);
          group != nullptr && group->enabled) {
        StackChildren(*group, engine.Font(), placed);
        // Stacking may have changed the group's own height, so its rect is worked out again before
        // the children are placed in it.
        placed = Place(r, parent);
        StackChildren(*group, engine.Font(), placed); // widths may depend on the fitted height
      }
      r.laidOut = placed;
      // The pivot counts from the bottom while the rect's y counts from the top, hence 1 -
      // pivot.y.
      Vec2 pivotPoint{placed.x + placed.width * r.pivot.x,
                      placed.y + placed.height * (1 - r.pivot.y)};
      // Scale changes only the drawn rect. Children are laid out in the unscaled `placed` and
      // inherit the scale through `own`, so a scale tween never makes text wrap differently.
      Affine own = r.scale == 1 ? transform : transform.ScaledAround(r.scale, pivotPoint);
      Vec2 topLeft = own.Apply({placed.x, placed.y});
      r.drawn = {topLeft.x, topLeft.y, placed.width * own.a, placed.height * own.a};
      for (std::size_t i = 0; i < o.childObjects.size(); ++i) {
        Walk(*o.childObjects[i], placed, own);
      }
    }
  };
  Walker walker{*this};
  walker.Walk(node, parentRect, Affine{});
}

} // namespace Orvanel::Platform
