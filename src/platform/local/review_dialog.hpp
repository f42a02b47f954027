#pragma once
// The in-app review API on the device: a request fails when the review setting is off; a launched
// flow is an in-game rating dialog (five stars and "Not now") that ends when the player closes it.
// The answer is kept in the data folder. Destroy the API before the engine it was given.
#include <filesystem>
#include <memory>

#include "platform/engine.hpp"
#include "platform/review.hpp"

namespace Orvanel::Platform::Local {

inline constexpr const char* ReviewAnswerFileName = "review_answer.json";

struct ReviewConfig {
  bool available = true; // review.available
  std::filesystem::path dataFolder;
};

class LocalReviewApi : public IReviewApi {
public:
  LocalReviewApi(Engine& engine, ReviewConfig config);
  ~LocalReviewApi() override;
  std::shared_ptr<IReviewManager> CreateManager() override;

  struct Shared;

private:
  std::shared_ptr<Shared> shared;
};

} // namespace Orvanel::Platform::Local
