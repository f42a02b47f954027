/*
 * Tests the on-device analytics: a client writes events into an SQLite store, posts them in
 * batches to a loopback HTTP server, and deletes them once the server accepts them. The fixture
 * owns the data folder and the store, and clients share that store, so a test can end one client
 * and then read or upload what it left behind. The loopback servers answer on their own threads,
 * so results are polled for and shared data is atomic or locked. The last tests drive the social
 * recorder over the same store.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fakes.hpp"
#include "local_fixtures.hpp"
#include "platform/local/analytics_client.hpp"
#include "platform/local/analytics_store.hpp"
#include "platform/local/social_recorder.hpp"
#include "services/facebook.hpp"

namespace Orvanel::Testing {
namespace {

using Platform::LogCapture;
using Platform::Local::AnalyticsClientConfig;
using Platform::Local::AnalyticsStore;
using Platform::Local::LocalAnalyticsClient;
using Platform::Local::StoredEvent;
using Strings = std::vector<std::string>;

const std::string Key = "0123456789abcdef0123456789abcdef";

Strings Names(const std::vector<StoredEvent>& events) {
  Strings names;
  for (const auto& e : events) {
    names.push_back(e.name);
  }
  return names;
}

// Polls about once a millisecond and gives up after 10000 sleeps, so after at least ten seconds.
// The condition is evaluated once more after the loop, so it needs to stay true once reached and
// must have no side effects.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 10000 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

class AnalyticsStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    store = AnalyticsStore::Open(data.path / "analytics.sqlite3", error);
    ASSERT_NE(store, nullptr) << error;
  }
  // Each client built from this shares the fixture's store, which is why events outlive a client.
  // The retry waits of 20 to 80 ms keep refused uploads from slowing the tests.
  AnalyticsClientConfig Config() const {
    AnalyticsClientConfig config;
    config.store = store;
    config.installationId = "0f6c3a52-8d1e-4b7a-9c2d-1e5f7a9b3c4d";
    config.sessionId = "session-1";
    config.batchSize = 2;
    config.firstRetry = std::chrono::milliseconds(20);
    config.longestRetry = std::chrono::milliseconds(80);
    return config;
  }
  // Declared before the store so that it is destroyed after it: the fixture lets go of the
  // database before the folder is deleted.
  TempFolder data;
  std::shared_ptr<AnalyticsStore> store;
};

TEST_F(AnalyticsStoreTest, EventsAreKeptWithTimeSessionAndInstallationBetweenSessionEvents) {
  {
    LocalAnalyticsClient client(Config());
    client.SetServerUrl("");
    client.SetLogging(true);
    client.SetAutomaticSessionEvents(true);
    LogCapture log;
    client.Initialize("");
    client.LogEvent("App Launched");
    EXPECT_FALSE(client.Uploading());
    EXPECT_TRUE(log.Contains("Analytics: event \"App Launched\" recorded."));
    EXPECT_TRUE(log.Contains("no endpoint is set"));
  } // the session ends with the client

  auto events = store->All();
  EXPECT_EQ(Names(events), (Strings{"session_start", "App Launched", "session_end"}));
  for (const auto& e : events) {
    EXPECT_EQ(e.session, "session-1");
    EXPECT_EQ(e.installation, "0f6c3a52-8d1e-4b7a-9c2d-1e5f7a9b3c4d");
    EXPECT_EQ(e.source, "analytics");
    // Ten characters of date, a T, eight of time, a dot, three of milliseconds and the Z make 24;
    // a time without milliseconds would have 20.
    EXPECT_EQ(e.time.size(), 24U) << e.time; // 2024-05-01T12:34:56.789Z
    EXPECT_EQ(e.time.back(), 'Z');
  }
  std::string error;
  // A second handle on the same file, opened while the first is still in use, shows that the
  // events reached the database itself.
  auto reader = AnalyticsStore::OpenReadOnly(data.path / "analytics.sqlite3", error);
  ASSERT_NE(reader, nullptr) << error;
  EXPECT_EQ(reader->Count(), 3U);
}

TEST_F(AnalyticsStoreTest, WithoutAutomaticSessionEventsOnlyTheNamedEventsAreKept) {
  {
    LocalAnalyticsClient client(Config());
    client.Initialize("");
    client.LogEvent("Menu");
  }
  EXPECT_EQ(Names(store->All()), Strings{"Menu"});
}

// The server refuses the first request and accepts the later ones. Four events in batches of two
// therefore need at least three requests: one refused and two accepted.
TEST_F(AnalyticsStoreTest, ABatchAnsweredWith500IsKeptAndSentAgainAndA200DeletesIt) {
  struct Post {
    int answer;
    std::string key;
    Strings names;
  };
  // The handler runs on the server's threads and captures these by reference. They are declared
  // before the server so that its thread has been joined before they go.
  std::mutex mutex;
  std::vector<Post> posts;
  LoopbackServer server([&](httplib::Server& s) {
    s.Post("/collect", [&](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex);
      auto body = nlohmann::json::parse(request.body);
      Strings names;
      for (const auto& e : body["events"]) {
        names.push_back(e["name"].get<std::string>());
        EXPECT_EQ(e["session"], "session-1");
      }
      // Has to be decided before the push_back below: an empty list marks the first request, which
      // gets 500.
      response.status = posts.empty() ? 500 : 200;
      posts.push_back({response.status, request.get_header_value("X-Api-Key"), names});
    });
  });
  // Declared outside the client's block so that it also catches what the client logs while
  // shutting down; the search for the key at the end covers that too.
  LogCapture log;
  {
    LocalAnalyticsClient client(Config());
    client.SetServerUrl(server.Url("/collect"));
    client.SetLogging(true);
    client.SetAutomaticSessionEvents(true);
    client.Initialize(Key);
    EXPECT_TRUE(client.Uploading());
    for (const char* name : {"App Launched First Time", "App Launched", "Main VC did load"}) {
      client.LogEvent(name);
    }
    // Four is session_start plus the three named events; the refused attempt must not be counted.
    // The store is then read without waiting, so the client has to delete delivered events before
    // it raises this count.
    ASSERT_TRUE(WaitFor([&] { return client.UploadedCount() == 4; }));
    EXPECT_EQ(store->Count(), 0U);
  }
  std::lock_guard lock(mutex);
  ASSERT_GE(posts.size(), 3U);
  EXPECT_EQ(posts[0].answer, 500);
  // The refused events went out again, first, in the next batch.
  ASSERT_GE(posts[1].names.size(), posts[0].names.size());
  // Only a prefix is compared, since the upload may start before all events are logged. A first
  // batch of session_start alone can come back as session_start and "App Launched First Time".
  EXPECT_TRUE(std::equal(posts[0].names.begin(), posts[0].names.end(), posts[1].names.begin()));
  Strings delivered;
  for (const auto& p : posts) {
    EXPECT_EQ(p.key, Key);
    EXPECT_LE(p.names.size(), 2U) << "batches hold at most the batch size";
    if (p.answer == 200) {
      delivered.insert(delivered.end(), p.names.begin(), p.names.end());
    }
  }
  // The client's end may still get its "session_end" out before it goes; nothing else follows.
  if (delivered.size() == 5 && delivered.back() == "session_end") {
    delivered.pop_back();
  }
  EXPECT_EQ(delivered, (Strings{"session_start", "App Launched First Time", "App Launched",
                                "Main VC did load"}));
  EXPECT_TRUE(log.Contains("HTTP 500"));
  for (const auto& line : log.Texts()) {
    EXPECT_EQ(line.find(Key), std::string::npos) << "the API key was logged: " << line;
  }
}

TEST_F(AnalyticsStoreTest, RetriesWaitTwiceAsLongEachTimeUpToTheLongest) {
  std::atomic<int> attempts{0};
  LoopbackServer server([&](httplib::Server& s) {
    s.Post("/collect", [&](const httplib::Request&, httplib::Response& response) {
      ++attempts;
      response.status = 503;
    });
  });
  LogCapture log;
  auto config = Config();
  config.firstRetry = std::chrono::milliseconds(100);
  config.longestRetry = std::chrono::milliseconds(400);
  config.jitter = 0; // the waits without their random share
  LocalAnalyticsClient client(config);
  client.SetServerUrl(server.Url("/collect"));
  client.Initialize(Key);
  client.LogEvent("App Launched");
  // Each new attempt follows a wait, so by the fifth request four waits have been logged. The
  // message about the fifth refusal may not be out before the shutdown, so only four are checked.
  ASSERT_TRUE(WaitFor([&] { return attempts >= 5; }));
  client.Shutdown();
  Strings waits;
  for (const auto& line : log.Errors()) {
    auto at = line.find("sent again in ");
    if (at != std::string::npos) {
      // Skips the 14 characters of the search text, leaving for example "0.1 s.".
      waits.push_back(line.substr(at + 14));
    }
  }
  ASSERT_GE(waits.size(), 4U);
  // Doubling from 100 ms gives 100, 200 and 400; the next would be 800 and is held at 400.
  EXPECT_EQ(Strings(waits.begin(), waits.begin() + 4),
            (Strings{"0.1 s.", "0.2 s.", "0.4 s.", "0.4 s."}));
  EXPECT_EQ(store->Count(), 1U) << "refused events stay on the device";
}

TEST_F(AnalyticsStoreTest, EventsLeftFromAnEarlierRunAreSentAtTheNextStart) {
  {
    // The endpoint was set, but the server could not be reached.
    LocalAnalyticsClient offline(Config());
    offline.SetServerUrl("http://127.0.0.1:9/collect");
    offline.Initialize(Key);
    offline.LogEvent("App Launched");
  }
  std::atomic<int> received{0};
  LoopbackServer server([&](httplib::Server& s) {
    s.Post("/collect", [&](const httplib::Request& request, httplib::Response& response) {
      received += static_cast<int>(nlohmann::json::parse(request.body)["events"].size());
      response.status = 204;
    });
  });
  LocalAnalyticsClient client(Config());
  client.SetServerUrl(server.Url("/collect"));
  client.Initialize(Key);
  // The handler counts the event before its answer goes out, so the client may not have deleted
  // the row yet; hence the separate wait for the empty store.
  ASSERT_TRUE(WaitFor([&] { return received == 1; }));
  ASSERT_TRUE(WaitFor([&] { return store->Count() == 0; }));
}

TEST_F(AnalyticsStoreTest, AKeyThatIsNotThirtyTwoLowerCaseHexDigitsStopsUploadsAndIsNeverShown) {
  // In order: too short, upper case, a g at the end, one digit too many, and no key.
  const Strings badKeys{"0123456789abcdef", "0123456789ABCDEF0123456789ABCDEF",
                        "0123456789abcdef0123456789abcdeg", Key + "0", ""};
  for (const auto& bad : badKeys) {
    LogCapture log;
    LocalAnalyticsClient client(Config());
    client.SetServerUrl("http://127.0.0.1:9/collect");
    client.Initialize(bad);
    client.LogEvent("App Launched");
    EXPECT_FALSE(client.Uploading()) << bad;
    ASSERT_FALSE(log.Errors().empty()) << bad;
    for (const auto& line : log.Texts()) {
      // The empty key needs the exception because find reports an empty string at position 0 of
      // any line.
      EXPECT_TRUE(bad.empty() || line.find(bad) == std::string::npos) << line;
    }
  }
  LogCapture log;
  LocalAnalyticsClient client(Config());
  client.SetServerUrl("file:///etc/passwd");
  client.Initialize(Key);
  EXPECT_FALSE(client.Uploading());
  EXPECT_TRUE(log.Contains("is not an http or https address"));
}

TEST_F(AnalyticsStoreTest, WithoutAStoreEventsAreLostAndSaidSoOnce) {
  auto config = Config();
  config.store = nullptr;
  LogCapture log;
  LocalAnalyticsClient client(config);
  client.Initialize("");
  client.LogEvent("App Launched");
  // This loss must add no message; one per event would bring the count below to 3.
  client.LogEvent("Menu");
  EXPECT_EQ(log.Errors().size(), 2U); // the store, then the first lost event
}

// ---- social recorder ----

TEST_F(AnalyticsStoreTest, SocialRecordsActivationAndHideShowAndPausesGameTime) {
  Platform::Engine engine;
  auto sdk = std::make_shared<Platform::Local::LocalSocialSdk>(
      engine, Platform::Local::SocialConfig{store, "inst", "session-1"});
  auto& facebook = engine.Create<Facebook>(sdk);
  (void)facebook;
  EXPECT_TRUE(sdk->IsInitialized());
  EXPECT_TRUE(store->All().empty()) << "the start reports back on a later frame";
  // The activation is recorded during a frame, so without this step the store would stay empty.
  engine.RunFrames(1);
  EXPECT_EQ(Names(store->All()), Strings{"App Activated"});

  engine.NotifyVisibility(false);
  EXPECT_EQ(engine.TimeScale(), 0);
  engine.NotifyVisibility(true);
  EXPECT_EQ(engine.TimeScale(), 1);
  auto events = store->All();
  EXPECT_EQ(Names(events), (Strings{"App Activated", "App Hidden", "App Shown"}));
  for (const auto& e : events) {
    EXPECT_EQ(e.source, "social");
  }
}

TEST_F(AnalyticsStoreTest, SocialWithoutAStoreFailsToStart) {
  Platform::Engine engine;
  auto sdk = std::make_shared<Platform::Local::LocalSocialSdk>(
      engine, Platform::Local::SocialConfig{nullptr, "inst", "s"});
  LogCapture log;
  engine.Create<Facebook>(sdk);
  engine.RunFrames(1);
  EXPECT_FALSE(sdk->IsInitialized());
  // Compares the whole log, so an extra message fails the test just as a missing one does.
  EXPECT_EQ(log.Texts(), Strings{"Failed to Initialize the Facebook SDK"});
}

} // namespace
} // namespace Orvanel::Testing
