// What the soundtrack asks the sound output for: which loop, how long the fade, when it pauses,
// how loud, and which sounds.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio.hpp"
#include "platform/engine.hpp"
#include "ui/soundtrack.hpp"

namespace Orvanel::UI {
namespace {

// Remembers what it was asked to do; knows the music names it is given.
class RecordedAudio : public Platform::IAudio {
public:
  explicit RecordedAudio(std::set<std::string> names) : names(std::move(names)) {}
  // Soundtrack's choice between a background's own loop, the default and silence rests on this
  // answer, so a test sets up its case through the names alone.
  bool HasMusic(const std::string& name) const override { return names.count(name) != 0; }
  void PlayMusic(const std::string& name, double fadeSeconds, bool once) override {
    music.push_back({name, fadeSeconds, once});
  }
  void PlaySound(const std::string& name) override { sounds.push_back(name); }
  void SetPaused(bool value) override { paused = value; }
  void SetVolumes(double musicGain, double soundsGain) override {
    volumes = {musicGain, soundsGain};
  }

  struct Music {
    std::string name;
    double fadeSeconds;
    bool once;
    // Compares the fade as an exact double, so expected values have to be written with the same
    // arithmetic, such as 2.5 / 3 rather than 0.833.
    bool operator==(const Music&) const = default;
  };
  std::set<std::string> names;
  std::vector<Music> music;
  std::vector<std::string> sounds;
  bool paused = false;
  // Starts outside the 0 to 1 range of gains, so a volume that was never set cannot pass for a
  // real one.
  std::pair<double, double> volumes{-1, -1};
};

class SoundtrackTest : public ::testing::Test {
protected:
  // Replaces the recorder each time, so audio refers to the one of the latest Soundtrack and
  // starts with empty lists.
  Soundtrack& Make(std::set<std::string> names) {
    audio = std::make_shared<RecordedAudio>(std::move(names));
    auto& made = engine.Create<Soundtrack>();
    made.audio = audio;
    return made;
  }

  Platform::Engine engine;
  std::shared_ptr<RecordedAudio> audio;
};

TEST_F(SoundtrackTest, PlaysTheBackgroundsLoopElseTheDefaultElseNothing) {
  struct Case {
    std::set<std::string> assets;
    std::string background;
    std::string music;
  };
  const Case cases[] = {
      {{"rooftop", "default"}, "rooftop", "rooftop"},
      {{"rooftop", "default"}, "courtroom", "default"},
      {{"rooftop"}, "courtroom", ""},
      {{}, "rooftop", ""},
      // The closing piece is no background's loop.
      {{"ending", "default"}, "ending", "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background);
    Soundtrack& soundtrack = Make(c.assets);
    soundtrack.Scene(c.background);
    EXPECT_EQ(soundtrack.Music(), c.music);
    soundtrack.Destroy();
    // The cases share one engine, so the old Soundtrack is destroyed and a frame run before the
    // next is made.
    engine.RunFrames(1);
  }
}

TEST_F(SoundtrackTest, FadesOverTheSwayKeepsTheSameLoopAndClosesOnTheEndingCard) {
  Soundtrack& soundtrack = Make({"office", "street", "ending"});
  soundtrack.Scene("office");
  soundtrack.Scene("office"); // the next passage, same background
  soundtrack.Scene("street");
  engine.SetSpeed(3); // fast transitions: the sway is three times as fast, so is the fade
  soundtrack.Scene("office");
  soundtrack.EndingShown();
  soundtrack.Scene("street"); // under the card the closing piece plays on
  // The scene set under the card started nothing but was remembered: hiding the card starts
  // "street", not the "office" that played before it.
  soundtrack.EndingHidden();
  using M = RecordedAudio::Music;
  // Seven calls give five entries, as the repeated "office" and the "street" under the card add
  // none. At speed 3 the 2.5 s fade shrinks to about 0.83 s, while the fades into and out of the
  // closing piece stay at 1 s.
  EXPECT_EQ(audio->music, (std::vector<M>{{"office", 2.5, false},
                                          {"street", 2.5, false},
                                          {"office", 2.5 / 3, false},
                                          {"ending", 1, true},
                                          {"street", 1, false}}));
  // The closing piece is started through PlayMusic, yet it is also reported among the sounds
  // taken.
  EXPECT_EQ(soundtrack.TakeSounds(), std::vector<std::string>{"ending"});
}

TEST_F(SoundtrackTest, PausesWhileGameTimeStandsStillAndDucksUnderTheVoice) {
  Soundtrack& soundtrack = Make({"default"});
  bool speaking = false;
  soundtrack.speaking = [&speaking] { return speaking; };
  soundtrack.SetLevels(60, 80, false);
  // Levels reach the output within the call, without a frame; pausing and ducking below are
  // checked after a frame has run.
  EXPECT_EQ(audio->volumes, std::make_pair(0.6, 0.8));

  engine.SetTimeScale(0); // the game hidden
  engine.RunFrames(1);
  EXPECT_TRUE(audio->paused);
  engine.SetTimeScale(1);
  engine.RunFrames(1);
  EXPECT_FALSE(audio->paused);

  speaking = true;
  engine.RunFrames(1);
  // Ducking scales the music gain alone and leaves the sounds at 0.8.
  EXPECT_DOUBLE_EQ(audio->volumes.first, 0.6 * Soundtrack::DuckedGain);
  EXPECT_DOUBLE_EQ(audio->volumes.second, 0.8);
  speaking = false;
  engine.RunFrames(1);
  EXPECT_EQ(audio->volumes, std::make_pair(0.6, 0.8));

  soundtrack.SetLevels(60, 80, true);
  EXPECT_EQ(audio->volumes, std::make_pair(0.0, 0.0)) << "mute silences both";
  soundtrack.SetLevels(250, -5, false);
  EXPECT_EQ(audio->volumes, std::make_pair(1.0, 0.0)) << "percentages are held to 0..100";
}

TEST_F(SoundtrackTest, SoundsOnceAFrameAndForPanelsOpeningAndClosing) {
  Soundtrack& soundtrack = Make({});
  std::vector<std::string> open{"notice"}; // open at the start: no sound for it
  soundtrack.openPanels = [&open] { return open; };
  // The first frame takes the open panels as the starting point; later frames are compared with
  // the one before.
  engine.RunFrames(1);
  Soundtrack::Cue(Sounds::Up);
  Soundtrack::Cue(Sounds::Up); // money and audience up at once
  Soundtrack::Cue(Sounds::Down);
  open = {"notice", "menu"};
  engine.RunFrames(1);
  Soundtrack::Cue(Sounds::Up);
  // Two panels close in the same frame and give one panel_close.
  open = {};
  engine.RunFrames(1);
  // "up" comes twice because its second cue falls in a later frame; the repeat within the first
  // was dropped. In each frame the cues come before the panel sound.
  std::vector<std::string> heard{"up", "down", "panel_open", "up", "panel_close"};
  EXPECT_EQ(audio->sounds, heard);
  EXPECT_EQ(soundtrack.TakeSounds(), heard);
  EXPECT_TRUE(soundtrack.TakeSounds().empty()) << "taken once";
}

} // namespace
} // namespace Orvanel::UI
