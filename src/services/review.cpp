#include "services/review.hpp"

#include "platform/log.hpp"
#include "services/keep_alive.hpp"

namespace Orvanel {

Review::Review(std::shared_ptr<Platform::IReviewApi> api, std::function<bool()> passageChanging)
    : api(std::move(api)), passageChanging(std::move(passageChanging)) {
  if (instance == nullptr) {
    instance = this;
  } else {
    Destroy();
  }
  Services::KeepAcrossScenes(*this);
}

Review::~Review() {
  if (instance == this) {
    instance = nullptr;
  }
}

void Review::Start() {
  if (api) {
    _reviewManager = api->CreateManager();
  }
}

void Review::StartReviewInfo() {
  StartSequence(ReviewInfo());
}

Platform::Sequence Review::ReviewInfo() {
  if (!_reviewManager) {
    // Only reachable when asked before the object's first frame, or without a review API.
    Platform::Log::Error("The review manager is not ready; no review was requested.");
    co_return;
  }
  auto request = _reviewManager->RequestReviewFlow();
  co_await request;
  if (request.IsFaulted() || request.Result().error != Platform::ReviewErrorCode::NoError) {
    co_return; // the store said no; the saved flag keeps the game from asking again
  }
  // The dialog opens between passage changes, never over a change a tap has just started.
  while (passageChanging && passageChanging()) {
    co_await Platform::NextFrame();
  }
  _playReviewInfo = request.Result().info;
  auto launch = _reviewManager->LaunchReviewFlow(_playReviewInfo);
  co_await launch;
  _playReviewInfo = nullptr;
}

} // namespace Orvanel
