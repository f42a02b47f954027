/*
 * Checks picture loading through FileAssets and the futures that carry results between threads.
 * The asset tests write small files into a folder of their own, hand a FileAssets over it to an
 * Engine, and step that engine until the load's future completes. The task tests need no files:
 * they chain continuations, or resolve a promise by hand, and look at which thread or frame sees
 * the result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"

namespace Orvanel::Platform {
namespace {

// A 2 x 1 picture: one red and one green pixel.
constexpr unsigned char TwoPixels[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
    0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0xf0, 0x1f, 0x04, 0x01, 0x10, 0xf8, 0x03, 0xfd, 0x4e, 0x95, 0xc1, 0x6f, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Workers run in real time, however fast the virtual clock goes: step and give them a moment.
bool StepUntil(Engine& engine, const std::function<bool()>& done) {
  // Gives up after 5000 steps, at least five seconds of real time. The last call to done() still
  // counts a completion that came during the final step.
  for (int i = 0; i < 5000 && !done(); ++i) {
    engine.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// The test's name is part of the folder name, so tests of this fixture running at once do not
// delete each other's files in TearDown.
class AssetsTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("orvanel-assets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root / "pictures");
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
    // "a" would join \xa9 and make a value too large for a char.
    Write("L\xc3\xa9"
          "a O'Neil.png",
          reinterpret_cast<const char*>(TwoPixels), sizeof TwoPixels);
    Write("broken.png", "not a picture", 13);
    assets = std::make_shared<FileAssets>(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  void Write(const std::string& name, const char* data, std::size_t size) {
    std::ofstream(root / "pictures" / std::filesystem::u8path(name), std::ios::binary)
        .write(data, static_cast<std::streamsize>(size));
  }
  PictureLoad Load(Engine& engine, std::u16string_view key) {
    auto future = engine.Assets().LoadPicture(key);
    EXPECT_TRUE(StepUntil(engine, [&] { return future.IsCompleted(); }));
    return future.Result();
  }

  std::filesystem::path root;
  std::shared_ptr<FileAssets> assets;
};

TEST_F(AssetsTest, LoadsDecodesAndCachesByKey) {
  Engine engine(Engine::Services{.assets = assets});
  PictureLoad first = Load(engine, u"Léa O'Neil");
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.picture->width, 2);
  EXPECT_EQ(first.picture->height, 1);
  EXPECT_EQ(first.picture->rgba[0], 255); // red
  // Four bytes a pixel: index 5 is 4 + 1, the green channel of the second pixel.
  EXPECT_EQ(first.picture->rgba[5], 255); // green
  PictureLoad second = Load(engine, u"Léa O'Neil");
  // Comparing addresses, not pixels, proves the second load came from the cache rather than from
  // decoding again.
  EXPECT_EQ(first.picture.get(), second.picture.get());
}

TEST_F(AssetsTest, RefusesKeysThatAreNotNamesAndReportsBrokenFiles) {
  Engine engine(Engine::Services{.assets = assets});
  LogCapture log;
  for (std::u16string key : {u"../secret", u"a/b", u"a\\b", u".hidden", u"", u"x\ny", u"c:d"}) {
    PictureLoad load = Load(engine, key);
    EXPECT_FALSE(load.ok);
  }
  // One error for each of the seven refused keys. The count is taken before the broken and missing
  // files are asked for, so their messages cannot blur it.
  EXPECT_EQ(log.Errors().size(), 7U);
  EXPECT_TRUE(log.Contains("\"../secret\" refused"));
  EXPECT_FALSE(Load(engine, u"broken").ok);
  EXPECT_FALSE(Load(engine, u"missing").ok);
  EXPECT_TRUE(log.Contains("missing"));
  EXPECT_EQ(assets->CachedCount(), 0U); // failures are not kept: the file may appear later
}

// A budget of one 2 x 1 picture (8 bytes): pictures let go of leave the cache, least recently
// asked for first; a held picture stays, and its key keeps yielding the same object.
TEST_F(AssetsTest, TheCacheKeepsItsByteBudgetButNeverDropsAHeldPicture) {
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    Write(name, reinterpret_cast<const char*>(TwoPixels), sizeof TwoPixels);
  }
  // Replaces the fixture's unlimited-by-argument assets before the engine is built, since the
  // engine is given this pointer. The budget is 2 x 1 x 4 = 8 bytes.
  assets = std::make_shared<FileAssets>(root, 8);
  Engine engine(Engine::Services{.assets = assets});
  const std::shared_ptr<const Picture> held = Load(engine, u"a").picture;
  ASSERT_TRUE(held);
  // The returned PictureLoad dies at the end of this statement, so nothing outside the cache holds
  // "b", unlike "a", which the held pointer keeps alive.
  EXPECT_TRUE(Load(engine, u"b").ok);
  EXPECT_EQ(assets->CachedCount(), 2U); // over budget until the next load looks
  EXPECT_TRUE(Load(engine, u"c").ok);
  EXPECT_EQ(assets->CachedCount(), 2U); // "b" went; "a" is held
  EXPECT_EQ(Load(engine, u"a").picture.get(), held.get());
  EXPECT_TRUE(Load(engine, u"b").ok); // decoded again: "c" goes now
  EXPECT_EQ(assets->CachedCount(), 2U);
  // Two pictures of 8 bytes, twice the budget: "a" cannot be dropped while held, and "b" was the
  // latest load.
  EXPECT_EQ(assets->CachedBytes(), 16U);
  EXPECT_EQ(Load(engine, u"a").picture.get(), held.get());
  // A picture that will not be shown again goes at once, unless it is held.
  assets->Forget(u"a");
  assets->Forget(u"b");
  assets->Forget(u"never loaded");
  EXPECT_EQ(assets->CachedCount(), 1U);
  EXPECT_EQ(Load(engine, u"a").picture.get(), held.get());
}

TEST(Tasks, ContinuationsRunOnWorkersOrOnTheMainThread) {
  Engine engine;
  // Atomic because a worker writes it while the main thread is stepping; onMain is written by the
  // main-thread continuation, so a plain bool will do.
  std::atomic<bool> onWorker{false};
  bool onMain = false;
  auto first = RunTask([] { return 41; });
  auto second = first.ContinueWith([&](Future<int> f) {
    onWorker = !engine.Tasks().IsMainThread();
    return f.Result() + 1;
  });
  auto third = second.ContinueWithOnMainThread([&](Future<int> f) {
    onMain = engine.Tasks().IsMainThread();
    EXPECT_EQ(f.Result(), 42);
  });
  EXPECT_TRUE(StepUntil(engine, [&] { return third.IsCompleted(); }));
  EXPECT_TRUE(onWorker);
  EXPECT_TRUE(onMain);
  auto failed = Future<int>::FromError("offline");
  EXPECT_TRUE(failed.IsFaulted());
  EXPECT_EQ(failed.Error(), "offline");
}

Sequence AwaitTask(Future<int> future, int* out) {
  auto done = co_await future;
  *out = done.Result();
}

TEST(Tasks, ASequenceAwaitsATaskAndResumesOnTheMainThread) {
  Engine engine;
  auto& host = engine.Create<Object>();
  Promise<int> promise;
  int result = 0;
  host.StartSequence(AwaitTask(promise.GetFuture(), &result));
  engine.RunFrames(3);
  EXPECT_EQ(result, 0);
  // The lambda's copy of the promise shares its state with the original. Joining first means the
  // value is set before the next frame runs, so exactly one frame is enough to resume the
  // sequence.
  std::thread([promise] { promise.SetResult(7); }).join();
  engine.RunFrames(1);
  EXPECT_EQ(result, 7);
}

} // namespace
} // namespace Orvanel::Platform
