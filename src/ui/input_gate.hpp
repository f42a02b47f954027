#pragma once
// The game screen's one gate for play input. From the tap that starts a passage change or opens
// the picker until that change has saved or the picker has finished opening, no other choice,
// Pick or Back is taken, whether it comes from the pointer or a key. Every control that plays
// asks here first, so two taps in one frame (or a double tap) act once.
namespace Orvanel::UI {

class Mediator;

// True while a passage change runs (the start-up display included).
bool PassageChanging();

// True when a choice button must not act now: a passage change runs, or the picker is up
// (opening, open, or not yet closed by Back or Pick).
bool ChoicesBlocked(const Mediator* mediator);

} // namespace Orvanel::UI
