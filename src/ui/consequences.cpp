/*
 * Shows what choices cost and what they changed: price chips on the buttons, a refusal line with a
 * shake, and counter changes that drift and fade. Wire comes first, once cells and deltas are
 * filled, because chips and cells share an index from then on. Costs, purse and display settings
 * are stored, and setting them redraws the chips through ShowChips and PlaceChip. Shakes swing
 * about the resting places kept there, while Update ages the floating changes.
 */
#include "ui/consequences.hpp"

#include <algorithm>
#include <cmath>

#include "platform/numbers_format.hpp"
#include "platform/tween.hpp"
#include "ui/action_panel.hpp"
#include "ui/cell.hpp"
#include "ui/rating_format.hpp"
#include "ui/soundtrack.hpp"

namespace Orvanel::UI {

namespace {

constexpr float ChipHeight = 44;
constexpr float ChipFont = 28;
constexpr float ChipPadding = 14;
constexpr float ChipGap = 8;
constexpr float ChipInset = 18; // from the button's right edge
constexpr Platform::Color ChipBack{14, 18, 30, 240};
constexpr char16_t MinusSign = u'\u2212';
constexpr std::u16string_view ShortSign = u"\u2717 "; // a ballot cross

std::u16string Whole(std::int64_t value) {
  return Platform::FormatWhole(value, Platform::CurrentLocale());
}

} // namespace

// Only losses become prices: (-30, 5) gives money 30 and diamonds 0, so a gain gets no chip.
ChoiceCost CostOf(std::int32_t money, std::int32_t diamonds) {
  // A price is the negative of the value; INT32_MIN has no positive twin, the largest price does.
  auto price = [](std::int32_t value) {
    return value >= 0 ? 0 : value == INT32_MIN ? INT32_MAX : -value;
  };
  return {price(money), price(diamonds)};
}

std::u16string MoneyAmount(std::int64_t amount) {
  return u"$ " + Whole(amount);
}

std::u16string DiamondAmount(std::int64_t amount) {
  return u"\u25C6 " + Whole(amount);
}

std::vector<std::u16string> ChipTexts(const ChoiceCost& cost) {
  std::vector<std::u16string> texts;
  if (cost.money > 0) {
    texts.push_back(MoneyAmount(cost.money));
  }
  if (cost.diamonds > 0) {
    texts.push_back(DiamondAmount(cost.diamonds));
  }
  return texts;
}

// A cost of 30 money and 2 diamonds reads "  ($ 30, ◆ 2)"; Cell::Caption appends it straight to
// the caption, hence the leading spaces.
std::u16string CostNote(const ChoiceCost& cost) {
  std::vector<std::u16string> texts = ChipTexts(cost);
  if (texts.empty()) {
    return {};
  }
  std::u16string note = u"  (";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    note += (i > 0 ? u", " : u"") + texts[i];
  }
  return note + u")";
}

std::u16string NeedMoreText(Counter counter, std::int64_t shortfall) {
  std::u16string amount =
      counter == Counter::Diamonds ? DiamondAmount(shortfall) : MoneyAmount(shortfall);
  return u"You need " + amount + u" more";
}

// The sign is written apart from the size, so the formatters get no negative number: a Diamonds
// change of -12.6 becomes the minus sign and 13.
std::u16string DeltaText(Counter counter, double change) {
  std::u16string sign = change < 0 ? std::u16string(1, MinusSign) : u"+";
  double size = std::fabs(change);
  if (counter == Counter::Rating) {
    return sign + FormatRating(static_cast<float>(size));
  }
  return sign + Whole(static_cast<std::int64_t>(std::llround(size)));
}

