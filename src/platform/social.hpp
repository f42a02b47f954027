#pragma once
// The social SDK: initialisation with a completion handler and a hide handler, the app's
// activation and its automatic app events.
#include <functional>

namespace Orvanel::Platform {

class ISocialSdk {
public:
  virtual ~ISocialSdk() = default;
  virtual bool IsInitialized() const = 0;
  // `onHide(false)` when the SDK hides the game, `onHide(true)` when it shows it again.
  virtual void Init(std::function<void()> onInitComplete,
                    std::function<void(bool isGameShown)> onHide) = 0;
  virtual void ActivateApp() = 0;
  virtual void SetAutoLogAppEventsEnabled(bool enabled) = 0;
};

} // namespace Orvanel::Platform
