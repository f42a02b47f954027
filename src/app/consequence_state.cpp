/*
 * Adds four keys to a JSON state object, read from the game screen's views and the endings book.
 * AddConsequenceState writes all four on each call: where a view or the book is absent, the value
 * is null or an empty list, so a reader can count on the keys. Costs and Ending turn one view's
 * data into JSON and give null when there is nothing to tell.
 */
#include "app/consequence_state.hpp"

#include <cmath>
#include <string>

#include "platform/text.hpp"
#include "save/endings_book.hpp"
#include "ui/cell.hpp"
#include "ui/consequences.hpp"
#include "ui/ending_card.hpp"

namespace Orvanel::App {

namespace {

using Json = nlohmann::json;

std::string Utf8(const std::u16string& text) {
  return Platform::ToUtf8(text);
}

Json Costs(const UI::Consequences& consequences, std::size_t cell) {
  UI::ChoiceCost cost = consequences.CostAt(cell);
  if (!cost.Any()) {
    return nullptr;
  }
  Json chips = Json::array();
  // With costs hidden, the chips list stays empty, but the price and whether it can be paid are
  // still reported.
  if (consequences.showCosts) {
    for (const auto& chip : UI::ChipTexts(cost)) {
      chips.push_back(Utf8(chip));
    }
  }
  return {{"money", cost.money},
          {"diamonds", cost.diamonds},
          {"affordable", consequences.AffordableAt(cell)},
          {"chips", chips}};
}

Json Ending(const UI::EndingCard& card) {
  if (!card.Shown()) {
    return nullptr;
  }
  const UI::EndingSummary& e = *card.Shown();
  // The rating as its shortest decimal (16.5, not 16.499999...).
  double rating = std::stod(std::to_string(e.rating));
  // to_string leaves six decimals and this step keeps five, which drops the noise in the last one:
  // 2.345678 becomes 234567.8, rounds to 234568 and ends as 2.34568.
  rating = std::round(rating * 1e5) / 1e5;
  return {{"title", Utf8(e.title)},
          {"passagesRead", e.passages},
          {"choicesMade", e.choices},
          {"money", e.money},
          {"audience", e.audience},
          {"subscribers", e.subscribers},
          {"rating", rating},
          {"timePlayed", Utf8(UI::PlayTimeText(e.milliseconds))},
          {"found", e.found},
          {"total", e.total},
          {"endingsFound", Utf8(UI::EndingsFoundText(e.found, e.total))},
          {"asking", card.Asking()}};
}

} // namespace

void AddConsequenceState(Json& state, const GameScreen& screen) {
  // One entry per entry of "buttons", in the same order.
  Json costs = Json::array();
  for (std::size_t i = 0; i < screen.cells.size(); ++i) {
    const auto* cell = screen.cells[i];
    if (cell != nullptr && cell->activeInHierarchy()) {
      // The price is looked up by the cell's own slot, not by its place in the output. With slots
      // 0 and 2 active, the list has two entries, taken from slots 0 and 2.
      costs.push_back(screen.consequences != nullptr ? Costs(*screen.consequences, i)
                                                     : Json(nullptr));
    }
  }
  state["costs"] = costs;
  std::optional<std::u16string> refusal =
      screen.consequences != nullptr ? screen.consequences->Refusal() : std::nullopt;
  state["refusal"] = refusal ? Json(Utf8(*refusal)) : Json(nullptr);
  state["ending"] = screen.endingCard != nullptr ? Ending(*screen.endingCard) : Json(nullptr);
  Json found = Json::array();
  if (auto* book = Save::EndingsBook::instance; book != nullptr) {
    for (const auto& name : book->Found()) {
      found.push_back(Utf8(name));
    }
  }
  state["endingsFound"] = found;
}

} // namespace Orvanel::App
