#pragma once
// The game screen, authored in code: every view is created and wired here, nothing is looked up
// by name. The returned GameScreen names the views so that the app, the developer aids and
// scripted play can reach them.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio.hpp"
#include "platform/backlog_store.hpp"
#include "platform/engine.hpp"
#include "platform/speech.hpp"
#include "platform/ui.hpp"
#include "ui/reader_settings.hpp"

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
class SettingsPanel;
class Consequences;
class EndingCard;
class EndingsPanel;
class PassageScroll;
class NoticePanel;
class SaveBanner;
class StoryErrorCard;
class Narrator;
class Soundtrack;
} // namespace Orvanel::UI

namespace Orvanel::App {

struct GameScreenOptions {
  bool devMode = false; // shows the debug text area
  std::string termsAddress = "https://orvanel.example/terms";
  std::string privacyAddress = "https://orvanel.example/privacy";
  std::string locale = "en_US"; // culture of the rating label
  // Erase all progress (the menu's confirmed choice): the app wipes the store and restarts.
  std::function<void()> eraseAllProgress;
  // How the reader likes it at the start, and what keeps a choice of the settings panel (the
  // screen applies text size and key hints itself): "" or why it could not be kept.
  UI::ReaderSettings reader;
  // Where the backlog is kept (the data folder's database); null: in memory for this launch.
  std::shared_ptr<Platform::IBacklogStore> backlog;
  std::function<std::string(const UI::ReaderSettings&)> keepReaderSettings;
  // The menu's "Share anonymous usage data": whether it is on, and the player's new answer.
  std::function<bool()> sharingUsageData;
  std::function<void(bool)> shareUsageData;
  // The voice that reads the story aloud; null where there is none (headless play).
  std::shared_ptr<Platform::ISpeech> speech;
  // Where music and sounds are heard; null: played nowhere (the music is still chosen).
  std::shared_ptr<Platform::IAudio> audio;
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
  Platform::Label* pickerMoney = nullptr;     // the money, shown on the picker too
  Platform::Button* menuButton = nullptr;
  Platform::Button* historyButton = nullptr;

  // Passage.
  Platform::Label* mainText = nullptr;
  UI::CharacterNamePanel* namePlate = nullptr;
  Platform::Label* nameText = nullptr;
  UI::ActionPanel* actionPanel = nullptr;
  UI::PassageScroll* passageScroll = nullptr; // a long text scrolls inside the panel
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
  Platform::Button* shareUsageButton = nullptr;
  UI::ConfirmationPanel* confirmation = nullptr;
  Platform::Button* confirmYesButton = nullptr;
  Platform::Button* confirmNoButton = nullptr;
  UI::HistoryPanel* history = nullptr;
  Platform::Button* historyCloseButton = nullptr;
  UI::SettingsPanel* settings = nullptr;
  Platform::Button* settingsButton = nullptr; // the menu's
  Platform::Button* settingsCloseButton = nullptr;

  // What the player is told about their saved progress: a notice card (once) and the banner
  // that stays while progress is not being saved.
  UI::NoticePanel* noticePanel = nullptr;
  Platform::Label* noticeText = nullptr;
  Platform::Button* noticeCloseButton = nullptr;
  UI::SaveBanner* saveBanner = nullptr;
  Platform::Label* saveBannerText = nullptr;
  // The card over the stage while the story does not load.
  UI::StoryErrorCard* storyErrorCard = nullptr;
  Platform::Label* storyErrorText = nullptr;

  // The screenplay picker.
  UI::Screenplay* screenplay = nullptr;
  Platform::Button* backButton = nullptr;
  Platform::Button* pickButton = nullptr;

  // Consequences (consequence_views.cpp): the line under the choices that says why one was
  // refused, the owner of the price chips and counter changes, the ending card, the endings list.
  Platform::Label* refusalLine = nullptr;
  UI::Consequences* consequences = nullptr;
  UI::EndingCard* endingCard = nullptr;
  UI::EndingsPanel* endings = nullptr;
  Platform::Button* endingsButton = nullptr; // the menu's "Endings"
  Platform::Button* endingsCloseButton = nullptr;
  // Self-voicing: reads passages, panel titles and the focused button while the voice is on.
  UI::Narrator* narrator = nullptr;
  // The music of the scene and the sounds of what the player does.
  UI::Soundtrack* soundtrack = nullptr;

  // The developer text area: active only in dev mode; the debug aids write into it.
  Platform::Label* debugText = nullptr;

  // What a player sees now, for scripted play and the terminal.
  // The panels over the game, bottom to top, each with the button that closes it.
  struct Panel {
    // "history", "menu", "settings", "confirmation", "diamonds", "firstLaunch", "endings",
    // "notice"
    const char* name;
    Platform::Object* panel;
    Platform::Button* close;
  };
  std::vector<Panel> Panels() const;
  // The names of the open ones, bottom to top.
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
