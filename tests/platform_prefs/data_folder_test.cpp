#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../unprivileged.hpp"
#include "platform/local/data_folder.hpp"
#include "temp_folder.hpp"

namespace Orvanel::Platform {
namespace {

using Testing::TempFolder;
using Testing::WriteWhole;

TEST(DataFolder, DefaultPathFollowsXdgThenHome) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::string expected; // empty: no folder, an error
  };
  // XDG_DATA_HOME counts only when it is an absolute path. An empty or relative value falls
  // through to HOME, which must be absolute too: HOME "p" gives no folder at all, not one under
  // the working directory.
  const std::vector<Case> cases = {
      {"xdg", {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/p"}}, "/x/data/orvanel"},
      {"home", {{"HOME", "/home/p"}}, "/home/p/.local/share/orvanel"},
      {"empty xdg", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}}, "/home/p/.local/share/orvanel"},
      {"relative xdg is ignored",
       {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/p"}},
       "/home/p/.local/share/orvanel"},
      {"nothing", {}, ""},
      {"relative home", {{"HOME", "p"}}, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    std::filesystem::path path = DataFolder::DefaultPath(c.environment, error);
    EXPECT_EQ(path.string(), c.expected) << c.name;
    // An error text must come exactly when there is no path. For "relative home" `expected` is "",
    // so the right side is false and `error` has to be filled.
    EXPECT_EQ(error.empty(), !c.expected.empty()) << c.name << ": " << error;
  }
}

TEST(DataFolder, OpenCreatesTheFolderAndItsParents) {
  TempFolder temp;
  std::filesystem::path path = temp / "a/b/orvanel";
  std::string error;
  auto folder = DataFolder::Open(path, error);
  ASSERT_NE(folder, nullptr) << error;
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // File() gives an absolute path, hence the comparison with absolute(path) and not with `path` as
  // it was passed in.
  EXPECT_EQ(folder->File("prefs.sqlite3"), std::filesystem::absolute(path) / "prefs.sqlite3");
}

TEST(DataFolder, ASecondGameOnTheSameFolderIsRefusedUntilTheFirstEnds) {
  TempFolder temp;
  std::string error;
  auto first = DataFolder::Open(temp.Path(), error);
  ASSERT_NE(first, nullptr) << error;

  auto second = DataFolder::Open(temp.Path(), error);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(error.find(temp.Path().string()), std::string::npos) << error;
  // Both opens happen in this one process, so the holder named is getpid() itself. The lock must
  // therefore clash between two opens of the same process, which classic POSIX record locks do not
  // do.
  EXPECT_NE(error.find("in use by another orvanel (process " + std::to_string(getpid()) + ")"),
            std::string::npos)
      << error;

  // Destroying the object is what frees the folder. `error` still holds the refusal, so it is
  // emptied to keep that text out of the next failure message.
  first.reset();
  error.clear();
  EXPECT_NE(DataFolder::Open(temp.Path(), error), nullptr) << error;
}

TEST(DataFolder, RemovingTheLockFileDoesNotLetASecondGameIn) {
  TempFolder temp;
  std::string error;
  auto first = DataFolder::Open(temp.Path(), error);
  ASSERT_NE(first, nullptr) << error;
  // A lock on an unlinked file stays with the old inode, and a file newly created under the same
  // name could be locked again. The refusal must therefore not rest on the file name alone.
  std::filesystem::remove(temp / DataFolder::LockFileName);
  EXPECT_EQ(DataFolder::Open(temp.Path(), error), nullptr);
  EXPECT_NE(error.find("in use by another orvanel"), std::string::npos) << error;
}

TEST(DataFolder, TemporaryFilesOfAnInterruptedWriteAreRemovedAtTheNextStart) {
  TempFolder temp;
  // The names to be removed end in ".tmp-" and eight hex digits after a non-empty name. Each kept
  // temporary name misses by one detail: "xyz" is no such number, ".tmp-12345678" has nothing in
  // front, and "1a2b3c4d5" has nine digits.
  const char* left[] = {"remote_config_state.json.tmp-1a2b3c4d", "review_answer.json.tmp-00ff00ff"};
  const char* kept[] = {"notes.tmp-xyz", "story.json", ".tmp-12345678", "a.tmp-1a2b3c4d5"};
  for (const char* name : left) {
    WriteWhole(temp / name, "half");
  }
  for (const char* name : kept) {
    WriteWhole(temp / name, "mine");
  }
  std::string error;
  auto folder = DataFolder::Open(temp.Path(), error);
  ASSERT_NE(folder, nullptr) << error;
  for (const char* name : left) {
    EXPECT_FALSE(std::filesystem::exists(temp / name)) << name;
  }
  for (const char* name : kept) {
    EXPECT_TRUE(std::filesystem::exists(temp / name)) << name;
  }
}

TEST(DataFolder, AKilledGameLeavesTheFolderFree) {
  TempFolder temp;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child never leaves this block. If it did, it would go on running tests and its copy of
  // `temp` would delete the folder under the parent.
  if (child == 0) {
    std::string error;
    auto held = DataFolder::Open(temp.Path(), error);
    char byte = held != nullptr ? 1 : 0;
    [[maybe_unused]] auto written = write(ready[1], &byte, 1);
    for (;;) {
      pause();
    }
  }
  // With the parent's write end closed, a child that dies early ends the pipe, so read returns 0
  // and the test fails instead of waiting forever.
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  ASSERT_EQ(byte, 1);

  std::string error;
  EXPECT_EQ(DataFolder::Open(temp.Path(), error), nullptr);
  EXPECT_NE(error.find("process " + std::to_string(child)), std::string::npos) << error;

  kill(child, SIGKILL);
  // Once the child is reaped the kernel has closed its files and dropped its locks. Without the
  // wait, the next Open could still meet the dying holder.
  waitpid(child, nullptr, 0);
  error.clear();
  EXPECT_NE(DataFolder::Open(temp.Path(), error), nullptr) << error;
}

TEST(DataFolder, AFolderThatCannotBeMadeIsAnErrorNamingIt) {
  TempFolder temp;
  WriteWhole(temp / "file", "x");
  struct Case {
    const char* name;
    std::filesystem::path path;
  };
  const std::vector<Case> cases = {
      {"below a file", temp / "file" / "orvanel"},
      {"is a file", temp / "file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(DataFolder::Open(c.path, error), nullptr) << c.name;
    EXPECT_NE(error.find(c.path.string()), std::string::npos) << c.name << ": " << error;
  }
}

TEST(DataFolder, AReadOnlyFolderIsAnErrorNamingIt) {
  TempFolder temp;
  std::filesystem::path path = temp / "locked";
  std::filesystem::create_directory(path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_exec);
  int status = Testing::RunWithoutFileOverrides([&] {
    std::string error;
    return DataFolder::Open(path, error) == nullptr &&
           error.find(path.string() + " is not writable") != std::string::npos;
  });
  EXPECT_EQ(status, 0) << "refused with an error naming the folder";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

} // namespace
} // namespace Orvanel::Platform
