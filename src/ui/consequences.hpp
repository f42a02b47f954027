#pragma once
// What a choice costs and what it did: the cost chips on the choice buttons (red while the player
// cannot pay them), the line under the choices that says why a choice was refused (with a shake
// of its button), and the change of a counter floating beside it for a moment.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sequence.hpp"
#include "platform/ui.hpp"

namespace Assets::Scripts::Story::ViewController {
class Cell;
}

namespace Orvanel::UI {

class ActionPanel;

enum class Counter { Money, Diamonds, Audience, Subscribers, Rating };
inline constexpr std::size_t CounterCount = 5;

// The price of a choice: what its target passage takes (gains are not shown, so never negative).
struct ChoiceCost {
  std::int32_t money = 0;
  std::int32_t diamonds = 0;
  bool Any() const { return money > 0 || diamonds > 0; }
  bool operator==(const ChoiceCost&) const = default;
};

// The price of a passage whose money and diamonds values are `money` and `diamonds`.
ChoiceCost CostOf(std::int32_t money, std::int32_t diamonds);

// Amounts as the player reads them, grouped in the current culture: "$ 2,000", "◆ 3".
std::u16string MoneyAmount(std::int64_t amount);
std::u16string DiamondAmount(std::int64_t amount);
// The chips' texts, money first; empty for a free choice.
std::vector<std::u16string> ChipTexts(const ChoiceCost& cost);
// The chips as the terminal prints them after a caption: "  ($ 2,000, ◆ 3)", or empty.
std::u16string CostNote(const ChoiceCost& cost);
// "You need $ 1,300 more", "You need ◆ 2 more"; and the line of a link to nowhere.
std::u16string NeedMoreText(Counter counter, std::int64_t shortfall);
inline constexpr std::u16string_view ClosedRoadText = u"This road is closed";
// A change as it floats: "+700", "−3", "+2.5" (the rating in the culture's decimals).
std::u16string DeltaText(Counter counter, double change);

namespace ConsequenceColors {
inline constexpr Platform::Color Gain{0, 255, 0, 255};  // the rating's green
inline constexpr Platform::Color Loss{255, 0, 0, 255};  // the rating's red
inline constexpr Platform::Color Short{255, 0, 0, 255}; // a price the player cannot pay now
inline constexpr Platform::Color Money{236, 184, 64, 255};
inline constexpr Platform::Color Diamonds{120, 214, 255, 255};
} // namespace ConsequenceColors

class Consequences : public Platform::Object {
public:
  using Cell = Assets::Scripts::Story::ViewController::Cell;

  static constexpr double DeltaSeconds = 1.5;
  static constexpr double DeltaFadeSeconds = 0.5; // the last part of it
  static constexpr float DeltaDrift = 18;         // layout units it sinks while it floats
  static constexpr double ShakeSeconds = 0.36;

  // Set by the screen author.
  std::vector<Cell*> cells;                            // the choice buttons, in display order
  Platform::Label* refusalLine = nullptr;              // under the choices, hidden while empty
  ActionPanel* actionPanel = nullptr;                  // refitted when the line appears or goes
  std::array<Platform::Label*, CounterCount> deltas{}; // beside each counter, by Counter
  bool showCosts = true;                               // the setting ui.show_costs
  bool reduceMotion = false; // a refused choice is told by its line alone, without a shake
  // High contrast: a price the player cannot pay also carries a cross, not its colour alone.
  void SetHighContrast(bool on);
  void SetShowCosts(bool shown);

  // Makes the chips of every cell. Call once the fields are set.
  void Wire();

  // The prices of the visible choices, in order (the rest of the cells have none).
  void SetCosts(const std::vector<ChoiceCost>& costs);
  // What the player holds now: the chips turn red or back.
  void SetPurse(std::int32_t money, std::int32_t diamonds);
  ChoiceCost CostAt(std::size_t cell) const;
  bool AffordableAt(std::size_t cell) const;

  // The line under the choices; the buttons that lead to `link` shake.
  void ShowRefusal(const std::u16string& line, const std::u16string& link);
  void ClearRefusal();
  std::optional<std::u16string> Refusal() const;

  void ShowDelta(Counter counter, double change);
  // The change floating beside a counter now, if any.
  std::optional<std::u16string> DeltaShown(Counter counter) const;

  void Update() override;

private:
  struct Chip {
    Platform::Image* back = nullptr;
    Platform::Label* text = nullptr;
    float restX = 0;
  };
  struct CellChips {
    Chip money;
    Chip diamonds;
    ChoiceCost cost;
  };
  struct Floating {
    float restY = 0;
    double age = -1; // seconds since it appeared; below 0 when not shown
  };

  void ShowChips(std::size_t index);
  void PlaceChip(Chip& chip, const std::u16string& text, float& right, bool shortNow,
                 Platform::Color color);
  Platform::Sequence Shake(Cell* cell);
  void StopShakes();

  std::vector<CellChips> chips;
  bool highContrast = false;
  std::int32_t money = 0;
  std::int32_t diamonds = 0;
  std::array<Floating, CounterCount> floating{};
  Platform::Ticks lastFrame = -1;
};

} // namespace Orvanel::UI