// Call once: clearing chips forgets earlier images but does not take them off their buttons.
void Consequences::Wire() {
  chips.clear();
  for (Cell* cell : cells) {
    CellChips made;
    for (Chip* chip : {&made.money, &made.diamonds}) {
      auto& back = cell->AddChild<Platform::Image>();
      back.name = "cost chip";
      back.color = ChipBack;
      auto& r = back.rectTransform();
      // Anchored at the button's top right corner by its own right middle, a chip straddles the
      // top edge and grows to the left.
      r.SetAnchors({1, 1}, {1, 1});
      r.pivot = {1, 0.5F};
      r.sizeDelta = {0, ChipHeight};
      auto& text = back.AddChild<Platform::Label>();
      text.name = "cost";
      text.fontSize = ChipFont;
      text.bold = true;
      text.wrap = false;
      text.align = Platform::TextAlign::Center;
      text.rectTransform().Stretch();
      back.SetActive(false);
      chip->back = &back;
      chip->text = &text;
    }
    chips.push_back(made);
  }
  for (std::size_t i = 0; i < deltas.size(); ++i) {
    if (deltas[i] != nullptr) {
      floating[i].restY = deltas[i]->rectTransform().anchoredPosition.y;
      deltas[i]->SetActive(false);
    }
  }
}

void Consequences::SetCosts(const std::vector<ChoiceCost>& costs) {
  StopShakes(); // new buttons stand still
  for (std::size_t i = 0; i < chips.size(); ++i) {
    chips[i].cost = i < costs.size() ? costs[i] : ChoiceCost{};
    ShowChips(i);
  }
}

// A new purse can change the short mark and with it a chip's width, so the chips are placed again,
// not just recoloured.
void Consequences::SetPurse(std::int32_t money, std::int32_t diamonds) {
  if (this->money == money && this->diamonds == diamonds) {
    return;
  }
  this->money = money;
  this->diamonds = diamonds;
  for (std::size_t i = 0; i < chips.size(); ++i) {
    ShowChips(i);
  }
}

void Consequences::SetHighContrast(bool on) {
  if (highContrast == on) {
    return;
  }
  highContrast = on;
  for (std::size_t i = 0; i < chips.size(); ++i) {
    ShowChips(i);
  }
}

// Only the display changes: the stored costs stay, so CostAt and AffordableAt answer as before.
void Consequences::SetShowCosts(bool shown) {
  showCosts = shown;
  for (std::size_t i = 0; i < chips.size(); ++i) {
    ShowChips(i);
  }
}

ChoiceCost Consequences::CostAt(std::size_t cell) const {
  return cell < chips.size() ? chips[cell].cost : ChoiceCost{};
}

bool Consequences::AffordableAt(std::size_t cell) const {
  ChoiceCost cost = CostAt(cell);
  // 64 bits keep a negative purse less a large price from overflowing. A remainder of 0 is enough:
  // 30 money pays a price of 30.
  return std::int64_t{money} - cost.money >= 0 && std::int64_t{diamonds} - cost.diamonds >= 0;
}

void Consequences::ShowChips(std::size_t index) {
  CellChips& cell = chips[index];
  bool shown = showCosts && cell.cost.Any();
  cells[index]->costNote = shown ? CostNote(cell.cost) : std::u16string();
  // The chips stand half on the button: its caption keeps below them.
  const float inset = shown ? ChipHeight / 2 : 0;
  // With chips the inset is 44 / 2 = 22. The height the caption needs gains 22 and the centred
  // caption moves down 11, so the added room all lands above it.
  if (cells[index]->topInset != inset) {
    cells[index]->topInset = inset;
    cells[index]->cellText->rectTransform().anchoredPosition.y = -inset / 2;
    cells[index]->FitToCaption();
  }
  // Both are hidden first and PlaceChip shows those that have a price, so no chip lingers from an
  // earlier cost.
  cell.money.back->SetActive(false);
  cell.diamonds.back->SetActive(false);
  if (!shown) {
    return;
  }
  // The next chip's right edge, counted inward from the button's. A diamonds chip 80 wide moves it
  // from -18 to -18 - (80 + 8) = -106 for the money; without diamonds the money stands at -18.
  float right = -ChipInset;
  // Right to left: the diamonds at the edge, the money beside them.
  if (cell.cost.diamonds > 0) {
    PlaceChip(cell.diamonds, DiamondAmount(cell.cost.diamonds), right,
              std::int64_t{diamonds} - cell.cost.diamonds < 0, ConsequenceColors::Diamonds);
  }
  if (cell.cost.money > 0) {
    PlaceChip(cell.money, MoneyAmount(cell.cost.money), right,
              std::int64_t{money} - cell.cost.money < 0, ConsequenceColors::Money);
  }
}

