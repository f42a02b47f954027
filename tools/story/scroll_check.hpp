#pragma once
// Passages that do not fit the reference 1080 x 1920 screen: their text and choices need more
// room than there is between the top bar and the screen's foot, so the text scrolls in the game.
// These are notes, not errors: the game plays them, but the player has to scroll to read. Their
// message starts with "scrolls:", so they are told apart from the other notes.
#include <string>
#include <vector>

#include "platform/text.hpp"
#include "story/level_type.hpp"
#include "story/story_check.hpp"

namespace Orvanel::Story {

// Each measure is used by one thread at a time: with several, the passages are measured in
// stretches side by side (the game's font measures are not to be shared between threads).
std::vector<Finding> ScrollingNotes(const std::string& storyPath, const JSON::LevelTable& table,
                                    const std::vector<const Platform::IFontMeasure*>& fonts);

} // namespace Orvanel::Story
