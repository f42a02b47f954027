/*
 * Works out how many wrapped lines of a passage fit beside its choice buttons, and keeps the
 * label's window within that number. FitPassage measures real text, FitBound takes line counts,
 * and PassageScroll::Update reads the live label; they share WindowLines, so an estimate and the
 * screen follow the same rule. Heights are in canvas units throughout.
 */
#include "ui/passage_scroll.hpp"

#include <algorithm>
#include <cmath>

namespace Orvanel::UI {

namespace {

float LineHeightOf(const Platform::IFontMeasure& font, float size) {
  return font.Measure(u"Ag", size, 0).height;
}

// The stacked choice buttons, from the height of each caption's text.
template <class Heights> float ChoicesHeight(const Heights& captionHeights) {
  using namespace PassageLayout;
  // With 50-unit lines, a one-line caption needs 50 + 48 = 98 and is raised to 120, a three-line
  // one takes 198, and with 18 between them the stack is 336 high.
  float choices = 0;
  for (std::size_t i = 0; i < captionHeights.size(); ++i) {
    choices += std::max(MinChoice, std::ceil(captionHeights[i]) + 2 * CaptionPadding);
    if (i > 0) {
      choices += ChoiceSpacing;
    }
  }
  return choices;
}

} // namespace

int RoomLines(float choicesHeight, float lineHeight) {
  using namespace PassageLayout;
  float room = MostPanelHeight - TopSpace - Gap - BottomSpace - choicesHeight;
  if (lineHeight <= 0) {
    return 1;
  }
  // Choices of 336 leave 1590 - 56 - 30 - 48 - 336 = 1120, so 50-unit lines give 22. Choices
  // taller than the panel make the room negative, and the result is still one line.
  return std::max(1, static_cast<int>(std::floor(room / lineHeight)));
}

int WindowLines(int textLines, float choicesHeight, float lineHeight) {
  const int room = RoomLines(choicesHeight, lineHeight);
  // The marker's 48 units are given up only on overflow. In a room of 22 lines a 22-line text
  // shows whole, but a 23-line text gets a window of 21.
  return textLines > room ? RoomLines(choicesHeight + PassageLayout::MoreRoom, lineHeight) : room;
}

PassageFit FitPassage(const Platform::IFontMeasure& font, std::u16string_view text,
                      const std::vector<std::u16string>& captions) {
  using namespace PassageLayout;
  std::vector<float> heights;
  heights.reserve(captions.size());
  for (const std::u16string& caption : captions) {
    heights.push_back(font.Measure(caption, CaptionSize, CaptionWidth).height);
  }
  const float choices = ChoicesHeight(heights);
  float line = LineHeightOf(font, TextSize);
  PassageFit fit;
  // Measured as the reader sees it: the passage text is styled prose.
  Platform::TextSize size = font.MeasureProse(text, TextSize, TextWidth);
  // Rounded rather than truncated, so that a float quotient just under a whole number does not
  // lose a line.
  fit.textLines = text.empty() || line <= 0
                      ? 0
                      : std::max(1, static_cast<int>(std::lround(size.height / line)));
  fit.roomLines = WindowLines(fit.textLines, choices, line);
  return fit;
}

PassageFit FitBound(float lineHeight, std::size_t mostTextLines,
                    const std::vector<std::size_t>& mostCaptionLines) {
  // A measured text is its lines times the line height (the caption size is the text size).
  static_assert(PassageLayout::CaptionSize == PassageLayout::TextSize);
  std::vector<float> heights;
  heights.reserve(mostCaptionLines.size());
  for (const std::size_t lines : mostCaptionLines) {
    heights.push_back(lineHeight * static_cast<float>(lines));
  }
  PassageFit fit;
  // Capped at 2^30 so that a huge bound still fits an int.
  fit.textLines = static_cast<int>(std::min<std::size_t>(mostTextLines, 1U << 30));
  fit.roomLines = WindowLines(fit.textLines, ChoicesHeight(heights), lineHeight);
  return fit;
}

void PassageScroll::Update() {
  if (text == nullptr || choices == nullptr) {
    return;
  }
  // Compared by content, so setting the same text again keeps the reader's place.
  if (text->text != shown) {
    shown = text->text; // a new passage starts at its first line
    text->firstLine = 0;
  }
  float line =
      text->lineHeight > 0 ? text->lineHeight : LineHeightOf(engine().Font(), text->fontSize);
  const float taken = choices->sizeDelta.y + reserved;
  const bool marked = more != nullptr && gap != nullptr;
  text->maxLines = marked ? WindowLines(text->lineCount, taken, line) : RoomLines(taken, line);
  if (gap != nullptr) {
    // Tests the whole text, not the lines below the window, so the gap keeps its width when the
    // reader reaches the end and the marker hides.
    const bool cut = text->lineCount > RoomLines(taken, line);
    gap->sizeDelta.y = PassageLayout::Gap + (cut ? PassageLayout::MoreRoom : 0);
  }
  // Needed each frame because the window may have grown: 30 lines in a window of 21 allow 0 to 9.
  // The inner max keeps the upper limit from falling below zero, which clamp does not permit.
  text->firstLine = std::clamp(text->firstLine, 0, std::max(0, text->lineCount - text->maxLines));
  if (more != nullptr && area != nullptr) {
    more->SetActive(HiddenLines() > 0);
    // A text starting 56 below the area's top and 1050 high, with a marker 32 high, puts it at
    // -(1106) - 16 - 4 = -1126.
    const Platform::Rect& shownText = text->rectTransform().rect();
    const Platform::Rect& own = area->rectTransform().rect();
    // Just below the text's last line, at its right end (in the area's coordinates, y up).
    more->rectTransform().anchoredPosition.y =
        -(shownText.y + shownText.height - own.y) - more->rectTransform().sizeDelta.y / 2 - 4;
  }
}

} // namespace Orvanel::UI
