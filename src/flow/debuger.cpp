/*
 * Appends debug lines to a label, or to a backlog that Attach later moves into the label and
 * empties.
 */
#include "flow/debuger.hpp"

namespace Orvanel {

Debuger::Debuger() {
  if (instance == nullptr) {
    instance = this;
  } else {
    Destroy();
  }
  DontDestroyOnLoad();
}

Debuger::~Debuger() {
  // A duplicate being destroyed must not clear the pointer to the first object.
  if (instance == this) {
    instance = nullptr;
  }
}

void Debuger::Debug(const std::u16string& debugText) {
  if (text == nullptr) {
    backlog += debugText;
    backlog += u'\n';
    return;
  }
  text->text = text->text + debugText + u"\n";
}

void Debuger::Attach(Platform::Label* view) {
  text = view;
  if (text != nullptr && !backlog.empty()) {
    text->text += backlog;
    backlog.clear();
  }
}

} // namespace Orvanel
