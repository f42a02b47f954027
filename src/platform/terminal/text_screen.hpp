#pragma once
// The visible UI tree as text: what the terminal front end prints. Labels and buttons a player
// can see (active, drawn on the canvas, not covered by a panel on top), from the top of the
// canvas to the bottom; items side by side on the canvas on one line, each near the column its
// place maps to; buttons as "[K] caption" with their shortcut's key name ("[-]" for one that
// cannot be pressed now, "[caption]" for one with no key). Text is wrapped to `columns` and
// stripped of control characters, so story text can never send escape sequences to the terminal.
//
// With `colour`, what the screen shows in colour keeps it in the terminal's eight colours: a label
// in a strong hue (the rating's red, yellow or green, the diamonds' cyan) in that colour, bold
// text bold; the line breaks and places are the same as without.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.hpp"

namespace Orvanel::Platform::Terminal {

std::vector<std::string> TextScreen(Engine& engine, int columns, bool colour = false);

// Word-wraps UTF-8 text to `columns` terminal cells (wide characters count two).
std::vector<std::string> WrapToColumns(std::string_view utf8, int columns);

// Joined with newlines, for screenshots and tests.
std::string Joined(const std::vector<std::string>& lines);

} // namespace Orvanel::Platform::Terminal
