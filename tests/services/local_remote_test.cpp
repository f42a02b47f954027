/*
 * Runs the local remote-configuration, dependency-check and installation services against real
 * files in a temporary folder and an HTTP server on the loopback address. Service calls return
 * futures that finish while the engine is stepped, so the tests pass them through Await before
 * reading a result. What one services object leaves in the data folder is what the next one starts
 * from, and a second object built over the same folder plays the next launch. Fetching and
 * activating are separate steps: fetched values come into force with the activation.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "../unprivileged.hpp"
#include "fakes.hpp"
#include "local_fixtures.hpp"
#include "platform/local/remote_services.hpp"

namespace Orvanel::Testing {
namespace {

using Platform::LogCapture;
using Platform::Local::LocalRemoteConfig;
using Platform::Local::LocalRemoteServices;
using Platform::Local::RemoteServicesConfig;
using Remote::ConfigValues;
using Remote::DependencyStatus;
using Remote::LastFetchStatus;

// Steps the engine until the future completes and hands the same future back, so a call can be
// awaited and read in one expression. The check is an EXPECT because an ASSERT cannot be used in a
// function that returns a value; if the wait fails, the caller still gets a future, but one that
// has not completed.
template <class T> Future<T> Await(Platform::Engine& engine, Future<T> future) {
  EXPECT_TRUE(StepUntil(engine, [&] { return future.IsCompleted(); }));
  return future;
}

class RemoteConfigTest : public ::testing::Test {
protected:
  RemoteServicesConfig Config(std::string url) const {
    RemoteServicesConfig config;
    config.dataFolder = data.path;
    config.configUrl = std::move(url);
    // No such file exists until a test writes it. A fetch reads it when configUrl is empty.
    config.bundledConfig = data.path / "bundled.json";
    config.http.connectTimeout = std::chrono::milliseconds(2000);
    config.http.totalTimeout = std::chrono::milliseconds(5000);
    return config;
  }
  // One launch: fetch, and activate when the fetch succeeded.
  LastFetchStatus Launch(const std::string& url, ConfigValues* inForce = nullptr) {
    // A new services object over the same data folder sees what earlier launches stored there, and
    // its destruction on return ends this launch.
    LocalRemoteServices services(Config(url));
    auto& config = services.DefaultRemoteConfig();
    // An expiration of zero rules out reusing an earlier fetch, so each launch really asks the
    // source.
    Await(engine, config.FetchAsync(std::chrono::seconds(0)));
    auto status = config.Info().lastFetchStatus;
    if (status == LastFetchStatus::Success) {
      Await(engine, config.ActivateAsync());
    }
    // Read after a failed fetch too: a caller can then check that the old values stayed in force.
    if (inForce != nullptr) {
      *inForce = config.ActiveValues();
    }
    return status;
  }

  Platform::Engine engine;
  TempFolder data;
  // The counter and the status are shared between the server's thread and the test's, hence
  // atomic.
  std::atomic<int> requests{0};
  std::atomic<int> statusToAnswer{200};
  // A plain string that the server's thread reads while answering. Change it only between awaited
  // fetches, when no request is in progress.
  std::string served = R"({"ads.fill_rate": 0.25, "ads.load_delay": 2, "welcome": "hi",
                           "ads.show_button": true})";
  // Declared last so that it is destroyed first: its destructor joins the serving thread, and the
  // handler uses the members above through this.
  LoopbackServer server{[this](httplib::Server& s) {
    s.Get("/config.json", [this](const httplib::Request&, httplib::Response& response) {
      ++requests;
      response.status = statusToAnswer;
      response.set_content(served, "application/json");
    });
  }};
};

TEST_F(RemoteConfigTest, FetchesOverHttpActivatesAndKeepsTheValuesForTheNextLaunch) {
  // One second of slack, so a fetch time kept in whole seconds and rounded down still passes.
  auto before = Remote::Clock::now() - std::chrono::seconds(1);
  LocalRemoteServices services(Config(server.Url("/config.json")));
  auto& config = services.DefaultRemoteConfig();
  EXPECT_TRUE(config.ActiveValues().empty());
  auto fetch = Await(engine, config.FetchAsync(std::chrono::seconds(0)));
  EXPECT_FALSE(fetch.IsFaulted()) << fetch.Error();
  auto info = config.Info();
  EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Success);
  EXPECT_GE(info.fetchTime, before);
  EXPECT_TRUE(config.ActiveValues().empty()) << "fetched values wait for the activation";

  auto activation = Await(engine, config.ActivateAsync());
  EXPECT_TRUE(activation.Result());
  // Numbers and booleans arrive as text: 0.25 in the JSON becomes "0.25" and true becomes "true".
  const ConfigValues expected{{"ads.fill_rate", "0.25"},
                              {"ads.load_delay", "2"},
                              {"ads.show_button", "true"},
                              {"welcome", "hi"}};
  EXPECT_EQ(config.ActiveValues(), expected);

  // Built over the same folder without fetching, so the values, the status and the activation time
  // it shows can only come from the stored state.
  LocalRemoteConfig nextLaunch(Config(server.Url("/config.json")));
  EXPECT_EQ(nextLaunch.ActiveValues(), expected);
  EXPECT_EQ(nextLaunch.Info().lastFetchStatus, LastFetchStatus::Success);
  EXPECT_FALSE(nextLaunch.ActivatedAt().empty());
}

TEST_F(RemoteConfigTest, AFailedFetchKeepsTheValuesInForce) {
  ConfigValues inForce;
  ASSERT_EQ(Launch(server.Url("/config.json"), &inForce), LastFetchStatus::Success);
  // A copy, because each Launch below overwrites inForce.
  const ConfigValues activated = inForce;

  struct Case {
    std::string name;
    std::string url;
    int status;
    std::string body;
    std::string errorFragment;
  };
  // Where the status is what must fail, the body is a valid empty object, so the body cannot be
  // the cause. "not found" keeps status 200 because no handler runs for its path: the HTTP library
  // answers 404 by itself. The last two cases never reach the server, as their addresses are not
  // HTTP.
  const std::vector<Case> cases{
      {"server error", server.Url("/config.json"), 500, "{}", "HTTP 500"},
      {"not found", server.Url("/missing.json"), 200, "{}", "HTTP 404"},
      {"not JSON", server.Url("/config.json"), 200, "{oops", "not JSON"},
      {"not an object", server.Url("/config.json"), 200, "[1, 2]", "not a JSON object"},
      {"nested value", server.Url("/config.json"), 200, R"({"ads": {"fill_rate": 1}})",
       "is not a number, a text or true/false"},
      {"bad name", server.Url("/config.json"), 200, R"({"Ads Fill": 1})",
       "is not a configuration name"},
      {"unsupported scheme", "ftp://127.0.0.1/config.json", 200, "{}", "unsupported address"},
      {"missing file", "file:///nonexistent/orvanel/config.json", 200, "{}", "cannot read"},
  };
  for (const auto& c : cases) {
    statusToAnswer = c.status;
    served = c.body;
    // A new capture for each case, so a message from an earlier case cannot satisfy this one.
    LogCapture log;
    EXPECT_EQ(Launch(c.url, &inForce), LastFetchStatus::Failure) << c.name;
    EXPECT_EQ(inForce, activated) << c.name;
    EXPECT_TRUE(log.Contains(c.errorFragment)) << c.name;
    // The failure and its text must also be stored, since this object has made no fetch of its
    // own.
    LocalRemoteConfig reopened(Config(c.url));
    EXPECT_EQ(reopened.Info().lastFetchStatus, LastFetchStatus::Failure) << c.name;
    EXPECT_NE(reopened.Info().lastFetchError.find(c.errorFragment), std::string::npos) << c.name;
  }
}

TEST_F(RemoteConfigTest, AServerThatIsGoneIsAFailureNotAHang) {
  std::string url = server.Url("/config.json");
  // Stopping joins the serving thread, so nothing listens on the port by the time the fetch
  // connects.
  server.Stop();
  EXPECT_EQ(Launch(url), LastFetchStatus::Failure);
}

TEST_F(RemoteConfigTest, ReadsFileAddressesAndTheBundledFile) {
  data.Write("bundled.json", R"({"source": "bundled"})");
  data.Write("local config.json", R"({"source": "file"})");
  ConfigValues inForce;
  ASSERT_EQ(Launch("", &inForce), LastFetchStatus::Success);
  EXPECT_EQ(inForce, (ConfigValues{{"source", "bundled"}}));
  // The file on disk has a space in its name; the address writes it as %20, so the fetch has to
  // decode the path before opening it.
  std::string path = (data.path / "local%20config.json").string();
  ASSERT_EQ(Launch("file://" + path, &inForce), LastFetchStatus::Success);
  EXPECT_EQ(inForce, (ConfigValues{{"source", "file"}}));
}

TEST_F(RemoteConfigTest, TheRepositorysBundledConfigurationIsValid) {
  auto config = Config("");
  // Replaces the temporary folder's path with the file in the source tree, so a mistake in that
  // file fails here. State is still written to the temporary folder.
  config.bundledConfig =
      std::filesystem::path(ORVANEL_SOURCE_DIR) / "assets" / "remote_config.json";
  LocalRemoteServices services(config);
  Await(engine, services.DefaultRemoteConfig().FetchAsync(std::chrono::seconds(0)));
  EXPECT_EQ(services.DefaultRemoteConfig().Info().lastFetchStatus, LastFetchStatus::Success)
      << services.DefaultRemoteConfig().Info().lastFetchError;
}

TEST_F(RemoteConfigTest, ZeroCacheExpirationAlwaysFetchesALongOneReusesAFreshFetch) {
  LocalRemoteServices services(Config(server.Url("/config.json")));
  auto& config = services.DefaultRemoteConfig();
  // Two fetches with zero expiration make two requests. The third accepts a result up to an hour
  // old, finds the one just made, and leaves the count at 2.
  Await(engine, config.FetchAsync(std::chrono::seconds(0)));
  Await(engine, config.FetchAsync(std::chrono::seconds(0)));
  EXPECT_EQ(requests, 2);
  Await(engine, config.FetchAsync(std::chrono::hours(1)));
  EXPECT_EQ(requests, 2);
}

TEST_F(RemoteConfigTest, ActivationListenersRunOnTheMainThreadWithTheValuesInForce) {
  LocalRemoteServices services(Config(server.Url("/config.json")));
  std::vector<std::pair<std::thread::id, ConfigValues>> calls;
  services.LocalConfig().AddActivationListener(
      [&](const ConfigValues& values) { calls.emplace_back(std::this_thread::get_id(), values); });
  Await(engine, services.DefaultRemoteConfig().FetchAsync(std::chrono::seconds(0)));
  Await(engine, services.DefaultRemoteConfig().ActivateAsync());
  // The listener may be called after the activation's future completes, so the engine is stepped
  // until the call arrives. The ASSERT keeps calls[0] from being read in an empty vector.
  ASSERT_TRUE(StepUntil(engine, [&] { return !calls.empty(); }));
  EXPECT_EQ(calls[0].first, std::this_thread::get_id());
  EXPECT_EQ(calls[0].second.at("ads.fill_rate"), "0.25");
}

TEST_F(RemoteConfigTest, ActivatingWithoutAFetchChangesNothing) {
  // This launch fetches and activates, so the next object starts with values in force and nothing
  // new to activate. Its activation then yields false and leaves "welcome" at "hi".
  ASSERT_EQ(Launch(server.Url("/config.json")), LastFetchStatus::Success);
  LocalRemoteServices services(Config(server.Url("/config.json")));
  auto activation = Await(engine, services.DefaultRemoteConfig().ActivateAsync());
  EXPECT_FALSE(activation.Result());
  EXPECT_EQ(services.DefaultRemoteConfig().ActiveValues().at("welcome"), "hi");
}

TEST_F(RemoteConfigTest, ADamagedStateFileIsReportedAndIgnored) {
  data.Write("remote_config_state.json", "{ not json");
  // Capturing starts before the construction, because the state file is read, and the damage
  // logged, in the constructor.
  LogCapture log;
  LocalRemoteConfig config(Config(""));
  EXPECT_TRUE(config.ActiveValues().empty());
  EXPECT_TRUE(log.Contains("is damaged"));
}

// ---- dependency check and installation identity ----

class RemoteServicesTest : public ::testing::Test {
protected:
  DependencyStatus Check(RemoteServicesConfig config) {
    LocalRemoteServices services(std::move(config));
    return Await(engine, services.CheckAndFixDependenciesAsync()).Result();
  }
  RemoteServicesConfig Config() const {
    RemoteServicesConfig config;
    // A subfolder that does not exist yet, so the check has to create it.
    config.dataFolder = data.path / "data";
    return config;
  }
  Platform::Engine engine;
  TempFolder data;
};

TEST_F(RemoteServicesTest, TheCheckReportsAvailableOnlyWhenTheLocalBackendsWork) {
  EXPECT_EQ(Check(Config()), DependencyStatus::Available);
  EXPECT_TRUE(std::filesystem::is_directory(data.path / "data")) << "the check makes the folder";

  auto closed = Config();
  // A store check returns an empty string when the store works and the reason when it does not.
  // The passing check comes first, so the result shows that the later ones are consulted too.
  closed.storeChecks.push_back([] { return std::string(); });
  closed.storeChecks.push_back([] { return std::string("the event store is not open"); });
  LogCapture log;
  EXPECT_EQ(Check(closed), DependencyStatus::UnavailableStoreClosed);
  EXPECT_TRUE(log.Contains("the event store is not open"));

  auto blocked = Config();
  // The parent of this path is a regular file, so the folder cannot be created.
  blocked.dataFolder = data.Write("a-file", "x") / "data";
  EXPECT_EQ(Check(blocked), DependencyStatus::UnavailableMissing);

  auto none = Config();
  none.dataFolder.clear();
  EXPECT_EQ(Check(none), DependencyStatus::UnavailableMissing);
}

TEST_F(RemoteServicesTest, AReadOnlyDataFolderIsUnavailablePermission) {
  auto config = Config();
  std::filesystem::create_directories(config.dataFolder);
  std::filesystem::permissions(config.dataFolder, std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec);
  // Permission bits do not stop a process entitled to override them, such as one run by root, so
  // the check runs in a child without that right. Status 0 stands for the lambda returning true.
  int status = Testing::RunWithoutFileOverrides([&] {
    // A fresh engine: the child has none of the parent's worker threads.
    Platform::Engine childEngine;
    LocalRemoteServices services(config);
    return Await(childEngine, services.CheckAndFixDependenciesAsync()).Result() ==
           DependencyStatus::UnavailablePermission;
  });
  EXPECT_EQ(status, 0);
  // TempFolder's destructor restores the rights of the top folder only, so this subfolder gets its
  // own back here.
  std::filesystem::permissions(config.dataFolder, std::filesystem::perms::owner_all);
}

TEST_F(RemoteServicesTest, TheInstallationIdIsMadeOnceAndKeptPrivately) {
  std::filesystem::create_directories(data.path / "data");
  std::string error;
  std::string id = Platform::Local::InstallationId(data.path / "data", error);
  ASSERT_EQ(id.size(), 36U) << error;
  // In the 8-4-4-4-12 layout, index 14 (8 + 1 + 4 + 1) is the first digit of the third group,
  // which holds the version. The ASSERT above guarantees that the index exists.
  EXPECT_EQ(id[14], '4') << "a random (version 4) id";
  EXPECT_EQ(Platform::Local::InstallationId(data.path / "data", error), id);
  struct stat info {};
  ASSERT_EQ(::stat((data.path / "data" / "installation_id").c_str(), &info), 0);
  // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600U);

  // Content that is not an id must not be returned as one: it is logged and replaced by a new id.
  data.Write("data/installation_id", "../../etc/passwd\n");
  LogCapture log;
  std::string replaced = Platform::Local::InstallationId(data.path / "data", error);
  EXPECT_NE(replaced, id);
  EXPECT_EQ(replaced.size(), 36U);
  EXPECT_TRUE(log.Contains("damaged"));
}

TEST_F(RemoteServicesTest, TokensAreMintedPerForcedRefreshAndNeverLogged) {
  LogCapture log;
  LocalRemoteServices services(Config());
  ASSERT_EQ(Await(engine, services.CheckAndFixDependenciesAsync()).Result(),
            DependencyStatus::Available);
  auto installations = services.Installations(services.DefaultApp());
  // A forced refresh mints a token, an unforced call returns the one held, and the next forced
  // refresh mints a different one.
  std::string first = Await(engine, installations->GetTokenAsync(true)).Result();
  std::string cached = Await(engine, installations->GetTokenAsync(false)).Result();
  std::string second = Await(engine, installations->GetTokenAsync(true)).Result();
  EXPECT_EQ(first.size(), 64U);
  EXPECT_EQ(cached, first);
  EXPECT_NE(second, first);

  // Without an app the call still returns a future, and the fault is carried in it.
  auto withoutApp = Await(engine, services.Installations(nullptr)->GetTokenAsync(true));
  EXPECT_TRUE(withoutApp.IsFaulted());

  std::string error;
  std::string id = Platform::Local::InstallationId(data.path / "data", error);
  // The capture has been running since before the services were built, so the search covers the
  // check and each token request. The installation id is held to the same rule as the tokens.
  for (const auto& line : log.Texts()) {
    EXPECT_EQ(line.find(first), std::string::npos);
    EXPECT_EQ(line.find(second), std::string::npos);
    EXPECT_EQ(line.find(id), std::string::npos);
  }
}

} // namespace
} // namespace Orvanel::Testing
