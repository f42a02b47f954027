#include "ui/row_scroll.hpp"

#include <algorithm>

#include "ui/screenplay.hpp"
#include "ui/screenplay_cell.hpp"

namespace Orvanel::UI {

namespace {
constexpr float DragPerRow = 120; // canvas units of wheel or drag that move one row
}

RowScroll::RowScroll() {
  keys = engine().AddKeyHandler([this](Platform::Key key) { return OnKey(key); });
  wheel = engine().AddScrollHandler(
      [this](Platform::Vec2 point, float delta) { return OnScroll(point, delta); });
}

RowScroll::~RowScroll() {
  engine().RemoveKeyHandler(keys);
  engine().RemoveScrollHandler(wheel);
}

void RowScroll::Update() {
  if (picker == nullptr || picker->cellsPanel == nullptr) {
    return;
  }
  const std::vector<ScreenplayCell*>& rows = picker->cells;
  if (rows != seen) {
    seen = rows;
    first = 0;
  }
  const auto count = static_cast<int>(rows.size());
  // While it opens the rows lay themselves out, every one in the stack.
  if (picker->Opening() || !picker->Up()) {
    for (ScreenplayCell* row : rows) {
      row->SetActive(true);
    }
    hiddenAbove = hiddenBelow = 0;
    lastFirst = first = 0;
    shown = count;
    SetMarkers();
    return;
  }
  const Platform::VerticalLayoutGroup& group = *picker->cellsPanel;
  const float room = group.rectTransform().rect().height - group.paddingTop - group.paddingBottom;
  auto height = [&](int i) {
    return rows[static_cast<std::size_t>(i)]->rectTransform().sizeDelta.y;
  };
  // How many rows from `from` on fit in `space`, at least one.
  auto fitting = [&](int from, float space) {
    float used = 0;
    int n = 0;
    for (int i = from; i < count; ++i) {
      used += height(i) + (n > 0 ? group.spacing : 0);
      if (used > space && n > 0) {
        break;
      }
      ++n;
    }
    return n;
  };
  const bool all = fitting(0, room) == count;
  const float window = all ? room : room - MarkerRoom;
  lastFirst = count - 1;
  while (lastFirst > 0 && fitting(lastFirst - 1, window) == count - (lastFirst - 1)) {
    --lastFirst;
  }
  first = all ? 0 : std::clamp(first, 0, lastFirst);
  shown = fitting(first, window);
  for (int i = 0; i < count; ++i) {
    rows[static_cast<std::size_t>(i)]->SetActive(i >= first && i < first + shown);
  }
  hiddenAbove = first;
  hiddenBelow = count - first - shown;
  SetMarkers();
}

void RowScroll::SetMarkers() {
  if (above != nullptr) {
    above->SetActive(hiddenAbove > 0);
    // Just above the first row shown, under the picture when there is one.
    above->rectTransform().anchoredPosition.y =
        -(picker->cellsPanel->paddingTop - above->rectTransform().sizeDelta.y - 6);
  }
  if (below != nullptr) {
    below->SetActive(hiddenBelow > 0);
  }
}

bool RowScroll::ScrollRows(int rows) {
  const int moved = std::clamp(first + rows, 0, lastFirst);
  if (moved == first || !Cut()) {
    return false;
  }
  first = moved;
  Update(); // the window moves in this frame's layout
  return true;
}

bool RowScroll::Cut() {
  if (picker == nullptr || !picker->Up() || picker->Opening() || HiddenRows() == 0) {
    return false;
  }
  // Nothing lies over it (a panel opened over the picker takes the keys).
  const Platform::Rect& r = picker->rectTransform().drawnRect();
  for (const Platform::Object* o = engine().TargetAt({r.x + r.width / 2, r.y + r.height / 2});
       o != nullptr; o = o->parent()) {
    if (o == picker) {
      return true;
    }
  }
  return false;
}

bool RowScroll::OnKey(Platform::Key key) {
  if (!Cut()) {
    return false;
  }
  const int page = std::max(1, shown - 1);
  switch (key) {
  case Platform::Key::Down:
    return ScrollRows(1);
  case Platform::Key::Up:
    return ScrollRows(-1);
  case Platform::Key::PageDown:
    return ScrollRows(page);
  case Platform::Key::PageUp:
    return ScrollRows(-page);
  default:
    return false;
  }
}

bool RowScroll::OnScroll(Platform::Vec2 point, float delta) {
  if (!Cut() || !picker->rectTransform().drawnRect().Contains(point)) {
    return false;
  }
  pending += delta;
  const auto rows = static_cast<int>(pending / DragPerRow); // towards zero: whole rows
  pending -= static_cast<float>(rows) * DragPerRow;
  if (rows != 0) {
    ScrollRows(rows);
  }
  return true;
}

} // namespace Orvanel::UI