void Consequences::PlaceChip(Chip& chip, const std::u16string& text, float& right, bool shortNow,
                             Platform::Color color) {
  chip.text->text = shortNow && highContrast ? std::u16string(ShortSign) + text : text;
  chip.text->color = shortNow ? ConsequenceColors::Short : color;
  // Measured after the cross is added, so the chip widens for it. Size and boldness must match
  // what Wire gave the label, or the text would not fit.
  float width = std::ceil(engine().Font().Measure(chip.text->text, ChipFont, 0, true).width) +
                2 * ChipPadding;
  auto& r = chip.back->rectTransform();
  r.sizeDelta = {width, ChipHeight};
  r.anchoredPosition = {right, 0};
  chip.restX = right;
  chip.back->SetActive(true);
  right -= width + ChipGap;
}

// The cue and the shake do not depend on there being a refusal line. Buttons are matched by link,
// so active choices that share one shake together.
void Consequences::ShowRefusal(const std::u16string& line, const std::u16string& link) {
  Soundtrack::Cue(Sounds::Refusal);
  if (refusalLine != nullptr) {
    refusalLine->text = line;
    refusalLine->SetActive(true);
    // Sized now rather than at layout, so that the panel fitting itself one frame later reads
    // the line's height even when it was hidden until this tap.
    float width = refusalLine->rectTransform().rect().width;
    // A line not yet laid out has no width, so the stack's inner width stands in: 600 with
    // paddings of 20 and 20 gives 560.
    if (const auto* stack =
            dynamic_cast<const Platform::VerticalLayoutGroup*>(refusalLine->parent());
        width <= 0 && stack != nullptr) {
      width = stack->rectTransform().rect().width - stack->paddingLeft - stack->paddingRight;
    }
    Platform::TextSize size =
        engine().Font().Measure(line, refusalLine->fontSize, width, refusalLine->bold);
    refusalLine->rectTransform().sizeDelta.y = std::ceil(size.height);
    if (actionPanel != nullptr) {
      actionPanel->SetHeigth();
    }
  }
  // A repeated refusal starts its shake from rest; two running at once would pull the same parts
  // to different places.
  StopShakes();
  for (Cell* cell : cells) {
    if (!reduceMotion && cell->activeSelf() && cell->link == link) {
      StartSequence(Shake(cell));
    }
  }
}

void Consequences::ClearRefusal() {
  if (refusalLine == nullptr || !refusalLine->activeSelf()) {
    return;
  }
  refusalLine->text.clear();
  refusalLine->SetActive(false);
  refusalLine->rectTransform().sizeDelta.y = 0; // a hidden line adds nothing to the panel
}

std::optional<std::u16string> Consequences::Refusal() const {
  if (refusalLine == nullptr || !refusalLine->activeSelf()) {
    return std::nullopt;
  }
  return refusalLine->text;
}

// Runs equal steps, each sliding the parts to rest plus offset and waiting for that slide. The
// swings shrink and the last offset is 0, so the parts end at rest: a chip resting at -18 goes to
// 4, -40, -4, -32, -12 and -18.
Platform::Sequence Consequences::Shake(Cell* cell) {
  static constexpr std::array<float, 6> Offsets{22, -22, 14, -14, 6, 0};
  constexpr double Step = ShakeSeconds / Offsets.size();
  // Each part swings about where it rests: the caption at 0, a chip at its place.
  std::vector<std::pair<Platform::RectTransform*, float>> parts;
  parts.emplace_back(&cell->cellText->rectTransform(), 0.0F);
  for (const CellChips& cellChips : chips) {
    for (const Chip* chip : {&cellChips.money, &cellChips.diamonds}) {
      if (chip->back->parent() == cell && chip->back->activeSelf()) {
        parts.emplace_back(&chip->back->rectTransform(), chip->restX);
      }
    }
  }
  for (float offset : Offsets) {
    for (auto& [rect, rest] : parts) {
      engine().Tweens().AnchorX(*rect, rest + offset, Step).SetEase(Platform::Ease::Linear);
    }
    co_await Platform::WaitSeconds(Step);
  }
}

