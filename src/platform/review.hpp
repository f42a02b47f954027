#pragma once
// The store's in-app review API: request a review flow, then launch it with the info the request
// returned. Both complete on the main thread.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/tasks.hpp"

namespace Orvanel::Platform {

enum class ReviewErrorCode { NoError, ApiNotAvailable, InvalidRequest, InternalError };
std::string_view ReviewErrorCodeName(ReviewErrorCode code);

struct ReviewFlowInfo {
  std::uint64_t id = 0;
};

struct ReviewRequest {
  ReviewErrorCode error = ReviewErrorCode::NoError;
  std::shared_ptr<const ReviewFlowInfo> info; // set when error is NoError
};

class IReviewManager {
public:
  virtual ~IReviewManager() = default;
  virtual Future<ReviewRequest> RequestReviewFlow() = 0;
  // Completes when the flow is over, whatever the player did (or when it was not shown at all).
  virtual Future<Done> LaunchReviewFlow(std::shared_ptr<const ReviewFlowInfo> info) = 0;
};

class IReviewApi {
public:
  virtual ~IReviewApi() = default;
  virtual std::shared_ptr<IReviewManager> CreateManager() = 0;
};

} // namespace Orvanel::Platform
