#pragma once
// The bench story: passage bodies as authors write them, a few assignments in every form the game
// knows (and some it ignores), conditions and hooks, prose with asides in parentheses, and links
// to passages picked at random. The same seed writes the same story.
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Orvanel::Bench {

class StoryWriter {
public:
  explicit StoryWriter(unsigned seed) : random(seed) {}

  std::string Document(int passages) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < passages; ++i) {
      list.push_back(Passage(i, passages));
    }
    return nlohmann::json{{"passages", list}, {"name", "Benchmark"}, {"format", "Twison"}}.dump(2);
  }

private:
  template <class T> const T& Pick(const std::vector<T>& options) {
    return options[random() % options.size()];
  }

  static std::string Name(int i) { return i == 0 ? "Start" : "Passage " + std::to_string(i); }

  std::string Macros() {
    static const std::vector<std::string> macros = {
        "(set: $money = -100)",
        "(set: $money= 250)",
        "(set: $audience = 1200)",
        "(set: $subscribers=35)",
        "(set: $rating= 2.5)",
        "(set: $rating = -0.5)",
        "(set: $character = \"designer\")",
        "(set: $character= \"you\")",
        "(set: $character = \"jordan_vance\")",
        "(set: $speaking_character = \"you\")",
        "(set: $clothes = \"suit\")",
        "(set: $background = \"office\")(set: $office = \"office_medium\")",
        "(set: $background = \"start_apartment\")",
        "(set: $type = screenplay)(set: $type = office_pick)",
        "(set: $type = \"dialog\")",
        "(set: $info_link= \"Loft\")(set: $info_link= \"Garage\")",
        "(set: $designer = \"designer_medium\")",
        "(set: $developer = \"dev_expensive\")",
        "(set: $diamonds = -1)",
        "(set: $timer = 30)",
        "(set: $mood to \"calm\")",
        "(available if rating= 40)",
        "(if: $money > 100)[You can afford it.]",
    };
    std::string text;
    const int count = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
      text += Pick(macros);
    }
    return text + "\n";
  }

  std::string Prose() {
    static const std::vector<std::string> sentences = {
        "The office smells of fresh paint and burnt coffee. ",
        "She looks at the numbers on the screen (again) and sighs. ",
        "Your phone buzzes twice before you pick it up. ",
        "\"We need a decision by Friday,\" he says, not looking up. ",
        "Outside, the city hums along as if nothing had happened (nothing had, yet). ",
        "The investors want growth; the team wants a holiday. ",
        "A new message: the prototype finally works. ",
        "You count the chairs, then the people, then the money. ",
    };
    std::string text;
    const int count = 2 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
      text += Pick(sentences);
    }
    return text + "\n";
  }

  nlohmann::json Passage(int index, int passages) {
    static const std::vector<std::string> labels = {"Hire her", "Say no", "Go to the meeting",
                                                    "Call the bank", "Wait a day"};
    std::string text = Macros() + Prose();
    nlohmann::json links = nlohmann::json::array();
    const int count = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
      const int target = static_cast<int>(random() % static_cast<unsigned>(passages));
      const std::string label = Pick(labels);
      text += "[[" + label + "->" + Name(target) + "]]\n";
      links.push_back(
          {{"name", label}, {"link", Name(target)}, {"pid", std::to_string(target + 1)}});
    }
    return {
        {"text", text},
        {"links", links},
        {"name", Name(index)},
        {"pid", std::to_string(index + 1)},
        {"position", {{"x", std::to_string(100 * (index % 50))}, {"y", std::to_string(index)}}}};
  }

  std::mt19937 random;
};

} // namespace Orvanel::Bench
