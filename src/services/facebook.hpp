#pragma once
// The social SDK's owner: starts it, records the app's activation and its automatic app events,
// and stops game time while the SDK hides the game.
#include <memory>

#include "platform/engine.hpp"
#include "platform/social.hpp"

namespace Orvanel {

class Facebook : public Platform::Object {
public:
  static inline Facebook* instance = nullptr;

  explicit Facebook(std::shared_ptr<Platform::ISocialSdk> sdk);
  ~Facebook() override;
  void Start() override;

private:
  void InitCallback();
  static void OnHide(Platform::Engine& engine, bool isGameShown);
  void Activate();

  std::shared_ptr<Platform::ISocialSdk> sdk;
  std::shared_ptr<Facebook*> self; // the SDK's handlers may outlive this object
};

} // namespace Orvanel
