#pragma once
// The story format a Twine story was written for (Harlowe, SugarCube, Snowman, Chapbook) and the
// passages that format keeps for itself: code run at start-up, text put round every passage,
// widgets, scripts and stylesheets. They are the format's, not passages a player reads.
#include <string>
#include <string_view>
#include <vector>

#include "story/story_document.hpp"

namespace Orvanel::Story {

enum class StoryFormatKind { None, Harlowe, SugarCube, Snowman, Chapbook, Other };

struct StoryFormat {
  std::string name;    // as the file or the author names it; empty when unnamed
  std::string version; // empty when unnamed
  StoryFormatKind kind = StoryFormatKind::None;
  bool given = false; // named by the author (--story-format), the file naming none
};

// The kind of a format's name, in any case ("harlowe", "SugarCube").
StoryFormatKind FormatKindNamed(std::string_view name);
// The format the story's file names, else `fallback` (an author's --story-format), else none.
StoryFormat FormatOf(const LoadedDocument& story, std::string_view fallback = {});

// Each passage's tags, in table order (empty lists where a passage has none or the form keeps
// none).
std::vector<std::vector<std::string>> PassageTags(const LoadedDocument& story);

// What the format uses a passage for when it is one of its own ("StoryInit", "the widget tag",
// ...), or empty for a passage of the story. A story of no named format has none of its own.
std::string SpecialRole(StoryFormatKind format, std::string_view name,
                        const std::vector<std::string>& tags);

} // namespace Orvanel::Story
