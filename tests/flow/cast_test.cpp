// Who stands on stage and what is saved: offices, hires in their tiers, name plates, pictures
// that fail to load.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "flow_world.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace Orvanel::FlowTest {
namespace {

using Platform::ToUtf16;
using Platform::ToUtf8;

// Saved text keys before the launch, and what the store must hold after the passage (nullopt:
// never written, so the key is still absent).
using Keys = std::map<std::string, std::string>;
using Expected = std::map<std::string, std::optional<std::string>>;

// One row of the table below. Rows are filled by position, so a field added in the middle shifts
// the later values in every row. The name becomes part of the test's name, so it has to be unique
// and made of letters, digits and underscores.
struct CastCase {
  std::string name;
  std::string body; // the passage the Start passage leads to
  // Written to the store as text before the launch, so the game finds these values as if an
  // earlier session had saved them.
  Keys saved;
  // The key of the picture on stage, which may differ from what the passage sets: a role such as
  // "designer" shows up here as the hire's name.
  std::string portrait;
  bool left;
  std::string plate;
  std::string background;
  // Only the keys listed here are checked, so a row says nothing about other keys the save may
  // have touched.
  Expected stored;
};

class Cast : public ::testing::TestWithParam<CastCase> {};

// Seeds the store, launches at Start, takes its one link to Scene and compares the stage and the
// store with the row. Start sets nothing itself, so the result comes from the start-up stage, the
// saved keys and the row's body alone.
TEST_P(Cast, ResolvesPortraitNamePlateBackgroundAndWhatIsSaved) {
  const CastCase& c = GetParam();
  Device device;
  NotFirstLaunch(device);
  for (const auto& [key, value] : c.saved) {
    device.prefs->SetString(key, ToUtf16(value));
  }
  // "Words." gives the passage some text, since a body may consist of nothing but set macros.
  Launch game(device, StoryJson({
                          {"Start", "Home.", {To("Scene")}},
                          {"Scene", c.body + "Words.", {To("Start")}},
                      }));
  game.Choose(0);
  // Fatal on purpose: the checks below read what this one save left, so without it they would only
  // report follow-on errors.
  ASSERT_EQ(game.saves, 1);
  EXPECT_EQ(game.PortraitKey(), c.portrait);
  EXPECT_EQ(game.PortraitOnLeft(), c.left);
  EXPECT_EQ(ToUtf8(game.NamePlate()), c.plate);
  EXPECT_EQ(game.BackgroundKey(), c.background);
  // A key with a value must be stored with exactly that text; a nullopt key must not exist at all.
  // For example, a passage without a speaker leaves "character" absent but stores
  // "speaking_character" as an empty string.
  for (const auto& [key, value] : c.stored) {
    SCOPED_TRACE(key);
    if (value) {
      // The fallback "(absent)" keeps a key that was never written apart from one stored as an
      // empty string; a fallback of "" would let the two pass for each other.
      EXPECT_EQ(ToUtf8(device.prefs->GetString(key, u"(absent)")), *value);
    } else {
      EXPECT_FALSE(device.prefs->HasKey(key));
    }
  }
}

// The rows show that a role and its hire are stored apart. With "designer_medium" the key
// "designer" receives "Teddy Orwin" while "character" keeps the role "designer", and the next row
// finds the same person from those two keys without naming a tier. Offices work alike:
// "office_expensive" is stored as "info_start_office_expensive" under "office", and "background"
// stays "office". A value that matches no tier leaves its key as it was.
INSTANTIATE_TEST_SUITE_P(
    Passages, Cast,
    ::testing::Values(
        CastCase{"HireInTheTierThePassageNames",
                 "(set: $character = \"designer\")(set: $designer = \"designer_medium\")",
                 {},
                 "Teddy Orwin",
                 false,
                 "Teddy Orwin",
                 "start_apartment",
                 {{"designer", "Teddy Orwin"}, {"character", "designer"}}},
        CastCase{"RoleWithoutTierUsesTheSavedHire",
                 "(set: $character = \"designer\")",
                 {{"designer", "Teddy Orwin"}},
                 "Teddy Orwin",
                 false,
                 "Teddy Orwin",
                 "start_apartment",
                 {{"designer", "Teddy Orwin"}, {"character", "designer"}}},
        CastCase{"RoleNeverHiredUsesTheStoreDefault",
                 "(set: $character = \"lawyer\")",
                 {},
                 "lawyer_cheap",
                 false,
                 "lawyer_cheap",
                 "start_apartment",
                 {{"lawyer", std::nullopt}}},
        // The developer's dearer tiers are "dev_...": "developer_medium" is no tier.
        CastCase{"DeveloperTierWithTheLongPrefixMatchesNothing",
                 "(set: $character = \"developer\")(set: $developer = \"developer_medium\")",
                 {{"developer", "Kenji Aoba"}},
                 "Kenji Aoba",
                 false,
                 "Kenji Aoba",
                 "start_apartment",
                 {{"developer", "Kenji Aoba"}}},
        CastCase{"DeveloperExpensive",
                 "(set: $character = \"developer\")(set: $developer = \"dev_expensive\")",
                 {},
                 "Victor Ashdown",
                 false,
                 "Victor Ashdown",
                 "start_apartment",
                 {{"developer", "Victor Ashdown"}}},
        // A hire is saved even when someone else speaks.
        CastCase{"HireSavedWhileAnotherSpeaks",
                 "(set: $character = \"judge\")(set: $product = \"product_expensive\")"
                 "(set: $assistant = \"assistant\")",
                 {},
                 "judge",
                 false,
                 "Judge",
                 "start_apartment",
                 {{"product", "Desmond Holloway"},
                  {"assistant", "Felix Marrow"},
                  {"designer", std::nullopt},
                  {"character", "judge"}}},
        // The story names a cast (clothes here), this passage no speaker. A story that names no
        // cast at all has nobody on stage (AStoryThatNamesNoCastShowsNoPortraitAndTheBareStage).
        CastCase{"NoCharacterKeepsThePortrait",
                 "(set: $clothes = \"casual\")",
                 {},
                 "you",
                 true,
                 "...",
                 "start_apartment",
                 {{"character", std::nullopt}, {"speaking_character", ""}}},
        CastCase{"ThePlayer",
                 "(set: $character = \"you\")",
                 {},
                 "you",
                 true,
                 "You",
                 "start_apartment",
                 {{"character", "you"}}},
        CastCase{"SportyJordan",
                 "(set: $character = \"jordan_vance_sport\")",
                 {},
                 "jordan_vance_sport",
                 false,
                 "Jordan Vance",
                 "start_apartment",
                 {}},
        CastCase{"UnknownCharacterNamesItself",
                 "(set: $character = \"Mx Quill\")",
                 {},
                 "Mx Quill",
                 false,
                 "Mx Quill",
                 "start_apartment",
                 {{"character", "Mx Quill"}}},
        CastCase{"OfficeInTheTierThePassageNames",
                 "(set: $background = \"office\")(set: $office = \"office_expensive\")",
                 {},
                 "you",
                 true,
                 "...",
                 "info_start_office_expensive",
                 {{"office", "info_start_office_expensive"}, {"background", "office"}}},
        CastCase{"OfficeFromTheStore",
                 "(set: $background = \"office\")",
                 {{"office", "info_start_office_medium"}},
                 "you",
                 true,
                 "...",
                 "info_start_office_medium",
                 {{"office", "info_start_office_medium"}, {"background", "office"}}},
        // No office chosen yet: the key is empty and the background stays.
        CastCase{"OfficeNeverChosenLeavesTheBackground",
                 "(set: $background = \"office\")",
                 {},
                 "you",
                 true,
                 "...",
                 "start_apartment",
                 {{"office", std::nullopt}, {"background", "office"}}},
        CastCase{"OfficeValueOutsideTheTableShowsTheOfficeKey",
                 "(set: $background = \"office\")(set: $office = \"office_huge\")",
                 {},
                 "you",
                 true,
                 "...",
                 "office",
                 {{"office", std::nullopt}}},
        CastCase{"NoBackgroundWritesNone",
                 "(set: $clothes = \"suit\")",
                 {},
                 "you",
                 true,
                 "...",
                 "start_apartment",
                 {{"background", std::nullopt}, {"clothes", "suit"}}},
        CastCase{"SpeakingCharacterIsAlwaysWritten",
                 "(set: $speaking_character = \"judge\")",
                 {{"speaking_character", "stale"}},
                 "you",
                 true,
                 "...",
                 "start_apartment",
                 {{"speaking_character", "judge"}, {"level", "Scene"}}}),
    [](const auto& info) { return info.param.name; });

// The first launch saves the role under "character" and the person under "designer". The second
// has to combine the two at start, before any choice is made; showing the stored character as it
// stands would put "designer" on the stage and the name plate.
TEST(CastAcrossLaunches, ARoleOnStageIsResolvedFromTheStoreAtStart) {
  Device device;
  NotFirstLaunch(device);
  const std::string story = StoryJson({
      {"Start", "Home.", {To("Hire")}},
      {"Hire", "(set: $character = \"designer\")(set: $designer = \"designer_medium\")", {}},
  });
  {
    // The inner scope ends this launch before the next one begins. The device outlives both, and
    // its store is what carries the progress over.
    Launch game(device, story);
    game.Choose(0);
  }
  Launch again(device, story);
  EXPECT_EQ(again.controller->currentLevel, u"Hire");
  // The picture, the name plate and the controller's characterName must all agree on the person,
  // not the role.
  EXPECT_EQ(again.PortraitKey(), "Teddy Orwin");
  EXPECT_EQ(again.NamePlate(), u"Teddy Orwin");
  EXPECT_EQ(again.controller->characterName, u"Teddy Orwin");
}

// After a launch from the store the controller still holds "office" as its background name while
// the screen shows the resolved picture. The next office passage therefore counts as a background
// change although the picture stays the same, and this test pins both the timing and the stillness
// that follow.
TEST(CastAcrossLaunches, AStoredOfficeIsResolvedAtStartAndItsNextOfficeIsABackgroundChange) {
  Device device;
  NotFirstLaunch(device);
  device.prefs->SetString("background", u"office");
  device.prefs->SetString("office", u"info_start_office_medium");
  Launch game(device, StoryJson({
                          {"Start", "At the office.", {To("Desk")}},
                          {"Desk", "(set: $background = \"office\")At the desk.", {}},
                      }));
  EXPECT_EQ(game.BackgroundKey(), "info_start_office_medium");
  EXPECT_EQ(game.controller->backgroundName, u"office"); // as stored, before resolution
  game.Frames(180); // the start-up sway of the first picture ends
  // Taken only after the first sway has ended, because the loop below compares positions exactly
  // and a picture still moving would count as a sway.
  const float rest = game.screen.background->rectTransform().anchoredPosition.x;
  // Clicked directly and then stepped frame by frame, since a sway that had ended before the save
  // would leave no trace in the final position.
  game.engine.Click(game.Choice(0));
  int frames = 0;
  bool swayed = false;
  // Stops at the first save, which marks the end of the transition. The limit of 1000 keeps a
  // transition that never saves from hanging the test; the frame count then fails the check below.
  while (game.saves == 0 && frames < 1000) {
    game.Frames(1);
    ++frames;
    swayed = swayed || game.screen.background->rectTransform().anchoredPosition.x != rest;
  }
  // The resolved key differs from the stored "office": the change branch runs (2.5 s wait),
  // but the same picture does not sway.
  EXPECT_EQ(frames, 211);
  EXPECT_FALSE(swayed);
  EXPECT_EQ(game.BackgroundKey(), "info_start_office_medium");
  // From here on the controller holds the resolved key, unlike right after the launch.
  EXPECT_EQ(game.controller->backgroundName, u"info_start_office_medium");
}

// The stored pair "office" and "info_start_office_expensive", and the pair "designer" and "Carla
// Beaumain", must be resolved before anything is loaded. A request for the bare "office" or
// "designer", a second request for the same picture, or the portrait before the background would
// break the comparison of the list.
TEST(CastAcrossLaunches, TheFirstFrameAsksForTheResolvedStartPicturesTheGameScreenShows) {
  Device device;
  NotFirstLaunch(device);
  // Storing the level makes the launch open at Desk directly, so no transition adds requests of
  // its own.
  device.prefs->SetString("level", u"Desk");
  device.prefs->SetString("background", u"office");
  device.prefs->SetString("office", u"info_start_office_expensive");
  device.prefs->SetString("character", u"designer");
  device.prefs->SetString("designer", u"Carla Beaumain");
  Launch game(device, StoryJson({
                          {"Start", "Home.", {To("Desk")}},
                          {"Desk", "(set: $character = \"designer\")At the desk.", {}},
                      }));
  // Asked for once, on the controller's first frame (before the game screen): the start-up
  // display shows those loads.
  EXPECT_EQ(device.assets->requested,
            (std::vector<std::string>{"info_start_office_expensive", "Carla Beaumain"}));
  EXPECT_EQ(game.BackgroundKey(), "info_start_office_expensive");
  EXPECT_EQ(game.PortraitKey(), "Carla Beaumain");
}

// With no earlier picture to fall back on, a background that fails at start leaves the background
// key empty, while the portrait loads as usual.
TEST(CastAcrossLaunches, AMissingStartPictureIsAskedForOnceAndLaterPassagesAskTheAssetsAgain) {
  Device device;
  NotFirstLaunch(device);
  device.assets->missing = {"nowhere"};
  device.prefs->SetString("background", u"nowhere");
  Launch game(device, StoryJson({{"Start", "(set: $character = \"you\")Home.", {To("Start")}}}));
  EXPECT_EQ(device.assets->requested, (std::vector<std::string>{"nowhere", "you"}));
  EXPECT_EQ(game.BackgroundKey(), "");
  EXPECT_EQ(game.PortraitKey(), "you");
  // Drops the start-up requests so that the next list holds those of the transition alone.
  device.assets->requested.clear();
  game.Choose(0);
  // The passage names no background, so "nowhere" is not tried again; the portrait is asked for
  // even though it is already on stage.
  EXPECT_EQ(device.assets->requested, (std::vector<std::string>{"you"}));
}

// A story that names no speaker, clothes, background or office anywhere (a story from Twine, as
// a rule) starts on the bare stage with nobody on it, whatever cast an earlier story left in the
// store; one that names any of them, the game's own story among them, starts as ever.
TEST(CastAcrossLaunches, AStoryThatNamesNoCastShowsNoPortraitAndTheBareStage) {
  // Reads a file of the source tree byte for byte; binary mode keeps its line ends unchanged. A
  // file that cannot be opened comes back as an empty string.
  const auto file = [](const std::string& path) {
    std::ifstream in(std::string(ORVANEL_SOURCE_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  struct Case {
    std::string name;
    std::string story;
    // Handed to Launch along with the text; the Twee row is the one with a different file name.
    std::string path;
    Keys saved;
    // An empty background marks a row that expects the bare stage and so also runs the extra
    // checks at the end of the loop.
    std::string background;
    std::string portrait;
  };
  // Sets money only, which shows that a set macro as such does not count as naming a cast.
  const std::string plain = StoryJson({
      {"Start", "(set: $money = 5)Home.", {To("Street")}},
      {"Street", "Out.", {To("Start")}},
  });
  // The first three rows expect the bare stage, the second of them despite a stored street, judge
  // and level. In the "later on" rows Start names nobody and only Street does, yet the opening
  // already shows the apartment and the player: the whole story decides, not the passage being
  // read.
  const std::vector<Case> cases{
      {"no cast", plain, "story.json", {}, "", ""},
      {"no cast, another story's cast stored",
       plain,
       "story.json",
       {{"background", "street"}, {"character", "judge"}, {"level", "Street"}},
       "",
       ""},
      {"a Twee story", file("tests/fixtures/formats/lantern.twee"), "lantern.twee", {}, "", ""},
      {"a speaker later on",
       StoryJson({{"Start", "Home.", {To("Street")}},
                  {"Street", "(set: $character = \"judge\")Out.", {}}}),
       "story.json",
       {},
       "start_apartment",
       "you"},
      {"a background later on",
       StoryJson({{"Start", "Home.", {To("Street")}},
                  {"Street", "(set: $background = \"street\")Out.", {}}}),
       "story.json",
       {},
       "start_apartment",
       "you"},
      {"the game's own story",
       file("assets/story.json"),
       "story.json",
       {},
       "start_apartment",
       "you"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device for each row, so neither stored keys nor recorded requests leak from one row
    // into the next.
    Device device;
    NotFirstLaunch(device);
    for (const auto& [key, value] : c.saved) {
      device.prefs->SetString(key, ToUtf16(value));
    }
    Launch game(device, c.story, c.path);
    EXPECT_EQ(game.BackgroundKey(), c.background);
    EXPECT_EQ(game.PortraitKey(), c.portrait);
    if (c.background.empty()) {
      // Nothing is asked of the assets, and the bare stage is its own colour.
      EXPECT_EQ(device.assets->requested, std::vector<std::string>{});
      EXPECT_EQ(game.screen.backgroundImage->sprite, nullptr);
      // The stage has to stay bare after a passage change too, not only at launch. This needs the
      // opening passage of every bare row to have at least one link.
      game.Choose(0);
      EXPECT_EQ(game.saves, 1);
      EXPECT_EQ(game.BackgroundKey(), "");
      EXPECT_EQ(game.PortraitKey(), "");
      EXPECT_EQ(device.assets->requested, std::vector<std::string>{});
    }
  }
}

// Aside names no background, so saving it must leave the stored "street" alone. If it wrote an
// empty value instead, the relaunch at Aside would lose the picture.
TEST(CastAcrossLaunches, AnEmptyBackgroundKeepsTheLastOneForTheNextLaunch) {
  Device device;
  NotFirstLaunch(device);
  const std::string story = StoryJson({
      {"Start", "Home.", {To("Street")}},
      {"Street", "(set: $background = \"street\")Out.", {To("Aside")}},
      {"Aside", "An aside.", {}},
  });
  {
    Launch game(device, story);
    game.Choose(0);
    game.Choose(0);
  }
  Launch again(device, story);
  EXPECT_EQ(again.controller->currentLevel, u"Aside");
  EXPECT_EQ(again.BackgroundKey(), "street");
}

// Both pictures of the passage fail. What is shown stays as it was, but everything derived from
// the key moves on: the slot, the name plate and the controller's character name follow "ghost".
TEST(Pictures, AFailedLoadShowsThePreviousPictureWithTheNewKeysSlot) {
  Device device;
  NotFirstLaunch(device);
  device.assets->missing = {"ghost", "nowhere"};
  Launch game(
      device,
      StoryJson({
          {"Start", "Home.", {To("Ghost")}},
          {"Ghost", "(set: $character = \"ghost\")(set: $background = \"nowhere\")Boo.", {}},
      }));
  game.Choose(0);
  EXPECT_EQ(game.saves, 1);
  // The player's picture, now in the right slot because the key is not "you".
  EXPECT_FALSE(game.PortraitOnLeft());
  // PortraitKey names the picture actually on stage, so it differs here from the character name
  // checked next.
  EXPECT_EQ(game.PortraitKey(), "you");
  EXPECT_EQ(game.controller->characterName, u"ghost");
  EXPECT_EQ(game.BackgroundKey(), "start_apartment");
  EXPECT_EQ(game.NamePlate(), u"ghost");
}

// The passage links to itself, so the speaker never changes; two choices must still give two
// requests. The list is cleared after the launch to leave out the start-up load.
TEST(Pictures, AreRequestedAgainOnEveryTransition) {
  Device device;
  NotFirstLaunch(device);
  Launch game(device, StoryJson({{"Start", "(set: $character = \"you\")Home.", {To("Start")}}}));
  device.assets->requested.clear();
  game.Choose(0);
  game.Choose(0);
  EXPECT_EQ(device.assets->requested, (std::vector<std::string>{"you", "you"}));
}

} // namespace
} // namespace Orvanel::FlowTest

namespace Orvanel::FlowTest {
namespace {

// Passes everything on to a real store and notes the writes and group boundaries.
class RecordingPreferences : public Platform::IPreferences {
public:
  // Shares the store it wraps, so values written through the recorder can be read from the
  // original and the other way round.
  explicit RecordingPreferences(std::shared_ptr<Platform::IPreferences> inner)
      : inner(std::move(inner)) {}
  // Reads are passed on without a note, so the game may read as often as it likes without changing
  // the recorded list.
  std::int32_t GetInt(std::string_view key, std::int32_t d) override {
    return inner->GetInt(key, d);
  }
  float GetFloat(std::string_view key, float d) override { return inner->GetFloat(key, d); }
  std::u16string GetString(std::string_view key, const std::u16string& d) override {
    return inner->GetString(key, d);
  }
  void SetInt(std::string_view key, std::int32_t v) override {
    // Notes the key but not the value, so a test that cares about values has to read them back
    // from the store.
    Note(key);
    inner->SetInt(key, v);
  }
  void SetFloat(std::string_view key, float v) override {
    Note(key);
    inner->SetFloat(key, v);
  }
  void SetString(std::string_view key, std::u16string_view v) override {
    Note(key);
    inner->SetString(key, v);
  }
  bool HasKey(std::string_view key) override { return inner->HasKey(key); }
  // Deletions are not noted either; a comparison of the events does not show them.
  void DeleteKey(std::string_view key) override { inner->DeleteKey(key); }
  void DeleteAll() override { inner->DeleteAll(); }
  // The brackets make grouping visible in the list: a key written outside a group would stand
  // before "(" or after ")".
  void BeginGroup() override {
    events.emplace_back("(");
    inner->BeginGroup();
  }
  // The closing bracket is noted before the outcome is known, so a failed commit looks the same in
  // the list as a successful one. The failing path rolls back the inner store directly, which
  // discards the group's writes without adding a "rollback" event; that event is left for
  // rollbacks the caller asks for.
  bool CommitGroup() override {
    events.emplace_back(")");
    if (failCommits) {
      inner->RollbackGroup(); // as a store whose disk is full
      return false;
    }
    return inner->CommitGroup();
  }
  void RollbackGroup() override {
    events.emplace_back("rollback");
    inner->RollbackGroup();
  }
  // Keys and group marks in the order they arrived; tests clear it to start a new recording.
  std::vector<std::string> events;
  // Can be switched on in the middle of a test, so that earlier saves go through and later ones
  // fail.
  bool failCommits = false;

private:
  void Note(std::string_view key) { events.emplace_back(key); }
  std::shared_ptr<Platform::IPreferences> inner;
};

// The key order is that of the save, not of the passage: "designer" comes before "lawyer" although
// the passage sets the lawyer first. The counters are written even though this passage does not
// change them, while "product" and "assistant" are missing because one names no tier and the other
// is not set.
TEST(SaveLevel, WritesItsKeysInOrderAsOneGroup) {
  Device device;
  NotFirstLaunch(device);
  auto recording = std::make_shared<RecordingPreferences>(device.prefs);
  // Has to be in place before the launch, so that the game is handed the recorder instead of the
  // bare store.
  device.prefs = recording;
  Launch game(device, StoryJson({
                          {"Start", "Home.", {To("Hire")}},
                          {"Hire",
                           "(set: $background = \"office\")(set: $office = \"office_medium\")"
                           "(set: $character = \"lawyer\")(set: $clothes = \"suit\")"
                           "(set: $lawyer = \"lawyer_expensive\")(set: $designer = \"designer\")"
                           "(set: $developer = \"dev_medium\")(set: $product = \"nobody\")",
                           {}},
                      }));
  // Forgets what the launch itself wrote, leaving the one save of the choice.
  recording->events.clear();
  game.Choose(0);
  EXPECT_EQ(recording->events, (std::vector<std::string>{
                                   "(", "level", "background", "office", "character", "clothes",
                                   "designer", "lawyer", "developer", "speaking_character", "money",
                                   "diamonds", "audience", "subscribers", "rating", ")"}));
  EXPECT_EQ(game.store->Lawyer(), u"Gideon Pryce");
  // The bare role name is a tier of its own: "designer" gives Noreen Valt, where "designer_medium"
  // gives Teddy Orwin.
  EXPECT_EQ(game.store->Designer(), u"Noreen Valt");
  EXPECT_EQ(game.store->Developer(), u"Kenji Aoba");
  EXPECT_EQ(game.store->Product(), u"product_cheap"); // "nobody" is no tier: nothing written
}

// Two saves, of which only the second fails. The game itself carries on to Start, while the store
// keeps the whole of the earlier save, with both its level and its character.
TEST(SaveLevel, ThatTheStoreCannotKeepIsReportedAndLeavesTheLastSave) {
  Device device;
  NotFirstLaunch(device);
  auto recording = std::make_shared<RecordingPreferences>(device.prefs);
  device.prefs = recording;
  Launch game(
      device,
      StoryJson({{"Start", "Home.", {To("Next")}},
                 {"Next", "(set: $money = 5)(set: $character = \"judge\")Next.", {To("Start")}}}));
  game.Choose(0);
  // Switched on only after the first choice, so that there is a complete save at Next to fall back
  // on.
  recording->failCommits = true;
  // Created just before the failing save, so the errors it holds come from that choice.
  Platform::LogCapture log;
  game.Choose(0);
  EXPECT_EQ(game.controller->currentLevel, u"Start");
  EXPECT_EQ(game.store->Level(), u"Next");
  EXPECT_EQ(game.store->Character(), u"judge");
  // Fatal on purpose, because the next check takes the last error, and calling back() on an empty
  // list is undefined.
  ASSERT_FALSE(log.Errors().empty());
  // The message has to name the passage that was being saved, Start, and not Next, which is what
  // the store still holds.
  EXPECT_NE(log.Errors().back().find("\"Start\" could not be saved"), std::string::npos)
      << log.Errors().back();
}

} // namespace
} // namespace Orvanel::FlowTest
