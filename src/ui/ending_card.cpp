/*
 * Fills, sizes, raises and lowers the card shown at an ending, and builds the text of the menu's
 * list of endings. Show keeps a copy of the summary, sets the labels, takes the card's height from
 * Arrange and moves the card and the choice panel up to match. While that copy is held, Update
 * measures again and follows a changed height; Hide drops it and puts the panel back. `lifted`
 * records that the choice panel's offset came from here. Wire has to run before the card is used.
 */
#include "ui/ending_card.hpp"

#include <algorithm>
#include <cmath>

#include "platform/log.hpp"
#include "platform/numbers_format.hpp"
#include "platform/tween.hpp"
#include "ui/consequences.hpp"
#include "ui/history_panel.hpp"
#include "ui/mediator.hpp"
#include "ui/passage_scroll.hpp"
#include "ui/rating_format.hpp"
#include "ui/soundtrack.hpp"

namespace Orvanel::UI {

namespace {

std::u16string Whole(std::int64_t value) {
  return Platform::FormatWhole(value, Platform::CurrentLocale());
}

// Pads values below 10, so 5 gives "05" and 12 stays "12". Callers pass a remainder of 60, which
// keeps the result at two digits.
std::u16string TwoDigits(std::int64_t value) {
  std::u16string text = Platform::ToUtf16(std::to_string(value));
  return value < 10 ? u"0" + text : text;
}

std::u16string Joined(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const auto& line : lines) {
    text += (text.empty() ? u"" : u"\n") + line;
  }
  return text;
}

} // namespace

// Shows the two largest units and drops the rest without rounding: 3,725,000 ms is 3725 s, so 1 h
// and 62 % 60 = 2 min, giving "1 h 02 min" without its 5 s. A negative time counts as 0, and 999
// ms reads "0 s".
std::u16string PlayTimeText(std::int64_t milliseconds) {
  std::int64_t seconds = milliseconds < 0 ? 0 : milliseconds / 1000;
  std::int64_t hours = seconds / 3600;
  std::int64_t minutes = seconds / 60 % 60;
  std::int64_t rest = seconds % 60;
  auto text = [](std::int64_t v) { return Platform::ToUtf16(std::to_string(v)); };
  if (hours > 0) {
    return text(hours) + u" h " + TwoDigits(minutes) + u" min";
  }
  if (minutes > 0) {
    return text(minutes) + u" min " + TwoDigits(rest) + u" s";
  }
  return text(rest) + u" s";
}

std::u16string EndingsFoundText(std::size_t found, std::size_t total) {
  return u"Endings found: " + Platform::ToUtf16(std::to_string(found)) + u" of " +
         Platform::ToUtf16(std::to_string(total));
}

std::vector<std::u16string> SummaryLines(const EndingSummary& s) {
  return {
      u"Passages read: " + Whole(s.passages),
      u"Choices made: " + Whole(s.choices),
      u"Money: " + MoneyAmount(s.money),
      u"Audience: " + Whole(s.audience),
      u"Subscribers: " + Whole(s.subscribers),
      u"Rating: " + FormatRating(s.rating),
      u"Time played: " + PlayTimeText(s.milliseconds),
  };
}

// The four buttons and the two labels that SetAsking switches must be set by now, as they are used
// without a null check.
void EndingCard::Wire() {
  playAgain->AddClickHandler([this] { AskPlayAgain(); });
  backlog->AddClickHandler([this] { OpenBacklog(); });
  yes->AddClickHandler([this] { PlayAgain(); });
  no->AddClickHandler([this] { CancelPlayAgain(); });
  rectTransform().anchoredPosition.y = HiddenY;
  SetAsking(false);
  SetActive(false);
}

void EndingCard::Show(const EndingSummary& ending) {
  if (auto* sound = Soundtrack::Find()) {
    sound->EndingShown();
  }
  shown = ending;
  title->text = ending.title;
  summary->text = Joined(SummaryLines(ending));
  found->text = EndingsFoundText(ending.found, ending.total);
  SetAsking(false);
  // Arrange measures the labels' texts, so they have to be filled in first.
  const float height = Arrange();
  rectTransform().sizeDelta.y = height;
  // Only a card that was down starts from below the edge, at -840 for a height of 800. One already
  // up keeps its place and just takes the new texts and height.
  if (!activeSelf()) {
    rectTransform().anchoredPosition.y = -(height + 40);
    SetActive(true);
  }
  const double seconds = reduceMotion ? 0 : SlideSeconds;
  auto& tweens = engine().Tweens();
  // Ends a slide still running on the card, so that two tweens do not drive the same Y.
  tweens.Kill(rectTransform());
  tweens.AnchorY(rectTransform(), 0, seconds).SetEase(Platform::Ease::OutBack);
  if (choicePanel != nullptr) {
    tweens.Kill(*choicePanel);
    tweens.AnchorY(*choicePanel, height, seconds);
    lifted = true;
  }
  MakeRoom(height);
}

