#include "scroll_check.hpp"

#include <algorithm>

#include "platform/parallel.hpp"
#include "story/story_check.hpp"
#include "ui/passage_scroll.hpp"

namespace Orvanel::Story {

namespace {

// The note for passage i, when it scrolls.
void NoteIfScrolling(const std::string& storyPath, const JSON::LevelTable& table, std::size_t i,
                     const Platform::IFontMeasure& font, std::vector<Finding>& notes) {
  const JSON::LevelType passage = table.Copy(i); // not kept: the check reads every passage once
  std::vector<std::u16string> captions;
  std::size_t shown = std::min(passage.links.size(), ChoiceButtons);
  for (std::size_t c = 0; c < shown; ++c) {
    captions.push_back(passage.links[c].name);
  }
  UI::PassageFit fit = UI::FitPassage(font, passage.text, captions);
  if (fit.LinesTooMany() == 0) {
    return;
  }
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
  notes.push_back(
      {.kind = Finding::Kind::Note,
       .file = storyPath,
       .passage = label,
       .passageName = passage.name ? std::optional(Platform::ToUtf8(*passage.name)) : std::nullopt,
       .message = std::move(note)});
}

} // namespace

std::vector<Finding> ScrollingNotes(const std::string& storyPath, const JSON::LevelTable& table,
                                    const std::vector<const Platform::IFontMeasure*>& fonts) {
  // A stretch of passages for each measure, each measured with its own; the notes in passage
  // order.
  const std::size_t stretches = std::max<std::size_t>(1, std::min(fonts.size(), table.size()));
  std::vector<std::vector<Finding>> found(stretches);
  Platform::ForEachPart(stretches, [&](std::size_t k) {
    for (std::size_t i = k * table.size() / stretches; i < (k + 1) * table.size() / stretches;
         ++i) {
      NoteIfScrolling(storyPath, table, i, *fonts[k], found[k]);
    }
  });
  std::vector<Finding> notes;
  for (std::vector<Finding>& part : found) {
    std::move(part.begin(), part.end(), std::back_inserter(notes));
  }
  return notes;
}

} // namespace Orvanel::Story
