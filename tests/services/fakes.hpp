/*
 * Holds doubles for ads, remote services, analytics, social and review, plus two helpers for tests
 * whose work ends on other threads. A call into a fake is noted in a public counter or vector, and
 * its callback or promise stays in a public field. The test then runs that callback or resolves
 * that promise, which is what lets the code under test go on. The remote config and installations
 * fakes guard their records with a mutex, so a test can poll them while a worker calls in.
 */
#pragma once
// Scripted stand-ins for the service interfaces: each records what the game asked of it, and the
// test decides when and how every asynchronous operation ends.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads.hpp"
#include "platform/analytics_client.hpp"
#include "platform/engine.hpp"
#include "platform/log.hpp"
#include "platform/remote.hpp"
#include "platform/review.hpp"
#include "platform/social.hpp"

namespace Orvanel::Testing {

namespace Ads = Platform::Ads;
namespace Remote = Platform::Remote;
using Platform::Done;
using Platform::Future;
using Platform::Promise;

// Workers run in real time while the virtual clock runs as fast as it can: step, give them a
// moment, until the condition holds.
inline bool StepUntil(Platform::Engine& engine, const std::function<bool()>& done) {
  // Bounded at 5000 rounds of at least 1 ms each, so a condition that never holds gives false
  // after five seconds or more instead of hanging. A condition that already holds steps no frame.
  for (int i = 0; i < 5000 && !done(); ++i) {
    engine.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asked again because the loop may have run out of rounds just as the last step made the
  // condition true. The predicate is therefore called repeatedly and must have no side effects.
  return done();
}

// Every log line with the frame and the thread it was written on.
class ThreadedLog {
public:
  struct Line {
    Platform::LogLevel level;
    std::string text;
    std::thread::id thread;
    std::uint64_t frame;
  };
  explicit ThreadedLog(Platform::Engine& engine) {
    // The sink keeps this object's address and a reference to the engine, so the engine must live
    // at least as long as the log. The lock is needed because lines can arrive from several
    // threads.
    sink = Platform::Log::AddSink([this, &engine](Platform::LogLevel level, std::string_view text) {
      std::lock_guard lock(mutex);
      lines.push_back({level, std::string(text), std::this_thread::get_id(), engine.FrameCount()});
    });
  }
  // The sink writes into this object's members, so it has to be unregistered before they are
  // destroyed.
  ~ThreadedLog() { Platform::Log::RemoveSink(sink); }
  // A copy would hold the same sink id and remove it a second time, while the sink itself would
  // still write to the first object.
  ThreadedLog(const ThreadedLog&) = delete;
  ThreadedLog& operator=(const ThreadedLog&) = delete;

  // Returns a copy made under the lock, so a test can walk it while workers go on logging.
  std::vector<Line> Lines() const {
    std::lock_guard lock(mutex);
    return lines;
  }
  // Gives the earliest matching line, by value, because a later push_back may move the vector's
  // elements.
  std::optional<Line> Find(std::string_view fragment) const {
    std::lock_guard lock(mutex);
    for (const auto& line : lines) {
      if (line.text.find(fragment) != std::string::npos) {
        return line;
      }
    }
    return std::nullopt;
  }

private:
  mutable std::mutex mutex;
  std::vector<Line> lines;
  int sink;
};

// ---- ads ----

class FakeAd : public Ads::IRewardedAd {
public:
  explicit FakeAd(std::string id, bool withInfo = true) : id(std::move(id)), withInfo(withInfo) {}
  bool CanShowAd() const override { return showable && !destroyed; }
  // Only stores the handler: nothing opens and nothing is earned until the test fires the events
  // or calls Earn. CanShowAd is not consulted, so shows also counts attempts on an ad that cannot
  // be shown.
  void Show(std::function<void(const Ads::Reward&)> onReward) override {
    ++shows;
    reward = std::move(onReward);
  }
  // Sets the flag alone. The handlers stay attached, so a test can still raise events on a
  // released ad.
  void Destroy() override { destroyed = true; }
  std::optional<Ads::ResponseInfo> GetResponseInfo() const override {
    if (!withInfo) {
      return std::nullopt;
    }
    return Ads::ResponseInfo{id, "FakeAdapter", "unit-1"};
  }
  Ads::RewardedAdEvents& Events() override { return events; }

  // Valid only after Show: until then reward is empty, and calling an empty std::function throws
  // std::bad_function_call.
  void Earn(double amount) { reward(Ads::Reward{"coins", amount}); }

  std::string id;
  bool withInfo;
  bool showable = true;
  bool destroyed = false;
  int shows = 0;
  std::function<void(const Ads::Reward&)> reward;
  Ads::RewardedAdEvents events;
};

class FakeAds : public Ads::IAdsSdk {
public:
  void SetRaiseAdEventsOnMainThread(bool onMain) override {
    calls.push_back(std::string("SetRaiseAdEventsOnMainThread(") + (onMain ? "true" : "false") +
                    ")");
  }
  void Initialize(std::function<void(const Ads::InitializationStatus&)> onComplete) override {
    calls.push_back("Initialize");
    initHandler = std::move(onComplete);
  }
  // Handlers are appended, so a request's index in loads is its place in the order of requests.
  void LoadRewardedAd(const std::string& unit, const Ads::AdRequest&,
                      Ads::LoadHandler onLoaded) override {
    calls.push_back("LoadRewardedAd(" + unit + ")");
    loads.push_back(std::move(onLoaded));
  }
  // Completes the i-th load request.
  void Complete(std::size_t i, std::shared_ptr<Ads::IRewardedAd> ad,
                std::optional<Ads::AdError> error = std::nullopt) {
    // at() throws std::out_of_range when fewer than i + 1 loads were requested. The handler stays
    // in the list, so later indexes do not shift.
    loads.at(i)(std::move(ad), std::move(error));
  }

  std::vector<std::string> calls;
  std::function<void(const Ads::InitializationStatus&)> initHandler;
  std::vector<Ads::LoadHandler> loads;
};

// ---- remote services ----

class FakeInstallations : public Remote::IInstallations {
public:
  Future<std::string> GetTokenAsync(bool forceRefresh) override {
    std::lock_guard lock(mutex);
    forced.push_back(forceRefresh);
    // Every call takes its future from the one token promise, so a single result answers them all.
    return token.GetFuture();
  }
  std::mutex mutex;
  std::vector<bool> forced;
  Promise<std::string> token;
};

class FakeRemoteConfig : public Remote::IRemoteConfig {
public:
  Future<Done> FetchAsync(std::chrono::seconds cacheExpiration) override {
    std::lock_guard lock(mutex);
    expirations.push_back(cacheExpiration);
    return fetch.GetFuture();
  }
  // Counts reads even though it is const, which is why infoReads and the mutex are mutable.
  Remote::ConfigInfo Info() const override {
    std::lock_guard lock(mutex);
    ++infoReads;
    return info;
  }
  Future<bool> ActivateAsync() override {
    std::lock_guard lock(mutex);
    ++activations;
    return activation.GetFuture();
  }
  Remote::ConfigValues ActiveValues() const override { return {}; }

  int Activations() const {
    std::lock_guard lock(mutex);
    return activations;
  }
  std::size_t Fetches() const {
    std::lock_guard lock(mutex);
    return expirations.size();
  }

  mutable std::mutex mutex;
  std::vector<std::chrono::seconds> expirations;
  Promise<Done> fetch;
  Promise<bool> activation;
  Remote::ConfigInfo info;
  mutable int infoReads = 0;
  int activations = 0;
};

class FakeRemoteServices : public Remote::IRemoteServices {
public:
  Future<Remote::DependencyStatus> CheckAndFixDependenciesAsync() override {
    ++checks;
    return check.GetFuture();
  }
  Remote::AppHandle DefaultApp() override { return app; }
  std::shared_ptr<Remote::IInstallations> Installations(Remote::AppHandle forApp) override {
    std::lock_guard lock(mutex);
    installationApps.push_back(forApp);
    return installations;
  }
  Remote::IRemoteConfig& DefaultRemoteConfig() override { return *config; }

  std::size_t TokenRequests() const {
    // Takes the mutex of the installations fake, not this object's own, because that is the one
    // guarding forced.
    std::lock_guard lock(installations->mutex);
    return installations->forced.size();
  }

  mutable std::mutex mutex;
  int checks = 0;
  Promise<Remote::DependencyStatus> check;
  Remote::AppHandle app = std::make_shared<Remote::App>(Remote::App{"test-app"});
  std::vector<Remote::AppHandle> installationApps;
  std::shared_ptr<FakeInstallations> installations = std::make_shared<FakeInstallations>();
  std::shared_ptr<FakeRemoteConfig> config = std::make_shared<FakeRemoteConfig>();
};

// ---- analytics, social, review ----

class FakeAnalyticsClient : public Platform::IAnalyticsClient {
public:
  void SetServerUrl(const std::string& address) override {
    calls.push_back("SetServerUrl(" + address + ")");
  }
  void SetLogging(bool on) override {
    calls.push_back(std::string("SetLogging(") + (on ? "true" : "false") + ")");
  }
  void SetAutomaticSessionEvents(bool on) override {
    calls.push_back(std::string("SetAutomaticSessionEvents(") + (on ? "true" : "false") + ")");
  }
  void Initialize(const std::string& key) override { calls.push_back("Initialize(" + key + ")"); }
  void LogEvent(std::string_view name) override {
    calls.push_back("LogEvent(" + std::string(name) + ")");
  }
  // One list for all methods, so a test can check order across them: Initialize with key "k" is
  // stored as "Initialize(k)".
  std::vector<std::string> calls;
};

class FakeSocial : public Platform::ISocialSdk {
public:
  bool IsInitialized() const override { return initialized; }
  void Init(std::function<void()> onInit, std::function<void(bool)> onHide) override {
    calls.push_back("Init");
    initHandler = std::move(onInit);
    hideHandler = std::move(onHide);
  }
  void ActivateApp() override { calls.push_back("ActivateApp"); }
  void SetAutoLogAppEventsEnabled(bool on) override {
    calls.push_back(std::string("SetAutoLogAppEventsEnabled(") + (on ? "true" : "false") + ")");
  }
  // The SDK finishes its start, well or not.
  void FinishInit(bool success) {
    // The flag is set before the handler runs, so a handler that asks IsInitialized sees the
    // outcome. The handler runs on failure too, and Init must have stored it first.
    initialized = success;
    initHandler();
  }
  bool initialized = false;
  std::vector<std::string> calls;
  std::function<void()> initHandler;
  std::function<void(bool)> hideHandler;
};

class FakeReviewManager : public Platform::IReviewManager {
public:
  Future<Platform::ReviewRequest> RequestReviewFlow() override {
    ++requests;
    // Each request gets a fresh promise, so the test must resolve this field after the call: a
    // result set beforehand belongs to the replaced promise.
    request = Promise<Platform::ReviewRequest>();
    return request.GetFuture();
  }
  Future<Done> LaunchReviewFlow(std::shared_ptr<const Platform::ReviewFlowInfo> info) override {
    launched.push_back(std::move(info));
    launch = Promise<Done>();
    return launch.GetFuture();
  }
  int requests = 0;
  Promise<Platform::ReviewRequest> request;
  std::vector<std::shared_ptr<const Platform::ReviewFlowInfo>> launched;
  Promise<Done> launch;
};

class FakeReviewApi : public Platform::IReviewApi {
public:
  std::shared_ptr<Platform::IReviewManager> CreateManager() override {
    ++created;
    // The same manager is handed out each time, so its records add up across calls while created
    // counts the calls.
    return manager;
  }
  int created = 0;
  std::shared_ptr<FakeReviewManager> manager = std::make_shared<FakeReviewManager>();
};

} // namespace Orvanel::Testing
