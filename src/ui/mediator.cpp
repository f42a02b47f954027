/*
 * Turns the story flow's requests into changes on the game screen: label texts are written here,
 * while choices, characters, backgrounds and cards are passed to the views that show them.
 * Register hands this object to the story controller, so the views must be wired first; Start
 * joins the diamonds panel's labels to the list that SetDiamonds writes. The backlog, notice,
 * error card and banner may be absent and are tested for null, whereas the text, stage and choice
 * views are used directly and have to be set. Browser answers can come later, so OpenPage queues
 * them and Update reports the failures.
 */
#include "ui/mediator.hpp"

#include <algorithm>
#include <cmath>

#include "platform/assets.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "services/ads/rewarded.hpp"
#include "services/analytics.hpp"
#include "ui/action_panel.hpp"
#include "ui/background.hpp"
#include "ui/character.hpp"
#include "ui/character_name_panel.hpp"
#include "ui/diamonds_shop.hpp"
#include "ui/history_panel.hpp"
#include "ui/notice_views.hpp"
#include "ui/scene_actions.hpp"
#include "ui/screenplay.hpp"
#include "ui/soundtrack.hpp"
#include "ui/story_controller_link.hpp"

namespace Orvanel::UI {

namespace {

// NaN has to be replaced before the clamp, which would let it through and leave lround without a
// meaningful result. With the range held to 0..1 the product fits a byte: 0.5 gives 127.5, which
// rounds up to 128.
std::uint8_t Channel(float value) {
  float clamped = std::clamp(std::isnan(value) ? 0.0F : value, 0.0F, 1.0F);
  return static_cast<std::uint8_t>(std::lround(clamped * 255.0F));
}

void ShowOnAll(const std::vector<Platform::Label*>& labels, const std::u16string& text) {
  for (auto* label : labels) {
    label->text = text;
  }
}

} // namespace

Platform::Color ToColor(Rgba color) {
  return {Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
}

// The first Mediator built becomes the one Find returns; another built while it lives leaves it in
// place.
Mediator::Mediator() {
  if (current == nullptr) {
    current = this;
  }
}

// Only the registered instance clears the pointer, so destroying a second Mediator does not make
// Find lose the first. No survivor is promoted: Find then returns null until another is built.
Mediator::~Mediator() {
  if (current == this) {
    current = nullptr;
  }
}

Mediator* Mediator::Find() {
  return current;
}

void Mediator::Register() {
  auto* controller = StoryController();
  if (controller == nullptr) {
    Platform::Log::Error("The game screen started without a story controller.");
    return;
  }
  controller->Attach(*this);
}

void Mediator::Start() {
  AttachDiamondsPanel();
}

// A set diamondsShop doubles as the mark that the panel is attached, so a repeated call cannot add
// the same labels twice.
void Mediator::AttachDiamondsPanel() {
  if (diamondsPanel == nullptr || diamondsShop != nullptr) {
    return;
  }
  diamondsPanel->Init();
  diamondsShop = diamondsPanel;
  const auto& own = diamondsShop->DiamondsTexts();
  // A count set before this frame (the first-launch bonus) must not leave the panel at a stale one.
  if (!diamondsText.empty()) {
    for (auto* label : own) {
      label->text = diamondsText.front()->text;
    }
  }
  // Appended after the copy above, so that front() there is a label that was already receiving the
  // count. From here on SetDiamonds reaches the panel's labels too.
  diamondsText.insert(diamondsText.end(), own.begin(), own.end());
}

void Mediator::SetMainText(const std::u16string& text) {
  mainText->text = text;
}

void Mediator::RecordPassage() {
  if (history != nullptr) {
    history->Record(nameText->text, mainText->text);
  }
}

void Mediator::ChoiceTaken(const std::u16string& caption) {
  Soundtrack::Cue(Sounds::Choice);
  if (history != nullptr) {
    history->ChoiceTaken(caption);
  }
}

// Without a backlog the answer is true: nothing failed to be stored, so the caller has no reason
// to give up its save.
bool Mediator::KeepBacklog() {
  return history == nullptr || history->Keep();
}

void Mediator::BacklogLanded(bool committed) {
  if (history != nullptr) {
    history->Landed(committed);
  }
}

void Mediator::SetName(const std::u16string& text) {
  nameText->text = text;
}

void Mediator::SetMoney(const std::u16string& text) {
  ShowOnAll(moneyText, u"$ " + text);
}

void Mediator::SetDiamonds(const std::u16string& text) {
  ShowOnAll(diamondsText, text);
}

void Mediator::SetSubscribers(const std::u16string& text) {
  ShowOnAll(subscribersText, text);
}

void Mediator::SetAudience(const std::u16string& text) {
  ShowOnAll(audienceText, text);
}

void Mediator::SetRating(const std::u16string& text, Rgba color) {
  Platform::Color shown = ToColor(color);
  for (auto* label : ratingText) {
    label->text = text;
    label->color = shown;
  }
}

void Mediator::SetCells(const std::vector<Story::JSON::Links>& links,
                        const std::vector<std::u16string>* info_links) {
  sceneActions->SetCells(links, info_links);
}

void Mediator::SetActionPanelHeight() {
  actionPanel->SetHeigth();
}

void Mediator::AnimActionPanel() {
  actionPanel->AnimPanel();
}

void Mediator::SetCharacterNamePanelWidth() {
  characterNamePanel->SetWidth();
}

void Mediator::SetCharacter(std::shared_ptr<const Platform::Picture> picture, std::u16string type) {
  character->SetCharacter(std::move(picture), std::move(type));
}

// Finishes only when the character's own sequence does, so a caller awaiting this one waits for
// both.
Platform::Sequence Mediator::SetCharacterOutScreen(std::u16string type) {
  co_await character->SetCharacterOutScreen(std::move(type));
}

Platform::Sequence Mediator::SetCharacterInScreen(std::shared_ptr<const Platform::Picture> picture,
                                                  std::u16string type) {
  co_await character->SetCharacterInScreen(std::move(picture), std::move(type));
}

Platform::Sequence Mediator::SetBackground(std::shared_ptr<const Platform::Picture> picture) {
  if (auto* sound = Soundtrack::Find(); sound != nullptr && picture != nullptr) {
    // The key must be read before the picture is moved below, which leaves this pointer null. A
    // null picture leaves the music alone but is still passed to the background.
    sound->Scene(picture->key); // the music fades over the sway
  }
  co_await background->SetBackground(std::move(picture));
}

void Mediator::OpenScreenplay(const std::u16string& link, const std::u16string& info_link) {
  screenplay->Open(link, info_link);
}

void Mediator::OpenDiamondsShop() {
  if (diamondsShop == nullptr) {
    return; // not attached yet: its first frame has not come
  }
  diamondsShop->Open();
}

void Mediator::AddRewardedDimond() {
  if (Ad::Rewarded::instance == nullptr) {
    Platform::Log::Error("No rewarded ad controller: the free diamond is not available.");
    return;
  }
  Ad::Rewarded::instance->ShowDiamondAd();
}

void Mediator::OpenFirstLaunchPanel() {
  firstLaunchPanel->SetActive(true);
}

void Mediator::ShowNotice(const std::u16string& text) {
  if (noticePanel != nullptr) {
    noticePanel->Tell(text);
  }
}

void Mediator::ShowStoryError(const std::u16string& headline, const std::u16string& text) {
  if (storyErrorCard != nullptr) {
    storyErrorCard->Show(headline, text);
  }
}

void Mediator::HideStoryError() {
  if (storyErrorCard != nullptr) {
    storyErrorCard->Hide();
  }
}

void Mediator::SetSaveProblem(const std::u16string& text) {
  if (saveBanner != nullptr) {
    saveBanner->Show(text);
  }
}

// Asks for the controller again instead of keeping the one from Register; when there is none, the
// call is logged and nothing restarts.
void Mediator::RestartGame() {
  auto* controller = StoryController();
  if (controller == nullptr) {
    Platform::Log::Error("Restart: no story controller.");
    return;
  }
  controller->Restart();
}

void Mediator::OpenMenuAnalytic() {
  if (Analytics::instance == nullptr) {
    Platform::Log::Error("No analytics: the menu event is not sent.");
    return;
  }
  Analytics::instance->MainMenu();
}

void Mediator::OpenTerms() {
  OpenPage(termsAddress, u"the terms of use");
}

void Mediator::OpenPrivacy() {
  OpenPage(privacyAddress, u"the privacy policy");
}

// Keeps the address and page name beside the pending answer, because the message about a failure
// may be built many frames later.
void Mediator::OpenPage(const std::string& address, const std::u16string& page) {
  openings.push_back({address, page, engine().Browser().Open(address)});
  Update(); // a browser that answers at once is answered at once
}

void Mediator::Update() {
  std::vector<PageOpening> waiting;
  for (PageOpening& opening : openings) {
    if (!opening.answer.IsCompleted()) {
      // Moved, not copied, into the list for the next frame; a finished opening is not carried
      // over, so it is reported at most once.
      waiting.push_back(std::move(opening));
      continue;
    }
    // A faulted answer gives its reason through Error, any other through Result, where an empty
    // string means success. Both kinds of failure then share the same log line and notice.
    std::string why = opening.answer.IsFaulted() ? opening.answer.Error() : opening.answer.Result();
    if (why.empty()) {
      continue; // the browser said it opened
    }
    Platform::Log::Error("Could not open " + opening.address + ": " + why);
    ShowNotice(u"The browser did not open " + opening.page + u" (" + Platform::ToUtf16(why) +
               u"). Its address: " + Platform::ToUtf16(opening.address));
  }
  // Replaced only now, since the loop was still walking the old list.
  openings = std::move(waiting);
}

} // namespace Orvanel::UI
