// The analytics upload as a backend sees it, against a loopback server: ids that let the server
// drop copies, what each answer makes the client do, a quit that does not wait for the network,
// the player's consent, the queue's limits and the backlog from before an endpoint was set.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "local_fixtures.hpp"
#include "platform/local/analytics_client.hpp"
#include "platform/local/analytics_store.hpp"
#include "platform/local/social_recorder.hpp"
#include "platform/log.hpp"
#include "services/facebook.hpp"

namespace Orvanel::Testing {
namespace {

using Platform::LogCapture;
using Platform::Local::AnalyticsClientConfig;
using Platform::Local::AnalyticsStore;
using Platform::Local::LocalAnalyticsClient;
using Platform::Local::StoredEvent;
using Json = nlohmann::json;
using namespace std::chrono_literals;

const std::string Key = "0123456789abcdef0123456789abcdef";

// Polls because uploads happen in the background. It returns as soon as the condition holds, so
// the patience is spent in full only on failure. The condition is evaluated once more at the end,
// so it has to be repeatable.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds patience = 10s) {
  auto until = std::chrono::steady_clock::now() + patience;
  while (!done() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

// What the server answers to its n-th request (from 0).
struct Answer {
  int status = 200;
  std::chrono::milliseconds delay{0};
  // Left empty, no Retry-After header is sent.
  std::string retryAfter;
};

// A collecting endpoint that keeps every request it got.
class Collector {
public:
  explicit Collector(std::function<Answer(int)> script)
      : script(std::move(script)), server([this](httplib::Server& s) {
          s.Post("/collect", [this](const httplib::Request& request, httplib::Response& response) {
            int n = 0;
            {
              // The number and the slot are taken under one lock, so two requests at once cannot
              // get the same n.
              std::lock_guard lock(mutex);
              n = static_cast<int>(requests.size());
              // Stored with answered 0 before the delay starts, which lets a test see an upload
              // while it is still under way.
              requests.push_back(
                  {Json::parse(request.body), request.get_header_value("Idempotency-Key"), 0});
            }
            // The lock is released by now, so Requests() can be called from the test during a slow
            // answer.
            Answer answer = this->script(n);
            // A slow answer that the test can cut short by releasing the server.
            auto until = std::chrono::steady_clock::now() + answer.delay;
            while (std::chrono::steady_clock::now() < until && !released) {
              std::this_thread::sleep_for(2ms);
            }
            response.status = answer.status;
            if (!answer.retryAfter.empty()) {
              response.set_header("Retry-After", answer.retryAfter);
            }
            std::lock_guard lock(mutex);
            // Reached by index, since another request may have made the vector reallocate in the
            // meantime. Entries are not removed, so n stays valid.
            requests[static_cast<std::size_t>(n)].answered = answer.status;
          });
        }) {}
  // Runs before the members are destroyed, so a handler still waiting out its delay finishes
  // within about 2 ms instead of holding up the server's end.
  ~Collector() { released = true; }
  // The handler captures this, so a copy would go on recording into the original object.
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  struct Request {
    Json body;
    std::string idempotencyKey;
    int answered; // 0 while the handler is still busy
  };
  // Returns a copy made under the lock; the server's thread may add to the original at any time.
  std::vector<Request> Requests() {
    std::lock_guard lock(mutex);
    return requests;
  }
  // The names of the events whose batch got a 2xx, in order.
  std::vector<std::string> Accepted() {
    std::vector<std::string> names;
    for (const auto& r : Requests()) {
      // Unanswered requests still hold 0 and fall outside the range, just like refused ones.
      if (r.answered >= 200 && r.answered < 300) {
        for (const auto& e : r.body["events"]) {
          names.push_back(e["name"]);
        }
      }
    }
    return names;
  }
  std::string Url() const { return server.Url("/collect"); }

  // Written by the test and read by the handler on another thread, hence atomic.
  std::atomic<bool> released{false};

private:
  std::function<Answer(int)> script;
  std::mutex mutex;
  std::vector<Request> requests;
  // Declared last and so destroyed first, while the mutex, the list and the script used by its
  // handler still exist.
  LoopbackServer server;
};

class AnalyticsUploadTest : public ::testing::Test {
protected:
  void SetUp() override { store = Open(); }
  std::shared_ptr<AnalyticsStore> Open() {
    std::string error;
    auto opened = AnalyticsStore::Open(data.path / "analytics.sqlite3", error);
    // EXPECT is used because an ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_NE(opened, nullptr) << error;
    return opened;
  }
  // Each client gets the fixture's store, so a second client in a test finds what the first one
  // left. A batch size of 2 forces the three usual events into more than one batch, and the short
  // retry times let repeated attempts fit into a quick test.
  AnalyticsClientConfig Config() const {
    AnalyticsClientConfig config;
    config.store = store;
    config.installationId = "inst-1";
    config.sessionId = "session-1";
    config.appVersion = "1.2.3";
    config.platform = "linux";
    config.batchSize = 2;
    config.firstRetry = 20ms;
    config.longestRetry = 80ms;
    config.http.totalTimeout = 2000ms;
    return config;
  }
  // Declared before the store and so destroyed after it, which lets the database close before its
  // folder goes.
  TempFolder data;
  std::shared_ptr<AnalyticsStore> store;
};

const std::vector<std::string> ThreeEvents{"App Launched First Time", "App Launched", "Menu"};

struct UploadCase {
  std::string name;
  std::function<Answer(int)> server;
  std::chrono::milliseconds clientTimeout;
  bool firstBatchDropped; // else it is sent again, the same
  std::string logged;     // a line the client must write
};

TEST_F(AnalyticsUploadTest, EachAnswerOfTheServerLeadsToItsOutcome) {
  const std::vector<UploadCase> cases{
      {"a late 200 after the client gave up is sent again with the same ids",
       [](int n) {
         // The server answers after 900 ms and the client gives up after 300 ms, so the server
         // accepts a batch that the client must treat as not delivered.
         return n == 0 ? Answer{200, 900ms, ""} : Answer{200, 0ms, ""};
       },
       300ms, false, "Timeout was reached"},
      {"401 drops that batch and the rest of the queue moves on",
       [](int n) { return n == 0 ? Answer{401} : Answer{200}; }, 2000ms, true,
       "with HTTP 401; the batch is dropped."},
      {"429 waits as long as Retry-After says",
       [](int n) {
         // The header asks for one second, far beyond the 80 ms limit of the client's own retry
         // times, so the logged 1.0 s can come only from the header.
         return n == 0 ? Answer{429, 0ms, "1"} : Answer{200};
       },
       2000ms, false, "sent again in 1.0 s."},
      {"500 then 200 delivers everything once",
       [](int n) { return n == 0 ? Answer{500} : Answer{200}; }, 2000ms, false, "HTTP 500"},
      {"408 is tried again", [](int n) { return n == 0 ? Answer{408} : Answer{200}; }, 2000ms,
       false, "HTTP 408"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // All cases share one store, so it is emptied first; waiting for a count of 0 then concerns
    // this case's events alone.
    ASSERT_TRUE(store->DeleteAll(error)) << error;
    Collector server(c.server);
    LogCapture log;
    {
      auto config = Config();
      config.http.totalTimeout = c.clientTimeout;
      LocalAnalyticsClient client(config);
      client.SetServerUrl(server.Url());
      client.Initialize(Key);
      for (const auto& name : ThreeEvents) {
        client.LogEvent(name);
      }
      // An event leaves the store when its batch is accepted or dropped, so 0 means that each one
      // has met its outcome.
      ASSERT_TRUE(WaitFor([&] { return store->Count() == 0; })) << store->Count();
    }
    // The client has ended with its scope; this frees a handler that is still delaying its answer.
    server.released = true;
    auto requests = server.Requests();
    // The comparisons further down use requests[0] and requests[1].
    ASSERT_GE(requests.size(), 2U);
    // A server that keeps the first copy of each event id ends up with each event once.
    std::map<std::string, std::set<std::string>> batchesOfEvent;
    std::vector<std::string> kept;
    std::set<std::string> dropped;
    for (const auto& request : requests) {
      // The header and the body must name the same batch, so a server can recognise a copy by
      // either.
      EXPECT_EQ(request.idempotencyKey, request.body["batch_id"]);
      for (const auto& e : request.body["events"]) {
        std::string id = e["id"];
        EXPECT_EQ(id.size(), 36U) << id;
        EXPECT_EQ(e["app_version"], "1.2.3");
        EXPECT_EQ(e["platform"], "linux");
        // Names refused with 401 go to dropped. For the others, looking up an id for the first
        // time creates an empty set, so the name is kept; a copy finds the set already filled and
        // is skipped, as a server that removes duplicates would do.
        if (request.answered == 401) {
          dropped.insert(e["name"].get<std::string>());
        } else if (batchesOfEvent[id].empty()) {
          kept.push_back(e["name"]);
        }
        batchesOfEvent[id].insert(request.body["batch_id"].get<std::string>());
      }
    }
    for (const auto& [id, batches] : batchesOfEvent) {
      // A resend has to repeat the old batch. Regrouping the events would give an id a second
      // batch and defeat the Idempotency-Key.
      EXPECT_EQ(batches.size(), 1U) << "event " << id << " went out in more than one batch";
    }
    std::vector<std::string> expected;
    for (const auto& name : ThreeEvents) {
      // If the refused batch held the first two events, just Menu is expected; without a refusal
      // all three are, in the order they were logged.
      if (dropped.count(name) == 0) {
        expected.push_back(name);
      }
    }
    EXPECT_EQ(kept, expected);
    if (c.firstBatchDropped) {
      EXPECT_FALSE(dropped.empty());
      // After a drop the next request is a new batch, while after a retry it is the same one
      // again.
      EXPECT_NE(requests[1].body["batch_id"], requests[0].body["batch_id"]);
    } else {
      EXPECT_TRUE(dropped.empty());
      EXPECT_EQ(requests[1].body["batch_id"], requests[0].body["batch_id"])
          << "the first batch went out again, the same";
      EXPECT_EQ(requests[1].body["events"], requests[0].body["events"]);
    }
    EXPECT_TRUE(log.Contains(c.logged));
  }
}

TEST_F(AnalyticsUploadTest, AServerThatIsDownKeepsEverythingQueued) {
  LogCapture log;
  {
    LocalAnalyticsClient client(Config());
    // The test counts on nothing listening at this loopback port, so the connection fails without
    // leaving the machine.
    client.SetServerUrl("http://127.0.0.1:9/collect");
    client.Initialize(Key);
    for (const auto& name : ThreeEvents) {
      client.LogEvent(name);
    }
    // Waits for the line written after a failed attempt, so the count below is taken after an
    // upload was really tried.
    ASSERT_TRUE(WaitFor([&] { return log.Contains("they are kept and sent again in"); }));
  }
  EXPECT_EQ(store->Count(), 3U);
}

TEST_F(AnalyticsUploadTest, QuitGivesUpAnUploadUnderWayAndTheNextLaunchSendsTheSameBatch) {
  std::string firstBatch;
  {
    // The delay exceeds the client's total timeout of 2 s, so an answer cannot arrive by chance.
    // The collector outlives the client in this block and cuts the delay short when it is
    // destroyed.
    Collector slow([](int) { return Answer{200, 10s, ""}; });
    LocalAnalyticsClient client(Config());
    client.SetServerUrl(slow.Url());
    client.Initialize(Key);
    client.LogEvent("App Launched");
    // Shutdown must meet a request that has already reached the server.
    ASSERT_TRUE(WaitFor([&] { return !slow.Requests().empty(); }));
    auto began = std::chrono::steady_clock::now();
    client.Shutdown();
    auto took = std::chrono::steady_clock::now() - began;
    // The server had not answered when the client had already stopped.
    EXPECT_EQ(slow.Requests().front().answered, 0);
    // The time is printed and not checked, so a slow machine cannot fail the test; the unanswered
    // request above is the proof.
    std::cout << "Shutdown during an upload took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    // Remembered for comparison: the batch id has to be stored with its event, or the next client
    // could not use it again.
    firstBatch = slow.Requests().front().body["batch_id"];
  }
  EXPECT_EQ(store->Count(), 1U) << "the event stays queued";

  // 204 must count as success just as 200 does.
  Collector fast([](int) { return Answer{204}; });
  LocalAnalyticsClient nextLaunch(Config());
  nextLaunch.SetServerUrl(fast.Url());
  nextLaunch.Initialize(Key);
  ASSERT_TRUE(WaitFor([&] { return store->Count() == 0; }));
  auto requests = fast.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().body["batch_id"], firstBatch);
  EXPECT_EQ(requests.front().body["events"][0]["name"], "App Launched");
}

TEST_F(AnalyticsUploadTest, ConsentOffRecordsNothingAndEmptiesTheStore) {
  Platform::Engine engine;
  auto social = std::make_shared<Platform::Local::LocalSocialSdk>(
      engine, Platform::Local::SocialConfig{store, "inst-1", "session-1", "1.2.3", "linux"});
  social->Init(nullptr, nullptr);
  LocalAnalyticsClient client(Config());
  client.SetAutomaticSessionEvents(true);
  client.Initialize("");
  client.LogEvent("App Launched");
  social->ActivateApp();
  // The client and the social SDK write to the same store, and the calls above leave three events
  // between them.
  ASSERT_EQ(store->Count(), 3U);

  LogCapture log;
  client.SetEnabled(false);
  EXPECT_EQ(store->Count(), 0U) << "turning it off deletes what was kept";
  EXPECT_TRUE(log.Contains("sharing usage data is turned off; 3 events kept on this device"));
  client.LogEvent("Menu");
  // The switch was set on the client, yet the SDK must stop too, so the refusal has to work
  // through the shared store.
  social->ActivateApp();
  client.Shutdown(); // no session_end either
  EXPECT_EQ(store->Count(), 0U);

  // A launch that starts with consent off deletes what an earlier one left.
  auto again = Config();
  // The store still refuses events after the first part, so recording is turned on again to plant
  // one.
  store->SetRecording(true);
  std::string error;
  ASSERT_TRUE(
      store->Append({0, "left over", "2099-01-01T00:00:00.000Z", "s", "i", "analytics"}, error));
  again.enabled = false;
  LocalAnalyticsClient declined(again);
  declined.SetAutomaticSessionEvents(true);
  declined.Initialize("");
  declined.LogEvent("App Launched");
  // The planted event is deleted at the start and neither the session nor the logged event adds a
  // new one.
  EXPECT_EQ(store->Count(), 0U);
}

TEST_F(AnalyticsUploadTest, TheQueueKeepsTheNewestEventsWithinItsLimits) {
  auto names = [this] {
    std::vector<std::string> kept;
    for (const auto& e : store->All()) {
      kept.push_back(e.name);
    }
    return kept;
  };
  std::string error;
  for (const char* name : {"first", "second", "third", "fourth", "fifth"}) {
    // A date far ahead keeps the age limit out of play, so the first check concerns the number of
    // events alone.
    ASSERT_TRUE(store->Append({0, name, "2099-01-01T00:00:00.000Z", "s", "i", "analytics"}, error))
        << error;
  }
  LogCapture log;
  // At most 3 events and 30 days: five are stored, so the two oldest go and the call returns 2.
  EXPECT_EQ(store->SetLimits({3, 30}), 2U);
  EXPECT_EQ(names(), (std::vector<std::string>{"third", "fourth", "fifth"}));
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Analytics: dropped the 2 oldest events (events "
                                                  "are kept at most 30 days, at most 3 of them)."});
  // Append succeeds, but the event is past the age limit and goes at once. It must not push out
  // "third", which a limit on the number alone would have removed.
  ASSERT_TRUE(
      store->Append({0, "too old", "2001-01-01T00:00:00.000Z", "s", "i", "analytics"}, error));
  EXPECT_EQ(names(), (std::vector<std::string>{"third", "fourth", "fifth"}));
  // This one is recent, so the limit of 3 applies and "third" makes room for it.
  ASSERT_TRUE(
      store->Append({0, "sixth", "2099-01-02T00:00:00.000Z", "s", "i", "analytics"}, error));
  EXPECT_EQ(names(), (std::vector<std::string>{"fourth", "fifth", "sixth"}));
}

TEST_F(AnalyticsUploadTest, EventsFromBeforeTheEndpointAreNotSentUnlessTheBacklogIsAskedFor) {
  {
    LocalAnalyticsClient offline(Config());
    // Logged and stored with no server address set; the client ends with the block and leaves the
    // event for the rounds below.
    offline.Initialize("");
    offline.LogEvent("Before the endpoint");
  }
  // The order matters: the round without the backlog must leave the old event in the store, as the
  // second round needs it there to send.
  for (bool uploadBacklog : {false, true}) {
    SCOPED_TRACE(uploadBacklog ? "with analytics.upload_backlog" : "by default");
    Collector server([](int) { return Answer{200}; });
    auto config = Config();
    config.uploadBacklog = uploadBacklog;
    LocalAnalyticsClient client(config);
    client.SetServerUrl(server.Url());
    client.Initialize(Key);
    client.LogEvent("After the endpoint");
    // One event stays behind in the first round and none in the second. Waiting for both
    // conditions covers the server's side as well as the store's.
    ASSERT_TRUE(WaitFor(
        [&] { return !server.Accepted().empty() && store->Count() == (uploadBacklog ? 0U : 1U); }));
    client.Shutdown();
    std::vector<std::string> expected{"After the endpoint"};
    if (uploadBacklog) {
      // The older event is expected ahead of the new one.
      expected.insert(expected.begin(), "Before the endpoint");
    }
    EXPECT_EQ(server.Accepted(), expected);
  }
}

TEST_F(AnalyticsUploadTest, AnHttpEndpointOffThisMachineIsRefusedUnlessAllowed) {
  struct Case {
    std::string url;
    bool allowInsecure;
    bool uploads;
  };
  const std::vector<Case> cases{
      {"http://collector.invalid/collect?token=abc", false, false},
      {"http://collector.invalid/collect", true, true},
      {"https://collector.invalid/collect", false, true},
      {"http://127.0.0.1:9/collect", false, true},
      {"http://localhost:9/collect", false, true},
      {"http://[::1]:9/collect", false, true},
      {"http://127.0.0.1.collector.invalid/collect", false, false},
      {"http://user:pw@collector.invalid/collect", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    LogCapture log;
    auto config = Config();
    config.allowInsecure = c.allowInsecure;
    // The accepted addresses lead nowhere, so a short limit keeps their attempts brief.
    config.http.connectTimeout = 200ms;
    LocalAnalyticsClient client(config);
    client.SetServerUrl(c.url);
    client.Initialize(Key);
    // Asks for the decision taken at start-up; no upload has to succeed.
    EXPECT_EQ(client.Uploading(), c.uploads);
    // The warning must appear for the refused addresses and for no others.
    EXPECT_EQ(log.Contains("is not encrypted and would carry the API key in clear"), !c.uploads);
    for (const auto& line : log.Texts()) {
      // Log lines may mention the address, but not the token from its query or the password in
      // front of the host.
      EXPECT_EQ(line.find("token=abc"), std::string::npos) << line;
      EXPECT_EQ(line.find("pw@"), std::string::npos) << line;
    }
  }
}

TEST_F(AnalyticsUploadTest, HidingTheGamePausesItAlsoWithoutAnEventStore) {
  Platform::Engine engine;
  // The null store means there is nowhere to record events; the visibility change still has to
  // reach Facebook's handler.
  auto sdk = std::make_shared<Platform::Local::LocalSocialSdk>(
      engine, Platform::Local::SocialConfig{nullptr, "inst", "s"});
  engine.Create<Facebook>(sdk);
  engine.RunFrames(1);
  // Goes through the engine and the local SDK, where the test with the fake calls the handler
  // directly.
  engine.NotifyVisibility(false);
  EXPECT_EQ(engine.TimeScale(), 0);
  engine.NotifyVisibility(true);
  EXPECT_EQ(engine.TimeScale(), 1);
}

} // namespace
} // namespace Orvanel::Testing
