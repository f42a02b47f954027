#include "platform/json.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <nlohmann/json.hpp>
#include <simdjson.h>

namespace Orvanel::Platform::Json {

namespace dom = simdjson::dom;

static_assert(Padding >= simdjson::SIMDJSON_PADDING);
static_assert(sizeof(dom::element) <= 16 && std::is_trivially_copyable_v<dom::element>);
static_assert(sizeof(dom::array::iterator) <= 16 &&
              std::is_trivially_copyable_v<dom::array::iterator>);

// Nodes carry the reader's element in their own storage, so that game code never sees the
// reader's headers.
struct Access {
  static Node Make(dom::element element) {
    Node node;
    std::memcpy(node.storage, &element, sizeof element);
    node.nodeKind = KindOf(element.type());
    return node;
  }
  static dom::element Element(const Node& node) {
    dom::element element;
    std::memcpy(&element, node.storage, sizeof element);
    return element;
  }
  static Node::Iterator MakeIterator(dom::array::iterator it) {
    Node::Iterator iterator;
    std::memcpy(iterator.storage, &it, sizeof it);
    iterator.live = true;
    return iterator;
  }
  static dom::array::iterator Raw(const Node::Iterator& iterator) {
    dom::array::iterator it;
    std::memcpy(&it, iterator.storage, sizeof it);
    return it;
  }
  static bool Live(const Node::Iterator& iterator) { return iterator.live; }

  static Kind KindOf(dom::element_type type) {
    switch (type) {
    case dom::element_type::ARRAY:
      return Kind::Array;
    case dom::element_type::OBJECT:
      return Kind::Object;
    case dom::element_type::STRING:
      return Kind::String;
    case dom::element_type::BOOL:
      return Kind::Bool;
    case dom::element_type::NULL_VALUE:
      return Kind::Null;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
      return Kind::Number;
    }
    return Kind::Null;
  }
};

std::optional<std::string_view> Node::String() const {
  if (nodeKind != Kind::String) {
    return std::nullopt;
  }
  std::string_view text;
  if (Access::Element(*this).get_string().get(text) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  return text;
}

Node Node::Member(std::string_view key) const {
  if (nodeKind != Kind::Object) {
    return Node();
  }
  dom::element member;
  if (Access::Element(*this).get_object().at_key(key).get(member) != simdjson::SUCCESS) {
    return Node();
  }
  return Access::Make(member);
}

void Node::Members(const std::string_view* keys, std::size_t count, Node* out) const {
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = Node();
  }
  dom::object object;
  if (nodeKind != Kind::Object ||
      Access::Element(*this).get_object().get(object) != simdjson::SUCCESS) {
    return;
  }
  std::size_t missing = count;
  for (const dom::key_value_pair member : object) {
    for (std::size_t i = 0; i < count; ++i) {
      // The first member of a key counts, as for Member.
      if (out[i].IsMissing() && member.key == keys[i]) {
        out[i] = Access::Make(member.value);
        --missing;
        break;
      }
    }
    if (missing == 0) {
      break;
    }
  }
}

std::size_t Node::Size() const {
  if (nodeKind == Kind::Array) {
    dom::array array;
    if (Access::Element(*this).get_array().get(array) == simdjson::SUCCESS) {
      return array.size();
    }
  } else if (nodeKind == Kind::Object) {
    dom::object object;
    if (Access::Element(*this).get_object().get(object) == simdjson::SUCCESS) {
      return object.size();
    }
  }
  return 0;
}

Node::Iterator Node::begin() const {
  dom::array array;
  if (nodeKind != Kind::Array ||
      Access::Element(*this).get_array().get(array) != simdjson::SUCCESS) {
    return Iterator();
  }
  return Access::MakeIterator(array.begin());
}

Node::Iterator Node::end() const {
  dom::array array;
  if (nodeKind != Kind::Array ||
      Access::Element(*this).get_array().get(array) != simdjson::SUCCESS) {
    return Iterator();
  }
  return Access::MakeIterator(array.end());
}

Node Node::Iterator::operator*() const {
  return Access::Make(*Access::Raw(*this));
}

Node::Iterator& Node::Iterator::operator++() {
  dom::array::iterator it = Access::Raw(*this);
  ++it;
  std::memcpy(storage, &it, sizeof it);
  return *this;
}

bool Node::Iterator::operator==(const Iterator& other) const {
  if (!live || !other.live) {
    return live == other.live;
  }
  return !(Access::Raw(*this) != Access::Raw(other));
}

namespace {

// One spare reader: its buffers grow to the largest document read and are reused, so that
// parsing the info book at every opening of the picker does not allocate. Never destroyed, so a
// document that outlives everything else can still hand its reader back.
struct SpareParser {
  std::mutex mutex;
  std::unique_ptr<dom::parser> parser;
};

SpareParser& Spare() {
  static SpareParser* spare = new SpareParser();
  return *spare;
}

std::unique_ptr<dom::parser> TakeParser() {
  SpareParser& spare = Spare();
  const std::lock_guard lock(spare.mutex);
  if (spare.parser) {
    return std::move(spare.parser);
  }
  return std::make_unique<dom::parser>();
}

// A reader that grew for a large document (the story) is let go: kept, it would hold several
// times the document's size for the rest of the run to spare the small documents an allocation.
constexpr std::size_t LargestSpareDocument = std::size_t{1} << 20;

void ReturnParser(std::unique_ptr<dom::parser> parser) {
  if (parser->capacity() > LargestSpareDocument) {
    return;
  }
  SpareParser& spare = Spare();
  const std::lock_guard lock(spare.mutex);
  if (!spare.parser) {
    spare.parser = std::move(parser);
  }
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The reader stops at the first fault without saying where; a second, slower reader finds the
// position for the message. Only used when the document is already known to be broken.
class PositionFinder : public nlohmann::json_sax<nlohmann::json> {
public:
  std::optional<std::size_t> position;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t at, const std::string&,
                   const nlohmann::detail::exception&) override {
    position = at;
    return false;
  }
};

// Skips a string that starts at `i` (the opening quote); returns the index after its closing
// quote, or the text's end.

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Calls `token(begin, end)` for every number outside strings, in order, until it returns false.
template <class Visit> void EachNumber(std::string_view text, Visit&& token) {
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '"') {
      i = AfterString(text, i);
      continue;
    }
    if (c == '-' || IsDigit(c)) {
      std::size_t end = i + 1;
      while (end < text.size() && (IsDigit(text[end]) || text[end] == '.' || text[end] == 'e' ||
                                   text[end] == 'E' || text[end] == '+' || text[end] == '-')) {
        ++end;
      }
      if (!token(i, end)) {
        return;
      }
      i = end;
      continue;
    }
    ++i;
  }
}

