#include "flow/choice_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "flow/saturating.hpp"

namespace Orvanel::Story::ViewController::MainVC {

const char* RefusalName(Refusal refusal) {
  switch (refusal) {
  case Refusal::Money:
    return "money";
  case Refusal::Diamonds:
    return "diamonds";
  case Refusal::Missing:
    return "missing";
  }
  return "unknown";
}

ChoiceOutcome TakeChoice(Purse purse, const JSON::LevelType* target) {
  if (target == nullptr) {
    return {.refusal = Refusal::Missing, .purse = purse};
  }
  if (std::int64_t{purse.money} + target->money < 0) {
    return {.refusal = Refusal::Money, .purse = purse};
  }
  if (std::int64_t{purse.diamonds} + target->diamonds < 0) {
    return {.refusal = Refusal::Diamonds, .purse = purse};
  }
  return {.purse = {.money = SaturatingAdd(purse.money, target->money),
                    .diamonds = SaturatingAdd(purse.diamonds, target->diamonds)}};
}

std::int32_t DiamondsShort(Purse purse, const JSON::LevelType& target) {
  std::int64_t sum = std::int64_t{purse.diamonds} + target.diamonds;
  if (sum >= 0) {
    return 0;
  }
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(-sum, std::numeric_limits<std::int32_t>::max()));
}

float AddedRating(float rating, float count) {
  float sum = rating + count;
  if (std::isnan(sum) || sum < 0) {
    return 0;
  }
  return sum > 100 ? 100 : sum;
}

} // namespace Orvanel::Story::ViewController::MainVC
