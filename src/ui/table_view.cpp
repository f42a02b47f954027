/*
 * Fills the content area with ten copies of the row template at start, or logs an error and adds
 * nothing when the template or content is not usable.
 */
#include "ui/table_view.hpp"

#include "platform/log.hpp"

namespace Assets::Scripts::Story::ViewController {

void TableView::Start() {
  CreateCells(10);
}

void TableView::CreateCells(int count) {
  if (rowTemplate == nullptr || contentContainer == nullptr || !rowTemplate->IsTemplate()) {
    Orvanel::Platform::Log::Error("TableView \"" + name + "\" has no row template or content.");
    return;
  }
  auto& content = contentContainer->rectTransform();
  content.sizeDelta.y = cellHeight * static_cast<float>(count);
  for (int i = 0; i < count; ++i) {
    auto& row = Orvanel::Platform::Object::Instantiate(*rowTemplate, *contentContainer);
    // Y falls from the top: with cellHeight 100, row 3 sits at -300 in a content area 1000 high.
    row.rectTransform().anchoredPosition = {0, -static_cast<float>(i) * cellHeight};
    row.SetActive(true);
    rows.push_back(&row);
  }
}

} // namespace Assets::Scripts::Story::ViewController
