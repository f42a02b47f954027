// Self-voicing through a recording voice: what is said, in which order, and what a new passage
// or panel cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game_screen.hpp"
#include "platform/focus.hpp"
#include "platform/text.hpp"
#include "story/loader_info.hpp"
#include "ui/consequences.hpp"
#include "ui/ending_card.hpp"
#include "ui/first_launch_panel.hpp"
#include "ui/mediator.hpp"
#include "ui/menu_panel.hpp"
#include "ui/narrator.hpp"
#include "ui/notice_views.hpp"
#include "ui/screenplay.hpp"
#include "ui/settings_panel.hpp"
#include "ui_fixture.hpp"

namespace Orvanel::App {
namespace {

using Platform::Key;
using Story::JSON::Links;

// Stands in for the speech engine and writes each call down as a line of text, so tests can
// compare what was said and cut, in order. The fixture hands this recorder to the game screen
// through its options, and the tests then press keys, show passages or open panels, run some
// frames and compare the lines. Heard empties the record as it reads it, so each comparison covers
// just what happened since the previous one. A reason put in missing plays the part of a voice
// that cannot work.
class RecordingSpeech : public Platform::ISpeech {
public:
  std::string Unavailable() const override { return missing; }
  // Accepts whatever language it is given, and records it even when missing holds a reason; that
  // is why the tests without sound still expect "language de_DE".
  bool SetLanguage(const std::string& language) override {
    heard.push_back("language " + language);
    return true;
  }
  void Say(std::u16string_view text) override {
    // The view is copied into a string of its own, so the record does not depend on the caller's
    // text staying alive.
    heard.push_back("say " + Platform::ToUtf8(std::u16string(text)));
  }
  void Stop() override { heard.push_back("stop"); }
  std::string missing;
  // One list for the three kinds of call: a stop that comes after the text instead of before it
  // shows up as a difference.
  std::vector<std::string> heard;
};

class NarratorTest : public ::testing::Test {
protected:
  void Build(const std::string& missing = "") {
    // Has to be set before the screen is built, since a voice saved as on is tried at start.
    speech->missing = missing;
    // Shared, not handed over: the test goes on reading the same object the screen speaks to.
    options.speech = speech;
    options.locale = "de_DE";
    // The one passage the picker test opens by name; its "$Office= The Garage" is expected to be
    // spoken as "Office: The Garage".
    engine.Create<Story::JSON::Info::LoaderInfo>().SetText(
        R"json({"passages": [{"name": "info_garage", "pid": "1",
            "text": "(set: $Office= The Garage)\n(set: $Rent= 400 up front)"}]})json",
        "info.json");
    screen = BuildGameScreen(engine, options);
    engine.RunFrames(1);
  }

  void Show(const std::u16string& name, const std::u16string& text) {
    std::vector<std::u16string> info;
    // Name, text and choices are set together before any frame runs, so the narrator meets a
    // complete passage.
    screen.mediator->SetName(name);
    screen.mediator->SetMainText(text);
    screen.mediator->SetCells({Links{u"Sleep", u"Sleep"}, Links{u"Call Ines", u"Call"}}, &info);
    // The frames run while info is still in scope, as SetCells was given its address.
    engine.RunFrames(2);
  }

  // What was heard since the last call.
  std::vector<std::string> Heard() {
    std::vector<std::string> heard;
    // Swapping with an empty list returns the lines and clears the recorder in one step.
    heard.swap(speech->heard);
    return heard;
  }

  // Must stay above engine, whose initializer reads it.
  std::shared_ptr<UI::Testing::ManualAssets> assets = std::make_shared<UI::Testing::ManualAssets>();
  Platform::Engine engine{Platform::Engine::Services{.assets = assets}};
  UI::Testing::FakeController controller;
  std::shared_ptr<RecordingSpeech> speech = std::make_shared<RecordingSpeech>();
  GameScreenOptions options;
  GameScreen screen;
};

