#pragma once
// Passages that do not fit the reference 1080 x 1920 screen: their text and choices need more
// room than there is between the top bar and the screen's foot, so the text scrolls in the game.
// These are notes, not errors: the game plays them, but the player has to scroll to read. Their
// message starts with "scrolls:", so they are told apart from the other notes.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/sdl/ttf_text_bound.hpp"
#include "platform/text.hpp"
#include "story/level_type.hpp"
#include "story/story_check.hpp"

namespace Orvanel::Story {

// The passages that may scroll, in order: all but those the bound proves short enough beside
// their choices (`lineHeight` is the font's at the text size). Without a bound, every passage.
std::vector<std::size_t> MayScroll(const JSON::LevelTable& table,
                                   const Platform::Sdl::LineBound* bound, float lineHeight);

// The notes of `candidates` (passage indices, in order) that scroll, measured in the game's font.
// Each measure is used by one thread at a time: with several, the passages are measured in
// stretches side by side (the game's font measures are not to be shared between threads).
std::vector<Finding> ScrollingNotes(const std::string& storyPath, const JSON::LevelTable& table,
                                    const std::vector<std::size_t>& candidates,
                                    const std::vector<const Platform::IFontMeasure*>& fonts);

} // namespace Orvanel::Story
