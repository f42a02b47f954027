#pragma once
// The one facade through which the story flow drives the game screen. It holds the screen's views
// (wired by the screen author, never looked up by name) and passes each request to the view that
// shows it; the statistic labels, the diamonds panel, the first-launch panel and the two outside
// pages it handles itself.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.hpp"
#include "platform/sequence.hpp"
#include "platform/ui.hpp"
#include "story/level_type.hpp"

namespace Orvanel {
class Character;
class Background;
} // namespace Orvanel

namespace Orvanel::UI {

class ActionPanel;
class CharacterNamePanel;
class SceneActions;
class IDiamondsShop;
class Screenplay;
class HistoryPanel;
class Consequences;
class EndingCard;
class NoticePanel;
class StoryErrorCard;
class SaveBanner;

// A colour as the story controller picks it: red, green, blue and alpha from 0 to 1.
struct Rgba {
  float r = 1;
  float g = 1;
  float b = 1;
  float a = 1;
  bool operator==(const Rgba&) const = default;
};

namespace RatingColors {
inline constexpr Rgba Red{1, 0, 0, 1};
inline constexpr Rgba Yellow{1, 0.92156863F, 0.015686275F, 1};
inline constexpr Rgba Green{0, 1, 0, 1};
} // namespace RatingColors

// Nearest 8-bit channel values; out-of-range channels are clamped.
Platform::Color ToColor(Rgba color);

class Mediator : public Platform::Object {
public:
  // Views of the screen, set by the screen author.
  ActionPanel* actionPanel = nullptr;
  CharacterNamePanel* characterNamePanel = nullptr;
  Character* character = nullptr;
  Background* background = nullptr;
  Platform::Label* mainText = nullptr;
  Platform::Label* nameText = nullptr;
  std::vector<Platform::Label*> moneyText;
  std::vector<Platform::Label*> diamondsText; // the diamonds panel's labels join on attach
  std::vector<Platform::Label*> subscribersText;
  std::vector<Platform::Label*> ratingText;
  std::vector<Platform::Label*> audienceText;
  SceneActions* sceneActions = nullptr;
  IDiamondsShop* diamondsShop = nullptr; // set when the panel is attached (first frame)
  Platform::Object* firstLaunchPanel = nullptr;
  Screenplay* screenplay = nullptr;

  // The diamonds panel that is attached on the first frame (authored with the screen).
  IDiamondsShop* diamondsPanel = nullptr;
  // Optional: the notice card and the banner of a save that did not land.
  NoticePanel* noticePanel = nullptr;
  SaveBanner* saveBanner = nullptr;
  // Optional: the card of a story that does not load.
  StoryErrorCard* storyErrorCard = nullptr;
  // Optional: the backlog of the passages read (RecordPassage, ChoiceTaken).
  HistoryPanel* history = nullptr;
  // Optional: cost chips, refusal line and counter changes; the ending card.
  Consequences* consequences = nullptr;
  EndingCard* endingCard = nullptr;
  // Build settings: the outside pages.
  std::string termsAddress;
  std::string privacyAddress;

  Mediator();
  ~Mediator() override;

  // Call once the views are wired: stores this Mediator in the story controller and calls its
  // Init(). The story controller must already exist.
  void Register();

  // Texts and statistic labels.
  void SetMainText(const std::u16string& text);
  void SetName(const std::u16string& text);
  // The passage on screen (its text and name plate as shown) goes into the backlog; then the
  // caption of the choice the player takes from it.
  void RecordPassage();
  void ChoiceTaken(const std::u16string& caption);
  // Hands both to the backlog's store: the controller does so inside the group of writes that
  // saves the passage. False when the store did not take them.
  bool KeepBacklog();
  // Whether that group was committed; if not, the same entries are kept at the next save.
  void BacklogLanded(bool committed);
  void SetMoney(const std::u16string& text);
  void SetDiamonds(const std::u16string& text);
  void SetSubscribers(const std::u16string& text);
  void SetAudience(const std::u16string& text);
  void SetRating(const std::u16string& text, Rgba color);

  // Choices and panels.
  void SetCells(const std::vector<Story::JSON::Links>& links,
                const std::vector<std::u16string>* info_links);
  void SetActionPanelHeight();
  void AnimActionPanel();
  void SetCharacterNamePanelWidth();

  // Stage. The timed ones take their arguments by value: they outlive the caller's frame.
  void SetCharacter(std::shared_ptr<const Platform::Picture> picture, std::u16string type);
  Platform::Sequence SetCharacterOutScreen(std::u16string type);
  Platform::Sequence SetCharacterInScreen(std::shared_ptr<const Platform::Picture> picture,
                                          std::u16string type);
  Platform::Sequence SetBackground(std::shared_ptr<const Platform::Picture> picture);

  // Other screens and outside services.
  void OpenScreenplay(const std::u16string& link, const std::u16string& info_link);
  void OpenDiamondsShop();
  void AddRewardedDimond();
  void OpenFirstLaunchPanel();
  // A message for the player, shown once (logged when the screen has no notice card).
  void ShowNotice(const std::u16string& text);
  // The banner saying that progress is not being saved; an empty text hides it.
  void SetSaveProblem(const std::u16string& text);
  // The card of a story that does not load: shown with what is wrong, hidden once it loads.
  void ShowStoryError(const std::u16string& headline, const std::u16string& text);
  void HideStoryError();
  void RestartGame();
  void OpenMenuAnalytic();
  // The pages open in the browser; when that fails the log and a notice say so, with the
  // address, so that the player can open it some other way (the browser logs a success).
  void OpenTerms();
  void OpenPrivacy();

  // The screen's single Mediator (the diamonds panel finds it on its first frame).
  static Mediator* Find();

  void Start() override;
  void Update() override; // answers of the browser

private:
  void AttachDiamondsPanel();
  void OpenPage(const std::string& address, const std::u16string& page);
  static inline Mediator* current = nullptr;
  struct PageOpening {
    std::string address;
    std::u16string page; // "the terms of use"
    Platform::Future<std::string> answer;
  };
  std::vector<PageOpening> openings;
};

} // namespace Orvanel::UI
