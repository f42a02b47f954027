/*
 * Measures each passage together with the captions of its choices and turns those whose text has
 * too many lines into notes for the author. The notes follow the table's order, and the list is
 * empty when everything fits.
 */
#include "scroll_check.hpp"

#include <algorithm>

#include "story/story_check.hpp"
#include "ui/passage_scroll.hpp"

namespace Orvanel::Story {

std::vector<Finding> ScrollingNotes(const std::string& storyPath, const JSON::LevelTable& table,
                                    const Platform::IFontMeasure& font) {
  std::vector<Finding> notes;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const JSON::LevelType& passage = table[i];
    std::vector<std::u16string> captions;
    // Links past ChoiceButtons are left out of the measurement, so the number of choices in the
    // message can be smaller than the passage's number of links.
    std::size_t shown = std::min(passage.links.size(), ChoiceButtons);
    for (std::size_t c = 0; c < shown; ++c) {
      captions.push_back(passage.links[c].name);
    }
    UI::PassageFit fit = UI::FitPassage(font, passage.text, captions);
    if (fit.LinesTooMany() == 0) {
      continue;
    }
    // Unnamed passages are numbered from 1, so index 0 reads "passage #1 (no name)". Their
    // passageName stays empty.
    std::string label = passage.name ? "passage \"" + Platform::ToUtf8(*passage.name) + "\""
                                     : "passage #" + std::to_string(i + 1) + " (no name)";
    int over = fit.LinesTooMany();
    std::string note = "scrolls: its text is ";
    note += std::to_string(fit.textLines);
    note += " lines, ";
    note += std::to_string(over);
    note += over == 1 ? " line" : " lines";
    note += " too many for a 1080x1920 screen beside ";
    note += std::to_string(captions.size());
    note += captions.size() == 1 ? " choice" : " choices";
    note += "; the player has to scroll to read it (shorten the text or the captions)";
    notes.push_back({.kind = Finding::Kind::Note,
                     .file = storyPath,
                     .passage = label,
                     .passageName = passage.name ? std::optional(Platform::ToUtf8(*passage.name))
                                                 : std::nullopt,
                     .message = std::move(note)});
  }
  return notes;
}

} // namespace Orvanel::Story