// Ending the sequences leaves the tween of the current step running, so the tweens are killed too,
// and only then is each X put back; otherwise a tween could move it again.
void Consequences::StopShakes() {
  StopAllSequences();
  for (std::size_t i = 0; i < chips.size(); ++i) {
    engine().Tweens().Kill(cells[i]->cellText->rectTransform());
    cells[i]->cellText->rectTransform().anchoredPosition.x = 0;
    for (Chip* chip : {&chips[i].money, &chips[i].diamonds}) {
      engine().Tweens().Kill(chip->back->rectTransform());
      chip->back->rectTransform().anchoredPosition.x = chip->restX;
    }
  }
}

// The counter's value indexes both deltas and floating. A zero or NaN change is dropped without a
// sound, and a new change replaces one still floating and starts over from rest.
void Consequences::ShowDelta(Counter counter, double change) {
  auto index = static_cast<std::size_t>(counter);
  Platform::Label* label = deltas[index];
  if (label == nullptr || change == 0 || std::isnan(change)) {
    return;
  }
  if (counter == Counter::Diamonds && change > 0) {
    Soundtrack::Cue(Sounds::Diamond);
  } else {
    Soundtrack::Cue(change > 0 ? Sounds::Up : Sounds::Down);
  }
  label->text = DeltaText(counter, change);
  label->color = change > 0 ? ConsequenceColors::Gain : ConsequenceColors::Loss;
  label->rectTransform().anchoredPosition.y = floating[index].restY;
  label->SetActive(true);
  floating[index].age = 0;
}

std::optional<std::u16string> Consequences::DeltaShown(Counter counter) const {
  const Platform::Label* label = deltas[static_cast<std::size_t>(counter)];
  if (label == nullptr || !label->activeSelf()) {
    return std::nullopt;
  }
  return label->text;
}

void Consequences::Update() {
  Platform::Ticks now = engine().ReaderNow(); // a skipped transition does not hurry them
  // While lastFrame is negative there is no earlier frame to measure from, so nothing ages.
  double step = lastFrame >= 0 ? Platform::TicksToSeconds(now - lastFrame) : 0;
  // Kept current even when nothing floats, or a change shown after a quiet spell would age by the
  // whole pause at once.
  lastFrame = now;
  for (std::size_t i = 0; i < floating.size(); ++i) {
    Floating& f = floating[i];
    Platform::Label* label = deltas[i];
    if (label == nullptr || f.age < 0) {
      continue;
    }
    f.age += step;
    if (f.age >= DeltaSeconds) {
      // A negative age marks the slot idle, and the loop passes over it until ShowDelta sets 0
      // again.
      f.age = -1;
      label->SetActive(false);
      continue;
    }
    auto progress = static_cast<float>(f.age / DeltaSeconds);
    label->rectTransform().anchoredPosition.y = f.restY - DeltaDrift * progress;
    double fadeFrom = DeltaSeconds - DeltaFadeSeconds;
    // Full until the last DeltaFadeSeconds, then falling evenly: with half the fade left it is
    // 0.5, stored as 128.
    double alpha = f.age < fadeFrom ? 1.0 : (DeltaSeconds - f.age) / DeltaFadeSeconds;
    label->color.a = static_cast<std::uint8_t>(std::lround(255 * std::clamp(alpha, 0.0, 1.0)));
  }
}

} // namespace Orvanel::UI
