/*
 * Initialises the social SDK from the constructor, while Start later registers the single instance
 * that survives scene loads. Activate is reached directly when the SDK is already initialised,
 * otherwise through InitCallback once Init reports back.
 */
#include "services/facebook.hpp"

#include "platform/log.hpp"
#include "services/keep_alive.hpp"

namespace Orvanel {

Facebook::Facebook(std::shared_ptr<Platform::ISocialSdk> sdk)
    : sdk(std::move(sdk)), self(std::make_shared<Facebook*>(this)) {
  if (!this->sdk) {
    Platform::Log::Info("Failed to Initialize the Facebook SDK");
    return;
  }
  if (this->sdk->IsInitialized()) {
    Activate();
    return;
  }
  // With the weak pointer and the null set by the destructor, a late callback does nothing.
  std::weak_ptr<Facebook*> guard = self;
  Platform::Engine* game = &engine();
  this->sdk->Init(
      [guard] {
        auto alive = guard.lock();
        if (alive && *alive != nullptr) {
          (*alive)->InitCallback();
        }
      },
      // The hide handler needs only the engine, which outlives every object in it.
      [game](bool isGameShown) { OnHide(*game, isGameShown); });
}

Facebook::~Facebook() {
  *self = nullptr;
  if (instance == this) {
    instance = nullptr;
  }
}

void Facebook::Start() {
  if (instance != nullptr && instance != this) {
    Destroy();
    return;
  }
  instance = this;
  Services::KeepAcrossScenes(*this);
}

void Facebook::InitCallback() {
  if (sdk->IsInitialized()) {
    Activate();
  } else {
    Platform::Log::Info("Failed to Initialize the Facebook SDK");
  }
}

void Facebook::Activate() {
  sdk->ActivateApp();
  sdk->SetAutoLogAppEventsEnabled(true);
}

void Facebook::OnHide(Platform::Engine& engine, bool isGameShown) {
  // Scale 0 stops game time; showing the game again sets 1, whatever the scale was before.
  engine.SetTimeScale(isGameShown ? 1 : 0);
}

} // namespace Orvanel