// Integers beyond 64 bits rewritten as the same value in float form: the reader refuses them,
// and the game reads no JSON number, so a story with one in a member of the tool's own (a
// position, an id) must still load. Nothing when the text has none.
std::optional<std::string> WidenHugeIntegers(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  EachNumber(text, [&](std::size_t begin, std::size_t end) {
    std::string_view token = text.substr(begin, end - begin);
    bool integer = token.find_first_of(".eE") == std::string_view::npos;
    std::size_t digits = token.size() - (token.front() == '-' ? 1 : 0);
    if (integer && digits >= 19) { // 19 digits may already pass the 64-bit limits
      out.append(text.substr(copied, end - copied)).append(".0");
      copied = end;
    }
    return true;
  });
  if (copied == 0) {
    return std::nullopt;
  }
  out.append(text.substr(copied));
  return out;
}

// Where the reader's own limits stop it (nesting depth, a number it cannot read), for a message
// with a line and a column when the slower reader accepts the text.
std::optional<std::size_t> LocateReaderLimit(std::string_view text, simdjson::error_code code) {
  if (code == simdjson::DEPTH_ERROR) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '"') {
        i = AfterString(text, i) - 1;
      } else if (c == '[' || c == '{') {
        if (++depth > simdjson::DEFAULT_MAX_DEPTH) {
          return i;
        }
      } else if ((c == ']' || c == '}') && depth > 0) {
        --depth;
      }
    }
    return std::nullopt;
  }
  std::optional<std::size_t> found;
  dom::parser probe;
  EachNumber(text, [&](std::size_t begin, std::size_t end) {
    dom::element ignored;
    if (probe.parse(text.substr(begin, end - begin)).get(ignored) != simdjson::SUCCESS) {
      found = begin;
      return false;
    }
    return true;
  });
  return found;
}

