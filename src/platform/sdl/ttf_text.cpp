#include "platform/sdl/ttf_text.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

namespace Orvanel::Platform::Sdl {
namespace {

constexpr char32_t Replacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Length of the UTF-8 sequence starting at `lead` (the text is ours, so it is well formed).
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xF0) {
    return 4;
  }
  return lead >= 0xE0 ? 3 : 2;
}

class LineBreaker {
public:
  LineBreaker(TTF_Font* font, float wrapWidth) : font(font), wrapWidth(wrapWidth) {}

  float Width(const std::string& text) const {
    if (text.empty()) {
      return 0;
    }
    int w = 0;
    int h = 0;
    TTF_SizeUTF8(font, text.c_str(), &w, &h);
    return static_cast<float>(w);
  }

  void Paragraph(const std::string& paragraph, TextLayout& out) {
    if (wrapWidth <= 0 || Width(paragraph) <= wrapWidth) {
      Emit(paragraph, out);
      return;
    }
    std::string line;
    std::size_t position = 0;
    while (position < paragraph.size()) {
      std::size_t wordStart = paragraph.find_first_not_of(' ', position);
      if (wordStart == std::string::npos) {
        break; // trailing spaces hang past the edge
      }
      std::size_t wordEnd = std::min(paragraph.find(' ', wordStart), paragraph.size());
      std::string spaces = paragraph.substr(position, wordStart - position);
      std::string word = paragraph.substr(wordStart, wordEnd - wordStart);
      position = wordEnd;
      std::string candidate = line;
      candidate.append(spaces).append(word);
      if (Width(candidate) <= wrapWidth) {
        line = std::move(candidate);
        continue;
      }
      // Spaces before the first word of a paragraph are indentation; between words they go
      // with the break.
      std::string next = line.empty() ? spaces + word : word;
      if (!line.empty()) {
        Emit(line, out);
      }
      line = BreakLongWord(next, out);
    }
    if (!line.empty() || out.lines.empty()) {
      Emit(line, out);
    }
  }

private:
  // Emits the leading parts of a word too wide for a line; returns what is left of it. Each part
  // is the longest that fits (at least one character), measured from where the last one ended:
  // the rest of the word is never measured whole, which made a long run quadratic.
  std::string BreakLongWord(const std::string& word, TextLayout& out) {
    std::size_t start = 0;
    while (true) {
      std::size_t end = start;
      while (end < word.size()) {
        const std::size_t n = SequenceLength(static_cast<unsigned char>(word[end]));
        if (end > start && Width(word.substr(start, end + n - start)) > wrapWidth) {
          break;
        }
        end += n;
      }
      if (end >= word.size()) {
        return word.substr(start); // fits, or a single character wider than the line
      }
      Emit(word.substr(start, end - start), out);
      start = end;
    }
  }

  void Emit(const std::string& line, TextLayout& out) const {
    out.lines.push_back(line);
    out.widths.push_back(Width(line));
  }

  TTF_Font* font;
  float wrapWidth;
};

} // namespace

FontBook::FontBook(std::filesystem::path regular, std::filesystem::path bold)
    : files{std::move(regular), std::move(bold)} {}

std::unique_ptr<FontBook> FontBook::Open(const std::filesystem::path& regular,
                                         const std::filesystem::path& bold, std::string& error) {
  if (TTF_Init() != 0) {
    error = std::string("The font library could not start: ") + TTF_GetError();
    return nullptr;
  }
  std::unique_ptr<FontBook> book(new FontBook(regular, bold));
  for (int face = 0; face < 2; ++face) {
    book->probes[face] = TTF_OpenFont(book->files[face].c_str(), 32);
    if (book->probes[face] == nullptr) {
      error = "The font " + book->files[face].string() + " could not be opened: " + TTF_GetError();
      return nullptr;
    }
  }
  book->missing = book->Provided(Replacement) ? Replacement : U'?';
  return book;
}

FontBook::~FontBook() {
  for (auto& [key, face] : faces) {
    TTF_CloseFont(face);
  }
  for (TTF_Font* probe : probes) {
    if (probe != nullptr) {
      TTF_CloseFont(probe);
    }
  }
  TTF_Quit();
}

