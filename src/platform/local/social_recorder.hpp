#pragma once
// The social SDK on the device: records the app's activation and its automatic app events in
// the event store, and turns the game window being hidden or shown again into the hide handler
// (also when the store did not open: pausing the game does not depend on recording anything).
#include <functional>
#include <memory>
#include <string>

#include "platform/engine.hpp"
#include "platform/local/analytics_store.hpp"
#include "platform/social.hpp"

namespace Orvanel::Platform::Local {

struct SocialConfig {
  std::shared_ptr<AnalyticsStore> store; // initialisation fails without it
  std::string installationId;
  std::string sessionId;
  std::string appVersion;
  std::string platform;
};

class LocalSocialSdk : public ISocialSdk {
public:
  LocalSocialSdk(Engine& engine, SocialConfig config);
  ~LocalSocialSdk() override;

  bool IsInitialized() const override { return initialized; }
  void Init(std::function<void()> onInitComplete,
            std::function<void(bool isGameShown)> onHide) override;
  void ActivateApp() override;
  void SetAutoLogAppEventsEnabled(bool enabled) override { autoLogAppEvents = enabled; }

private:
  void Record(const char* name);
  void OnVisibility(bool visible);

  Engine& engine;
  SocialConfig config;
  std::function<void(bool)> hideHandler;
  int visibilityHandler = 0;
  std::shared_ptr<LocalSocialSdk*> alive = std::make_shared<LocalSocialSdk*>(this);
  bool initialized = false;
  bool autoLogAppEvents = false;
};

} // namespace Orvanel::Platform::Local
