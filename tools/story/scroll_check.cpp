/*
 * Finds the passages that overflow the reference screen, in two passes. MayScroll is the cheap
 * one: it keeps each index that the line bound cannot prove short. ScrollingNotes then lays those
 * candidates out with real font measures and makes a note of each one with lines too many. Both
 * spread the work with ForEachPart, give each part a result vector of its own, and join these in
 * part order, so the order of the passages survives the threads.
 */
#include "scroll_check.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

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
  // MayScroll caps the choices in the same way. The two must agree, or the bound could clear a
  // passage that would be reported here.
  std::size_t shown = std::min(passage.links.size(), ChoiceButtons);
  for (std::size_t c = 0; c < shown; ++c) {
    captions.push_back(passage.links[c].name);
  }
  UI::PassageFit fit = UI::FitPassage(font, passage.text, captions);
  if (fit.LinesTooMany() == 0) {
    return;
  }
  // Nameless passages are counted from 1, so index 0 reads "passage #1 (no name)".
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
       .rule = Rule::Scrolls,
       .file = storyPath,
       .passage = label,
       .passageName = passage.name ? std::optional(Platform::ToUtf8(*passage.name)) : std::nullopt,
       .message = std::move(note)});
}

// Markup changes the lines (a break, tags that show nothing), so a text that may hold it is
// measured as shown, not bounded as written.
template <class Text> bool MayHoldMarkup(Text text) {
  // A single quote or slash is plain text ("it's", "and/or"); only a doubled one counts. A false
  // alarm costs one real measurement and loses no note.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = text[i];
    if (c == '<' || c == '&' ||
        ((c == '\'' || c == '/') && i + 1 < text.size() && text[i + 1] == c)) {
      return true;
    }
  }
  return false;
}

// Whether the bound proves a passage short enough beside its first `shown` choices (`captionOf(c)`
// is the caption of choice c), its texts in either form the bound reads. `captionLines` is
// working room.
template <class Text, class CaptionOf>
bool ProvedShort(const Platform::Sdl::LineBound& bound, float lineHeight, Text text,
                 std::size_t shown, const CaptionOf& captionOf,
                 std::vector<std::size_t>& captionLines) {
  using namespace UI::PassageLayout;
  // False means "not proved", not "scrolls": the passage just goes on to be measured.
  if (MayHoldMarkup(text)) {
    return false;
  }
  // An empty text takes no lines and needs no bound. No answer from the bound leaves the passage a
  // candidate.
  const std::optional<std::size_t> textLines =
      text.empty() ? std::optional<std::size_t>(0) : bound.MostLines(text, TextWidth);
  if (!textLines) {
    return false;
  }
  captionLines.clear();
  for (std::size_t c = 0; c < shown; ++c) {
    const std::optional<std::size_t> lines = bound.MostLines(captionOf(c), CaptionWidth);
    if (!lines) {
      return false;
    }
    captionLines.push_back(*lines);
  }
  return UI::FitBound(lineHeight, *textLines, captionLines).LinesTooMany() == 0;
}

} // namespace

std::vector<std::size_t> MayScroll(const JSON::LevelTable& table,
                                   const Platform::Sdl::LineBound* bound, float lineHeight) {
  std::vector<std::size_t> all;
  if (bound == nullptr) {
    all.resize(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      all[i] = i;
    }
    return all;
  }
  const JSON::CompactPassages* passages = table.Compact();
  // Stretches of passages side by side; the bound reads the table and its own tables only.
  constexpr std::size_t Stretch = 4096;
  // Rounded up, so a short last stretch gets its part: 4096 passages make one part, 4097 make two,
  // and an empty table none.
  const std::size_t parts = (table.size() + Stretch - 1) / Stretch;
  std::vector<std::vector<std::size_t>> found(parts);
  Platform::ForEachPart(parts, [&](std::size_t part) {
    // Belongs to the part, so threads do not share it, and is reused from passage to passage.
    std::vector<std::size_t> captionLines;
    for (std::size_t i = part * Stretch; i < std::min(table.size(), (part + 1) * Stretch); ++i) {
      bool proved = false;
      if (passages != nullptr) {
        const JSON::CompactPassages::Record& record = passages->records[i];
        proved = ProvedShort(
            *bound, lineHeight, passages->View(record.text),
            std::min<std::size_t>(record.linkCount, ChoiceButtons),
            [&](std::size_t c) {
              // A passage's links lie in a row in one common list, starting at firstLink.
              return passages->View(passages->links[record.firstLink + c].name);
            },
            captionLines);
      } else {
        // The views handed to ProvedShort point into this copy, so it has to live until that call
        // returns.
        const JSON::LevelType passage = table.Copy(i);
        proved = ProvedShort(
            *bound, lineHeight, std::u16string_view(passage.text),
            std::min(passage.links.size(), ChoiceButtons),
            [&](std::size_t c) { return std::u16string_view(passage.links[c].name); },
            captionLines);
      }
      if (!proved) {
        found[part].push_back(i);
      }
    }
  });
  std::vector<std::size_t> candidates;
  // The parts cover rising index ranges, so joining them in turn gives ascending indices without a
  // sort.
  for (const std::vector<std::size_t>& part : found) {
    candidates.insert(candidates.end(), part.begin(), part.end());
  }
  return candidates;
}

std::vector<Finding> ScrollingNotes(const std::string& storyPath, const JSON::LevelTable& table,
                                    const std::vector<std::size_t>& candidates,
                                    const std::vector<const Platform::IFontMeasure*>& fonts) {
  // A stretch of passages for each measure, each measured with its own; the notes in passage
  // order.
  const std::size_t count = candidates.size();
  // At least 1, as the loop below divides by it even without candidates. With candidates, `fonts`
  // must hold a measure; spare measures stay unused.
  const std::size_t stretches = std::max<std::size_t>(1, std::min(fonts.size(), count));
  std::vector<std::vector<Finding>> found(stretches);
  Platform::ForEachPart(stretches, [&](std::size_t k) {
    // The bounds meet without gap or overlap: 10 candidates and 3 measures give 0-2, 3-5 and 6-9.
    for (std::size_t c = k * count / stretches; c < (k + 1) * count / stretches; ++c) {
      NoteIfScrolling(storyPath, table, candidates[c], *fonts[k], found[k]);
    }
  });
  std::vector<Finding> notes;
  for (std::vector<Finding>& part : found) {
    std::move(part.begin(), part.end(), std::back_inserter(notes));
  }
  return notes;
}

} // namespace Orvanel::Story
