#pragma once
// The game screen's views of consequences, authored in code like the rest of the screen: the
// line under the choices, the price chips and the counter changes, the ending card over the
// choices, and the menu's list of endings.
#include "app/game_screen.hpp"

namespace Orvanel::App {

// The refusal line, made in its place in the choice panel's stack (below the choices).
Platform::Label& RefusalLine(Platform::Object& stack);
// After the passage, the top bar and the picker: the chips' owner and the ending card.
void BuildConsequences(Platform::Engine& engine, GameScreen& screen,
                       const GameScreenOptions& options);
// After the Mediator is wired, before it registers: the endings list (on top of every panel), and
// the Mediator's links to the views.
void WireConsequences(Platform::Engine& engine, GameScreen& screen);

} // namespace Orvanel::App
