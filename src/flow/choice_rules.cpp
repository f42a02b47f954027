/*
 * Decides whether a purse can bear a passage's money and diamonds, and does the related arithmetic
 * for shortfalls and ratings. TakeChoice runs Paid on each counter in turn and builds a new purse
 * only when both succeed.
 */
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

std::optional<std::int32_t> Paid(std::int32_t have, std::int32_t value) {
  // Summed in 64 bits, so the sign test cannot overflow.
  if (std::int64_t{have} + value < 0) {
    return std::nullopt;
  }
  return SaturatingAdd(have, value);
}

ChoiceOutcome TakeChoice(Purse purse, const JSON::LevelType* target) {
  if (target == nullptr) {
    return {.refusal = Refusal::Missing, .purse = purse};
  }
  std::optional<std::int32_t> money = Paid(purse.money, target->money);
  if (!money) {
    return {.refusal = Refusal::Money, .purse = purse};
  }
  // The paid money is still only a local: with 50 money and 2 diamonds against -20 and -5, the
  // refusal returns 50 and 2.
  std::optional<std::int32_t> diamonds = Paid(purse.diamonds, target->diamonds);
  if (!diamonds) {
    return {.refusal = Refusal::Diamonds, .purse = purse};
  }
  return {.purse = {.money = *money, .diamonds = *diamonds}};
}

std::int32_t DiamondsShort(Purse purse, const JSON::LevelType& target) {
  std::int64_t sum = std::int64_t{purse.diamonds} + target.diamonds;
  if (sum >= 0) {
    return 0;
  }
  // Holding 3 against -10 gives 7; the cap matters when both are hugely negative.
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(-sum, std::numeric_limits<std::int32_t>::max()));
}

float AddedRating(float rating, float count) {
  float sum = rating + count;
  // NaN fails both range comparisons, so it needs its own test.
  if (std::isnan(sum) || sum < 0) {
    return 0;
  }
  return sum > 100 ? 100 : sum;
}

} // namespace Orvanel::Story::ViewController::MainVC
