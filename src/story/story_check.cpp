#include "story/story_check.hpp"

#include <deque>
#include <map>
#include <set>

#include "platform/assets.hpp"
#include "platform/text.hpp"
#include "story/cast_tables.hpp"
#include "story/info_engine.hpp"

namespace Orvanel::Story {

namespace {

using JSON::LevelTable;
using JSON::LevelType;
using Platform::ToUtf8;

constexpr std::u16string_view StartName = u"Start";

// Built by appending: the prefix form ("\"" + text) trips a false overlap warning of GCC 12 at -O3.
std::string Quoted(std::u16string_view text) {
  std::string quoted(1, '"');
  quoted += ToUtf8(text);
  quoted += '"';
  return quoted;
}

// Long values are cut so that a finding stays one readable line.
std::string Excerpt(std::u16string_view text) {
  constexpr std::size_t Longest = 60;
  std::u16string shown(text.substr(0, Longest));
  for (char16_t& unit : shown) {
    if (unit == u'\n' || unit == u'\r' || unit == u'\t') {
      unit = u' ';
    }
  }
  std::string excerpt = Quoted(shown);
  if (text.size() > Longest) {
    excerpt.insert(excerpt.size() - 1, "...");
  }
  return excerpt;
}

std::string PassageLabel(const LevelTable& table, std::size_t index) {
  const auto& name = table[index].name;
  if (name) {
    return "passage " + Quoted(*name);
  }
  return "passage #" + std::to_string(index + 1) + " (no name)";
}

bool IsNumberVariable(std::string_view variable) {
  return variable == "money" || variable == "audience" || variable == "subscribers" ||
         variable == "timer" || variable == "diamonds";
}

std::string Describe(const StoryProblem& problem) {
  using Kind = StoryProblem::Kind;
  const std::string variable = "$" + problem.variable;
  const std::string value = Excerpt(problem.value);
  switch (problem.kind) {
  case Kind::UnreadValue:
    if (problem.variable == "rating") {
      return variable + " is set to " + value +
             ", which is not a decimal number, so the game keeps 0: write a number such as "
             "(set: $rating = 2.5)";
    }
    return variable + " is set to " + value + ", which is not a whole number" +
           (IsNumberVariable(problem.variable) ? " within the 32-bit range" : "") +
           ", so the game keeps 0: write a plain number such as (set: " + variable + " = -100)";
  case Kind::WordForm:
    return "(set: " + variable + " to " + ToUtf8(problem.value) +
           ") is ignored by the game, and so is any later right-spaced or unspaced assignment of " +
           variable + ": write (set: " + variable + " = " + ToUtf8(problem.value) + ")";
  case Kind::BlankBeforeEquals:
    return "(set: " + variable + " =" + ToUtf8(problem.value) +
           ") is ignored by the game (a blank before \"=\" but none after it): write (set: " +
           variable + " = " + ToUtf8(problem.value) + ")";
  case Kind::RepeatedInfoLink: {
    std::u16string entry = problem.value;
    std::erase(entry, u'"');
    return "the info link " + Quoted(entry) +
           " is read ten times because of the form it is written in: write (set: $info_link= " +
           ToUtf8(problem.value) + ")";
  }
  case Kind::UnclosedParenthesis:
    return "an opening \"(\" has no \")\" of its own, so the display text loses " + value +
           ": close it or remove it";
  case Kind::NotAnObject:
    return "is not a JSON object, so it is an empty passage without a name: export the story again";
  case Kind::NameNotText:
    return "its \"name\" is not a text, so the game can never show it: give it a name in quotes";
  }
  return "unknown problem";
}

// Every picture a key can show. A key that is not a plain name is never turned into a path.
class PictureCheck {
public:
  explicit PictureCheck(const std::filesystem::path& assets) : pictures(assets / "pictures") {}