TTF_Font* FontBook::Get(bool bold, int pixelSize) {
  auto key = std::make_pair(bold, pixelSize);
  if (auto found = faces.find(key); found != faces.end()) {
    return found->second;
  }
  // A resized window or a scale tween asks for many sizes; keep the set small. (A face got
  // earlier is used before the next Get, so closing them all here is safe.)
  if (faces.size() >= 64) {
    for (auto& [k, face] : faces) {
      TTF_CloseFont(face);
    }
    faces.clear();
  }
  TTF_Font* face = TTF_OpenFont(files[bold ? 1 : 0].c_str(), pixelSize);
  if (face != nullptr) {
    faces.emplace(key, face);
  }
  return face;
}

bool FontBook::Provided(char32_t c) {
  if (auto found = coverage.find(c); found != coverage.end()) {
    return found->second;
  }
  bool provided = TTF_GlyphIsProvided32(probes[0], static_cast<Uint32>(c)) != 0 &&
                  TTF_GlyphIsProvided32(probes[1], static_cast<Uint32>(c)) != 0;
  coverage.emplace(c, provided);
  return provided;
}

std::string FontBook::Displayable(std::u16string_view paragraph) {
  std::string out;
  out.reserve(paragraph.size());
  for (std::size_t i = 0; i < paragraph.size();) {
    char32_t c = paragraph[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < paragraph.size() && paragraph[i] >= 0xDC00 &&
        paragraph[i] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (paragraph[i++] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = Replacement;
    }
    if (c == U'\t') {
      c = U' ';
    }
    if (IsControl(c)) {
      continue;
    }
    if (!Provided(c)) {
      if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0) {
        continue; // joiners, variation selectors: nothing to draw
      }
      c = missing;
    }
    AppendUtf8(out, c);
  }
  return out;
}

TextLayout LayOutText(FontBook& book, std::u16string_view text, float fontSize, float wrapWidth,
                      bool bold) {
  TextLayout layout;
  TTF_Font* font = book.Get(bold, PixelSize(fontSize));
  if (font == nullptr) {
    return layout;
  }
  // The face is opened at the rounded size: scale its metrics to the exact one.
  float unit = fontSize / static_cast<float>(PixelSize(fontSize));
  layout.lineHeight = static_cast<float>(TTF_FontLineSkip(font)) * unit;
  LineBreaker breaker(font, wrapWidth / unit);
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(u'\n', start);
    std::u16string_view paragraph = text.substr(
        start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == u'\r') {
      paragraph.remove_suffix(1);
    }
    TextLayout part;
    breaker.Paragraph(book.Displayable(paragraph), part);
    for (std::size_t i = 0; i < part.lines.size(); ++i) {
      layout.lines.push_back(std::move(part.lines[i]));
      layout.widths.push_back(part.widths[i] * unit);
    }
    if (end == std::u16string_view::npos) {
      break;
    }
    start = end + 1;
  }
  float widest = 0;
  for (float w : layout.widths) {
    widest = std::max(widest, w);
  }
  layout.size = {widest, layout.lineHeight * static_cast<float>(layout.lines.size())};
  return layout;
}

std::vector<char32_t> LineBound::Known() {
  std::vector<char32_t> known;
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    known.push_back(c);
  }
  for (char32_t c = 0xA0; c < 0x100; ++c) {
    if (c != 0xAD) { // the soft hyphen draws nothing where it stands
      known.push_back(c);
    }
  }
  for (char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026}) {
    known.push_back(c);
  }
  return known;
}

