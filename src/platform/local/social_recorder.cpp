#include "platform/local/social_recorder.hpp"

#include "platform/local/service_files.hpp"
#include "platform/log.hpp"

namespace Orvanel::Platform::Local {

LocalSocialSdk::LocalSocialSdk(Engine& engine, SocialConfig config)
    : engine(engine), config(std::move(config)) {}

LocalSocialSdk::~LocalSocialSdk() {
  *alive = nullptr;
  // The SDK may be released while the engine itself is being torn down (a scene that held it):
  // then there is nothing left to unregister from.
  bool engineAlive = Engine::HasCurrent() && &Engine::Current() == &engine;
  if (visibilityHandler != 0 && engineAlive) {
    engine.RemoveVisibilityHandler(visibilityHandler);
  }
}

void LocalSocialSdk::Init(std::function<void()> onInitComplete, std::function<void(bool)> onHide) {
  hideHandler = std::move(onHide);
  initialized = config.store != nullptr;
  if (visibilityHandler == 0) {
    std::weak_ptr<LocalSocialSdk*> guard = alive;
    visibilityHandler = engine.AddVisibilityHandler([guard](bool visible) {
      auto self = guard.lock();
      if (self && *self != nullptr) {
        (*self)->OnVisibility(visible);
      }
    });
  }
  if (onInitComplete) {
    // Like any SDK start, it reports back later, on the main thread.
    engine.Tasks().PostToMain(std::move(onInitComplete));
  }
}

void LocalSocialSdk::ActivateApp() {
  Record("App Activated");
}

void LocalSocialSdk::OnVisibility(bool visible) {
  if (autoLogAppEvents) {
    Record(visible ? "App Shown" : "App Hidden");
  }
  if (hideHandler) {
    hideHandler(visible);
  }
}

void LocalSocialSdk::Record(const char* name) {
  if (!config.store || !initialized) {
    return;
  }
  StoredEvent event{0, name, IsoTimeNow(), config.sessionId, config.installationId, "social"};
  event.eventId = RandomUuid();
  event.appVersion = config.appVersion;
  event.platform = config.platform;
  std::string error;
  if (!config.store->Append(event, error)) {
    Log::Error("Social: " + error);
  }
}

} // namespace Orvanel::Platform::Local
