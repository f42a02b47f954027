/*
 * Builds the views that show what a choice has done, in two passes that share pointers through
 * GameScreen. BuildConsequences first puts a change label beside each counter, hands the cells,
 * the refusal line and the choice panel to one Consequences object, and adds the ending card.
 * WireConsequences later makes the endings list and ties the views to the mediator. Each pass
 * follows pointers set by earlier builders, so the passage and top bar must exist before the
 * first, and the menu and mediator before the second.
 */
#include "app/consequence_views.hpp"

#include "app/screen_parts.hpp"
#include "platform/ui.hpp"
#include "save/endings_book.hpp"
#include "save/saved_data.hpp"
#include "ui/action_panel.hpp"
#include "ui/cell.hpp"
#include "ui/consequences.hpp"
#include "ui/ending_card.hpp"
#include "ui/history_panel.hpp"
#include "ui/mediator.hpp"

namespace Orvanel::App {

namespace {

using Platform::Button;
using Platform::Color;
using Platform::Image;
using Platform::Key;
using Platform::Label;
using Platform::Object;
using Platform::TextAlign;
using Platform::Vec2;

using namespace ScreenParts;

// A label as wide as its parent less `inset` on each side, `y` below the parent's top.
Label& Line(Object& parent, const char* name, float y, float height, float size, Color color,
            bool bold = false, float inset = 60) {
  auto& label = Named<Label>(parent, name);
  label.fontSize = size;
  label.color = color;
  label.align = TextAlign::Center;
  label.bold = bold;
  auto& r = label.rectTransform();
  // With the anchors at both upper corners, sizeDelta.x is added to the parent's width: an inset
  // of 60 gives -120, so a line in an 860 wide card is 740 wide. Callers pass a negative y to go
  // down, and the pivot at the top lets a fitted label grow downwards.
  r.SetAnchors({0, 1}, {1, 1});
  r.pivot = {0.5F, 1};
  r.anchoredPosition = {0, y};
  r.sizeDelta = {-2 * inset, height};
  return label;
}

// The position in this array becomes the index in consequences.deltas. BuildNarrator pairs the
// same indices with its spoken names (Money, Diamonds, Audience, Subscribers, Rating), so both
// orders must change together.
void BuildDeltas(UI::Consequences& consequences, const GameScreen& screen) {
  const std::array<Label*, UI::CounterCount> values{screen.moneyLabel, screen.diamondsLabel,
                                                    screen.audienceLabel, screen.subscribersLabel,
                                                    screen.ratingLabel};
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A counter without a label or a column gets no change label; BuildNarrator tests each delta
    // for null before it uses it.
    if (values[i] == nullptr || values[i]->parent() == nullptr) {
      continue;
    }
    auto& delta = Named<Label>(*values[i]->parent(), "change");
    // The value ends 128 below the column's top and the bar is 170 high: 36 units starting at 124
    // end at 160, still inside the bar.
    Place(delta, {0.5F, 1}, {0.5F, 1}, {0, -124}, {210, 36});
    delta.fontSize = 28;
    delta.bold = true;
    delta.wrap = false;
    delta.align = TextAlign::Center;
    consequences.deltas[i] = &delta;
  }
}

// Lays out a sheet along the bottom edge with two sets of controls in the same places: the endings
// found with Play again and Backlog, and the question with Yes and Not yet. They overlap, so just
// one set can be readable at a time.
void BuildEndingCard(Platform::Engine& engine, GameScreen& screen) {
  auto& card = engine.Create<UI::EndingCard>();
  card.name = "ending card";
  auto& r = card.rectTransform();
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0};
  r.pivot = {0.5F, 0};
  r.sizeDelta = {0, UI::EndingCard::Height};
  auto& sheet = Named<Image>(card, "sheet");
  sheet.rectTransform().Stretch();
  sheet.color = Palette::Card;
  // The sheet takes the taps that land on it, so they do not reach the choices beneath.
  sheet.raycastTarget = true;

  auto& end = Line(card, "the end", -34, 40, 28, Palette::Muted, true);
  end.text = u"THE END";
  card.heading = &end;
  card.title = &Line(card, "title", -76, 72, 58, Palette::Gold, true);
  card.title->wrap = false;
  card.summary =
      &Line(card, "summary", -170, 0, 34, Palette::Text, false, UI::EndingCard::TextInset);
  // The authored height of 0 is only a start: the summary takes its height from its text.
  card.summary->fitHeight = true;

  card.found = &Named<Label>(card, "endings found");
  Place(*card.found, {0.5F, 0}, {0.5F, 0}, {0, 206}, {900, 56});
  card.found->fontSize = 40;
  card.found->bold = true;
  card.found->color = Palette::Diamond;
  card.found->align = TextAlign::Center;
  card.question = &Named<Label>(card, "question");
  Place(*card.question, {0.5F, 0}, {0.5F, 0}, {0, 196}, {940, 100});
  card.question->text = u"Play again from the start? You keep your diamonds.";
  card.question->fontSize = 36;
  card.question->color = Palette::Text;
  card.question->align = TextAlign::Center;

