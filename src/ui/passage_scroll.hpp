#pragma once
// A passage text taller than the room between the top bar and the choices scrolls inside its
// area: the choice panel never grows over the top bar and its buttons, and the choices stay in
// view. The text label shows a window of its wrapped lines; the wheel, a drag over the panel,
// PageUp/PageDown and the arrow keys move it.
//
// The same measure tells an author which passages need scrolling on the reference screen.
#include <string>
#include <vector>

#include "platform/text.hpp"
#include "platform/ui.hpp"
#include "ui/line_scroll.hpp"

namespace Orvanel::UI {

// The choice panel of the game screen, in layout units of the 1080 x 1920 canvas.
namespace PassageLayout {
inline constexpr float SheetPadding = 48; // left and right of the text and the choices
inline constexpr float TopSpace = 56;     // above the text
inline constexpr float Gap = 30;          // between the text and the choices
inline constexpr float BottomSpace = 48;  // below the choices
inline constexpr float ChoiceSpacing = 18;
inline constexpr float MoreRoom =
    48; // added to the gap for the "more" marker while lines are hidden
inline constexpr float TextSize = 40;
// The highest the panel may reach: below the top bar, the History and Menu buttons under it and
// the name plate standing on the panel's top edge.
inline constexpr float MostPanelHeight = 1590;
// Choice buttons (their captions wrap inside the padding; a button is at least MinChoice high).
inline constexpr float CaptionSize = 40;
inline constexpr float CaptionPadding = 24;
inline constexpr float MinChoice = 120;
inline constexpr float TextWidth = Platform::CanvasWidth - 2 * SheetPadding;
inline constexpr float CaptionWidth = TextWidth - 2 * CaptionPadding;
} // namespace PassageLayout

// The text lines the panel has room for beside choices of this total height (at least one).
int RoomLines(float choicesHeight, float lineHeight);
// The lines of a text of `textLines` shown beside them: all the room, less the marker's when
// some lines are hidden.
int WindowLines(int textLines, float choicesHeight, float lineHeight);

// How a passage fits the reference screen: its wrapped text lines and the room for them.
struct PassageFit {
  int textLines = 0;
  int roomLines = 0;
  int LinesTooMany() const { return textLines > roomLines ? textLines - roomLines : 0; }
};
PassageFit FitPassage(const Platform::IFontMeasure& font, std::u16string_view text,
                      const std::vector<std::u16string>& captions);
// The same fit from bounds: a text of at most `mostTextLines` lines beside captions of at most
// `mostCaptionLines` lines each, with the font's line height at the text size. Its text lines are
// at least those of FitPassage and its room at most: when it has no line too many, neither has the
// passage. (An empty text has no lines: pass 0 for it.)
PassageFit FitBound(float lineHeight, std::size_t mostTextLines,
                    const std::vector<std::size_t>& mostCaptionLines);

// The passage's window of lines: as many as the panel has room for beside the choices.
class PassageScroll : public LineScroll {
public:
  Platform::RectTransform* choices = nullptr; // the stacked choice buttons
  Platform::Label* more = nullptr; // optional: shown at the text's foot while lines are hidden
  // Room under the panel taken by a card it stands on (the ending card): the panel rises by as
  // much, so its text has that much less room below the top bar.
  float reserved = 0;
  // Optional: the space between the text and the choices, which makes room for `more` while
  // lines are hidden, so that it stands clear of both.
  Platform::RectTransform* gap = nullptr;

  void Update() override;

private:
  std::u16string shown;
};

} // namespace Orvanel::UI
