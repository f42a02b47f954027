#pragma once
// What the canvas shows, for a screen reader: the page mirrors it as elements in the
// accessibility tree (a live region of the texts on the screen, one <button> per button the
// player can press now), and the browser's focus on them follows the keyboard focus ring.
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform::Web {

class ScreenReaderLayer {
public:
  // Sends the page the texts and buttons on the screen, when they changed.
  void Update(Engine& engine);
  // A button of the page was pressed (`index` in the list last sent): the game's button is, when
  // it is still there under the same name.
  void Press(Engine& engine, int index);
  // The browser's focus moved to a button of the page: the ring goes there too.
  void Focus(Engine& engine, int index);

private:
  Button* Listed(Engine& engine, int index) const;

  std::vector<std::u16string> names; // of the buttons last sent
  std::string sent;
};

} // namespace Orvanel::Platform::Web
