/*
 * Refills the choice buttons for each passage. All are hidden first, so a passage with fewer links
 * leaves none of the previous one's buttons showing.
 */
#include "ui/scene_actions.hpp"

#include "platform/log.hpp"

namespace Orvanel::UI {

using Assets::Scripts::Story::ViewController::CellType;

void SceneActions::SetCells(const std::vector<Story::JSON::Links>& links,
                            const std::vector<std::u16string>* info_links) {
  for (auto* cell : cellsButtons) {
    cell->SetActive(false);
  }
  if (links.size() > cellsButtons.size()) {
    Platform::Log::Error("A passage has " + std::to_string(links.size()) +
                         " choices; the screen shows the first " +
                         std::to_string(cellsButtons.size()) + ".");
  }
  // With five links and four buttons this is 4, and the fifth link gets no button.
  std::size_t shown = std::min(links.size(), cellsButtons.size());
  for (std::size_t i = 0; i < shown; ++i) {
    auto& cell = *cellsButtons[i];
    cell.SetActive(true);
    // A null or shorter info_links leaves the remaining buttons plain.
    if (info_links != nullptr && i < info_links->size()) {
      cell.SetData(links[i], (*info_links)[i], CellType::Info_Link);
    } else {
      cell.SetData(links[i], u"", CellType::Default);
    }
  }
}

} // namespace Orvanel::UI