void Locate(std::string_view text, simdjson::error_code code, ParseError& error) {
  PositionFinder finder;
  nlohmann::json::sax_parse(text, &finder, nlohmann::json::input_format_t::json, true, true);
  if (finder.position) {
    // The reported position counts the characters read, the faulty one included.
    error.PlaceAt(text, *finder.position > 0 ? *finder.position - 1 : 0);
    return;
  }
  if (auto limit = LocateReaderLimit(text, code)) {
    error.PlaceAt(text, *limit);
    return;
  }
  error.PlaceAt(text, text.size()); // nothing better known: where the reader gave up
}

std::string Explain(simdjson::error_code code) {
  std::string message = simdjson::error_message(code);
  // The reader's messages start with the code's name ("TAPE_ERROR: ...").
  const std::size_t colon = message.find(": ");
  if (colon != std::string::npos && colon < 32) {
    message.erase(0, colon + 2);
  }
  return message;
}

} // namespace

struct Document::Impl {
  std::unique_ptr<dom::parser> parser;
  dom::element root;

  ~Impl() {
    if (parser) {
      ReturnParser(std::move(parser));
    }
  }
};

Document::Document(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
Document::~Document() = default;

namespace {

std::unique_ptr<dom::parser> ParseInto(const char* data, std::size_t size, bool padded,
                                       dom::element& root, ParseError& error) {
  std::unique_ptr<dom::parser> parser = TakeParser();
  const std::string_view text(data, size);
  simdjson::error_code code = parser->parse(data, size, !padded).get(root);
  if (code == simdjson::NUMBER_ERROR) {
    if (std::optional<std::string> widened = WidenHugeIntegers(text)) {
      // The tree keeps copies of its strings, so the widened text need not outlive the parse.
      const std::string& wide = *widened;
      if (parser->parse(wide.data(), wide.size(), true).get(root) == simdjson::SUCCESS) {
        return parser;
      }
    }
  }
  if (code != simdjson::SUCCESS) {
    error = ParseError{.message = Explain(code)};
    Locate(text, code, error);
    ReturnParser(std::move(parser));
    return nullptr;
  }
  return parser;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) {
    text.remove_prefix(ByteOrderMark.size());
  }
  return text;
}

} // namespace

std::unique_ptr<Document> Document::Parse(const std::string& text, ParseError& error) {
  const std::string_view body = WithoutByteOrderMark(text);
  const bool padded = text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING;
  auto impl = std::make_unique<Impl>();
  impl->parser = ParseInto(body.data(), body.size(), padded, impl->root, error);
  if (!impl->parser) {
    return nullptr;
  }
  return std::unique_ptr<Document>(new Document(std::move(impl)));
}

std::unique_ptr<Document> Document::Parse(std::string_view text, ParseError& error) {
  const std::string_view body = WithoutByteOrderMark(text);
  auto impl = std::make_unique<Impl>();
  impl->parser = ParseInto(body.data(), body.size(), false, impl->root, error);
  if (!impl->parser) {
    return nullptr;
  }
  return std::unique_ptr<Document>(new Document(std::move(impl)));
}

std::unique_ptr<Document> Document::ParseInPlace(std::string_view text, ParseError& error) {
  const std::string_view body = WithoutByteOrderMark(text);
  auto impl = std::make_unique<Impl>();
  impl->parser = ParseInto(body.data(), body.size(), true, impl->root, error);
  if (!impl->parser) {
    return nullptr;
  }
  return std::unique_ptr<Document>(new Document(std::move(impl)));
}

Node Document::Root() const {
  return Access::Make(impl->root);
}

// A value read on its own may nest this much less than a whole document: it sits inside the
// root object and, for the elements of an array, the array (with room to spare).
constexpr std::size_t OwnValueDepth = simdjson::DEFAULT_MAX_DEPTH - 8;

struct Reader::Impl {
  dom::parser parser;
  bool ready = false;
};

Reader::Reader() : impl(std::make_unique<Impl>()) {}
Reader::~Reader() = default;

Node Reader::ReadInPlace(std::string_view text) {
  if (!impl->ready) {
    if (impl->parser.allocate(std::max<std::size_t>(text.size(), 4096), OwnValueDepth) !=
        simdjson::SUCCESS) {
      return Node();
    }
    impl->ready = true;
  }
  dom::element root;
  if (impl->parser.parse(text.data(), text.size(), false).get(root) != simdjson::SUCCESS) {
    return Node();
  }
  return Access::Make(root);
}

