/*
 * Scrolls a label by changing which of its wrapped lines comes first. Each update fits the window
 * to its height and keeps the first line in range; key and wheel handlers, registered for the
 * object's lifetime, move it by whole lines. Input is ignored unless a hit test at the centre of
 * the area finds the area or something inside it.
 */
#include "ui/line_scroll.hpp"

#include <algorithm>

namespace Orvanel::UI {

namespace {

bool IsWithin(const Platform::Object* o, const Platform::Object* ancestor) {
  for (; o != nullptr; o = o->parent()) {
    if (o == ancestor) {
      return true;
    }
  }
  return false;
}

} // namespace

LineScroll::LineScroll() {
  keys = engine().AddKeyHandler([this](Platform::Key key) { return OnKey(key); });
  wheel = engine().AddScrollHandler(
      [this](Platform::Vec2 point, float delta) { return OnScroll(point, delta); });
}

// The handlers capture this object, so they must be gone before it is.
LineScroll::~LineScroll() {
  engine().RemoveKeyHandler(keys);
  engine().RemoveScrollHandler(wheel);
}

void LineScroll::Update() {
  FitWindow();
}

void LineScroll::FitWindow() {
  if (text == nullptr || windowHeight <= 0) {
    return;
  }
  // Until the label has a line height, the font's own measure stands in for it.
  float line = text->lineHeight > 0 ? text->lineHeight
                                    : engine().Font().Measure(u"Ag", text->fontSize, 0).height;
  // Whole lines only, and at least one: a height of 300 with lines of 40 gives 7.
  text->maxLines = line > 0 ? std::max(1, static_cast<int>(windowHeight / line)) : 1;
  // Brings the window back when the text gets shorter or the window taller: 20 lines with 7 shown
  // allow a first line of 13 at most.
  text->firstLine = std::clamp(text->firstLine, 0, std::max(0, text->lineCount - text->maxLines));
}

int LineScroll::HiddenLines() const {
  if (text == nullptr || text->maxLines <= 0) {
    return 0;
  }
  return std::max(0, text->lineCount - text->maxLines - text->firstLine);
}

bool LineScroll::AtEnd() const {
  return HiddenLines() == 0;
}

bool LineScroll::ScrollLines(int lines) {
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

void LineScroll::ToEnd() {
  if (text == nullptr) {
    return;
  }
  // The window and the wrapping depend on each other's results, so both are worked out twice
  // before the last line is located.
  FitWindow();
  engine().Layout(); // the lines of a text just set
  FitWindow();       // at the measured line height
  engine().Layout();
  text->firstLine = std::max(0, text->lineCount - text->maxLines);
}

bool LineScroll::Reachable() {
  if (text == nullptr || area == nullptr || !text->activeInHierarchy()) {
    return false;
  }
  const Platform::Rect& r = area->rectTransform().drawnRect();
  return IsWithin(engine().TargetAt({r.x + r.width / 2, r.y + r.height / 2}), area);
}

bool LineScroll::OnKey(Platform::Key key) {
  // Reachable goes first because it also rules out a null text or area. A text that fits its
  // window leaves the key unhandled.
  if (!Reachable() || text->lineCount <= text->maxLines) {
    return false;
  }
  // One line less than the window, so a line of the old page stays in view; a window of one line
  // still moves by one.
  int page = std::max(1, text->maxLines - 1);
  switch (key) {
  case Platform::Key::Down:
    return arrows && ScrollLines(1);
  case Platform::Key::Up:
    return arrows && ScrollLines(-1);
  case Platform::Key::PageDown:
    return ScrollLines(page);
  case Platform::Key::PageUp:
    return ScrollLines(-page);
  case Platform::Key::Home:
    // Deliberately too far: ScrollLines clamps it to the first line, as it clamps End to the last
    // window.
    return ScrollLines(-text->lineCount);
  case Platform::Key::End:
    return ScrollLines(text->lineCount);
  default:
    return false;
  }
}

bool LineScroll::OnScroll(Platform::Vec2 point, float delta) {
  if (!Reachable() || !area->rectTransform().drawnRect().Contains(point) || text->lineHeight <= 0) {
    return false;
  }
  pending += delta;
  // With lines of 40, two deltas of 30 add up to 60: one line is scrolled and 20 waits for the
  // next event. Negative deltas work the same way.
  auto lines = static_cast<int>(pending / text->lineHeight); // towards zero: whole lines
  pending -= static_cast<float>(lines) * text->lineHeight;
  if (lines != 0) {
    ScrollLines(lines);
  }
  // True over the area even when no whole line was moved.
  return true;
}

} // namespace Orvanel::UI
