#pragma once
// One row of the screenplay picker: a label (the assigned name) and a text (its value). The row's
// height follows the taller of the two wrapped texts.
#include <string>

#include "platform/ui.hpp"

namespace Orvanel::UI {

class ScreenplayCell : public Platform::Object {
public:
  Platform::Label* name = nullptr;
  Platform::Label* text = nullptr;

  float padding = 18;

  // Creates the two labels: the name on the left two fifths, the text on the rest.
  ScreenplayCell();

  void SetName(const std::u16string& value);
  void SetText(const std::u16string& value);

  // Copies are made by the template factory with the look of this row.
  void MakeTemplate();

  void Update() override;
};

} // namespace Orvanel::UI
