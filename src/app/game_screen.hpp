#pragma once
// The game screen, authored in code: every view is created and wired here, nothing is looked up
// by name. The returned GameScreen names the views so that the app, the developer aids and
// scripted play can reach them.
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.hpp"
#include "platform/ui.hpp"

namespace Orvanel {
class Character;
class Background;
} // namespace Orvanel

namespace Assets::Scripts::Story::ViewController {
class Cell;
class TableView;
} // namespace Assets::Scripts::Story::ViewController

namespace Orvanel::UI {
class Mediator;
class ActionPanel;
class CharacterNamePanel;
class SceneActions;
class DiamondsPanel;
class FirstLaunchPanel;
class MenuPanel;
class ConfirmationPanel;
class HistoryPanel;
class Screenplay;
class NoticePanel;
class SaveBanner;
} // namespace Orvanel::UI

namespace Orvanel::App {

struct GameScreenOptions {
  bool devMode = false; // shows the debug text area
  std::string termsAddress = "https://orvanel.example/terms";
  std::string privacyAddress = "https://orvanel.example/privacy";
  std::string locale = "en_US"; // culture of the rating label
  // Erase all progress (the menu's confirmed choice): the app wipes the store and restarts.
  std::function<void()> eraseAllProgress;
};

inline constexpr std::size_t ChoiceButtonCount = 6;

struct GameScreen {
  UI::Mediator* mediator = nullptr;

  // Stage.
  Background* background = nullptr;
  Platform::Image* backgroundImage = nullptr;
  Character* character = nullptr;
  Platform::Image* leftPortrait = nullptr;
  Platform::Image* rightPortrait = nullptr;

  // Top bar.
  Platform::Label* moneyLabel = nullptr;
  Platform::Label* diamondsLabel = nullptr;
  Platform::Label* audienceLabel = nullptr;
  Platform::Label* subscribersLabel = nullptr;
  Platform::Label* ratingLabel = nullptr;
  Platform::Button* diamondsButton = nullptr; // "+" next to the diamonds: opens the panel
  Platform::Button* menuButton = nullptr;
  Platform::Button* historyButton = nullptr;

  // Passage.
  Platform::Label* mainText = nullptr;
  UI::CharacterNamePanel* namePlate = nullptr;
  Platform::Label* nameText = nullptr;
  UI::ActionPanel* actionPanel = nullptr;
  UI::SceneActions* sceneActions = nullptr;
  std::array<Assets::Scripts::Story::ViewController::Cell*, ChoiceButtonCount> cells{};

  // Panels.
  UI::DiamondsPanel* diamondsPanel = nullptr;
  Platform::Button* freeDiamondButton = nullptr;
  Platform::Button* diamondsCloseButton = nullptr;
  UI::FirstLaunchPanel* firstLaunchPanel = nullptr;
  Platform::Button* firstLaunchCloseButton = nullptr;
  UI::MenuPanel* menu = nullptr;
  Platform::Button* restartButton = nullptr;
  Platform::Button* eraseButton = nullptr;
  Platform::Button* termsButton = nullptr;
  Platform::Button* privacyButton = nullptr;
  Platform::Button* menuCloseButton = nullptr;
  UI::ConfirmationPanel* confirmation = nullptr;
  Platform::Button* confirmYesButton = nullptr;
  Platform::Button* confirmNoButton = nullptr;
  UI::HistoryPanel* history = nullptr;
  Platform::Button* historyCloseButton = nullptr;

  // What the player is told about their saved progress: a notice card (once) and the banner
  // that stays while progress is not being saved.
  UI::NoticePanel* noticePanel = nullptr;
  Platform::Label* noticeText = nullptr;
  Platform::Button* noticeCloseButton = nullptr;
  UI::SaveBanner* saveBanner = nullptr;
  Platform::Label* saveBannerText = nullptr;

  // The screenplay picker.
  UI::Screenplay* screenplay = nullptr;
  Platform::Button* backButton = nullptr;
  Platform::Button* pickButton = nullptr;

  // The developer text area: active only in dev mode; the debug aids write into it.
  Platform::Label* debugText = nullptr;

  // What a player sees now, for scripted play and the terminal.
  // Open panels, bottom to top: "history", "menu", "confirmation", "diamonds", "firstLaunch",
  // "notice".
  std::vector<std::string> OpenPanels() const;
  bool PickerOpen() const; // slid in (or sliding), not at its closed position
  // The picker's rows (label, text) in display order, while open.
  std::vector<std::pair<std::u16string, std::u16string>> PickerRows() const;
  // The key of the portrait standing in view, or empty when no slot is in view.
  std::u16string Portrait() const;
  // Visible choice buttons' captions, in order.
  std::vector<std::u16string> Choices() const;
};

// Builds the screen under the engine's roots. Creates the Mediator last and registers it with the
// story controller (which must exist), so the controller's Init sees a fully wired screen.
GameScreen BuildGameScreen(Platform::Engine& engine, const GameScreenOptions& options);

} // namespace Orvanel::App
