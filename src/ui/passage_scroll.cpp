#include "ui/passage_scroll.hpp"

#include <algorithm>
#include <cmath>

namespace Orvanel::UI {

namespace {

float LineHeightOf(const Platform::IFontMeasure& font, float size) {
  return font.Measure(u"Ag", size, 0).height;
}

} // namespace

int RoomLines(float choicesHeight, float lineHeight) {
  using namespace PassageLayout;
  float room = MostPanelHeight - TopSpace - Gap - BottomSpace - choicesHeight;
  if (lineHeight <= 0) {
    return 1;
  }
  return std::max(1, static_cast<int>(std::floor(room / lineHeight)));
}

PassageFit FitPassage(const Platform::IFontMeasure& font, std::u16string_view text,
                      const std::vector<std::u16string>& captions) {
  using namespace PassageLayout;
  float choices = 0;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    Platform::TextSize caption = font.Measure(captions[i], CaptionSize, CaptionWidth);
    choices += std::max(MinChoice, std::ceil(caption.height) + 2 * CaptionPadding);
    if (i > 0) {
      choices += ChoiceSpacing;
    }
  }
  float line = LineHeightOf(font, TextSize);
  PassageFit fit;
  Platform::TextSize size = font.Measure(text, TextSize, TextWidth);
  fit.textLines = text.empty() || line <= 0
                      ? 0
                      : std::max(1, static_cast<int>(std::lround(size.height / line)));
  fit.roomLines = RoomLines(choices, line);
  return fit;
}

PassageScroll::PassageScroll() {
  keys = engine().AddKeyHandler([this](Platform::Key key) { return OnKey(key); });
  wheel = engine().AddScrollHandler(
      [this](Platform::Vec2 point, float delta) { return OnScroll(point, delta); });
}

PassageScroll::~PassageScroll() {
  engine().RemoveKeyHandler(keys);
  engine().RemoveScrollHandler(wheel);
}

void PassageScroll::Update() {
  if (text == nullptr || choices == nullptr) {
    return;
  }
  if (text->text != shown) {
    shown = text->text; // a new passage starts at its first line
    text->firstLine = 0;
    pending = 0;
  }
  float line =
      text->lineHeight > 0 ? text->lineHeight : LineHeightOf(engine().Font(), text->fontSize);
  text->maxLines = RoomLines(choices->sizeDelta.y, line);
  text->firstLine = std::clamp(text->firstLine, 0, std::max(0, text->lineCount - text->maxLines));
  if (more != nullptr) {
    more->SetActive(HiddenLines() > 0);
    const Platform::Rect& shownText = text->rectTransform().rect();
    const Platform::Rect& own = area != nullptr ? area->rect() : shownText;
    // Just below the text's last line, at its right end (in the area's coordinates, y up).
    more->rectTransform().anchoredPosition.y =
        -(shownText.y + shownText.height - own.y) - more->rectTransform().sizeDelta.y / 2 + 4;
  }
}

int PassageScroll::HiddenLines() const {
  if (text == nullptr || text->maxLines <= 0) {
    return 0;
  }
  return std::max(0, text->lineCount - text->maxLines - text->firstLine);
}

bool PassageScroll::ScrollLines(int lines) {
  if (text == nullptr || text->maxLines <= 0) {
    return false;
  }
  int last = std::max(0, text->lineCount - text->maxLines);
  int moved = std::clamp(text->firstLine + lines, 0, last);
  if (moved == text->firstLine) {
    return false;
  }
  text->firstLine = moved;
  return true;
}

bool PassageScroll::OnKey(Platform::Key key) {
  if (text == nullptr || !text->activeInHierarchy() || text->lineCount <= text->maxLines) {
    return false;
  }
  int page = std::max(1, text->maxLines - 1);
  switch (key) {
  case Platform::Key::Down:
    return ScrollLines(1);
  case Platform::Key::Up:
    return ScrollLines(-1);
  case Platform::Key::PageDown:
    return ScrollLines(page);
  case Platform::Key::PageUp:
    return ScrollLines(-page);
  default:
    return false;
  }
}

bool PassageScroll::OnScroll(Platform::Vec2 point, float delta) {
  if (text == nullptr || area == nullptr || !text->activeInHierarchy() ||
      !area->drawnRect().Contains(point) || text->lineHeight <= 0) {
    return false;
  }
  pending += delta;
  auto lines = static_cast<int>(pending / text->lineHeight); // towards zero: whole lines
  pending -= static_cast<float>(lines) * text->lineHeight;
  if (lines != 0) {
    ScrollLines(lines);
  }
  return true;
}

} // namespace Orvanel::UI
