/*
 * Builds a pseudo-random story from a seed and turns it into two export formats with the same
 * content. Passages makes the passages one by one, drawing macros, sentences, captions and targets
 * from one generator held by the Writer. Json and Html are static: they read the finished vector
 * and draw nothing, so calling either leaves later passages unchanged. LongBody uses that same
 * generator, so what it or Passages returns depends on the calls made before it as well as on the
 * seed.
 */
#pragma once
// The benchmark story: passage bodies as authors write them (assignments in every form the game
// knows and some it ignores, conditions, hooks, prose with asides in parentheses, links), written
// as the JSON export and as the HTML page Twine publishes.
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace BenchStory {

// The links are held twice: as [[caption->target]] markup inside `text`, and as pairs in the same
// order in `links`. Json writes both; Html writes just the text, where the markup already carries
// them.
struct Passage {
  std::string name;
  std::string text;
  std::vector<std::pair<std::string, std::string>> links; // caption, target
};

class Writer {
public:
  explicit Writer(unsigned seed) : random(seed) {}

  // One passage body of at least `bytes` bytes: passages' macros and prose one after another.
  std::string LongBody(std::size_t bytes) {
    // Grows by whole chunks and so may overshoot `bytes` by part of one; 0 gives an empty string.
    // A chunk has at least its two newlines, so the loop ends. The bodies contain no links.
    std::string text;
    while (text.size() < bytes) {
      text += Macros() + Prose();
    }
    return text;
  }

  // `count` must not be negative, since the cast would turn it into a huge size and reserve would
  // throw. Make gets the full count too, so that a passage can link to one that is not built yet.
  std::vector<Passage> Passages(int count) {
    std::vector<Passage> passages;
    passages.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      passages.push_back(Make(i, count));
    }
    return passages;
  }

  static std::string Json(const std::vector<Passage>& passages) {
    nlohmann::json list = nlohmann::json::array();
    // Numbering follows the vector from 1, so the "Start" passage that Make gives index 0 gets pid
    // "1", which is what "startnode" names. Html counts the same way.
    int pid = 1;
    for (const Passage& passage : passages) {
      nlohmann::json links = nlohmann::json::array();
      for (const auto& [caption, target] : passage.links) {
        links.push_back({{"name", caption}, {"link", target}});
      }
      list.push_back({{"text", passage.text},
                      {"links", links},
                      {"name", passage.name},
                      {"pid", std::to_string(pid++)}});
    }
    return nlohmann::json{{"passages", list}, {"name", "Benchmark"}, {"startnode", "1"}}.dump(2);
  }

  static std::string Html(const std::vector<Passage>& passages) {
    std::string page =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Benchmark</title>\n</head>\n<body>\n<tw-story></tw-story>\n"
        "<tw-storydata name=\"Benchmark\" startnode=\"1\" creator=\"Twine\" "
        "creator-version=\"2.6.2\" format=\"Harlowe\" format-version=\"3.3.7\" "
        "options=\"\" hidden><style role=\"stylesheet\" id=\"twine-user-stylesheet\" "
        "type=\"text/twine-css\"></style><script role=\"script\" "
        "id=\"twine-user-script\" type=\"text/twine-javascript\"></script>";
    int pid = 1;
    for (const Passage& passage : passages) {
      // The position only spreads the passages over a grid: pid 1 stands at "100,1", pid 50 at
      // "0,50" and pid 51 at "100,51".
      page += "<tw-passagedata pid=\"" + std::to_string(pid) + "\" name=\"" +
              Escaped(passage.name) + "\" tags=\"\" position=\"" +
              std::to_string(100 * (pid % 50)) + "," + std::to_string(pid) +
              "\" size=\"100,100\">" + Escaped(passage.text) + "</tw-passagedata>";
      ++pid;
    }
    return page + "</tw-storydata>\n<script title=\"Twine engine code\">/* the format */</script>"
                  "\n</body>\n</html>\n";
  }

private:
  // As Twine writes passage texts and attributes.
  static std::string Escaped(const std::string& text) {
    // One pass over the source, so the ampersand of an entity just written is not escaped again.
    // Quotes matter because names go into double-quoted attributes, and the link arrow "->" comes
    // out as "-&gt;". The extra eighth is just a guess at the growth; a longer result still fits
    // by reallocating.
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
      switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
      }
    }
    return out;
  }

  // `options` must not be empty, because its size is the divisor. The result refers into
  // `options`, which is why the callers keep their lists static.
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
    // One to four entries: a draw of 7 leaves 3 and gives four. Pick removes nothing, so an entry
    // can come twice in a row.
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

  // `passages` is the divisor for the link targets and must be at least 1; Passages calls this
  // only while i < count, which ensures it.
  Passage Make(int index, int passages) {
    static const std::vector<std::string> labels = {"Hire her", "Say no", "Go to the meeting",
                                                    "Call the bank", "Wait a day"};
    Passage passage{.name = Name(index), .text = Macros() + Prose()};
    const int count = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
      // With 10 passages a draw of 23 gives target 3, "Passage 3". The target may be the passage
      // itself, and two links may share one. It stays below `passages`, so Name yields the name of
      // a passage in the story.
      const int target = static_cast<int>(random() % static_cast<unsigned>(passages));
      const std::string& label = Pick(labels);
      passage.text += "[[" + label + "->" + Name(target) + "]]\n";
      passage.links.emplace_back(label, Name(target));
    }
    return passage;
  }

  std::mt19937 random;
};

} // namespace BenchStory
