/*
 * Runs the engine for counted frames, 60 to a second, and checks on which frame waits, tweens,
 * delayed destruction and scene loads take effect. Sequences and probes report through pointers to
 * locals of the test, so whatever they write to must live as long as they can still run. The
 * layout and input tests call Layout before they read rects or press buttons, and expected
 * positions are on a 1080 x 1920 canvas with y running down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine.hpp"
#include "platform/tween.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform {
namespace {

// The callbacks use events unchecked, so it must be set before the first frame and before the
// probe is destroyed.
class Probe : public Object {
public:
  std::vector<std::string>* events = nullptr;
  void Start() override { events->push_back("start " + name); }
  void Update() override { events->push_back("update " + name); }
  void OnDestroy() override { events->push_back("destroy " + name); }
};

// The frame number is read after the wait, so it is the frame in which the sequence was resumed.
Sequence WaitThenMark(double seconds, std::uint64_t* frame, Engine* engine) {
  co_await WaitSeconds(seconds);
  *frame = engine->FrameCount();
}

TEST(Engine, WaitsEndOnTheExactFrame) {
  struct Case {
    double seconds;
    std::uint64_t frame;
  };
  // Seconds times 60 gives the frame, 0.2 being 12. A wait of zero still ends on frame 1, not at
  // once.
  for (Case c : {Case{0.5, 30}, Case{1.0, 60}, Case{2.5, 150}, Case{0.0, 1}, Case{0.2, 12}}) {
    Engine engine;
    auto& host = engine.Create<Object>();
    std::uint64_t endedOn = 0;
    host.StartSequence(WaitThenMark(c.seconds, &endedOn, &engine));
    // The five spare frames let a late wait record its wrong frame, which tells more in a failure
    // than a zero.
    engine.RunFrames(static_cast<int>(c.frame) + 5);
    EXPECT_EQ(endedOn, c.frame) << c.seconds;
  }
}

Sequence Inner(std::vector<std::string>* log) {
  log->push_back("inner start");
  co_await WaitSeconds(0.1);
  log->push_back("inner end");
}

Sequence Outer(std::vector<std::string>* log) {
  log->push_back("outer start");
  co_await Inner(log);
  log->push_back("outer end");
}

TEST(Engine, SequencesRunInlineUntilTheirFirstWaitAndAwaitChildren) {
  Engine engine;
  auto& host = engine.Create<Object>();
  std::vector<std::string> log;
  auto ref = host.StartSequence(Outer(&log));
  // No frame has run yet: StartSequence itself carried Outer into Inner and up to Inner's wait.
  EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start"}));
  EXPECT_TRUE(ref.Running());
  // Inner's 0.1 s is 6 frames, and Outer must finish in the same frame, so awaiting a child costs
  // no extra one.
  engine.RunFrames(6);
  EXPECT_EQ(log.size(), 4U);
  EXPECT_EQ(log.back(), "outer end");
  EXPECT_FALSE(ref.Running());
}

Sequence AwaitRef(SequenceRef ref, std::vector<std::string>* log) {
  co_await ref;
  log->push_back("joined");
}

TEST(Engine, DestroyingTheHostStopsItsSequencesAndWakesJoiners) {
  Engine engine;
  auto& host = engine.Create<Object>();
  auto& other = engine.Create<Object>();
  std::vector<std::string> log;
  auto ref = host.StartSequence(Outer(&log));
  other.StartSequence(AwaitRef(ref, &log));
  // Inner is still waiting here, so its end must never be logged, though the 20 frames are well
  // past its 6. The joiner belongs to another host and wakes even though what it awaited was cut
  // short.
  host.Destroy();
  engine.RunFrames(20);
  EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start", "joined"}));
  EXPECT_EQ(engine.Sequences().RunningCount(), 0U);
}

TEST(Engine, FrameOrderAndDelayedDestroy) {
  std::vector<std::string> events; // outlives the engine, whose teardown still reports
  Engine engine;
  auto& a = engine.Create<Probe>();
  a.name = "a";
  a.events = &events;
  auto& b = a.AddChild<Probe>();
  b.name = "b";
  b.events = &events;
  engine.RunFrames(1);
  // Every Start comes before the first Update, and a parent comes before its child in both.
  EXPECT_EQ(events, (std::vector<std::string>{"start a", "start b", "update a", "update b"}));
  events.clear();
  b.Destroy(0.5);
  // Half a second is 30 frames from the call: after 29 the child must still be there, and the next
  // frame destroys it and takes it off its parent's list.
  engine.RunFrames(29);
  EXPECT_EQ(std::count(events.begin(), events.end(), "destroy b"), 0);
  engine.RunFrames(1);
  EXPECT_EQ(events.back(), "destroy b");
  EXPECT_TRUE(a.children().empty());
}

TEST(Engine, TimeScaleZeroFreezesWaitsAndTweens) {
  Engine engine;
  auto& host = engine.Create<Object>();
  std::uint64_t endedOn = 0;
  host.StartSequence(WaitThenMark(0.5, &endedOn, &engine));
  engine.Tweens().AnchorX(host.rectTransform(), 100, 1.0).SetEase(Ease::Linear);
  engine.RunFrames(15);
  float x = host.rectTransform().anchoredPosition.x;
  engine.SetTimeScale(0);
  engine.RunFrames(120);
  EXPECT_EQ(endedOn, 0U);
  EXPECT_FLOAT_EQ(host.rectTransform().anchoredPosition.x, x);
  engine.SetTimeScale(1);
  engine.RunFrames(15);
  // 15 frames, 120 frozen ones and 15 more make 150: the frame count goes on at time scale zero,
  // while the wait uses up only its own 30.
  EXPECT_EQ(endedOn, 150U);
}

TEST(Tween, EasesAtGivenFrames) {
  struct Case {
    Ease ease;
    int frame;
    float expected;
  };
  // Value of a 0 -> 100 tween over 1 s at a frame; back overshoot is 1.70158.
  auto outBack = [](float t) {
    // At half time u is -0.5, which gives about 108.8: the value passes its target before it
    // settles on 100.
    float u = t - 1;
    return 100 * (u * u * (2.70158F * u + 1.70158F) + 1);
  };
  // InBack at half time is about -8.8, below the start. The case at frame 90 lies after the end
  // and checks that the value holds.
  std::vector<Case> cases{
      {Ease::Linear, 30, 50},
      {Ease::OutQuad, 30, 75},
      {Ease::InBack, 30, 100 * 0.25F * (2.70158F * 0.5F - 1.70158F)},
      {Ease::OutBack, 30, outBack(0.5F)},
      {Ease::OutBack, 60, 100},
      {Ease::InBack, 60, 100},
      {Ease::OutQuad, 90, 100},
  };
  for (const auto& c : cases) {
    Engine engine;
    auto& o = engine.Create<Object>();
    engine.Tweens().AnchorX(o.rectTransform(), 100, 1.0).SetEase(c.ease);
    engine.RunFrames(c.frame);
    EXPECT_NEAR(o.rectTransform().anchoredPosition.x, c.expected, 1e-3)
        << static_cast<int>(c.ease) << " @" << c.frame;
  }
}

TEST(Tween, DelayCompletionKillAndAwait) {
  Engine engine;
  auto& o = engine.Create<Object>();
  bool completed = false;
  // The delay takes 120 frames and the move 30, so nothing may have moved at frame 120 and all is
  // done at 150.
  engine.Tweens().AnchorY(o.rectTransform(), -2000, 0.5).SetDelay(2).OnComplete([&] {
    completed = true;
  });
  engine.RunFrames(120);
  EXPECT_FLOAT_EQ(o.rectTransform().anchoredPosition.y, 0);
  engine.RunFrames(30);
  EXPECT_FLOAT_EQ(o.rectTransform().anchoredPosition.y, -2000);
  EXPECT_TRUE(completed);

  bool killedCompleted = false;
  engine.Tweens().AnchorX(o.rectTransform(), 500, 1).OnComplete([&] { killedCompleted = true; });
  engine.RunFrames(10);
  float x = o.rectTransform().anchoredPosition.x;
  // Kill returns how many tweens it stopped: the finished AnchorY one no longer counts. The value
  // stays where it was, and the completion handler is not called.
  EXPECT_EQ(engine.Tweens().Kill(o.rectTransform()), 1);
  engine.RunFrames(100);
  EXPECT_FALSE(killedCompleted);
  EXPECT_FLOAT_EQ(o.rectTransform().anchoredPosition.x, x);
}

Sequence AwaitTween(Engine* engine, Object* o, std::uint64_t* frame) {
  TweenHandle tween = engine->Tweens().SizeDelta(o->rectTransform(), {10, 20}, 0.2);
  // 0.2 s is 12 frames; the sequence must go on in that same frame, not in the one after.
  co_await tween;
  *frame = engine->FrameCount();
}

TEST(Tween, AwaitingATweenResumesInItsFinalFrame) {
  Engine engine;
  auto& o = engine.Create<Object>();
  std::uint64_t frame = 0;
  o.StartSequence(AwaitTween(&engine, &o, &frame));
  engine.RunFrames(20);
  EXPECT_EQ(frame, 12U);
  EXPECT_EQ(o.rectTransform().sizeDelta, (Vec2{10, 20}));
}

TEST(Layout, AnchorsPivotsAndScale) {
  Engine engine;
  auto& panel = engine.Create<Object>();
  panel.rectTransform().SetAnchors({0, 0}, {1, 0}); // bottom strip
  panel.rectTransform().pivot = {0.5F, 0};
  panel.rectTransform().sizeDelta = {-40, 300};
  auto& child = panel.AddChild<Object>();
  child.rectTransform().sizeDelta = {100, 50};
  child.rectTransform().anchoredPosition = {10, 20};
  engine.Layout();
  Rect p = panel.rectTransform().rect();
  // Anchored across the full width, the size is added to it: 1080 - 40 = 1040, with 20 left at
  // each side.
  EXPECT_FLOAT_EQ(p.x, 20);
  EXPECT_FLOAT_EQ(p.width, 1040);
  EXPECT_FLOAT_EQ(p.y, 1620);
  Rect c = child.rectTransform().rect();
  EXPECT_FLOAT_EQ(c.x, 540 - 50 + 10);
  // The child hangs from the panel's centre, 1620 + 150. Half its height, 25, leads to its top
  // edge, and the offset of 20 moves it up, so it is subtracted.
  EXPECT_FLOAT_EQ(c.y, 1620 + 150 - 25 - 20);
  panel.rectTransform().scale = 2;
  engine.Layout();
  EXPECT_FLOAT_EQ(panel.rectTransform().drawnRect().width, 2080);
  EXPECT_FLOAT_EQ(child.rectTransform().drawnRect().width, 200);
}

TEST(Layout, VerticalGroupStacksOnlyWhileEnabledAndLabelsFitTheirText) {
  Engine engine;
  auto& group = engine.Create<VerticalLayoutGroup>();
  group.rectTransform().sizeDelta = {400, 1000};
  group.paddingTop = 50;
  auto& first = group.AddChild<Object>();
  first.rectTransform().sizeDelta = {0, 100};
  auto& label = group.AddChild<Label>();
  label.fitHeight = true;
  label.fontSize = 40;                   // fixed-width measure: 20 per code unit, 50 per line
  label.text = std::u16string(30, u'x'); // 600 wide at 400: two lines
  engine.Layout();
  // The group is 1000 high and centred on the canvas, so its top is (1920 - 1000) / 2 = 460.
  EXPECT_FLOAT_EQ(first.rectTransform().rect().y, 460 + 50);
  EXPECT_FLOAT_EQ(label.rectTransform().rect().y, 460 + 150);
  EXPECT_FLOAT_EQ(label.rectTransform().rect().height, 100);
  // While disabled the group leaves its children where they were, so the new padding shows only
  // once it is enabled again.
  group.enabled = false;
  group.paddingTop = 500;
  engine.Layout();
  EXPECT_FLOAT_EQ(first.rectTransform().rect().y, 460 + 50);
  group.enabled = true;
  engine.Layout();
  EXPECT_FLOAT_EQ(first.rectTransform().rect().y, 460 + 500);
}

TEST(Input, ShortcutsAndPointerReachOnlyUncoveredButtons) {
  Engine engine;
  auto& button = engine.Create<Button>();
  button.rectTransform().sizeDelta = {200, 100};
  button.shortcut = KeyOf('1');
  int clicks = 0;
  button.AddClickHandler([&] { ++clicks; });
  engine.Layout();
  EXPECT_TRUE(engine.PressKey(KeyOf('1')));
  EXPECT_TRUE(engine.PointerAt({540, 960}));
  EXPECT_EQ(clicks, 2);
  auto& cover = engine.Create<Image>();
  cover.rectTransform().Stretch();
  // The cover is created later and so lies over the button; it must block the shortcut as well as
  // the pointer.
  cover.raycastTarget = true;
  engine.RunFor(1); // a click of its own, not the rest of a double click
  EXPECT_FALSE(engine.PressKey(KeyOf('1')));
  EXPECT_FALSE(engine.PointerAt({540, 960}));
  EXPECT_TRUE(engine.ReachableButtons().empty());
  cover.SetActive(false);
  engine.Layout();
  EXPECT_EQ(engine.ReachableButtons().size(), 1U);
}

TEST(Scenes, SingleModeKeepsOnlyKeptAliveObjects) {
  Engine engine;
  int built = 0;
  engine.AddScene("Game", [&](Engine& e) {
    ++built;
    e.Create<Object>().name = "scene object";
  });
  auto& kept = engine.Create<Object>();
  kept.DontDestroyOnLoad();
  engine.Create<Object>();
  auto done = engine.LoadScene("Game");
  // LoadScene only asks for the load: the scene is built, and the other root dropped, in the next
  // frame.
  EXPECT_FALSE(done.IsCompleted());
  engine.RunFrames(1);
  EXPECT_TRUE(done.IsCompleted());
  EXPECT_EQ(built, 1);
  ASSERT_EQ(engine.Roots().size(), 2U);
  EXPECT_EQ(engine.Roots()[0].get(), &kept);
  EXPECT_EQ(engine.ActiveScene(), "Game");
}

} // namespace
} // namespace Orvanel::Platform
