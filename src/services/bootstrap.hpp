#pragma once
// The boot object: configures the engine and the ads SDK, waits for the remote services, plays
// the splash and replaces the boot screen with the game screen. Nothing here waits for the player.
#include <memory>
#include <string>

#include "platform/ads.hpp"
#include "platform/engine.hpp"
#include "platform/sequence.hpp"

namespace Orvanel {

class FirebaseAdapter;

struct BootstrapOptions {
  FirebaseAdapter* adapter = nullptr;            // none: the game starts without remote values
  Platform::RectTransform* background = nullptr; // the splash that StartGame scales
  std::shared_ptr<Platform::Ads::IAdsSdk> ads;
  // The splash's picture key: the picture is shown once and let go of with the boot screen.
  std::u16string splashPicture;
};

class Bootstrap : public Platform::Object {
public:
  explicit Bootstrap(BootstrapOptions options);

  // Ends once the scene "Game" has been loaded.
  Platform::Sequence StartGame();

  Platform::RectTransform* background = nullptr;

private:
  Platform::Sequence StartUp();
  static void OnAdsInitialized(const Platform::Ads::InitializationStatus& status);

  FirebaseAdapter* adapter = nullptr;
  std::shared_ptr<Platform::Ads::IAdsSdk> ads;
  std::u16string splashPicture;
};

} // namespace Orvanel
