#pragma once
// A text that scrolls inside its area by whole lines: the label shows a window of its wrapped
// lines (maxLines from firstLine), and the wheel or a drag over the area, PageUp/PageDown,
// Home/End (and, where `arrows` is set, Up/Down) move it while nothing covers the area.
#include "platform/ui.hpp"

namespace Orvanel::UI {

class LineScroll : public Platform::Object {
public:
  Platform::Label* text = nullptr;
  Platform::Object* area = nullptr; // where the wheel and drags scroll it; a raycast target
  bool arrows = true;
  // The height of the window in canvas units: as many lines as fit (0: someone else says).
  float windowHeight = 0;

  LineScroll();
  ~LineScroll() override;
  LineScroll(const LineScroll&) = delete;
  LineScroll& operator=(const LineScroll&) = delete;

  // Moves the window by whole lines (positive: later lines); false when it could not move.
  bool ScrollLines(int lines);
  void ToEnd();
  bool AtEnd() const;
  int HiddenLines() const; // lines below the window
  // The text shows and nothing lies over its area.
  bool Reachable();

  void Update() override;

private:
  void FitWindow(); // the lines the window has room for
  bool OnKey(Platform::Key key);
  bool OnScroll(Platform::Vec2 point, float delta);

  int keys = 0;
  int wheel = 0;
  float pending = 0; // a drag's part of a line
};

} // namespace Orvanel::UI
