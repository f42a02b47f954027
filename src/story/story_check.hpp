#pragma once
// What an author must fix in a story, and what the game reads differently from what was probably
// meant. Each finding names the file, the passage, where in the file, the text at fault and what
// the game reads instead.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "story/level_type.hpp"
#include "story/story_document.hpp"
#include "story/story_parser.hpp"
#include "story/story_positions.hpp"

namespace Orvanel::Story {

// The most choices a passage can show: the choice list has this many buttons.
inline constexpr std::size_t ChoiceButtons = 6;

struct CheckInput {
  std::string storyPath;
  const JSON::LevelTable* table = nullptr;
  const std::vector<StoryProblem>* problems = nullptr;
  // The story as loaded and the text of its file: passage bodies for the checks that read what
  // is written, and the line and column of each finding. Without them findings have no position.
  const LoadedDocument* story = nullptr;
  std::string_view storyText;
  // Optional: where the passages stand in `storyText`, found beforehand (a JSON export's, while
  // the table was being built); else they are found during the check.
  const SourcePositions* storyPositions = nullptr;
  // The story format to read the story as when its file names none ("SugarCube"); empty for
  // none.
  std::string storyFormat;
  // The info book, when given: info links are checked against it and its pictures are checked.
  std::string infoPath;
  const LoadedDocument* info = nullptr;
  std::string_view infoText;
  // The assets folder, when given: every picture the story can show must be there.
  std::optional<std::filesystem::path> assets;
};

// What a finding is about, one per kind of fault: its id ("broken-link") is shown with it and
// silences that kind. The ids are what authors see and write, so they are kept once published;
// the numbers are not kept anywhere. A new rule goes before NotListed, which sizes the table.
enum class Rule : std::uint8_t {
  NoStart,
  StartRenamed,
  StartElsewhere,
  StoryFormat,
  HiddenCode,
  MacroChoices,
  UnfollowedNavigation,
  AssetsFolder,
  NoName,
  DuplicateName,
  NotAnObject,
  NameNotText,
  BrokenLink,
  TooManyChoices,
  Unreachable,
  UnreadValue,
  SetToForm,
  BlankBeforeEquals,
  BlanksBeforeOperator,
  SetLetterCase,
  SetNoBlank,
  RatingComma,
  RepeatedInfoLink,
  InfoLinkForms,
  UnclosedParenthesis,
  AsideInText,
  Scrolls,
  BrokenInfoLink,
  PictureName,
  MissingPicture,
  InfoNoRows,
  InfoRowLabel,
  InfoRowZero,
  NotListed,
};

struct Finding {
  enum class Kind { Error, Warning, Note };
  Kind kind = Kind::Error;
  Rule rule = Rule::NotListed;
  std::string file;
  std::string passage; // the passage's label ("passage \"Start\"", "passage #2 (no name)"), or ""
  std::optional<std::string> passageName; // its name as written, when it has one
  std::size_t line = 0;                   // 1-based; 0 when the finding has no place in the file
  std::size_t column = 0;                 // 1-based, in characters
  std::string fault;                      // the text at fault, as written
  std::string readsAs;                    // what the game reads instead, when it reads something
  std::string message;                    // what is wrong and how to fix it

  static const char* KindName(Kind kind);
  // "file: passage \"X\": message"
  std::string Summary() const;
  // "file:line:column: kind: passage \"X\": message [rule]" (no line and column when unknown)
  std::string Text() const;
  // One JSON object on one line, for editors.
  std::string Json() const;
};

struct RuleInfo {
  Rule rule;
  std::string_view id;
  // The gravity of its findings; a summary of folded findings takes the gravest it stands for.
  Finding::Kind kind;
};

// Every rule, in the order of `Rule`.
std::span<const RuleInfo> Rules();
std::string_view RuleId(Rule rule);
std::optional<Rule> RuleNamed(std::string_view id);
// Every finding of a rule in `silenced` taken out, the order of the rest kept.
void Silence(std::vector<std::vector<Finding>>& stretches, std::span<const Rule> silenced);

// Findings in the order of the story, then of the info book.
std::vector<Finding> CheckFindings(const CheckInput& input);
// The same in stretches, in order: joined, they are CheckFindings (for a caller that goes through
// them side by side).
std::vector<std::vector<Finding>> CheckFindingsInStretches(const CheckInput& input);
// The findings made short for reading (a story from another format can have thousands of one
// kind): of each kind (the message with its quoted parts aside) the first `perKind` stay and the
// rest become one finding with their count and passages; past `most` findings in all, the rest
// are counted in one last finding. A folded finding keeps the gravest kind of what it stands for.
void FoldFindings(std::vector<std::vector<Finding>>& stretches, std::size_t perKind = 3,
                  std::size_t most = 100);
// Every finding that is not a note, as its Summary; empty when nothing is wrong.
std::vector<std::string> CheckStory(const CheckInput& input);

// Edit distance of two names, counted up to `limit` (anything larger gives limit + 1).
std::size_t EditDistance(std::u16string_view a, std::u16string_view b, std::size_t limit);

} // namespace Orvanel::Story
