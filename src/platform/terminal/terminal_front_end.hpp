#pragma once
// The terminal front end: prints the visible UI tree as text (redrawn only when the text
// changes) and reads keys from the terminal in raw mode without blocking. The terminal is put
// back as it was on exit and on SIGINT or SIGTERM.
//
// What it implements of IFrontEnd: all of it. Render prints text, so it does not use the drawing
// core; FontMeasure is fixed width; Screenshot writes the text shown.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontend.hpp"
#include "platform/terminal/key_decoder.hpp"

namespace Orvanel::Platform::Terminal {

struct TerminalOptions {
  int inputFd = 0;
  int outputFd = 1;
  int columns = 0; // 0: the terminal's width (80 when it cannot say)
  // Colour where the output is a terminal, unless NO_COLOR is set (to anything but "").
  bool colour = true;
  std::string title = "Orvanel"; // shown while the screen has no text (the splash)
  int rows = 0;                  // 0: the terminal's height (no limit when it cannot say)
};

class TerminalFrontEnd : public IFrontEnd {
public:
  explicit TerminalFrontEnd(TerminalOptions options = {});
  ~TerminalFrontEnd() override;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  std::string_view Name() const override { return "terminal"; }
  void PollInput(Engine& engine) override;
  void Render(Engine& engine) override;
  bool RealTime() const override { return true; }
  std::shared_ptr<const IFontMeasure> FontMeasure() const override;
  // Writes the text the terminal shows.
  bool Screenshot(Engine& engine, const std::filesystem::path& file) override;

  // The signal that ended the game (SIGINT, SIGTERM), or 0.
  static int CaughtSignal();

private:
  int Columns() const;
  int Rows() const;
  // A screen taller than the terminal shows a window of its lines, marked where it is cut.
  void FitRows(std::vector<std::string>& lines);
  void Press(Engine& engine, Key key);
  void NameTheScene(Engine& engine, std::vector<std::string>& lines);
  void Write(const std::string& text) const;

  TerminalOptions options;
  KeyDecoder decoder;
  bool inputIsTerminal = false;
  bool outputIsTerminal = false;
  bool colour = false;
  bool inputEnded = false;
  std::vector<std::string> shown;
  std::string scene; // the scene's picture key as last drawn
  bool sceneSeen = false;
  std::optional<Ticks> sceneSince; // when it changed, while it is named
  bool drawnOnce = false;
  std::pair<int, int> drawnSize; // columns and rows the screen was last drawn for
  std::size_t screenTop = 0;     // the first line of a screen taller than the terminal shown
  std::string screenSeen;        // that screen's text, the focus mark left out
  bool screenCut = false;
};

} // namespace Orvanel::Platform::Terminal