namespace {

// What a scan of JSON text carries from one block of bytes to the next.
struct Scan {
  std::size_t depth = 0;    // open brackets
  bool inString = false;    // the next byte is inside a string
  bool nextEscaped = false; // the next byte follows a backslash that escapes it

  // The bytes that a backslash escapes, given the block's backslashes: each backslash that is
  // not itself escaped escapes the byte after it.
  std::uint64_t Escaped(std::uint64_t backslashes) {
    std::uint64_t escaped = nextEscaped ? 1 : 0;
    nextEscaped = false;
    for (std::uint64_t open = backslashes & ~escaped; open != 0; open &= ~escaped) {
      const auto bit = static_cast<unsigned>(__builtin_ctzll(open));
      open &= open - 1;
      if (bit == 63) {
        nextEscaped = true;
        break;
      }
      escaped |= std::uint64_t{1} << (bit + 1);
    }
    return escaped;
  }

  // The bytes inside strings, given the block's unescaped quotes: from an opening quote up to
  // the byte before its closing quote.
  std::uint64_t InString(std::uint64_t quotes) {
    std::uint64_t inside = quotes;
    for (unsigned shift = 1; shift < 64; shift *= 2) {
      inside ^= inside << shift;
    }
    if (inString) {
      inside = ~inside;
    }
    inString = (inside >> 63) != 0;
    return inside;
  }
};

#if defined(__SSE2__)
// Sixty-four bytes as bit masks, bit i for byte i.
struct Block {
  std::uint64_t quotes = 0;
  std::uint64_t backslashes = 0;
  std::uint64_t opening = 0; // "[" and "{"
  std::uint64_t closing = 0; // "]" and "}"
};

std::uint64_t Marks(__m128i chunk, char c, unsigned part) {
  const int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(c)));
  return static_cast<std::uint64_t>(static_cast<unsigned>(bits)) << (16 * part);
}

[[gnu::always_inline]] inline Block Classify(const char* bytes) {
  Block block;
  // "[" and "]" differ from "{" and "}" only in the bit 0x20.
  const __m128i fold = _mm_set1_epi8(0x20);
  for (unsigned part = 0; part < 4; ++part) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    const __m128i folded = _mm_or_si128(chunk, fold);
    block.quotes |= Marks(chunk, '"', part);
    block.backslashes |= Marks(chunk, '\\', part);
    block.opening |= Marks(folded, '{', part);
    block.closing |= Marks(folded, '}', part);
  }
  return block;
}

// Set bits, without the instruction that not every processor of this kind has.
std::size_t Ones(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<std::size_t>((bits * 0x0101010101010101ULL) >> 56);
}
#endif

// Delimits the values of a document without reading them: strings are skipped by their quotes,
// arrays and objects by their brackets. Anything it does not expect ends the split; whatever it
// delimits must still be read by a Reader, which checks it.
class Delimiter {
public:
  explicit Delimiter(std::string_view text) : text(text) {}

  bool Done() const { return at == text.size(); }

  // For text that comes in pieces: the text now at hand, and where reading goes on in it.
  void Reset(std::string_view now, std::size_t from) {
    text = now;
    at = from;
  }
  std::size_t At() const { return at; }
  // Whether a step since the last ClearEnd looked at the end of the text at hand: with more text
  // after it, the step may read differently.
  bool HitEnd() const { return hitEnd; }
  void ClearEnd() { hitEnd = false; }

  void SkipBlanks() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) {
      ++at;
    }
    hitEnd = hitEnd || at >= text.size();
  }

  // Takes `c` after blanks.
  bool Take(char c) {
    SkipBlanks();
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  }

  // A key without escapes (any other key ends the split), after blanks: its text, and the key
  // with its quotes for a Reader to check.
  bool Key(std::string_view& key, std::string_view& quoted) {
    SkipBlanks();
    if (at >= text.size() || text[at] != '"') {
      return false;
    }
    const std::size_t start = at + 1;
    const std::size_t end = EndOfString(start);
    hitEnd = hitEnd || end == Nowhere;
    if (end == Nowhere || text.substr(start, end - start).find('\\') != std::string_view::npos) {
      return false;
    }
    key = text.substr(start, end - start);
    quoted = text.substr(at, end + 1 - at);
    at = end + 1;
    return true;
  }

  // The text of the next value, after blanks: a string, an array or object with everything in
  // it, or anything else up to the next blank, comma or closing bracket.
  bool Value(std::string_view& value) {
    SkipBlanks();
    const std::size_t start = at;
    if (at >= text.size()) {
      return false;
    }
    const char c = text[at];
    if (c == '"') {
      const std::size_t end = EndOfString(at + 1);
      if (end == Nowhere) {
        hitEnd = true;
        return false;
      }
      at = end + 1;
    } else if (c == '[' || c == '{') {
      if (!SkipContainer()) {
        hitEnd = true; // it fails only where the text at hand ends
        return false;
      }
    } else {
      while (at < text.size() && !IsBlank(text[at]) && text[at] != ',' && text[at] != ']' &&
             text[at] != '}') {
        ++at;
      }
      hitEnd = hitEnd || at >= text.size();
    }
    if (at == start) {
      return false;
    }
    value = text.substr(start, at - start);
    return true;
  }

