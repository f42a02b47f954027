// A game killed at any moment keeps one whole save: a child process saves groups with distinct
// values in a loop and is killed with SIGKILL at random moments; after every kill the store must
// open cleanly and hold exactly one group's values. ORVANEL_LONG_CRASH_TEST=1 runs many more kills.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "../platform_prefs/temp_folder.hpp"
#include "app/save_commands.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "save/saved_data.hpp"

namespace Orvanel::Story::JSON {
namespace {

using Type = SavedKey::Type;

// The value every key holds after group `n` (n = 0: nothing saved yet, all defaults).
SavedValue ValueOf(const SavedKey& key, std::int32_t n, std::size_t index) {
  if (n == 0) {
    switch (key.type) {
    case Type::Integer:
      return key.integerDefault;
    case Type::Float:
      return key.floatDefault;
    case Type::Text:
      return std::u16string(key.textDefault);
    }
  }
  auto salt = static_cast<std::int32_t>(index);
  switch (key.type) {
  case Type::Integer:
    return index % 2 == 0 ? n * 7 + salt : -(n * 7 + salt); // negatives too
  case Type::Float:
    return static_cast<float>(n) + 0.25F;
  case Type::Text:
    break;
  }
  return Platform::ToUtf16(std::string(key.key) + "#" + std::to_string(n));
}

// The group number the store holds, or -1 when its keys come from different groups.
std::int32_t GroupHeld(const SavedData& saved, std::string& mix) {
  const auto& keys = SavedData::Keys();
  std::int32_t money = std::get<std::int32_t>(saved.Read(keys[2]));
  std::int32_t n = money == 0 ? 0 : (money - 2) / 7; // "money" is index 2: n * 7 + 2
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (saved.Read(keys[i]) != ValueOf(keys[i], n, i)) {
      mix = std::string(keys[i].key) + " is not from group " + std::to_string(n);
      return -1;
    }
  }
  return n;
}

// Tells the parent through `ready` once the store is open and again after every group it saved.
[[noreturn]] void SaveForever(const std::filesystem::path& dataDir, int ready) {
  std::string error;
  auto store = App::OpenSaveStore(dataDir, error);
  if (!store) {
    _exit(3);
  }
  SavedData saved(store->prefs);
  std::string mix;
  std::int32_t n = GroupHeld(saved, mix);
  if (n < 0) {
    _exit(4);
  }
  char byte = 1;
  [[maybe_unused]] auto written = write(ready, &byte, 1);
  for (;;) {
    ++n;
    SavedData::Group group(saved);
    const auto& keys = SavedData::Keys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      saved.Write(keys[i], ValueOf(keys[i], n, i));
    }
    group.Commit();
    written = write(ready, &byte, 1);
  }
}

TEST(SaveCrash, EveryKillLeavesOneWholeGroupAndAStoreThatOpensCleanly) {
  const bool longRun = std::getenv("ORVANEL_LONG_CRASH_TEST") != nullptr &&
                       std::string(std::getenv("ORVANEL_LONG_CRASH_TEST")) == "1";
  const int kills = longRun ? 5000 : 300;
  Testing::TempFolder folder;
  std::mt19937 chance(20240611);
  // Most kills wait until the child has opened the store and saved 0 to 3 groups, then land at a
  // random moment of the saves that follow; every eighth kill does not wait, so it may land while
  // the child opens or creates the database. Waiting for the child's word rather than for a fixed
  // time keeps the kills inside the saves however slow the machine is.
  std::uniform_int_distribution<long> delayMicros(0, 2000);
  std::uniform_int_distribution<int> groupsFirst(0, 3);

  std::int32_t last = 0;
  int advanced = 0;
  for (int k = 0; k < kills; ++k) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      SaveForever(folder.Path(), ready[1]);
    }
    close(ready[1]);
    int words = k % 8 != 0 ? 1 + groupsFirst(chance) : 0;
    if (words > 0) {
      for (int w = 0; w < words; ++w) {
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "kill " << k << ": the child stopped";
      }
    }
    timespec pause{0, delayMicros(chance) * 1000};
    nanosleep(&pause, nullptr);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]); // only now: a closed pipe would end the child itself, right after a commit
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child stopped by itself, status " << status;

    Platform::LogCapture log;
    std::string error;
    auto store = App::OpenSaveStore(folder.Path(), error);
    ASSERT_TRUE(store) << "kill " << k << ": " << error;
    SavedData saved(store->prefs);
    std::string mix;
    std::int32_t held = GroupHeld(saved, mix);
    ASSERT_GE(held, 0) << "kill " << k << ": a mix of groups: " << mix;
    // Every group whose commit had returned before the kill is there: `words` counts the child's
    // "store open" and one word per committed group.
    ASSERT_GE(held, last + std::max(words - 1, 0))
        << "kill " << k << ": a committed group was lost";
    ASSERT_TRUE(log.Errors().empty()) << "kill " << k << ": " << log.Errors().front();
    advanced += held > last ? 1 : 0;
    last = held;
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos);
  }
  // The kills must have cut saves in flight, not only start-ups.
  EXPECT_GT(advanced, kills / 3);
  RecordProperty("groups", last);
}

} // namespace
} // namespace Orvanel::Story::JSON