  card.playAgain = &MakeButton(card, "play again", u"Play again", Palette::Go, Key::Enter);
  // 100 units apart: the focus ring around one stays clear of the other's key badge ("Enter"
  // stands half outside its corner).
  Place(*card.playAgain, {0.5F, 0}, {0.5F, 0}, {-250, 56}, {400, 120});
  card.backlog = &MakeButton(card, "backlog", u"Backlog", Palette::Quiet, Platform::KeyOf('b'));
  Place(*card.backlog, {0.5F, 0}, {0.5F, 0}, {250, 56}, {400, 120});
  // Yes lies exactly where Play again does, and Not yet where Backlog does; move them in pairs.
  card.yes = &MakeButton(card, "yes", u"Yes, play again", Palette::Go, Platform::KeyOf('y'));
  Place(*card.yes, {0.5F, 0}, {0.5F, 0}, {-250, 56}, {400, 120});
  card.no = &MakeButton(card, "no", u"Not yet", Palette::Quiet, Key::Escape);
  Place(*card.no, {0.5F, 0}, {0.5F, 0}, {250, 56}, {400, 120});
  // Both come from BuildPassage; the action panel is followed at once, so it cannot be null here.
  card.choicePanel = &screen.actionPanel->rectTransform();
  card.passage = screen.passageScroll;
  // The buttons and labels are set by now, but the card's mediator and history are not:
  // WireConsequences fills those in later.
  card.Wire();
  screen.endingCard = &card;
}

void BuildEndingsPanel(Platform::Engine& engine, GameScreen& screen) {
  auto& panel = engine.Create<UI::EndingsPanel>();
  panel.name = "endings";
  panel.rectTransform().Stretch();
  auto& backdrop = Named<Image>(panel, "backdrop");
  backdrop.rectTransform().Stretch();
  backdrop.color = Palette::Backdrop;
  // Full screen and catching taps, so that nothing under the open list can be pressed.
  backdrop.raycastTarget = true;
  auto& card = Named<Image>(panel, "card");
  Place(card, {0.5F, 0.5F}, {0.5F, 0.5F}, {0, 0}, {860, 1000});
  card.color = Palette::Card;
  card.raycastTarget = true;
  auto& title = Line(card, "title", -48, 70, 52, Palette::Gold, true);
  title.text = u"Endings";
  panel.count = &Line(card, "count", -130, 50, 34, Palette::Muted);
  // The list starts 210 below the card's top and the close button's top is 160 above its bottom,
  // which leaves 630 of the card's 1000 units for the endings.
  panel.list = &Line(card, "list", -210, 0, 42, Palette::Text, true);
  panel.list->fitHeight = true;
  panel.close = &MakeButton(card, "close", u"Close", Palette::Quiet, Key::Escape);
  Place(*panel.close, {0.5F, 0}, {0.5F, 0}, {0, 50}, {400, 110});
  // The book and the store are looked up at each call instead of being captured, so the list
  // follows the objects alive at that moment and the endings found by then.
  panel.entries = [] {
    std::vector<UI::EndingsPanel::Entry> entries;
    auto* book = Save::EndingsBook::instance;
    auto* store = Story::JSON::SavedData::instance;
    // Without a book, a store or loaded levels the list is empty; that is no error.
    if (book == nullptr || store == nullptr || store->levels == nullptr) {
      return entries;
    }
    for (auto& entry : book->Entries(*store->levels)) {
      entries.push_back({std::move(entry.name), entry.found});
    }
    return entries;
  };
  panel.Wire();
  // GameScreen::Panels() reports the list and its close button from these two fields.
  screen.endings = &panel;
  screen.endingsCloseButton = panel.close;
}

} // namespace

// Called by BuildPassage while it fills the stack, so the order of calls there sets the line's
// place. It starts hidden, with no height of its own until it has text.
Label& RefusalLine(Object& stack) {
  auto& line = Named<Label>(stack, "refusal line");
  line.fontSize = 36;
  line.bold = true;
  line.color = Palette::Refused;
  line.align = TextAlign::Center;
  line.fitHeight = true;
  line.rectTransform().sizeDelta.y = 0;
  line.SetActive(false);
  return line;
}

void BuildConsequences(Platform::Engine& engine, GameScreen& screen,
                       const GameScreenOptions& options) {
  auto& consequences = engine.Create<UI::Consequences>();
  consequences.name = "consequences";
  // Only the starting value: ReaderLook::Apply sets it again from the reader's settings, at the
  // end of the build and at each change.
  consequences.showCosts = options.reader.showCosts;
  consequences.cells.assign(screen.cells.begin(), screen.cells.end());
  consequences.refusalLine = screen.refusalLine;
  consequences.actionPanel = screen.actionPanel;
  // The deltas are filled before Wire, so that it finds every pointer in place.
  BuildDeltas(consequences, screen);
  consequences.Wire();
  screen.consequences = &consequences;
  BuildEndingCard(engine, screen);
}

void WireConsequences(Platform::Engine& engine, GameScreen& screen) {
  BuildEndingsPanel(engine, screen);
  auto* endings = screen.endings;
  if (screen.endingsButton != nullptr) {
    // The handler keeps the panel's pointer, not a reference to `screen`: that is a local of
    // BuildGameScreen, which returns it by value.
    screen.endingsButton->AddClickHandler([endings] { endings->Open(); });
  }
  // The links go both ways, and BuildGameScreen registers the mediator only after them, because
  // registering may already show passages and panels.
  screen.mediator->consequences = screen.consequences;
  screen.mediator->endingCard = screen.endingCard;
  screen.endingCard->mediator = screen.mediator;
  screen.endingCard->history = screen.history;
}

} // namespace Orvanel::App
