#pragma once
// Turns the passages of a story document into the passage table: per passage the values of the
// variables the game knows, cut out of the body, the display text and the choices.
//
// The parser works on the reader's UTF-8 text and converts only what it keeps, and it finds every
// "(set: $" of a body in one pass instead of searching the body again for each variable and form;
// what it reads is what the delimiter operations of StringExtensions give (the tests compare the
// two on generated bodies).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.hpp"
#include "story/level_type.hpp"

namespace Orvanel::Story {

// Something in a passage that the game reads differently from what its author probably meant.
// Collected only when asked for (the author tool); the game itself keeps going with defaults.
struct StoryProblem {
  enum class Kind {
    UnreadValue,         // a value was taken but is not a number: the field keeps its default
    WordForm,            // "(set: $x to ...)": the game ignores it
    BlankBeforeEquals,   // "(set: $x =...)" without a blank after "=": the game ignores it
    RepeatedInfoLink,    // an info link form the removal does not take out: read ten times
    UnclosedParenthesis, // an opening "(" without its own ")" hides text up to the next ")"
    NotAnObject,         // the passage is not a JSON object
    NameNotText,         // "name" is there but not a string: the passage has no name
  };
  std::size_t passage = 0; // index in the table
  Kind kind = Kind::UnreadValue;
  std::string variable; // the story variable concerned, when there is one
  std::u16string value; // the value or the text concerned
};

// The Twine story format a story was written for (StoryData, the page's format attribute).
enum class StoryFormatKind : std::uint8_t { None, Harlowe, SugarCube, Snowman, Chapbook, Other };

// The table of `passages` (a Missing node gives an empty table). Never fails: whatever a passage
// lacks reads as absent or empty.
std::shared_ptr<const JSON::LevelTable>
BuildLevelTable(const Platform::Json::Node& passages, std::vector<StoryProblem>* problems = nullptr,
                StoryFormatKind code = StoryFormatKind::None);

// A choice as a story export writes it (UTF-8): the caption is the part of `name` before the
// first "|", the target the part of `link` after it (the whole text when there is no "|").
struct RawLink {
  std::string_view name;
  std::string_view link;
};

// A passage as read from any story format, before the parser reads its body (UTF-8 views that
// must stay valid while the table is built).
struct RawPassage {
  std::optional<std::string_view> name; // absent when the passage has no name
  std::string_view text;                // the body as written
  std::vector<RawLink> links;
  // The format whose code (SugarCube's <<macros>>, ...) the display text leaves out; None for
  // the JSON export and Harlowe, whose macros go as every parenthesised run does.
  StoryFormatKind code = StoryFormatKind::None;
};

// The same table from passages another reader found (the published HTML story, for one): each
// record reads exactly as the JSON passage {"name", "text", "links": [{"name", "link"}]} would.
// `code`: read every passage as if its `code` were that.
std::shared_ptr<const JSON::LevelTable>
BuildLevelTable(const std::vector<RawPassage>& passages,
                std::vector<StoryProblem>* problems = nullptr,
                StoryFormatKind code = StoryFormatKind::None);

// A stretch of a story's passages read on its own: its records, strings and problems, as if the
// stretch were the whole story (string offsets and link indices count from the part's start).
struct TablePart {
  JSON::CompactPassages passages;
  std::vector<StoryProblem> problems;
  bool unreadable = false; // a passage's text was not valid JSON
};

// Reads passages that stand side by side in a story into a part of its table (no problems
// collected), on the calling thread: parts of a story's stretches, read wherever its passages
// are found, join into its table.
void ReadTablePart(std::span<const RawPassage> passages, TablePart& part);
// The table of `passages` from the parts ReadTablePart made of them, in order, each from the
// passages that follow the previous part's.
std::shared_ptr<const JSON::LevelTable> JoinTableParts(std::vector<TablePart>& parts,
                                                       const std::vector<RawPassage>& passages);

// The table straight from the text of a JSON story export followed by the reader's padding,
// each passage read on its own (on every core for a long story): the same table as
// BuildLevelTable over the parsed document. Null when the text is not a story export that reads
// as valid JSON (or is a published HTML page): the caller then reads the document whole, which
// also words what is wrong.
std::shared_ptr<const JSON::LevelTable>
BuildLevelTableInPlace(std::string_view text, std::vector<StoryProblem>* problems = nullptr);

// The same table from a JSON story export of `size` bytes read a piece at a time by `read` (as
// Json::SplitRootArray takes it, with its piece size): the whole text is never held, only the
// pieces being read.
std::shared_ptr<const JSON::LevelTable>
BuildLevelTableInPieces(const Platform::Json::ReadPiece& read, std::size_t size,
                        std::vector<StoryProblem>* problems = nullptr,
                        std::size_t pieceSize = std::size_t{4} << 20U);

struct StoryParse {
  std::shared_ptr<const JSON::LevelTable> table; // null when the document could not be read
  std::string error;                             // "<path>: ..." when it could not
  std::vector<StoryProblem> problems;
};

// The whole way from document text to table, for tools and tests.
// Whether the passage reader reads a story variable of this name (`money`, `info_link`, ...).
bool IsReadVariable(std::string_view name);

StoryParse ParseStory(const std::string& text, std::string_view path, bool collectProblems = false);

} // namespace Orvanel::Story
