#pragma once
// The remote service suite on the device: the dependency check looks at what the local backends
// need (a writable data folder, open stores), the installation id lives in the data folder, tokens
// are minted per forced refresh and kept in memory only, and the remote configuration is fetched
// from a configured address (the bundled file by default, file: or http(s):) and, once activated,
// kept in the data folder for the next launch.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/curl/http.hpp"
#include "platform/remote.hpp"

namespace Orvanel::Platform::Local {

struct RemoteServicesConfig {
  std::filesystem::path dataFolder;
  std::string configUrl;               // the setting remote_config.url; empty: bundledConfig
  std::filesystem::path bundledConfig; // assets/remote_config.json
  // Each names the problem of a local store that is not open, or returns "" when it is.
  // They run on a worker thread.
  std::vector<std::function<std::string()>> storeChecks;
  Http::Options http;
  std::string appName = "orvanel";
};

// The installation's id: read from the data folder, or made and kept there on first use.
std::string InstallationId(const std::filesystem::path& dataFolder, std::string& error);

class LocalRemoteConfig : public Remote::IRemoteConfig {
public:
  // Puts in force the values activated at an earlier launch.
  explicit LocalRemoteConfig(RemoteServicesConfig config);
  ~LocalRemoteConfig() override;

  Future<Done> FetchAsync(std::chrono::seconds cacheExpiration) override;
  Remote::ConfigInfo Info() const override;
  Future<bool> ActivateAsync() override;
  Remote::ConfigValues ActiveValues() const override;

  // When the values in force were activated ("" when never).
  std::string ActivatedAt() const;
  // Where a fetch reads from, as shown to the player.
  std::string Source() const;
  // Gives up a fetch under way at once (the game is quitting); later fetches fail at once too.
  void CancelFetches();
  // Called on the main thread after an activation has changed the values in force.
  void AddActivationListener(std::function<void(const Remote::ConfigValues&)> listener);

  struct State;

private:
  std::shared_ptr<State> state; // shared with jobs still running on workers
};

class LocalRemoteServices : public Remote::IRemoteServices {
public:
  explicit LocalRemoteServices(RemoteServicesConfig config);
  ~LocalRemoteServices() override;

  Future<Remote::DependencyStatus> CheckAndFixDependenciesAsync() override;
  Remote::AppHandle DefaultApp() override { return app; }
  std::shared_ptr<Remote::IInstallations> Installations(Remote::AppHandle forApp) override;
  Remote::IRemoteConfig& DefaultRemoteConfig() override { return *remoteConfig; }
  LocalRemoteConfig& LocalConfig() { return *remoteConfig; }

private:
  RemoteServicesConfig config;
  Remote::AppHandle app;
  std::shared_ptr<LocalRemoteConfig> remoteConfig;
  std::shared_ptr<Remote::IInstallations> installations;
};

// Checks a configuration document: a JSON object whose members are numbers, texts or true/false,
// under names of lower-case letters, digits, '_' and '.'. Returns an error text, empty when fine.
std::string ParseConfigDocument(const std::string& text, Remote::ConfigValues& values);

} // namespace Orvanel::Platform::Local
