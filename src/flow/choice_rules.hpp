#pragma once
// The rules of a choice, without the screen: whether the player can take a choice that leads to a
// passage, and what their money and diamonds are afterwards. The story controller decides every
// choice with TakeChoice, and the author tool's playtests use the same function.
#include <cstdint>
#include <optional>

#include "story/level_type.hpp"

namespace Orvanel::Story::ViewController::MainVC {

// Why a choice was not taken.
enum class Refusal {
  Money,    // the target passage costs more money than the player has
  Diamonds, // the same for diamonds; the diamonds panel opened
  Missing,  // the target passage does not exist in the story
};
const char* RefusalName(Refusal refusal);

struct Purse {
  std::int32_t money = 0;
  std::int32_t diamonds = 0;
};

struct ChoiceOutcome {
  std::optional<Refusal> refusal; // empty when the choice is taken
  Purse purse;                    // what the player has afterwards: unchanged when refused
};

// What `have` becomes when a passage's `value` (a price when negative) is paid, or nothing when
// the player cannot pay it: a sum below 0. Counters stop at the 32-bit limits.
std::optional<std::int32_t> Paid(std::int32_t have, std::int32_t value);

// A choice that leads to `target` (null when the story has no such passage): the target's money
// is checked and paid first, then its diamonds; a sum below 0 refuses the choice, a sum of 0 is
// fine. A refusal costs nothing. Counters stop at the 32-bit limits.
ChoiceOutcome TakeChoice(Purse purse, const JSON::LevelType* target);

// The diamonds a player must earn before a choice refused for diamonds can be taken: the target's
// price less what they have (0 when they have enough).
std::int32_t DiamondsShort(Purse purse, const JSON::LevelType& target);

// The rating after `count` is added: kept within 0 to 100 (a damaged, not-a-number value is 0).
float AddedRating(float rating, float count);

} // namespace Orvanel::Story::ViewController::MainVC
