// A save that does not land is never reported as done: the screen says so until one lands, each
// passage tries again, and the keys a lost save would have written still reach the store.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "flow_world.hpp"
#include "platform/log.hpp"
#include "platform/sqlite/sqlite_backlog_store.hpp"
#include "platform/sqlite/sqlite_preferences.hpp"
#include "platform/text.hpp"
#include "ui/history_panel.hpp"
#include "ui/notice_views.hpp"

namespace Orvanel::FlowTest {
namespace {

// The in-memory store, with commits that fail while `full` is set (as on a full disk).
class FillingPrefs final : public Platform::IPreferences {
public:
  std::shared_ptr<Platform::IPreferences> inner = Platform::SqlitePreferences::OpenInMemory();
  bool full = false;

  std::int32_t GetInt(std::string_view k, std::int32_t d) override { return inner->GetInt(k, d); }
  float GetFloat(std::string_view k, float d) override { return inner->GetFloat(k, d); }
  std::u16string GetString(std::string_view k, const std::u16string& d) override {
    return inner->GetString(k, d);
  }
  void SetInt(std::string_view k, std::int32_t v) override { inner->SetInt(k, v); }
  void SetFloat(std::string_view k, float v) override { inner->SetFloat(k, v); }
  void SetString(std::string_view k, std::u16string_view v) override { inner->SetString(k, v); }
  bool HasKey(std::string_view k) override { return inner->HasKey(k); }
  void DeleteKey(std::string_view k) override { inner->DeleteKey(k); }
  void DeleteAll() override { inner->DeleteAll(); }
  void BeginGroup() override { inner->BeginGroup(); }
  bool CommitGroup() override {
    if (full) {
      inner->RollbackGroup();
      return false;
    }
    return inner->CommitGroup();
  }
  void RollbackGroup() override { inner->RollbackGroup(); }
  std::string LastFailure() const override { return full ? "the disk is full" : ""; }
};

const std::string Story = StoryJson({
    {"Start", "(set: $character = \"you\")Home.", {To("Judged")}},
    {"Judged", "(set: $character = \"judge\")(set: $money = 5)Order!", {To("Plain")}},
    {"Plain", "Nothing named here.", {To("Start")}},
});

TEST(SaveFailure, TheBannerStaysUntilASaveLandsAndTheLostKeysLandWithIt) {
  Device device;
  NotFirstLaunch(device);
  auto prefs = std::make_shared<FillingPrefs>();
  prefs->inner->SetInt("launchFirstTime", 1);
  device.prefs = prefs;
  Launch game(device, Story);
  std::vector<std::string> failures;
  game.controller->observer.saveFailed = [&](const std::string& why) { failures.push_back(why); };
  EXPECT_FALSE(game.screen.saveBanner->activeSelf());

  prefs->full = true;
  game.Choose(0); // to "Judged": its save is lost
  EXPECT_EQ(game.saves, 0) << "a lost save was reported as saved";
  EXPECT_EQ(failures, std::vector<std::string>{"the disk is full"});
  EXPECT_EQ(game.controller->SaveProblem(), "the disk is full");
  ASSERT_TRUE(game.screen.saveBanner->activeSelf());
  EXPECT_EQ(game.screen.saveBannerText->text, u"Progress is not being saved: the disk is full");
  EXPECT_EQ(game.store->Level(), u"Start");

  prefs->full = false;
  game.Choose(0); // to "Plain", which names no character: the lost "judge" must still land
  EXPECT_EQ(game.saves, 1);
  EXPECT_FALSE(game.controller->SaveProblem());
  EXPECT_FALSE(game.screen.saveBanner->activeSelf());
  EXPECT_EQ(game.store->Level(), u"Plain");
  EXPECT_EQ(game.store->Character(), u"judge");
  EXPECT_EQ(game.store->Money(), 5);
}

TEST(SaveFailure, ALostRestartIsSavedWithTheNextSaveThatLands) {
  Device device;
  auto prefs = std::make_shared<FillingPrefs>();
  prefs->inner->SetInt("launchFirstTime", 1);
  device.prefs = prefs;
  Launch game(device, Story);
  game.Choose(0); // "Judged" saved: the judge is on stage in the store
  ASSERT_EQ(game.store->Character(), u"judge");
  prefs->inner->SetString("designer", u"Noreen Valt");

  prefs->full = true;
  game.controller->Restart();
  game.RunUntilIdle();
  EXPECT_TRUE(game.controller->SaveProblem());
  EXPECT_EQ(game.store->Level(), u"Judged") << "nothing of a lost restart is half-saved";
  EXPECT_EQ(game.store->Designer(), u"Noreen Valt");

  prefs->full = false;
  game.Choose(0); // Start -> "Judged" again, saved with the reset that was lost
  EXPECT_FALSE(game.controller->SaveProblem());
  EXPECT_EQ(game.store->Designer(), u"") << "the lost reset's hires landed";
  EXPECT_EQ(game.store->Level(), u"Judged");
}

// The backlog is written in the save's transaction, so a lost save rolls its entries back too:
// they must be written again with the next save that lands, in the order they were read, and
// nothing twice.
TEST(SaveFailure, TheBacklogOnDiskHoldsEveryPassageReadOnceASaveLandsAgain) {
  Device device;
  NotFirstLaunch(device);
  auto prefs = std::make_shared<FillingPrefs>();
  prefs->inner = device.prefs; // the backlog's own database: one transaction holds both
  device.prefs = prefs;
  auto& disk = *device.screenOptions.backlog;
  // Each passage read and the caption taken from it.
  const std::vector<std::pair<std::u16string, std::u16string>> read = {
      {u"Home.", u"Hit it"},
      {u"Order!", u"Plain"},
      {u"Nothing named here.", u"Start"},
      {u"Home.", u"Hit it"},
      {u"Order!", u""}};
  {
    Launch game(device, StoryJson({
                            {"Start", "(set: $character = \"you\")Home.", {{"Hit it", "Judged"}}},
                            {"Judged", "(set: $character = \"judge\")Order!", {To("Plain")}},
                            {"Plain", "Nothing named here.", {To("Start")}},
                        }));
    ASSERT_EQ(disk.Entries().size(), 1U) << "the passage resumed at is kept at once";
    prefs->full = true;
    game.Choose(0); // to "Judged": lost
    game.Choose(0); // to "Plain": lost too
    ASSERT_TRUE(game.controller->SaveProblem());
    EXPECT_EQ(disk.Entries().size(), 1U) << "a lost save kept its backlog entries";
    prefs->full = false;
    game.Choose(0); // to "Start": lands, with all that was lost
    game.Choose(0); // to "Judged": lands
    EXPECT_FALSE(game.controller->SaveProblem());
    std::vector<Platform::BacklogEntry> kept = disk.Entries();
    auto shown = [](const std::vector<Platform::BacklogEntry>& entries) {
      return Platform::ToUtf8(UI::HistoryPanel::Text(entries));
    };
    EXPECT_EQ(shown(kept), shown(game.screen.history->Entries())) << "the disk is not the screen";
    ASSERT_EQ(kept.size(), read.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].text, read[i].first) << "entry " << i;
      EXPECT_EQ(kept[i].choice, read[i].second) << "entry " << i;
    }
  }
}

} // namespace
} // namespace Orvanel::FlowTest