  // An empty string when the picture is there.
  std::string Missing(std::string_view what, std::u16string_view key) const {
    if (!Platform::IsValidAssetKey(key)) {
      return std::string(what) + " " + Quoted(key) +
             " is not a picture name (no folders, leading dot or control characters): use a "
             "plain name";
    }
    const std::filesystem::path file = pictures / (ToUtf8(key) + ".png");
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) {
      return {};
    }
    return std::string(what) + " " + Quoted(key) + " has no picture: add " + file.string();
  }

private:
  std::filesystem::path pictures;
};

// The picture keys a passage can put on stage, each with what names it.
std::vector<std::pair<std::string, std::u16string>> PicturesOf(const LevelType& level) {
  std::vector<std::pair<std::string, std::u16string>> keys;
  if (level.background == Cast::OfficeBackgroundKey) {
    if (const auto office = Cast::OfficeBackground(level.office)) {
      keys.emplace_back("office background", std::u16string(*office));
    } else if (!level.office.empty()) {
      keys.emplace_back("background", level.background);
    }
    // An empty office shows the office saved earlier, whose picture its own passage names.
  } else if (!level.background.empty()) {
    keys.emplace_back("background", level.background);
  }
  if (level.background != Cast::OfficeBackgroundKey) {
    // A chosen office is saved and shown by later "office" backgrounds.
    if (const auto office = Cast::OfficeBackground(level.office)) {
      keys.emplace_back("office background", std::u16string(*office));
    }
  }
  if (const Cast::RoleHires* role = Cast::FindRole(level.character)) {
    // The role shows whoever holds it: any of its hires.
    for (const Cast::HireTier& tier : role->tiers) {
      keys.emplace_back("portrait of " + ToUtf8(role->role), std::u16string(tier.hireName));
    }
  } else if (!level.character.empty()) {
    keys.emplace_back("portrait", level.character);
  }
  return keys;
}

struct InfoBook {
  std::vector<std::u16string> names; // distinct, in document order
  std::set<std::u16string> known;
};

InfoBook ReadInfoBook(const LoadedDocument& book) {
  InfoBook info;
  for (const Platform::Json::Node passage : book.passages) {
    if (const auto name = passage.Member("name").String()) {
      std::u16string text = Platform::ToUtf16(*name);
      if (info.known.insert(text).second) {
        info.names.push_back(std::move(text));
      }
    }
  }
  return info;
}

class Checker {
public:
  explicit Checker(const CheckInput& input) : input(input), table(*input.table) {
    if (input.info != nullptr) {
      infoBook = ReadInfoBook(*input.info);
    }
    if (input.assets) {
      pictures.emplace(*input.assets);
    }
  }

  std::vector<std::string> Run() {
    const std::vector<bool> reachable = Reachable();
    if (table.IndexOf(StartName) == table.size()) {
      Add(input.storyPath, "passage \"Start\": there is none, and the game begins there: name the "
                           "first passage \"Start\"");
    }
    std::map<std::size_t, std::vector<const StoryProblem*>> problemsOf;
    if (input.problems != nullptr) {
      for (const StoryProblem& problem : *input.problems) {
        problemsOf[problem.passage].push_back(&problem);
      }
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
      CheckName(i);
      for (const StoryProblem* problem : problemsOf[i]) {
        Passage(i, Describe(*problem));
      }
      CheckLinks(i);
      CheckInfoLinks(i);
      CheckPictures(i);
      const bool findable = table[i].name && table.IndexOf(*table[i].name) == i;
      if (!reachable.empty() && findable && !reachable[i]) {
        Passage(i, "cannot be reached from \"Start\" by any choice: link to it or remove it");
      }
    }
    if (input.info != nullptr) {
      CheckInfoBook();
    }
    return std::move(findings);
  }

private:
  void Add(const std::string& file, const std::string& text) {
    findings.push_back(file + ": " + text);
  }
  void Passage(std::size_t i, const std::string& text) {
    Add(input.storyPath, PassageLabel(table, i) + ": " + text);
  }

  // Which passages the choices lead to from "Start", following the game's first-match lookup.
  std::vector<bool> Reachable() const {
    const std::size_t start = table.IndexOf(StartName);
    if (start == table.size()) {
      return {};
    }
    std::vector<bool> seen(table.size(), false);
    std::deque<std::size_t> queue{start};
    seen[start] = true;
    while (!queue.empty()) {
      const std::size_t at = queue.front();
      queue.pop_front();
      for (const JSON::Links& link : table[at].links) {
        const std::size_t next = table.IndexOf(link.link);
        if (next < table.size() && !seen[next]) {
          seen[next] = true;
          queue.push_back(next);
        }
      }
    }
    return seen;
  }

