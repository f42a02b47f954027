#pragma once
// Binds a passage's links to the fixed set of choice buttons: the i-th info link makes the i-th
// button a picker button; the rest are plain choices; buttons beyond the links are hidden.
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "story/level_type.hpp"
#include "ui/cell.hpp"

namespace Orvanel::UI {

class SceneActions : public Platform::Object {
public:
  // The buttons in display order; their number is the most links a passage can show.
  std::vector<Assets::Scripts::Story::ViewController::Cell*> cellsButtons;

  void SetCells(const std::vector<Story::JSON::Links>& links,
                const std::vector<std::u16string>* info_links);
};

} // namespace Orvanel::UI
