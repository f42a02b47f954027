#pragma once
// The store's rating prompt: one exchange with the review API per start (request, then launch).
// When to ask is the story controller's decision; it keeps it to once per device.
#include <functional>
#include <memory>

#include "platform/engine.hpp"
#include "platform/review.hpp"
#include "platform/sequence.hpp"

namespace Orvanel {

class Review : public Platform::Object {
public:
  static inline Review* instance = nullptr;

  // `passageChanging` says when a passage change runs (the dialog waits for its end); none: never.
  explicit Review(std::shared_ptr<Platform::IReviewApi> api,
                  std::function<bool()> passageChanging = {});
  ~Review() override;
  void Start() override;

  // Starts ReviewInfo() on this object and returns at once.
  void StartReviewInfo();
  Platform::Sequence ReviewInfo();

  // Created on the first frame; used for both steps.
  std::shared_ptr<Platform::IReviewManager> _reviewManager;
  // Held from a successful request until the launched flow has ended.
  std::shared_ptr<const Platform::ReviewFlowInfo> _playReviewInfo;

private:
  std::shared_ptr<Platform::IReviewApi> api;
  std::function<bool()> passageChanging;
};

} // namespace Orvanel
