#pragma once
// The JSON reader: a whole text parsed into a read-only tree; members by key, arrays in order,
// strings as UTF-8 views. A member that is missing, or asked of something that is not an object,
// is a Missing node; a Missing or non-array node iterates as an empty array.
//
// Views and nodes point into their Document and stay valid while it lives.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanel::Platform::Json {

// Text handed to Parse with this much spare capacity after its end is read in place; other text
// is copied first.
inline constexpr std::size_t Padding = 64;

enum class Kind : std::uint8_t { Missing, Null, Bool, Number, String, Array, Object };

class Node {
public:
  Node() = default; // Missing

  Kind kind() const { return nodeKind; }
  bool IsMissing() const { return nodeKind == Kind::Missing; }
  bool IsString() const { return nodeKind == Kind::String; }
  bool IsArray() const { return nodeKind == Kind::Array; }
  bool IsObject() const { return nodeKind == Kind::Object; }

  // The string's text (UTF-8, escapes decoded), or nothing when the node is not a string.
  std::optional<std::string_view> String() const;
  Node Member(std::string_view key) const;
  // Several members in one pass over the object: out[i] is Member(keys[i]).
  void Members(const std::string_view* keys, std::size_t count, Node* out) const;
  // Elements of an array, members of an object; 0 for anything else.
  std::size_t Size() const;

  class Iterator {
  public:
    Node operator*() const;
    Iterator& operator++();
    bool operator==(const Iterator& other) const;
    bool operator!=(const Iterator& other) const { return !(*this == other); }

  private:
    friend struct Access;
    alignas(8) unsigned char storage[16]{};
    bool live = false;
  };
  // Array elements in order.
  Iterator begin() const;
  Iterator end() const;

private:
  friend struct Access;
  alignas(8) unsigned char storage[16]{};
  Kind nodeKind = Kind::Missing;
};

struct ParseError {
  std::string message;               // what is wrong, in words
  std::optional<std::size_t> line;   // 1-based, when the position is known
  std::optional<std::size_t> column; // 1-based, in characters
  std::optional<std::size_t> offset; // 0-based byte offset
  // "invalid JSON at line 3, column 14: <message>"
  std::string Describe() const;
  // Sets the position from a byte offset into `text` (clamped to its end): lines counted by line
  // feeds, columns by characters.
  void PlaceAt(std::string_view text, std::size_t byteOffset);
};

// Where a JSON string that opens at `quote` ends: just past its closing quote, or the text's end.
std::size_t AfterString(std::string_view text, std::size_t quote);

class Document {
public:
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // nullptr and `error` filled when the text is not JSON. A leading UTF-8 byte order mark is
  // skipped.
  static std::unique_ptr<Document> Parse(const std::string& text, ParseError& error);
  static std::unique_ptr<Document> Parse(std::string_view text, ParseError& error);
  // For text followed by at least Padding readable bytes (a file read by FileBytes, with its
  // trailing zeros): read in place, never copied. The text must outlive the document.
  static std::unique_ptr<Document> ParseInPlace(std::string_view text, ParseError& error);

  Node Root() const;

private:
  struct Impl;
  explicit Document(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl;
};

// Reads many small documents one after another in the same buffers (the passages of a story,
// each on its own), for text followed by at least Padding readable bytes.
class Reader {
public:
  Reader();
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The root of `text`, valid (with every view into it) until the next Read; Missing when the
  // text is not exactly one valid JSON value, nested no deeper than a value inside a document's
  // root object and array may be. There is no message: the caller reads the whole document the
  // ordinary way for that.
  Node ReadInPlace(std::string_view text);

private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

// For a document {..., "<key>": [e0, e1, ...], ...} followed by at least Padding readable bytes:
// hands `element` the text of each element of the root's first member named `key`, in order, as
// it is found, and returns true once every other member of the root has been read as valid JSON
// and nothing follows the root. The elements are only delimited, not checked: each must still go
// through a Reader. False for any other document (no such member, not an array, anything
// malformed), whose elements already handed out are then to be dropped: the caller reads it whole.
bool SplitRootArray(std::string_view text, std::string_view key,
                    const std::function<void(std::string_view)>& element);

// The same for a document read a piece at a time, never whole: `read(into, count)` gives up to
// `count` more bytes of it (0 at its end, -1 when it cannot be read, which makes the split false).
// Each element's text, with the padding after it, stays valid while its `held` is kept; a piece
// nobody holds any more is read into again. `pieceSize` is how much is read at a time (a piece
// grows for an element longer than half of it).
using ReadPiece = std::function<std::ptrdiff_t(char* into, std::size_t count)>;
using PieceElement =
    std::function<void(std::string_view element, const std::shared_ptr<const void>& held)>;
bool SplitRootArray(const ReadPiece& read, std::string_view key, const PieceElement& element,
                    std::size_t pieceSize = std::size_t{4} << 20U);

} // namespace Orvanel::Platform::Json
