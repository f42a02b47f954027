#pragma once
// The analytics facade: named events to the analytics service's client.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/analytics_client.hpp"
#include "platform/engine.hpp"

namespace Orvanel {

struct AnalyticsConfig {
  std::string endpoint; // the setting analytics.endpoint; empty keeps events on the device
  std::string apiKey;   // the setting analytics.api_key; a credential, never logged
};

struct AnalyticsOptions {
  std::shared_ptr<Platform::IAnalyticsClient> client;
  AnalyticsConfig config;
  // The saved LaunchFirstTime (0 until the story's first start).
  std::function<std::int32_t()> launchFirstTime;
};

class Analytics : public Platform::Object {
public:
  static inline Analytics* instance = nullptr;

  explicit Analytics(AnalyticsOptions options);
  ~Analytics() override;
  void Start() override;

  void MainMenu();
  void MainVC();
  void AppLaunched();
  void AppLaunchedFirstTime();

private:
  void Init();
  void Send(const char* event);

  AnalyticsOptions options;
  std::shared_ptr<Platform::IAnalyticsClient> client; // set by Init
};

} // namespace Orvanel
