#pragma once
// The consequences in a state line of scripted play: each button's `costs`, the `refusal` line
// shown (or null), the `ending` card's fields (or null) and the `endingsFound`.
#include <nlohmann/json.hpp>

#include "app/game_screen.hpp"

namespace Orvanel::App {

void AddConsequenceState(nlohmann::json& state, const GameScreen& screen);

} // namespace Orvanel::App
