#pragma once
// The picker's rows when they do not all fit above its buttons (large text, a tall font, a long
// info passage): they scroll by whole rows. Only the rows that fit are in the stack, markers
// above and below say that more are there, and the wheel or a drag over the picker, PageUp and
// PageDown, and Up and Down while rows are hidden, move the window.
#include <vector>

#include "platform/ui.hpp"

namespace Orvanel::UI {

class Screenplay;
class ScreenplayCell;

class RowScroll : public Platform::Object {
public:
  Screenplay* picker = nullptr;
  Platform::Label* above = nullptr;       // shown while rows are hidden above the first one shown
  Platform::Label* below = nullptr;       // shown while rows are hidden below the last one shown
  static constexpr float MarkerRoom = 48; // kept free under the rows for the marker below

  RowScroll();
  ~RowScroll() override;
  RowScroll(const RowScroll&) = delete;
  RowScroll& operator=(const RowScroll&) = delete;

  // Moves the window by whole rows (positive: later rows); false when it could not move.
  bool ScrollRows(int rows);
  int FirstRow() const { return first; }
  int HiddenRows() const { return hiddenAbove + hiddenBelow; }

  void Update() override;

private:
  bool Cut(); // the picker is open, on top, and some of its rows are not shown
  void SetMarkers();
  bool OnKey(Platform::Key key);
  bool OnScroll(Platform::Vec2 point, float delta);

  int keys = 0;
  int wheel = 0;
  int first = 0;
  int lastFirst = 0; // the first row of the window that shows the last row
  int hiddenAbove = 0;
  int hiddenBelow = 0;
  int shown = 0;
  float pending = 0;                 // a drag's part of a row
  std::vector<ScreenplayCell*> seen; // the opening scrolled: a new one starts at its top
};

} // namespace Orvanel::UI
