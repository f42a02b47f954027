#pragma once
// The consequences in a state line of scripted play: `costs`, one entry per entry of `buttons`
// (null for a free choice, else the price, whether the player can pay it now and the chips
// shown), the `refusal` line shown (or null), the `ending` card's fields (or null) and
// `endingsFound`, the names of the endings found on this device, oldest first.
#include <nlohmann/json.hpp>

#include "app/game_screen.hpp"

namespace Orvanel::App {

void AddConsequenceState(nlohmann::json& state, const GameScreen& screen);

} // namespace Orvanel::App
