#pragma once
// Where a passage's text stands in its file, for findings that point an editor at the line and
// column to fix: the JSON export's "text" strings with their escapes, or Twine's HTML with its
// entities.
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "story/story_document.hpp"

namespace Orvanel::Story {

struct FilePosition {
  std::size_t line = 0;   // 1-based; 0 when unknown
  std::size_t column = 0; // 1-based, in characters
};

class SourcePositions {
public:
  // `file` is the text `document` was loaded from; both must outlive this object.
  SourcePositions(std::string_view file, const LoadedDocument& document);
  // The same for a JSON export before it is loaded (`file` must outlive this object).
  explicit SourcePositions(std::string_view jsonFile);

  // The position of byte `offset` of the (decoded) text of passage `passage`; the passage's
  // start when the offset is past its text, {0, 0} when the passage cannot be found in the file.
  FilePosition Of(std::size_t passage, std::size_t offset) const;
  // Copies that walk from the text of each of `passages` (in file order) on: for finding positions
  // in stretches of the story side by side, each with its own. The line breaks before each are
  // counted side by side.
  std::vector<SourcePositions> From(const std::vector<std::size_t>& passages) const;
  // The position of a byte of the file itself.
  FilePosition OfFileOffset(std::size_t offset) const;

private:
  std::size_t JsonOffset(std::size_t quote, std::size_t offset) const;

  std::string_view file;
  const TwineImport* twine = nullptr;
  struct Cursor {
    std::size_t offset = 0;
    std::size_t line = 1;   // the line `offset` stands on
    std::size_t column = 1; // and its column
  };
  mutable Cursor cursor;
  // Where the last offset into a passage's JSON text was found: its opening quote, the byte of
  // the file and the decoded offset reached.
  struct TextCursor {
    std::size_t quote = std::string_view::npos;
    std::size_t at = 0;
    std::size_t decoded = 0;
  };
  mutable TextCursor text;
  std::size_t TextStart(std::size_t passage) const; // the byte its text begins at, or npos
  // The opening quote of each passage's "text", or npos (shared by copies).
  std::shared_ptr<const std::vector<std::size_t>> jsonTexts;
};

} // namespace Orvanel::Story