  void CheckName(std::size_t i) {
    const auto& name = table[i].name;
    if (!name) {
      const bool explained = input.problems != nullptr && [&] {
        for (const StoryProblem& problem : *input.problems) {
          if (problem.passage == i && (problem.kind == StoryProblem::Kind::NameNotText ||
                                       problem.kind == StoryProblem::Kind::NotAnObject)) {
            return true;
          }
        }
        return false;
      }();
      if (!explained) {
        Passage(i, "has no \"name\", so the game can never show it: give it a name");
      }
      return;
    }
    const std::size_t first = table.IndexOf(*name);
    if (first != i) {
      Passage(i, "another passage (#" + std::to_string(first + 1) +
                     ") has the same name, and the game only ever shows that first one: rename "
                     "one of them");
    }
  }

  void CheckLinks(std::size_t i) {
    const LevelType& level = table[i];
    if (level.links.size() > ChoiceButtons) {
      Passage(i, "has " + std::to_string(level.links.size()) + " choices, but the game has " +
                     std::to_string(ChoiceButtons) +
                     " buttons and shows no more: split the choices over two passages");
    }
    for (const JSON::Links& link : level.links) {
      if (table.Find(link.link) != nullptr) {
        continue;
      }
      std::string text = "the choice " + Excerpt(link.name) + " leads to " + Quoted(link.link) +
                         ", which no passage is named";
      const std::u16string trimmed = Trim(link.link);
      if (trimmed != link.link && table.Find(trimmed) != nullptr) {
        text += ": remove the blanks around the target (a passage " + Quoted(trimmed) + " exists)";
      } else {
        text += ": fix the link or add the passage";
      }
      Passage(i, text);
    }
  }

  static std::u16string Trim(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) {
      text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) {
      text.remove_suffix(1);
    }
    return std::u16string(text);
  }

  void CheckInfoLinks(std::size_t i) {
    if (input.info == nullptr) {
      return;
    }
    std::set<std::u16string> reported;
    for (const std::u16string& entry : table[i].info_link) {
      if (infoBook.known.count(entry) == 0 && reported.insert(entry).second) {
        Passage(i, "the info link " + Quoted(entry) + " names no passage of the info book " +
                       input.infoPath + ": add it there or fix the name");
      }
    }
  }

  void CheckPictures(std::size_t i) {
    if (!pictures) {
      return;
    }
    std::set<std::u16string> seen;
    for (const auto& [what, key] : PicturesOf(table[i])) {
      if (!seen.insert(key).second) {
        continue;
      }
      const std::string missing = pictures->Missing(what, key);
      if (!missing.empty()) {
        Passage(i, missing);
      }
    }
  }

  void CheckInfoBook() {
    for (const std::u16string& name : infoBook.names) {
      JSON::Info::InfoEngine rows;
      rows.SetUpText(name, *input.info);
      const std::string label = input.infoPath + ": passage " + Quoted(name) + ": ";
      if (rows.Indicator().empty()) {
        findings.push_back(label + "has no assignment, so the picker shows no rows: add rows "
                                   "written (set: $Name= value)");
        continue;
      }
      if (!pictures) {
        continue;
      }
      for (std::size_t r = 0; r < rows.Indicator().size(); ++r) {
        if (rows.Indicator()[r] != u"Image") {
          continue;
        }
        const std::string missing = pictures->Missing("Image", rows.Value()[r]);
        if (!missing.empty()) {
          findings.push_back(label + missing);
        }
      }
    }
  }

  const CheckInput& input;
  const LevelTable& table;
  InfoBook infoBook;
  std::optional<PictureCheck> pictures;
  std::vector<std::string> findings;
};

} // namespace

std::vector<std::string> CheckStory(const CheckInput& input) {
  if (input.table == nullptr) {
    return {};
  }
  return Checker(input).Run();
}

} // namespace Orvanel::Story
