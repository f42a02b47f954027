#pragma once
// --dev: a jump box. "J" opens it; type a passage name (letters are matched without regard to
// case), Tab completes it to the next passage that fits, Enter goes there (its costs apply, as
// with every developer jump), Esc closes it. Shown in the window and in the terminal alike.
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/ui.hpp"

namespace Orvanel::App {

class JumpBox : public Platform::Object {
public:
  static constexpr std::size_t ShownCompletions = 5;

  JumpBox();
  ~JumpBox() override;

  bool IsOpen() const { return open; }
  const std::u16string& Typed() const { return typed; }
  // The passage names that fit what is typed: those it begins, then those it is in.
  std::vector<std::u16string> Completions() const;
  // Handles a key while open (and "j" while closed); true when it used the key.
  bool Press(Platform::Key key);

private:
  void Open();
  void Close();
  void Show();

  Platform::Label* label = nullptr;
  int handler = 0;
  bool open = false;
  std::u16string typed;
  std::size_t cycle = 0; // which completion Tab gives next
};

} // namespace Orvanel::App