namespace {

struct GlyphBox {
  int advance = 0;
  int minX = 0;
  int maxX = 0;
};

// The width of a string whose glyphs stand at the sum of the advances before them: from the
// leftmost ink (or the origin) to the rightmost ink (or the pen's end).
int PlacedWidth(const std::vector<GlyphBox>& glyphs) {
  long pen = 0;
  long right = 0;
  long left = 0;
  for (const GlyphBox& glyph : glyphs) {
    right = std::max(right, pen + glyph.maxX);
    left = std::min(left, pen + glyph.minX);
    pen += glyph.advance;
  }
  return static_cast<int>(std::max(right, pen) - left);
}

// A sequence of `n` symbols in which every ordered pair (a symbol twice included) follows
// one after the other somewhere: an Euler circuit of the complete graph with loops.
std::vector<std::size_t> EveryPair(std::size_t n) {
  std::vector<std::size_t> nextOut(n, 0);
  std::vector<std::size_t> stack{0};
  std::vector<std::size_t> circuit;
  circuit.reserve(n * n + 1);
  while (!stack.empty()) {
    const std::size_t at = stack.back();
    if (nextOut[at] < n) {
      stack.push_back(nextOut[at]++);
    } else {
      circuit.push_back(at);
      stack.pop_back();
    }
  }
  std::reverse(circuit.begin(), circuit.end());
  return circuit;
}

} // namespace

std::unique_ptr<LineBound> LineBound::Of(FontBook& book, float fontSize) {
  TTF_Font* regular = book.Get(false, PixelSize(fontSize));
  TTF_Font* bold = book.Get(true, PixelSize(fontSize));
  if (regular == nullptr || bold == nullptr) {
    return nullptr;
  }
  std::unique_ptr<LineBound> bound(new LineBound());
  std::fill(std::begin(bound->kind), std::end(bound->kind), Kind::Unknown);
  bound->unit = fontSize / static_cast<float>(PixelSize(fontSize));
  std::vector<char32_t> known;
  std::vector<GlyphBox> boxes;
  int right = 0;
  int left = 0;
  for (const char32_t c : Known()) {
    // What the text shows is what both faces draw, else it is replaced (see Displayable).
    if (TTF_GlyphIsProvided32(regular, c) == 0 || TTF_GlyphIsProvided32(bold, c) == 0) {
      continue;
    }
    GlyphBox box;
    int minY = 0;
    int maxY = 0;
    if (TTF_GlyphMetrics32(regular, c, &box.minX, &box.maxX, &minY, &maxY, &box.advance) != 0 ||
        box.advance < 0 || box.advance > 0x7FFF) {
      continue;
    }
    right = std::max(right, box.maxX - box.advance);
    left = std::max(left, -box.minX);
    known.push_back(c);
    boxes.push_back(box);
  }
  // Every pair of the characters, in strings of a few dozen, measured by the face and as placed
  // at their advances: any kerning, ligature or shaping between them shows as a difference.
  constexpr std::size_t Piece = 400;
  const std::vector<std::size_t> order = EveryPair(known.size());
  std::string text;
  std::vector<GlyphBox> glyphs;
  for (std::size_t start = 0; start + 1 < order.size(); start += Piece - 1) {
    text.clear();
    glyphs.clear();
    for (std::size_t k = start; k < std::min(order.size(), start + Piece); ++k) {
      AppendUtf8(text, known[order[k]]);
      glyphs.push_back(boxes[order[k]]);
    }
    int w = 0;
    int h = 0;
    if (TTF_SizeUTF8(regular, text.c_str(), &w, &h) != 0 || w != PlacedWidth(glyphs)) {
      return nullptr;
    }
  }
  for (std::size_t k = 0; k < known.size(); ++k) {
    bound->advance[known[k]] = static_cast<std::int16_t>(boxes[k].advance);
    bound->kind[known[k]] = known[k] == U' ' ? Kind::Blank : Kind::Drawn;
  }
  // Control characters are dropped from what is drawn; a tab is drawn as a blank.
  for (char32_t c = 0; c < 0xA0; c = c == 0x1F ? 0x7F : c + 1) {
    bound->kind[c] = Kind::Dropped;
  }
  bound->kind[U'\n'] = Kind::Break;
  if (bound->kind[U' '] == Kind::Blank) {
    bound->kind[U'\t'] = Kind::Blank;
    bound->advance[U'\t'] = bound->advance[U' '];
  }
  bound->reach = right + left;
  return bound;
}

// What the breaker sees of a paragraph: the sum of its advances and the widest word with the
// blanks before it; ended by a line break or the end of the text.
class LineBound::Paragraphs {
public:
  Paragraphs(const LineBound& bound, float wrapWidth)
      : bound(bound), wrap(wrapWidth / bound.unit) {} // as LayOutText hands it to the breaker

