// The JSON reader in the page: Debian's header-only nlohmann-json behind the same interface and
// the same error form as the desktop reader. Duplicate members keep the first, as there.
#include "platform/json.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Orvanel::Platform::Json {

using Tree = nlohmann::json;

struct Access {
  static Node Make(const Tree* value) {
    Node node;
    std::memcpy(node.storage, &value, sizeof value);
    node.nodeKind = KindOf(*value);
    return node;
  }
  static const Tree* Value(const Node& node) {
    const Tree* value = nullptr;
    std::memcpy(&value, node.storage, sizeof value);
    return value;
  }
  struct Position {
    const Tree* array;
    std::size_t index;
  };
  static Node::Iterator MakeIterator(Position at) {
    Node::Iterator iterator;
    static_assert(sizeof at <= sizeof iterator.storage);
    std::memcpy(iterator.storage, &at, sizeof at);
    iterator.live = true;
    return iterator;
  }
  static Position Raw(const Node::Iterator& iterator) {
    Position at{};
    std::memcpy(&at, iterator.storage, sizeof at);
    return at;
  }
  static void Store(Node::Iterator& iterator, Position at) {
    std::memcpy(iterator.storage, &at, sizeof at);
  }
  static bool Live(const Node::Iterator& iterator) { return iterator.live; }

  static Kind KindOf(const Tree& value) {
    switch (value.type()) {
    case Tree::value_t::array:
      return Kind::Array;
    case Tree::value_t::object:
      return Kind::Object;
    case Tree::value_t::string:
      return Kind::String;
    case Tree::value_t::boolean:
      return Kind::Bool;
    case Tree::value_t::number_integer:
    case Tree::value_t::number_unsigned:
    case Tree::value_t::number_float:
      return Kind::Number;
    default:
      return Kind::Null;
    }
  }
};

std::optional<std::string_view> Node::String() const {
  if (nodeKind != Kind::String) {
    return std::nullopt;
  }
  const auto& text = Access::Value(*this)->get_ref<const std::string&>();
  return std::string_view(text);
}

Node Node::Member(std::string_view key) const {
  if (nodeKind != Kind::Object) {
    return Node();
  }
  const Tree& object = *Access::Value(*this);
  auto found = object.find(key);
  if (found == object.end()) {
    return Node();
  }
  return Access::Make(&*found);
}

void Node::Members(const std::string_view* keys, std::size_t count, Node* out) const {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = Member(keys[i]);
  }
}

std::size_t Node::Size() const {
  if (nodeKind == Kind::Array || nodeKind == Kind::Object) {
    return Access::Value(*this)->size();
  }
  return 0;
}

Node::Iterator Node::begin() const {
  if (nodeKind != Kind::Array) {
    return Iterator();
  }
  return Access::MakeIterator({Access::Value(*this), 0});
}

Node::Iterator Node::end() const {
  if (nodeKind != Kind::Array) {
    return Iterator();
  }
  const Tree* array = Access::Value(*this);
  return Access::MakeIterator({array, array->size()});
}

Node Node::Iterator::operator*() const {
  Access::Position at = Access::Raw(*this);
  return Access::Make(&(*at.array)[at.index]);
}

Node::Iterator& Node::Iterator::operator++() {
  Access::Position at = Access::Raw(*this);
  ++at.index;
  Access::Store(*this, at);
  return *this;
}

bool Node::Iterator::operator==(const Iterator& other) const {
  if (!live || !other.live) {
    return live == other.live;
  }
  Access::Position a = Access::Raw(*this);
  Access::Position b = Access::Raw(other);
  return a.array == b.array && a.index == b.index;
}

struct Document::Impl {
  Tree root;
};

Document::Document(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
Document::~Document() = default;

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..." -> the
// words after the position.
std::string Explain(const std::string& what) {
  const std::size_t column = what.find("column ");
  const std::size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
  if (colon != std::string::npos) {
    return what.substr(colon + 2);
  }
  return what;
}

void Locate(std::string_view text, std::size_t byte, ParseError& error) {
  // The reported position counts the characters read, the faulty one included.
  error.PlaceAt(text, byte > 0 ? byte - 1 : 0);
}

// The desktop reader's own limits, kept here too so that a story reads the same everywhere: at
// most 1024 levels of nesting, and numbers a double can hold. The offset of the first excess (the
// bracket one level too deep, the last character of the number), or nothing.
constexpr std::size_t MostDepth = 1024;

std::optional<std::pair<std::size_t, const char*>> BeyondReaderLimits(std::string_view text) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      i = AfterString(text, i);
      continue;
    }
    if (c == '[' || c == '{') {
      if (++depth > MostDepth) {
        return std::pair{i, "the document is nested too deeply"};
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '\0' &&
             std::strchr("0123456789.eE+-", text[end]) != nullptr) {
        ++end;
      }
      const std::string number(text.substr(i, end - i));
      if (std::isinf(std::strtod(number.c_str(), nullptr))) {
        return std::pair{end - 1, "a number too large to read"};
      }
      i = end;
      continue;
    }
    ++i;
  }
  return std::nullopt;
}

