/*
 * Turns typed letters into a passage name and sends the main view controller there. While the box
 * is closed, a key handler offers keys to Press, which reacts only to "j"; Open then sets a key
 * grab that feeds Press until Close clears it. Completions are worked out afresh from the loaded
 * levels whenever they are needed, and Show rebuilds the label from them.
 */
#include "app/jump_box.hpp"

#include "flow/main_view_controller.hpp"
#include "platform/text.hpp"
#include "platform/utf.hpp"
#include "save/saved_data.hpp"

namespace Orvanel::App {

namespace {

using Platform::Key;
using Story::ViewController::MainVC::MainViewController;

char16_t Lower(char16_t c) {
  // Only A to Z are folded; other letters must be typed in the case the name has.
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string Lowered(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t& c : lowered) {
    c = Lower(c);
  }
  return lowered;
}

} // namespace

JumpBox::JumpBox() {
  label = &engine().Create<Platform::Label>(); // a root of its own, drawn over the screen
  auto& rect = label->rectTransform();
  rect.SetAnchors({0, 1}, {0, 1});
  rect.pivot = {0, 1};
  rect.anchoredPosition = {24, -900}; // below the debug text, over the stage
  rect.sizeDelta = {1032, 0};
  label->fontSize = 34;
  label->color = Platform::Color{255, 236, 140, 255};
  label->fitHeight = true;
  label->SetActive(false);
  // Steps aside while the box is open, because the key grab calls Press then and a key must not be
  // handled twice.
  handler = engine().AddKeyHandler([this](Platform::Key key) { return !open && Press(key); });
}

JumpBox::~JumpBox() {
  engine().RemoveKeyHandler(handler);
  // The grab captures this object, so it must not outlive it; a closed box holds no grab to clear.
  if (open) {
    engine().SetKeyGrab({});
  }
}

std::vector<std::u16string> JumpBox::Completions() const {
  std::vector<std::u16string> starting;
  std::vector<std::u16string> containing;
  const auto* store = Story::JSON::SavedData::instance;
  if (store == nullptr || !store->levels) {
    return starting;
  }
  // Empty typed text is found at position 0 of any name, so a freshly opened box lists all named
  // levels.
  const std::u16string wanted = Lowered(typed);
  for (const auto& level : *store->levels) {
    if (!level.name) {
      continue;
    }
    const std::u16string name = Lowered(*level.name);
    const std::size_t at = name.find(wanted);
    if (at == 0) {
      starting.push_back(*level.name);
    } else if (at != std::u16string::npos) {
      containing.push_back(*level.name);
    }
  }
  starting.insert(starting.end(), containing.begin(), containing.end());
  return starting;
}

bool JumpBox::Press(Platform::Key key) {
  if (!open) {
    if (key == Platform::KeyOf('j')) {
      Open();
      return true;
    }
    return false;
  }
  if (key == Key::Escape) {
    Close();
  } else if (key == Key::Backspace) {
    if (!typed.empty()) {
      typed.pop_back();
    }
    cycle = 0;
  } else if (key == Key::Tab) {
    const std::vector<std::u16string> fits = Completions();
    if (!fits.empty()) {
      typed = fits[cycle % fits.size()];
      ++cycle;
    }
  } else if (key == Key::Enter) {
    const std::vector<std::u16string> fits = Completions();
    std::u16string target;
    // An exact name, case included, wins over the first fit: "Lake" goes to "Lake" even when "Lake
    // House" stands before it.
    for (const std::u16string& name : fits) {
      if (name == typed) {
        target = name;
      }
    }
    if (target.empty() && !fits.empty()) {
      target = fits.front();
    }
    Close();
    if (!target.empty() && MainViewController::instance != nullptr) {
      MainViewController::instance->DebugSetLevel(target);
    }
    return true;
  } else {
    const auto code = static_cast<std::uint32_t>(key);
    if (code < 0x20 || code > 0x10FFFF || Platform::Utf::IsSurrogate(code)) {
      return true; // arrows and the like do nothing here, and reach nothing else
    }
    Platform::Utf::AppendCodePoint(typed, code);
    cycle = 0;
  }
  // After Escape the box is closed already, and Show returns at once.
  Show();
  return true;
}

void JumpBox::Open() {
  open = true;
  typed.clear();
  cycle = 0;
  engine().SetKeyGrab([this](Platform::Key key) { return Press(key); });
  label->SetActive(true);
  Show();
}

void JumpBox::Close() {
  open = false;
  engine().SetKeyGrab({});
  label->SetActive(false);
}

void JumpBox::Show() {
  if (!open) {
    return;
  }
  std::u16string text = u"Jump to: " + typed + u"_";
  const std::vector<std::u16string> fits = Completions();
  for (std::size_t i = 0; i < fits.size() && i < ShownCompletions; ++i) {
    text += u"\n  " + fits[i];
  }
  // With 8 fits, five are listed and the line says "(3 more)".
  if (fits.size() > ShownCompletions) {
    text +=
        u"\n  (" + Platform::ToUtf16(std::to_string(fits.size() - ShownCompletions)) + u" more)";
  }
  if (fits.empty()) {
    text += u"\n  (no passage fits)";
  }
  text += u"\nTab completes, Enter goes there, Esc closes";
  label->text = text;
}

} // namespace Orvanel::App
