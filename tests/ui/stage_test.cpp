/*
 * Checks the movements of the character stage and the background frame by frame, at 60 frames a
 * second. The stage has a left slot for the key "you" and a right slot for other keys, and it
 * remembers the key brought in last. Clearing compares the coming key with that one to decide
 * whether anything has to leave. The tests read slot positions and sprites directly, and some set
 * positions by hand to make a wrong movement visible.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/tween.hpp"
#include "ui/background.hpp"
#include "ui/character.hpp"
#include "ui_fixture.hpp"

namespace Orvanel {
namespace {

using Platform::Image;

class CharacterTest : public ::testing::Test {
protected:
  CharacterTest() {
    stage = &engine.Create<Character>();
    stage->left = &stage->AddChild<Image>();
    stage->right = &stage->AddChild<Image>();
    // Both slots start out of sight, left at -1000 and right at 1000, as before a first passage.
    stage->left->rectTransform().anchoredPosition.x = Character::leftXPositionBehindScreen;
    stage->right->rectTransform().anchoredPosition.x = Character::rightXPositionBehindScreen;
  }

  float LeftX() const { return stage->left->rectTransform().anchoredPosition.x; }
  float RightX() const { return stage->right->rectTransform().anchoredPosition.x; }

  // Runs a stage sequence to its end; returns the frames it took.
  int Run(Platform::Sequence sequence) {
    auto ref = stage->StartSequence(std::move(sequence));
    int frames = 0;
    // The limit of 600 frames keeps a sequence that does not end from hanging the test. A result
    // of 0 means it finished inside StartSequence, before any frame.
    while (ref.Running() && frames < 600) {
      engine.RunFrames(1);
      ++frames;
    }
    return frames;
  }

  std::shared_ptr<const Platform::Picture> Pic(const std::u16string& key) {
    return assets.Picture(key);
  }

  UI::Testing::ManualAssets assets;
  Platform::Engine engine;
  Character* stage = nullptr;
};

TEST_F(CharacterTest, BringingInUsesTheSlotOfTheKey) {
  struct Case {
    std::u16string key;
    float left;
    float right;
  };
  for (const auto& c : std::vector<Case>{
           {u"you", -50, 1000},
           {u"designer_cheap", -1000, 50},
           {u"You", -1000, 50}, // only "you" exactly is the player
           {u"", -1000, 50},
       }) {
    // The cases share one stage, so both slots are put back outside; otherwise the slot used by an
    // earlier case would still be in view.
    stage->left->rectTransform().anchoredPosition.x = -1000;
    stage->right->rectTransform().anchoredPosition.x = 1000;
    EXPECT_EQ(Run(stage->SetCharacterInScreen(Pic(c.key), c.key)), 30);
    EXPECT_FLOAT_EQ(LeftX(), c.left) << Platform::ToUtf8(c.key);
    EXPECT_FLOAT_EQ(RightX(), c.right) << Platform::ToUtf8(c.key);
    Image* shown = c.left == -50 ? stage->left : stage->right;
    EXPECT_EQ(shown->sprite, Pic(c.key));
    EXPECT_EQ(stage->pastType, c.key);
  }
}

TEST_F(CharacterTest, ClearingMovesNothingForTheKeyOnStageAndSendsBothOutOtherwise) {
  Run(stage->SetCharacterInScreen(Pic(u"you"), u"you"));
  struct Case {
    std::u16string key;
    int frames;
    float left;
    float right;
  };
  // The order matters: the first case has to leave the player in place for the second one to send
  // out.
  for (const auto& c : std::vector<Case>{
           {u"you", 0, -50, 1000},      // same key: ends at once, stays
           {u"empty", 30, -1000, 1000}, // any other key: both out in 0.5 s
       }) {
    EXPECT_EQ(Run(stage->SetCharacterOutScreen(c.key)), c.frames) << Platform::ToUtf8(c.key);
    EXPECT_FLOAT_EQ(LeftX(), c.left);
    EXPECT_FLOAT_EQ(RightX(), c.right);
  }
  EXPECT_EQ(stage->pastType, u"you"); // clearing never changes it
}

TEST_F(CharacterTest, ClearingBeforeAnythingWasShownSendsBothOut) {
  // No key yet differs from every key, even the empty one.
  EXPECT_EQ(Run(stage->SetCharacterOutScreen(u"")), 30);
  // Clearing does not record the key it was given, so the stage still counts as unused.
  EXPECT_FALSE(stage->pastType.has_value());
}

TEST_F(CharacterTest, ThePlayerAfterAStaffMemberLeavesTheRightSlotOut) {
  Run(stage->SetCharacterInScreen(Pic(u"lawyer"), u"lawyer"));
  // Clearing is given the coming key. It differs from "lawyer", so the right slot is sent out
  // before the player enters on the left.
  Run(stage->SetCharacterOutScreen(u"you"));
  Run(stage->SetCharacterInScreen(Pic(u"you"), u"you"));
  EXPECT_FLOAT_EQ(RightX(), 1000);
  EXPECT_FLOAT_EQ(LeftX(), -50);
}

TEST_F(CharacterTest, TheSameKeyTwiceChangesThePictureInPlace) {
  Run(stage->SetCharacterInScreen(Pic(u"boss"), u"boss"));
  EXPECT_EQ(Run(stage->SetCharacterOutScreen(u"boss")), 0);
  // The key stays "boss" while the picture differs. The new sprite is there before the first frame
  // has run.
  auto ref = stage->StartSequence(stage->SetCharacterInScreen(Pic(u"boss angry"), u"boss"));
  EXPECT_EQ(stage->right->sprite, Pic(u"boss angry"));
  for (int frame = 0; frame < 30; ++frame) {
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(RightX(), 50) << frame; // no slide out, no movement
  }
  EXPECT_FALSE(ref.Running());
}

TEST_F(CharacterTest, BringingInStopsARunningSlideWhereItIs) {
  stage->StartSequence(stage->SetCharacterOutScreen(u"x"));
  // Put in view by hand while the clearing slide is running. If that slide went on, it would pull
  // the slot back towards -1000 during the frames below.
  stage->left->rectTransform().anchoredPosition.x = -50;
  Run(stage->SetCharacterInScreen(Pic(u"you"), u"you"));
  engine.RunFrames(30);
  EXPECT_FLOAT_EQ(LeftX(), -50); // the clearing tween was stopped
}

// SetCharacter does the whole swap in one call: 30 frames out, the sprite change at the edge, then
// 30 frames in.
TEST_F(CharacterTest, SwappingInOneGoForThePlayer) {
  Run(stage->SetCharacterInScreen(Pic(u"you"), u"you"));
  stage->SetCharacter(Pic(u"you suit"), u"you");
  EXPECT_EQ(stage->pastType, u"you"); // at once
  struct Check {
    int frame; // after the call
    const char* sprite;
    std::optional<float> left;
  };
  int done = 0;
  for (const auto& c : std::vector<Check>{
           {15, "you", std::nullopt}, // sliding out with the old picture
           {29, "you", std::nullopt},
           {30, "you suit", -1000}, // in when the slot reaches the edge
           {60, "you suit", -50},   // back in place 1 s after the call
           {90, "you suit", -50},
       }) {
    // The frames in the table count from the call, so only the difference is run: 15, then 14,
    // then 1, then 30 and 30.
    engine.RunFrames(c.frame - done);
    done = c.frame;
    EXPECT_EQ(stage->left->sprite->key, c.sprite) << c.frame;
    if (c.left) {
      EXPECT_NEAR(LeftX(), *c.left, 0.01) << c.frame;
    }
  }
  EXPECT_FLOAT_EQ(RightX(), 1000);
}

TEST_F(CharacterTest, SwappingInOneGoForSomeoneElseUsesTheRightSlot) {
  stage->SetCharacter(Pic(u"designer"), u"designer");
  // With nobody on stage before, the swap still takes the full 60 frames.
  engine.RunFrames(60);
  EXPECT_NEAR(RightX(), 50, 0.01);
  EXPECT_FLOAT_EQ(LeftX(), -1000);
  EXPECT_EQ(stage->right->sprite, Pic(u"designer"));
}

class BackgroundTest : public ::testing::Test {
protected:
  BackgroundTest() {
    view = &engine.Create<Background>();
    view->background = &view->AddChild<Image>();
  }
  // The whole view moves, not the image inside it.
  float X() const { return view->rectTransform().anchoredPosition.x; }

  UI::Testing::ManualAssets assets;
  Platform::Engine engine;
  Background* view = nullptr;
};

TEST_F(BackgroundTest, TheSamePictureEndsAtOnceWithoutMoving) {
  view->background->sprite = assets.Picture(u"office");
  auto ref = view->StartSequence(view->SetBackground(assets.Picture(u"office")));
  // Already over before any frame has run, so a caller waiting for it loses no time.
  EXPECT_FALSE(ref.Running());
  engine.RunFrames(10);
  EXPECT_FLOAT_EQ(X(), 0);
}

// The view goes to -100 in 60 frames and comes back to 0 in the next 90, passing 0 slightly before
// it settles.
TEST_F(BackgroundTest, ANewPictureSwitchesAtOnceAndSways) {
  view->background->sprite = assets.Picture(u"office");
  auto ref = view->StartSequence(view->SetBackground(assets.Picture(u"loft")));
  EXPECT_EQ(view->background->sprite, assets.Picture(u"loft"));
  float overshoot = 0;
  for (int frame = 1; frame <= 150; ++frame) {
    engine.RunFrames(1);
    if (frame == 30) {
      // At half time the ease gives 1 - 0.5 * 0.5 = 0.75, so the view is near -75; the limit of
      // -70 leaves some room.
      EXPECT_LT(X(), -70); // out-quad: three quarters of the way at half time
    }
    if (frame == 60) {
      EXPECT_NEAR(X(), -100, 0.01);
    }
    if (frame > 60) {
      // Measured only on the way back, as the furthest position to the right of 0.
      overshoot = std::max(overshoot, X());
    }
    EXPECT_EQ(ref.Running(), frame < 150) << frame;
  }
  EXPECT_NEAR(X(), 0, 0.01);
  EXPECT_GT(overshoot, 1);  // back past 0 a little
  EXPECT_LT(overshoot, 15); // and only a little
}

} // namespace
} // namespace Orvanel