TEST_F(NarratorTest, ReadsPassagesPanelsAndTheFocusInOrderAndANewPassageCutsTheOld) {
  Build();
  Show(u"You", u"Rain on the window.");
  // The passage is already up, yet choosing the language is the one call made: nothing is spoken
  // or stopped.
  EXPECT_EQ(Heard(), (std::vector<std::string>{"language de_DE"})) << "silent until turned on";

  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> heard;
  };
  // The steps run in order on one screen and lean on each other: BackTab moves from where Tab left
  // the focus, and the second V turns off what the first turned on.
  const Step steps[] = {
      {"V turns it on: the passage on the screen",
       [&] { engine.PressKey(Platform::KeyOf('v')); },
       {"stop", "stop", "say You.", "say Rain on the window."}},
      {"focus on the first button (a sign: its name)",
       [&] { engine.PressKey(Key::Tab); },
       {"say more diamonds"}},
      {"focus moves", [&] { engine.PressKey(Key::BackTab); }, {"say Call Ines"}},
      {"a new passage cuts the old",
       [&] { Show(u"Ines", u"Coffee?"); },
       {"stop", "say Ines.", "say Coffee?"}},
      {"narration has no name plate", [&] { Show(u"", u"Later."); }, {"stop", "say Later."}},
      {"a panel: its title, then its focused button",
       [&] { screen.menuButton->InvokeClick(); },
       {"stop", "say Menu", "say Restart the story"}},
      {"V again: silence", [&] { engine.PressKey(Platform::KeyOf('v')); }, {"stop"}},
      {"nothing more is said", [&] { engine.PressKey(Key::Tab); }, {}},
  };
  for (const Step& step : steps) {
    step.act();
    // Speech may come during the act or in the frames after it; both end up in the same
    // comparison.
    engine.RunFrames(3);
    // The lists must match in full, so an extra stop or a repeated line fails as surely as a
    // missing one.
    EXPECT_EQ(Heard(), step.heard) << step.name;
  }
  // The second V must reach the stored settings as well, not just silence the voice.
  EXPECT_FALSE(screen.settings->current.voice);
}

TEST_F(NarratorTest, ReadsThePassageAfterTheWelcomeAPickerARefusalAChangeAndTheEndingCard) {
  Build();
  engine.PressKey(Platform::KeyOf('v'));
  engine.RunFrames(3);
  // Throws away the language line and what turning the voice on said, so the first step starts
  // from an empty record.
  Heard();
  // Found 1 of total 5 is what the card is expected to speak as "Endings found: 1 of 5".
  UI::EndingSummary ending{.title = u"The Golden Cage", .passages = 3, .found = 1, .total = 5};
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> heard;
  };
  // Again one running story: the passage shown under the welcome panel in the first step is not
  // heard until the second closes it. A refusal and a counter's change are expected without a
  // stop, as they follow what is being said instead of cutting it.
  const Step steps[] = {
      {"the welcome panel: its title; the passage under it waits",
       [&] {
         screen.firstLaunchPanel->Open();
         Show(u"You", u"First light.");
       },
       {"stop", "say Welcome!"}},
      {"the panel closed: the passage",
       [&] { screen.firstLaunchPanel->Close(); },
       {"stop", "say You.", "say First light."}},
      {"a picker: its facts, the price among them, once it has slid in",
       [&] {
         screen.screenplay->Open(u"Office Garage", u"info_garage");
         engine.RunFor(2.0);
       },
       {"stop", "say Office: The Garage", "say Rent: 400 up front"}},
      {"closed: nothing more",
       [&] {
         screen.screenplay->Back();
         engine.RunFor(2.0);
       },
       {}},
      {"a refusal, after what is said",
       [&] { screen.consequences->ShowRefusal(u"You need $ 1,300 more", u"Call"); },
       {"say You need $ 1,300 more"}},
      {"a counter's change, with the counter's name",
       [&] { screen.consequences->ShowDelta(UI::Counter::Money, 700); },
       {"say Money +700"}},
      {"an ending: its text, then the card over it, uncut",
       [&] {
         Show(u"", u"THE END");
         screen.endingCard->Show(ending);
       },
       {"stop", "say THE END", "say The Golden Cage", "say SUMMARY", "say Endings found: 1 of 5"}},
  };
  for (const Step& step : steps) {
    step.act();
    engine.RunFrames(3);
    // The step is const, so the placeholder is replaced in a copy.
    std::vector<std::string> heard = step.heard;
    // The summary's wording is read from the card after the act has filled it; "say SUMMARY" just
    // marks its place in the order. Steps without that marker pass through unchanged.
    std::replace(heard.begin(), heard.end(), std::string("say SUMMARY"),
                 "say " + Platform::ToUtf8(screen.endingCard->summary->text));
    EXPECT_EQ(Heard(), heard) << step.name;
  }
}

