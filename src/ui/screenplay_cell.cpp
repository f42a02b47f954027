/*
 * Builds one name and value row and keeps its height in step with its two labels. The constructor
 * places the labels, MakeTemplate registers a factory that copies this row under a new parent, and
 * Update derives the height from what the labels measured.
 */
#include "ui/screenplay_cell.hpp"

#include <algorithm>

namespace Orvanel::UI {

namespace {

Platform::Label& MakeLabel(Platform::Object& row, float fromX, float toX, float padding) {
  auto& label = row.AddChild<Platform::Label>();
  auto& r = label.rectTransform();
  r.SetAnchors({fromX, 1}, {toX, 1});
  r.pivot = {0.5F, 1};
  r.anchoredPosition = {0, -padding};
  // The negative width insets the label from its share of the row: with padding 18 it is 36
  // narrower than its anchors span.
  r.sizeDelta = {-2 * padding, 0};
  label.fitHeight = true;
  label.fontSize = 38;
  return label;
}

void CopyLook(const Platform::Label& from, Platform::Label& to) {
  to.color = from.color;
  to.fontSize = from.fontSize;
  to.bold = from.bold;
  to.align = from.align;
  to.wrap = from.wrap;
}

} // namespace

ScreenplayCell::ScreenplayCell() {
  name = &MakeLabel(*this, 0, 0.4F, padding);
  name->name = "name";
  name->bold = true;
  text = &MakeLabel(*this, 0.4F, 1, padding);
  text->name = "text";
  rectTransform().sizeDelta.y = 80;
}

void ScreenplayCell::SetName(const std::u16string& value) {
  name->text = value;
}
void ScreenplayCell::SetText(const std::u16string& value) {
  text->text = value;
}

void ScreenplayCell::MakeTemplate() {
  // The factory keeps `this` and reads the row when a copy is made, so the template must still
  // exist then.
  SetTemplateFactory([this](Platform::Object& parent) -> Platform::Object& {
    auto& copy = parent.AddChild<ScreenplayCell>();
    copy.padding = padding;
    copy.rectTransform().sizeDelta.y = rectTransform().sizeDelta.y;
    CopyLook(*name, *copy.name);
    CopyLook(*text, *copy.text);
    copy.SetName(name->text);
    copy.SetText(text->text);
    copy.name->name = name->name;
    copy.text->name = text->name;
    // The copy's constructor placed its labels with the default padding; taking over the
    // rectangles carries a changed one across.
    copy.name->rectTransform() = name->rectTransform();
    copy.text->rectTransform() = text->rectTransform();
    return copy;
  });
}

void ScreenplayCell::Update() {
  // The labels fitted themselves in the last layout; the group stacks rows by their height.
  float tallest = std::max(name->rectTransform().sizeDelta.y, text->rectTransform().sizeDelta.y);
  // Padding goes above and below: labels 46 and 92 high give 92 + 36 = 128.
  rectTransform().sizeDelta.y = tallest + 2 * padding;
}

} // namespace Orvanel::UI
