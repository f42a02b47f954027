/*
 * Runs the remote start-up as one chain: Init waits for the dependency check, then for a token
 * request, then for FetchDataAsync, whose main-thread continuation calls FetchComplete to activate
 * the fetched values. A step that reports failure does not end the chain, so a caller awaiting
 * Init still gets to continue. Continuations find the adapter through a shared guard, whose owner
 * the destructor sets to null.
 */
#include "services/firebase_adapter.hpp"

#include <chrono>
#include <string>

#include "platform/log.hpp"
#include "services/keep_alive.hpp"

namespace Orvanel {

namespace {

using Platform::Done;
using Platform::Future;
using Platform::Log;
namespace Remote = Platform::Remote;

} // namespace

FirebaseAdapter::FirebaseAdapter(std::shared_ptr<Remote::IRemoteServices> services)
    : services(std::move(services)), guard(std::make_shared<Guard>()) {
  guard->owner = this;
  if (instance != nullptr) {
    Destroy();
    return;
  }
  instance = this;
  Services::KeepAcrossScenes(*this);
}

FirebaseAdapter::~FirebaseAdapter() {
  {
    // Taking the lock makes destruction wait for a continuation that is just storing `app`; one
    // that comes later finds no owner and skips the store.
    std::lock_guard lock(guard->mutex);
    guard->owner = nullptr;
  }
  if (instance == this) {
    instance = nullptr;
  }
}

Platform::Sequence FirebaseAdapter::Init() {
  if (!services) {
    Log::Error(
        "Could not resolve all remote service dependencies: " +
        std::string(Remote::DependencyStatusName(Remote::DependencyStatus::UnavailableOther)));
    co_return;
  }
  auto check = services->CheckAndFixDependenciesAsync();
  // The suite is held weakly: it may own the task this waits on, and a task that never ends must
  // not keep the suite alive.
  std::weak_ptr<Remote::IRemoteServices> weakSuite = services;
  auto checked =
      check.ContinueWith([owner = guard, weakSuite](Future<Remote::DependencyStatus> task) {
        // A faulted check counts as UnavailableOther. The fault is tested first so that Result()
        // is asked only of a task that has one.
        auto status = task.IsFaulted() ? Remote::DependencyStatus::UnavailableOther : task.Result();
        if (status != Remote::DependencyStatus::Available) {
          Log::Error("Could not resolve all remote service dependencies: " +
                     std::string(Remote::DependencyStatusName(status)));
          return;
        }
        auto suite = weakSuite.lock();
        if (!suite) {
          return;
        }
        Remote::AppHandle defaultApp = suite->DefaultApp();
        {
          std::lock_guard lock(owner->mutex);
          if (owner->owner != nullptr) {
            owner->owner->app = defaultApp;
          }
        }
        Log::Info("Remote services available, app: " + (defaultApp ? defaultApp->name : ""));
      });
  co_await checked;

  // Asked for even when the check failed: without an app the request faults and is passed over.
  auto installations = services->Installations(app);
  // A missing installation service becomes an already failed future, so the continuation below
  // treats it like any failed request.
  auto token = installations ? installations->GetTokenAsync(true)
                             : Future<std::string>::FromError("no installation service");
  auto tokenChecked = token.ContinueWith([](Future<std::string> task) {
    if (task.IsCompleted() && !task.IsFaulted()) {
      Log::Info("Installation token obtained."); // the token itself is a credential
    }
  });
  co_await tokenChecked;

  auto fetched = FetchDataAsync();
  co_await fetched;
}

Future<Done> FirebaseAdapter::FetchDataAsync() {
  Log::Info("Fetching data...");
  if (!services) {
    // An already completed future lets Init's wait end at once when there is nothing to fetch
    // from.
    return Future<Done>::FromValue(Done{});
  }
  auto fetch = services->DefaultRemoteConfig().FetchAsync(std::chrono::seconds(0));
  std::weak_ptr<Guard> weak = guard;
  return fetch.ContinueWithOnMainThread([weak](Future<Done> fetchTask) {
    auto alive = weak.lock();
    if (alive && alive->owner != nullptr) {
      alive->owner->FetchComplete(fetchTask);
    }
  });
}

void FirebaseAdapter::FetchComplete(const Future<Done>& fetchTask) {
  if (!fetchTask.IsCompleted()) {
    Log::Error("Retrieval hasn't finished.");
    return;
  }
  auto& config = services->DefaultRemoteConfig();
  // Whether the fetch succeeded is read from the configuration's own record; the task is only
  // tested for having completed. Any status but Success returns before activation, so the values
  // in force stay as they were.
  Remote::ConfigInfo info = config.Info();
  if (info.lastFetchStatus != Remote::LastFetchStatus::Success) {
    Log::Error(std::string("FetchComplete") + " was unsuccessful\n" + "LastFetchStatus" + ": " +
               std::string(Remote::LastFetchStatusName(info.lastFetchStatus)));
    return;
  }
  // Formatted now and copied into the handler, which may run after this method and its `info` are
  // gone.
  std::string fetchTime = Remote::FormatTime(info.fetchTime);
  // This future is not handed back, so FetchDataAsync, and with it Init, can finish before the new
  // values are in force.
  auto activation = config.ActivateAsync();
  activation.ContinueWithOnMainThread([fetchTime](Future<bool> task) {
    if (task.IsFaulted()) {
      // Reporting "ready for use" here would claim values that are not in force.
      Log::Error("Remote data could not be activated: " + task.Error());
      return;
    }
    Log::Info("Remote data loaded and ready for use. Last fetch time " + fetchTime + ".");
  });
}

} // namespace Orvanel
