/*
 * Sends named events to a client that is set up in Start, by the first instance to get there; a
 * later one destroys itself instead. Until Init has set the client, Send logs the event and drops
 * it.
 */
#include "services/analytics.hpp"

#include "platform/log.hpp"
#include "services/keep_alive.hpp"

namespace Orvanel {

Analytics::Analytics(AnalyticsOptions options) : options(std::move(options)) {}

Analytics::~Analytics() {
  if (instance == this) {
    instance = nullptr;
  }
}

void Analytics::Start() {
  if (instance != nullptr && instance != this) {
    Destroy();
    return;
  }
  instance = this;
  Services::KeepAcrossScenes(*this);
  Init();
}

void Analytics::Init() {
  client = options.client;
  if (!client) {
    Platform::Log::Error("Analytics has no client; events are dropped.");
    return;
  }
  // The client is configured before Initialize, and the launch events follow it, the first-time
  // one ahead of the plain one.
  client->SetServerUrl(options.config.endpoint);
  client->SetLogging(true);
  client->SetAutomaticSessionEvents(true);
  client->Initialize(options.config.apiKey);
  AppLaunchedFirstTime();
  AppLaunched();
}

void Analytics::MainMenu() {
  Send("Menu");
}
void Analytics::MainVC() {
  Send("Main VC did load");
}
void Analytics::AppLaunched() {
  Send("App Launched");
}

void Analytics::AppLaunchedFirstTime() {
  // The flag is only read here, so the event repeats at each launch while it reads 0.
  if (options.launchFirstTime && options.launchFirstTime() == 0) {
    Send("App Launched First Time");
  }
}

void Analytics::Send(const char* event) {
  if (client) {
    client->LogEvent(event);
  } else {
    Platform::Log::Error(std::string("Analytics is not initialised; \"") + event + "\" dropped.");
  }
}

} // namespace Orvanel