// Builds the tree from the reader's events in one pass, keeping the first of several members
// with one key (a later one is skipped whole, nested values included). The library's own parse
// callback looks through the enclosing array after each object it ends, which makes a long list
// of passages quadratic.
class FirstMemberTree {
public:
  explicit FirstMemberTree(Tree& root) : root(root) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool value) { return Put(value); }
  bool number_integer(Tree::number_integer_t value) { return Put(value); }
  bool number_unsigned(Tree::number_unsigned_t value) { return Put(value); }
  bool number_float(Tree::number_float_t value, const std::string& /*text*/) { return Put(value); }
  bool string(std::string& value) { return Put(std::move(value)); }
  bool binary(Tree::binary_t& value) { return Put(Tree::binary(std::move(value))); }
  bool start_object(std::size_t /*size*/) { return Open(Tree::object()); }
  bool end_object() { return Close(); }
  bool start_array(std::size_t /*size*/) { return Open(Tree::array()); }
  bool end_array() { return Close(); }
  bool key(std::string& name) {
    if (skipping > 0) {
      return true;
    }
    Tree& object = *open.back();
    if (object.contains(name)) {
      dropNext = true; // an earlier member has this key
      return true;
    }
    slot = &object[name];
    return true;
  }
  bool parse_error(std::size_t position, const std::string& /*token*/,
                   const nlohmann::detail::exception& fault) {
    failedAt = position;
    what = fault.what();
    syntax = fault.id < 200; // else a value the tree cannot hold (a number too large)
    return false;
  }

  std::size_t failedAt = 0;
  std::string what;
  bool syntax = true;

private:
  template <class Value> bool Put(Value&& value) {
    if (skipping > 0) {
      return true;
    }
    if (dropNext) {
      dropNext = false;
      return true;
    }
    Place(Tree(std::forward<Value>(value)));
    return true;
  }

  Tree* Place(Tree&& value) {
    if (open.empty()) {
      root = std::move(value);
      return &root;
    }
    Tree& parent = *open.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *slot = std::move(value);
    return slot;
  }

  bool Open(Tree&& empty) {
    if (skipping > 0 || dropNext) {
      dropNext = false;
      ++skipping;
      return true;
    }
    // A parent is not added to while a child is open, so these stay where they are.
    open.push_back(Place(std::move(empty)));
    return true;
  }

  bool Close() {
    if (skipping > 0) {
      --skipping;
    } else {
      open.pop_back();
    }
    return true;
  }

  Tree& root;
  std::vector<Tree*> open; // the containers being read, outermost first
  Tree* slot = nullptr;    // the member whose value comes next
  bool dropNext = false;   // the next value belongs to a member skipped
  int skipping = 0;        // depth inside a skipped value
};

bool ParseText(std::string_view text, nlohmann::json& root, ParseError& error) {
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
    text.remove_prefix(ByteOrderMark.size());
  }
  FirstMemberTree tree(root);
  if (!Tree::sax_parse(text.begin(), text.end(), &tree, nlohmann::detail::input_format_t::json,
                       true, false)) {
    error = ParseError{.message = Explain(tree.what)};
    if (auto beyond = BeyondReaderLimits(text); !tree.syntax && beyond) {
      error.message = beyond->second; // a number too large for a double, say
      Locate(text, beyond->first + 1, error);
    } else {
      Locate(text, tree.failedAt, error);
    }
    return false;
  }
  if (auto beyond = BeyondReaderLimits(text)) {
    error = ParseError{.message = beyond->second};
    Locate(text, beyond->first + 1, error);
    return false;
  }
  return true;
}

} // namespace

std::unique_ptr<Document> Document::Parse(const std::string& text, ParseError& error) {
  return Parse(std::string_view(text), error);
}

std::unique_ptr<Document> Document::Parse(std::string_view text, ParseError& error) {
  auto impl = std::make_unique<Impl>();
  if (!ParseText(text, impl->root, error)) {
    return nullptr;
  }
  return std::unique_ptr<Document>(new Document(std::move(impl)));
}

// The text is read into the document's own tree, so reading it in place is reading it.
std::unique_ptr<Document> Document::ParseInPlace(std::string_view text, ParseError& error) {
  return Parse(text, error);
}

Node Document::Root() const {
  return Access::Make(&impl->root);
}

// The page reads each document whole: a story is never split, and a Reader reads through the
// ordinary parse.
struct Reader::Impl {
  std::unique_ptr<Document> document;
};

Reader::Reader() : impl(std::make_unique<Impl>()) {}
Reader::~Reader() = default;

Node Reader::ReadInPlace(std::string_view text) {
  ParseError error;
  impl->document = Document::Parse(text, error);
  return impl->document ? impl->document->Root() : Node();
}

bool SplitRootArray(std::string_view /*text*/, std::string_view /*key*/,
                    const std::function<void(std::string_view)>& /*element*/) {
  return false;
}

} // namespace Orvanel::Platform::Json