private:
  static constexpr std::size_t Nowhere = std::string_view::npos;

  static bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

  // From an opening bracket to just past the bracket that closes it, strings skipped whole.
  // Sixty-four bytes at a time: which of them are quotes, backslashes and brackets, which of the
  // quotes are escaped, which bytes lie inside strings, and only then the brackets one by one,
  // and only in a block where the depth could come back to zero.
  bool SkipContainer() {
    Scan scan;
    std::size_t i = at;
#if defined(__SSE2__)
    for (; i + 64 <= text.size(); i += 64) {
      const Block block = Classify(text.data() + i);
      const std::uint64_t escaped = scan.Escaped(block.backslashes);
      const std::uint64_t inString = scan.InString(block.quotes & ~escaped);
      const std::uint64_t opening = block.opening & ~inString;
      const std::uint64_t closing = block.closing & ~inString;
      if (closing == 0) {
        scan.depth += Ones(opening);
        continue;
      }
      if (const std::size_t closings = Ones(closing); scan.depth > closings) {
        scan.depth += Ones(opening) - closings;
        continue;
      }
      for (std::uint64_t brackets = opening | closing; brackets != 0; brackets &= brackets - 1) {
        const auto bit = static_cast<unsigned>(__builtin_ctzll(brackets));
        if ((opening >> bit & 1) != 0) {
          ++scan.depth;
        } else if (--scan.depth == 0) {
          at = i + bit + 1;
          return true;
        }
      }
    }
#endif
    // The rest byte by byte, from the same state.
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (scan.nextEscaped) {
        scan.nextEscaped = false;
      } else if (scan.inString) {
        scan.nextEscaped = c == '\\';
        scan.inString = c != '"';
      } else if (c == '"') {
        scan.inString = true;
      } else if (c == '[' || c == '{') {
        ++scan.depth;
      } else if ((c == ']' || c == '}') && --scan.depth == 0) {
        at = i + 1;
        return true;
      }
    }
    return false;
  }

  // The closing quote of a string whose text starts at `from`: the next quote that no backslash
  // escapes. Most of a story is the text of strings, so it is searched a block at a time.
  std::size_t EndOfString(std::size_t from) const {
    std::size_t i = from;
    while (true) {
      i = NextQuoteOrBackslash(i);
      if (i >= text.size()) {
        return Nowhere;
      }
      if (text[i] == '"') {
        return i;
      }
      i += 2; // the backslash and the character it escapes
    }
  }

  std::size_t NextQuoteOrBackslash(std::size_t i) const {
#if defined(__SSE2__)
    for (; i + 64 <= text.size(); i += 64) {
      const Block block = Classify(text.data() + i);
      if (const std::uint64_t marks = block.quotes | block.backslashes; marks != 0) {
        return i + static_cast<std::size_t>(__builtin_ctzll(marks));
      }
    }
#endif
    while (i < text.size() && text[i] != '"' && text[i] != '\\') {
      ++i;
    }
    return i;
  }

  std::string_view text;
  std::size_t at = 0;
  bool hitEnd = false;
};

} // namespace