void EndingCard::Update() {
  if (!shown) {
    return;
  }
  const float height = Arrange();
  // An exact comparison works here: the stored value is what Arrange last returned, and the same
  // texts and font give the same number again.
  if (height == rectTransform().sizeDelta.y) {
    return;
  }
  // The text size or font changed under the card: it takes its new height at once.
  rectTransform().sizeDelta.y = height;
  // The rise begun in Show aims at the old height and would overwrite this one, so it is ended.
  // The card's own slide ends at 0 whatever the height and may run on.
  if (choicePanel != nullptr && lifted) {
    engine().Tweens().Kill(*choicePanel);
    choicePanel->anchoredPosition.y = height;
  }
  MakeRoom(height);
}

// Measures against the summary's width for every line, or without a width for a label that does
// not wrap. Rounded up so no fraction of a line is lost: 120.6 becomes 121.
float EndingCard::TextHeight(const Platform::Label& label) const {
  float width = summary != nullptr ? summary->rectTransform().rect().width : 0;
  if (width <= 0) {
    width = Platform::CanvasWidth - 2 * TextInset; // not laid out yet: as it is built
  }
  const Platform::TextSize size =
      engine().Font().Measure(label.text, label.fontSize, label.wrap ? width : 0, label.bold);
  return std::ceil(size.height * label.lineSpacing);
}

// Stacks the lines downwards from the top; Y is negated because anchored Y grows upwards. Heights
// of 40, 60 and 400 bring y from 34 to 82, 150 and 558, and with the foot room the card is 848
// high. A shorter stack still gets the minimum of 800.
float EndingCard::Arrange() {
  // One under the other at the heights of their lines, whatever the font: a tall face no longer
  // runs the title into the summary.
  float y = TopPadding;
  for (Platform::Label* line : {heading, title, summary}) {
    if (line == nullptr) {
      continue;
    }
    const float height = TextHeight(*line);
    line->rectTransform().anchoredPosition.y = -y;
    // A label that fits its own height is only moved, not resized.
    if (!line->fitHeight) {
      line->rectTransform().sizeDelta.y = height;
    }
    y += height + LineGap;
  }
  return std::max(Height, y + FootRoom);
}

void EndingCard::MakeRoom(float height) {
  if (passage == nullptr) {
    return;
  }
  passage->reserved = height;
  StartSequence(Refit());
}

Platform::Sequence EndingCard::Refit() {
  // The scroll takes the new room on the next frame and the text is laid out with it; the panel
  // then fits what was laid out.
  co_await Platform::NextFrame();
  if (mediator != nullptr) {
    mediator->SetActionPanelHeight();
  }
}

// At once: the next passage is on its way and its panel moves as the transition says.
void EndingCard::Hide() {
  // Leaves early when nothing is up, so the soundtrack is not told of an ending that was not
  // showing.
  if (!shown && !activeSelf()) {
    return;
  }
  if (auto* sound = Soundtrack::Find()) {
    sound->EndingHidden();
  }
  shown.reset();
  SetAsking(false);
  auto& tweens = engine().Tweens();
  tweens.Kill(rectTransform());
  // Uses the present height, not HiddenY: a card 1000 high moved down by 840 would still reach 160
  // into view.
  rectTransform().anchoredPosition.y = -(rectTransform().sizeDelta.y + 40);
  SetActive(false);
  // Without this check, hiding would also reset a panel position that Show had not set.
  if (choicePanel != nullptr && lifted) {
    tweens.Kill(*choicePanel);
    choicePanel->anchoredPosition.y = 0;
    lifted = false;
  }
  if (passage != nullptr) {
    passage->reserved = 0; // the next passage's transition fits the panel
  }
}

void EndingCard::AskPlayAgain() {
  SetAsking(true);
}

void EndingCard::CancelPlayAgain() {
  SetAsking(false);
}

void EndingCard::PlayAgain() {
  // Closes the question first, so the card is back to its usual buttons even if the restart cannot
  // be made.
  SetAsking(false);
  if (mediator == nullptr) {
    Platform::Log::Error("Play again: the card has no game screen to restart.");
    return;
  }
  mediator->RestartGame();
}

void EndingCard::OpenBacklog() {
  if (history == nullptr) {
    Platform::Log::Error("Backlog: there is no history panel on this screen.");
    return;
  }
  history->Open();
}

// Swaps the count and its two buttons for the question and its two, so one set shows at a time.
void EndingCard::SetAsking(bool value) {
  asking = value;
  playAgain->SetActive(!value);
  backlog->SetActive(!value);
  found->SetActive(!value);
  question->SetActive(value);
  yes->SetActive(value);
  no->SetActive(value);
}

void EndingsPanel::Wire() {
  close->AddClickHandler([this] { Close(); });
  SetActive(false);
}

void EndingsPanel::Open() {
  // With no source set, the list is treated as that of a story without endings.
  std::vector<Entry> all = entries ? entries() : std::vector<Entry>{};
  lines.clear();
  std::size_t found = 0;
  for (const Entry& entry : all) {
    // The name of an ending not found stays out of `lines` too, so Lines() does not give it away.
    lines.push_back(entry.found ? entry.name : u"???");
    found += entry.found ? 1 : 0;
  }
  std::u16string text;
  for (const auto& line : lines) {
    text += (text.empty() ? u"" : u"\n") + line;
  }
  list->text = all.empty() ? u"This story has no endings." : text;
  count->text = EndingsFoundText(found, all.size());
  SetActive(true);
}

} // namespace Orvanel::UI
