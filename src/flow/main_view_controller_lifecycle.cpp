#include "flow/main_view_controller.hpp"

namespace Orvanel::Story::ViewController::MainVC {

// First cut so that the screen's programs link; the story flow fills these in.
void MainViewController::Init() {}
void MainViewController::Restart() {}
void MainViewController::SetLevel(const std::u16string& /*levelName*/) {}
void MainViewController::AdDiamondPaid() {}

} // namespace Orvanel::Story::ViewController::MainVC
