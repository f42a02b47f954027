#pragma once
// The story format a Twine story was written for (Harlowe, SugarCube, Snowman, Chapbook) and the
// passages that format keeps for itself: code run at start-up, text put round every passage,
// widgets, scripts and stylesheets. They are the format's, not passages a player reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "story/story_document.hpp"

namespace Orvanel::Story {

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

// "story format: Harlowe 3.3.8 (named by the story)", as the tools print it.
std::string FormatLine(const StoryFormat& format);
// That line and a line break for a story from Twine ("story format: none named" when its file
// names none); empty for the JSON export, which has no place to name one.
std::string FormatLineOf(const LoadedDocument& story);

// Each passage's tags, in table order (empty lists where a passage has none or the form keeps
// none).
std::vector<std::vector<std::string>> PassageTags(const LoadedDocument& story);

// What the format uses a passage for when it is one of its own ("StoryInit", "the widget tag",
// ...), or empty for a passage of the story. A story of no named format has none of its own.
std::string SpecialRole(StoryFormatKind format, std::string_view name,
                        const std::vector<std::string>& tags);

} // namespace Orvanel::Story

namespace Orvanel::Story {

// Navigation a story format writes as a macro rather than as [[a link]]: SugarCube's
// <<link "Go" "Hall">>, <<button>> and <<goto>>, Harlowe's (link-goto:), (click-goto:) and
// (goto:), Chapbook's {reveal link:} and {link to:}, and Snowman's JavaScript in <% %>.
enum class MacroKind {
  SugarCubeLink,    // <<link>> and <<button>>
  SugarCubeGoto,    // <<goto>>
  SugarCubeBack,    // <<back>> and <<return>>: to the passage before, which the game has no form of
  HarloweLinkGoto,  // (link-goto:)
  HarloweClickGoto, // (click-goto:)
  HarloweGoto,      // (goto:)
  ChapbookRevealLink, // {reveal link: ..., passage: ...}
  ChapbookLinkTo,     // {link to: ...}
  SnowmanCode,        // story.show(...) and the like inside <% %>
};
inline constexpr std::size_t MacroKindCount = 9;

struct MacroLink {
  MacroKind kind = MacroKind::SugarCubeLink;
  // The caption and target as written (views into the passage text), when they are literal;
  // `followed` is false when the target is computed (a variable, an expression, JavaScript).
  std::string_view caption;
  std::string_view target;
  bool followed = false;
  std::size_t offset = 0; // where the macro stands in the text, in bytes
  std::size_t length = 0;
};

// The navigation macros of a passage text in the order they stand. A macro whose target is a
// [[link]] ("<<link [[Go|Hall]]>>") is not one: the link is read as every [[link]] is.
std::vector<MacroLink> ReadMacroLinks(std::string_view text);

// The macro as authors know it: "<<link>>", "(link-goto:)", ...
std::string_view MacroName(MacroKind kind);
// The same choice in the game's own form ("[[Go->Hall]]"), for a followed macro.
std::string GameForm(const MacroLink& link);

} // namespace Orvanel::Story

namespace Orvanel::Story {

// What a story's format makes of its passages, in table order.
struct FormatReading {
  StoryFormat format;
  std::vector<std::string> roles;        // per passage: SpecialRole, empty for a story passage
  std::vector<std::uint32_t> unfollowed; // per passage: navigation macros the game cannot follow
  bool Own(std::size_t i) const { return i < roles.size() && !roles[i].empty(); }
  bool Unfollowed(std::size_t i) const { return i < unfollowed.size() && unfollowed[i] > 0; }
};

// Navigation macros are read in the forms Twine's formats write (a JSON export has none).
FormatReading ReadFormat(const LoadedDocument& story, std::string_view fallback = {});

} // namespace Orvanel::Story

namespace Orvanel::Story {

// The stretches of a passage text that are the format's code rather than prose, as [begin, end)
// byte ranges in order: SugarCube's <<macros>>, Snowman's <% %>, Chapbook's vars section and
// {inserts}. Harlowe's code is its (macros:), which the game already reads as parenthesised runs.
std::vector<std::pair<std::size_t, std::size_t>> CodeSpans(StoryFormatKind format,
                                                           std::string_view text);
// Whether the format writes code that CodeSpans finds (SugarCube, Snowman, Chapbook).
bool WritesCode(StoryFormatKind format);

} // namespace Orvanel::Story