  // False when the character is not known.
  bool Add(char32_t c) {
    if (c >= TableSize) {
      return false;
    }
    const Kind kind = bound.kind[c];
    if (kind >= Kind::Blank) [[likely]] {
      // Blanks after a word begin the next group; written without branches, as blanks and
      // letters alternate too often to be guessed.
      const bool blank = kind == Kind::Blank;
      const std::int64_t advance = bound.advance[c];
      group = (blank && inWord) ? 0 : group;
      inWord = !blank;
      total += advance;
      group += advance;
      widest = std::max(widest, group);
      return true;
    }
    if (kind == Kind::Dropped) {
      return true; // it neither separates words nor takes room
    }
    return kind == Kind::Break && End();
  }

  // Ends the paragraph: false when its lines cannot be bounded.
  bool End() {
    if (wrap <= 0 || static_cast<double>(total + bound.reach) <= static_cast<double>(wrap)) {
      ++lines;
    } else {
      const double room = static_cast<double>(wrap) - static_cast<double>(bound.reach) -
                          static_cast<double>(widest);
      if (room <= 0) {
        return false;
      }
      lines += static_cast<std::size_t>(std::floor(static_cast<double>(total) / room)) + 1;
    }
    total = group = widest = 0;
    inWord = false;
    return true;
  }

  std::size_t Lines() const { return lines; }

private:
  const LineBound& bound;
  float wrap;
  std::size_t lines = 0;
  std::int64_t total = 0;
  std::int64_t group = 0;
  std::int64_t widest = 0;
  bool inWord = false;
};

std::optional<std::size_t> LineBound::MostLines(std::u16string_view text, float wrapWidth) const {
  Paragraphs paragraphs(*this, wrapWidth);
  for (const char16_t unit : text) {
    if (!paragraphs.Add(unit)) { // a surrogate is not in the table
      return std::nullopt;
    }
  }
  if (!paragraphs.End()) {
    return std::nullopt;
  }
  return paragraphs.Lines();
}

std::optional<std::size_t> LineBound::MostLines(std::string_view utf8, float wrapWidth) const {
  Paragraphs paragraphs(*this, wrapWidth);
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  // Only the shortest forms of characters below U+10000 are decoded: anything else is a
  // character the bound does not know.
  for (std::size_t i = 0; i < size;) {
    const unsigned lead = bytes[i];
    char32_t c = TableSize;
    if (lead < 0x80) {
      c = lead;
      i += 1;
    } else if (lead >= 0xC2 && lead < 0xE0 && i + 1 < size && (bytes[i + 1] & 0xC0U) == 0x80) {
      c = ((lead & 0x1FU) << 6) | (bytes[i + 1] & 0x3FU);
      i += 2;
    } else if (lead >= 0xE0 && lead < 0xF0 && i + 2 < size && (bytes[i + 1] & 0xC0U) == 0x80 &&
               (bytes[i + 2] & 0xC0U) == 0x80) {
      c = ((lead & 0x0FU) << 12) | ((bytes[i + 1] & 0x3FU) << 6) | (bytes[i + 2] & 0x3FU);
      c = c >= 0x800 ? c : TableSize;
      i += 3;
    }
    if (!paragraphs.Add(c)) {
      return std::nullopt;
    }
  }
  if (!paragraphs.End()) {
    return std::nullopt;
  }
  return paragraphs.Lines();
}

const TextLayout& LayoutCache::Get(FontBook& book, std::u16string_view text, float fontSize,
                                   float wrapWidth, bool bold) {
  for (const Entry& e : entries) {
    if (e.fontSize == fontSize && e.wrapWidth == wrapWidth && e.bold == bold && e.text == text) {
      return e.layout;
    }
  }
  if (entries.size() < Capacity) {
    entries.emplace_back();
    next = entries.size() - 1;
  }
  Entry& e = entries[next];
  next = (next + 1) % Capacity;
  e.text.assign(text);
  e.fontSize = fontSize;
  e.wrapWidth = wrapWidth;
  e.bold = bold;
  e.layout = LayOutText(book, text, fontSize, wrapWidth, bold);
  return e.layout;
}

} // namespace Orvanel::Platform::Sdl
