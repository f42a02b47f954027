#pragma once
// The developer's on-screen text area: lines appended by developer controls.
#include <string>

#include "platform/engine.hpp"
#include "platform/ui.hpp"

namespace Orvanel {

class Debuger : public Platform::Object {
public:
  static inline Debuger* instance = nullptr;

  // The text view that receives the lines; set when the game screen is built. Lines written
  // before it exists are kept and shown once it is attached.
  Platform::Label* text = nullptr;

  Debuger();
  ~Debuger() override;

  void Debug(const std::u16string& debugText);
  // Wires the text view and shows the lines written so far.
  void Attach(Platform::Label* view);

private:
  std::u16string backlog;
};

} // namespace Orvanel