namespace {

// The split over `document`: `step(op)` runs one step of the delimiting (and, for text that
// comes in pieces, runs it again over more text when it looked at the end of the text at hand);
// `element(value)` gets each element's text.
template <class Step, class Element>
bool Split(Delimiter& document, std::string_view key, Step step, Element element) {
  bool found = false;
  Reader others;
  if (!step([&] { return document.Take('{'); })) {
    return false;
  }
  bool first = true;
  while (!step([&] { return document.Take('}'); })) {
    std::string_view name;
    std::string_view quoted;
    const bool named = step([&] {
      return (first || document.Take(',')) && document.Key(name, quoted) &&
             !others.ReadInPlace(quoted).IsMissing();
    });
    // A key must also be a valid string (its characters, its encoding).
    const bool isKey = named && !found && name == key;
    if (!named || !step([&] { return document.Take(':'); })) {
      return false;
    }
    first = false;
    if (isKey) {
      found = true;
      if (!step([&] { return document.Take('['); })) {
        return false;
      }
      for (bool firstElement = true; !step([&] { return document.Take(']'); });
           firstElement = false) {
        std::string_view value;
        if (!step([&] { return (firstElement || document.Take(',')) && document.Value(value); })) {
          return false;
        }
        element(value);
      }
      continue;
    }
    std::string_view value;
    if (!step([&] { return document.Value(value) && !others.ReadInPlace(value).IsMissing(); })) {
      return false;
    }
  }
  step([&] {
    document.SkipBlanks();
    return true;
  });
  return found && document.Done();
}

// A piece of a document read in pieces, with the reader's padding after what it holds.
struct Piece {
  std::unique_ptr<char[]> bytes;
  std::size_t capacity = 0;
};

} // namespace

bool SplitRootArray(std::string_view text, std::string_view key,
                    const std::function<void(std::string_view)>& element) {
  Delimiter document(WithoutByteOrderMark(text));
  return Split(
      document, key, [](const auto& op) { return op(); },
      [&](std::string_view value) { element(value); });
}

bool SplitRootArray(const ReadPiece& read, std::string_view key, const PieceElement& element,
                    std::size_t pieceSize) {
  Delimiter document({});
  std::shared_ptr<Piece> piece;
  std::size_t filled = 0;
  bool ended = false;
  bool failed = false;
  // The text from `mark` on moves to the front of a piece and more is read after it: into the
  // same piece when no element's reader holds it, else into a new one (twice as large when what
  // is kept fills half of it: one element longer than a piece). True when the text at hand was
  // moved, even if nothing more came (the step then runs again over it, at the end for good);
  // false once the end was met.
  const auto refill = [&](std::size_t mark) {
    if (ended) {
      return false;
    }
    const std::size_t keep = filled - mark;
    std::size_t capacity = piece ? piece->capacity : std::max<std::size_t>(pieceSize, 1);
    if (keep > capacity / 2) {
      capacity *= 2;
    }
    if (!piece || piece.use_count() > 1 || capacity != piece->capacity) {
      auto fresh = std::make_shared<Piece>();
      fresh->bytes.reset(new char[capacity + Padding]);
      fresh->capacity = capacity;
      if (keep > 0) {
        std::memcpy(fresh->bytes.get(), piece->bytes.get() + mark, keep);
      }
      piece = std::move(fresh);
    } else if (keep > 0 && mark > 0) {
      std::memmove(piece->bytes.get(), piece->bytes.get() + mark, keep);
    }
    filled = keep;
    while (filled < capacity) {
      const std::ptrdiff_t got = read(piece->bytes.get() + filled, capacity - filled);
      if (got <= 0) {
        failed = got < 0;
        ended = true;
        break;
      }
      filled += static_cast<std::size_t>(got);
    }
    std::memset(piece->bytes.get() + filled, 0, Padding);
    document.Reset({piece->bytes.get(), filled}, 0);
    return true;
  };
  // Enough at hand to see a byte order mark.
  for (bool more = refill(0); more && filled < 3;) {
    more = refill(0);
  }
  if (failed) {
    return false;
  }
  if (WithoutByteOrderMark({piece->bytes.get(), filled}).size() != filled) {
    document.Reset({piece->bytes.get(), filled}, 3);
  }
  const auto step = [&](const auto& op) {
    while (true) {
      const std::size_t mark = document.At();
      document.ClearEnd();
      const bool ok = op();
      if (!document.HitEnd() || !refill(mark)) {
        return ok;
      }
    }
  };
  const bool split = Split(document, key, step, [&](std::string_view value) {
    element(value, std::shared_ptr<const void>(piece, piece->bytes.get()));
  });
  return split && !failed;
}

} // namespace Orvanel::Platform::Json