// The settings panel is open when V is pressed, so the reason is looked for in its status line;
// the next test presses V with the panel closed and expects the notice card.
TEST_F(NarratorTest, WithoutTheLibraryTheSwitchSaysSoAndStaysOff) {
  Build("the speech library libespeak-ng.so.1 is not installed");
  screen.settings->Open();
  engine.RunFrames(1);
  // Opening the panel must not try the voice: a missing library shows as plain "Off" until someone
  // asks for it.
  EXPECT_EQ(screen.settings->voice->Caption(), u"Voice: Off") << "not opened before it is asked";
  engine.PressKey(Platform::KeyOf('v'));
  engine.RunFrames(1);
  EXPECT_EQ(screen.settings->voice->Caption(), u"Voice: unavailable");
  EXPECT_FALSE(screen.narrator->On());
  // The failed attempt must not be stored as on, or the setting would disagree with the narrator.
  EXPECT_FALSE(screen.settings->current.voice);
  // The recorder's reason is passed on word for word after "No voice: ".
  EXPECT_EQ(screen.settings->status->text,
            u"No voice: the speech library libespeak-ng.so.1 is not installed");
}

// A voice that cannot be heard (no sound output) is never shown as on: V over the passage says
// why on the notice card, and a voice saved as on from an earlier launch starts as unavailable.
const std::string NoSoundOutput =
    "there is no sound output (the sound driver is SDL's dummy one, which plays nothing)";

TEST_F(NarratorTest, WithNoSoundOutputVOverThePassageSaysWhyAndTheSwitchStaysOff) {
  Build(NoSoundOutput);
  engine.PressKey(Platform::KeyOf('v'));
  engine.RunFrames(1);
  // Checked before the settings open, and fatal, since the text below means nothing if the card
  // never appeared.
  ASSERT_TRUE(screen.noticePanel->activeSelf()) << "V said nothing";
  EXPECT_EQ(screen.noticeText->text, u"No voice: " + Platform::ToUtf16(NoSoundOutput));
  EXPECT_FALSE(screen.narrator->On());
  screen.settings->Open();
  engine.RunFrames(1);
  EXPECT_EQ(screen.settings->voice->Caption(), u"Voice: unavailable");
  // One language line and nothing else: the refused V led to no say and no stop.
  EXPECT_EQ(Heard(), std::vector<std::string>{"language de_DE"}) << "spoke into nothing";
}

TEST_F(NarratorTest, AVoiceSavedAsOnStartsUnavailableWithNoSoundOutput) {
  // Set before Build, which passes the options to the screen, as if loaded from an earlier launch.
  options.reader.voice = true;
  Build(NoSoundOutput);
  EXPECT_FALSE(screen.narrator->On());
  // No key is pressed here: starting up is enough to turn the saved true into false.
  EXPECT_FALSE(screen.settings->current.voice);
  screen.settings->Open();
  engine.RunFrames(1);
  EXPECT_EQ(screen.settings->voice->Caption(), u"Voice: unavailable");
  EXPECT_EQ(Heard(), std::vector<std::string>{"language de_DE"}) << "spoke into nothing";
}

} // namespace
} // namespace Orvanel::App
