#include "platform/sdl/ttf_text.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/line_breaks.hpp"
#include "platform/markup.hpp"

namespace Orvanel::Platform::Sdl {
namespace {

constexpr char32_t Replacement = 0xFFFD;

// Each continuation byte carries six bits. U+00E9 takes the second branch: 0xE9 >> 6 is 3, which
// gives 0xC3, and the low six bits, 0x29, give 0xA9. Surrogates must not get here; Displayable has
// paired or replaced them before.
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

char32_t DecodeUtf8(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t n = SequenceLength(lead);
  char32_t c = n == 1 ? lead : lead & (0xFFU >> (n + 1));
  for (std::size_t k = 1; k < n && at + k < text.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3FU);
  }
  return c;
}

// A paragraph as it is drawn: displayable UTF-8, and for styled prose the face of each byte
// (else all in one face) and whether it is a rule.
struct FacedText {
  std::string utf8;
  bool styled = false;
  std::vector<std::uint8_t> faces;
  bool rule = false;

  int FaceAt(std::size_t byte, int uniform) const { return styled ? faces[byte] : uniform; }
};

// Lines are stretches of the paragraph; a width sums the widths of its stretches of one face,
// each measured as the book draws it (with the fallback face's glyphs where it lacks some).
class LineBreaker {
public:
  LineBreaker(FontBook& book, int pixelSize, int uniformFace, float wrapWidth)
      : book(book), pixelSize(pixelSize), uniformFace(uniformFace), wrapWidth(wrapWidth) {}

  float Width(const FacedText& p, std::size_t begin, std::size_t end) const {
    float width = 0;
    for (std::size_t from = begin; from < end;) {
      const int face = p.FaceAt(from, uniformFace);
      std::size_t to = from + 1;
      while (to < end && p.FaceAt(to, uniformFace) == face) {
        ++to;
      }
      width += static_cast<float>(book.Width(p.utf8.substr(from, to - from), face, pixelSize));
      from = to;
    }
    return width;
  }

  void Paragraph(const FacedText& p, TextLayout& out) {
    const std::string& text = p.utf8;
    if (p.rule) {
      out.lines.emplace_back();
      out.widths.push_back(0);
      out.stretches.emplace_back();
      out.rules.push_back(true);
      return;
    }
    if (wrapWidth <= 0 || Width(p, 0, text.size()) <= wrapWidth) {
      Emit(p, 0, text.size(), out);
      return;
    }
    // A word runs from a non-blank to the next place a line may break, without the blanks
    // there: blanks, hyphens, dashes and ideographs end words; closing punctuation does not.
    const std::vector<std::size_t> breaks = LineBreakOpportunities(text);
    const auto wordEndAfter = [&](std::size_t wordStart) {
      const auto next = std::upper_bound(breaks.begin(), breaks.end(), wordStart);
      std::size_t end = next == breaks.end() ? text.size() : *next;
      while (end > wordStart + 1 && text[end - 1] == ' ') {
        --end;
      }
      return end;
    };
    std::size_t lineBegin = 0;
    std::size_t lineEnd = 0;
    bool lineEmpty = true;
    std::size_t position = 0;
    while (position < text.size()) {
      std::size_t wordStart = text.find_first_not_of(' ', position);
      if (wordStart == std::string::npos) {
        break; // trailing spaces hang past the edge
      }
      std::size_t wordEnd = wordEndAfter(wordStart);
      // Spaces before the first word of a paragraph are indentation; between words they go
      // with the break.
      const std::size_t candidate = lineEmpty ? position : lineBegin;
      if (Width(p, candidate, wordEnd) <= wrapWidth) {
        lineBegin = candidate;
        lineEnd = wordEnd;
        lineEmpty = false;
        position = wordEnd;
        continue;
      }
      const std::size_t next = lineEmpty ? position : wordStart;
      if (!lineEmpty) {
        Emit(p, lineBegin, lineEnd, out);
      }
      lineBegin = BreakLongWord(p, next, wordEnd, out);
      lineEnd = wordEnd;
      lineEmpty = lineBegin == lineEnd;
      position = wordEnd;
    }
    if (!lineEmpty || out.lines.empty()) {
      Emit(p, lineBegin, lineEnd, out);
    }
  }

private:
  // Emits the leading parts of a word too wide for a line; returns where the rest begins. Each
  // part is the longest that fits (at least one character), measured from where the last one
  // ended: the rest of the word is never measured whole, which made a long run quadratic.
  std::size_t BreakLongWord(const FacedText& p, std::size_t begin, std::size_t end,
                            TextLayout& out) {
    std::size_t start = begin;
    while (true) {
      std::size_t stop = start;
      while (stop < end) {
        const std::size_t n = SequenceLength(static_cast<unsigned char>(p.utf8[stop]));
        if (stop > start && Width(p, start, stop + n) > wrapWidth) {
          break;
        }
        stop += n;
      }
      if (stop >= end) {
        return start; // fits, or a single character wider than the line
      }
      Emit(p, start, stop, out);
      start = stop;
    }
  }

  void Emit(const FacedText& p, std::size_t begin, std::size_t end, TextLayout& out) const {
    out.lines.push_back(p.utf8.substr(begin, end - begin));
    out.widths.push_back(Width(p, begin, end));
    if (!p.styled) {
      return;
    }
    std::vector<TextLayout::Stretch> stretches;
    for (std::size_t i = begin; i < end; ++i) {
      if (stretches.empty() || stretches.back().face != p.faces[i]) {
        stretches.push_back({0, p.faces[i]});
      }
      ++stretches.back().bytes;
    }
    out.stretches.push_back(std::move(stretches));
    out.rules.push_back(false);
  }

  FontBook& book;
  int pixelSize;
  int uniformFace;
  float wrapWidth;
};

} // namespace

FontBook::FontBook(std::filesystem::path regular, std::filesystem::path bold)
    : files{std::move(regular), std::move(bold)} {}

std::unique_ptr<FontBook> FontBook::Open(const std::filesystem::path& regular,
                                         const std::filesystem::path& bold, std::string& error,
                                         const std::filesystem::path& italic,
                                         const std::filesystem::path& boldItalic) {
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
  book->italics[0] = italic;
  book->italics[1] = boldItalic;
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

TTF_Font* FontBook::Get(int face, int pixelSize) {
  auto key = std::make_pair(face, pixelSize);
  if (auto found = faces.find(key); found != faces.end()) {
    return found->second;
  }
  // A resized window or a scale tween asks for many sizes; keep the set small. (A face got
  // earlier is used before the next Get, so closing them all here is safe.)
  if (faces.size() >= 64) {
    for (auto& [k, open] : faces) {
      TTF_CloseFont(open);
    }
    faces.clear();
  }
  const int upright = (face & Face::Bold) != 0 ? 1 : 0;
  int style = (face & Face::Underline) != 0 ? TTF_STYLE_UNDERLINE : TTF_STYLE_NORMAL;
  TTF_Font* font = nullptr;
  if ((face & Face::Italic) != 0 && !italics[upright].empty()) {
    font = TTF_OpenFont(italics[upright].c_str(), pixelSize);
  }
  if (font == nullptr) {
    font = TTF_OpenFont(files[upright].c_str(), pixelSize);
    style |= (face & Face::Italic) != 0 ? TTF_STYLE_ITALIC : TTF_STYLE_NORMAL; // slanted
  }
  if (font != nullptr) {
    TTF_SetFontStyle(font, style);
    faces.emplace(key, font);
  }
  return font;
}

// A character counts only if both faces have it, so the displayable text is the same for regular
// and bold. The answer is kept per character, as the probes do not change while the book lives.
bool FontBook::Provided(char32_t c) {
  if (auto found = coverage.find(c); found != coverage.end()) {
    return found->second;
  }
  bool provided = TTF_GlyphIsProvided32(probes[0], static_cast<Uint32>(c)) != 0 &&
                  TTF_GlyphIsProvided32(probes[1], static_cast<Uint32>(c)) != 0;
  coverage.emplace(c, provided);
  return provided;
}

bool FontBook::Drawn(char32_t c) {
  return Provided(c) || (fallback && fallback->Provided(c));
}

std::vector<FontBook::Run> FontBook::Runs(const std::string& line, int face, int pixelSize) {
  std::vector<Run> runs;
  TTF_Font* own = Get(face, pixelSize);
  TTF_Font* other = fallback ? fallback->Get(face, pixelSize) : nullptr;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n = SequenceLength(static_cast<unsigned char>(line[i]));
    const char32_t c = DecodeUtf8(line, i);
    // A character neither face draws is the replacement, drawn by this book's face.
    TTF_Font* font = (other != nullptr && !Provided(c) && fallback->Provided(c)) ? other : own;
    if (runs.empty() || runs.back().face != font) {
      runs.push_back({font, {}});
    }
    runs.back().text.append(line, i, n);
    i += n;
  }
  return runs;
}

int FontBook::Width(const std::string& line, int face, int pixelSize) {
  int width = 0;
  for (const Run& run : Runs(line, face, pixelSize)) {
    int w = 0;
    int h = 0;
    if (run.face != nullptr && TTF_SizeUTF8(run.face, run.text.c_str(), &w, &h) == 0) {
      width += w;
    }
  }
  return width;
}

SDL_Surface* FontBook::Draw(const std::string& line, int face, int pixelSize, SDL_Color ink) {
  std::vector<Run> runs = Runs(line, face, pixelSize);
  if (runs.size() == 1) {
    return runs[0].face == nullptr ? nullptr
                                   : TTF_RenderUTF8_Blended(runs[0].face, line.c_str(), ink);
  }
  struct Piece {
    SDL_Surface* surface;
    int y;
  };
  std::vector<Piece> pieces;
  int ascent = 0;
  for (const Run& run : runs) {
    ascent = std::max(ascent, run.face != nullptr ? TTF_FontAscent(run.face) : 0);
  }
  int width = 0;
  int height = 0;
  for (const Run& run : runs) {
    if (run.face == nullptr) {
      continue;
    }
    if (SDL_Surface* surface = TTF_RenderUTF8_Blended(run.face, run.text.c_str(), ink)) {
      const int y = ascent - TTF_FontAscent(run.face); // on the highest face's baseline
      pieces.push_back({surface, y});
      width += surface->w;
      height = std::max(height, y + surface->h);
    }
  }
  SDL_Surface* joined =
      width > 0 ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)
                : nullptr;
  int x = 0;
  for (const Piece& piece : pieces) {
    if (joined != nullptr) {
      SDL_SetSurfaceBlendMode(piece.surface, SDL_BLENDMODE_NONE); // the pixels as drawn
      SDL_Rect at{x, piece.y, piece.surface->w, piece.surface->h};
      SDL_BlitSurface(piece.surface, nullptr, joined, &at);
    }
    x += piece.surface->w;
    SDL_FreeSurface(piece.surface);
  }
  return joined;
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
    if (!Drawn(c)) {
      if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0) {
        continue; // joiners, variation selectors: nothing to draw
      }
      c = missing;
    }
    AppendUtf8(out, c);
  }
  return out;
}

namespace {

// Paragraphs broken into lines at the size of the font; the line height is that of `uniformFace`.
TextLayout LayOut(FontBook& book, const std::vector<FacedText>& paragraphs, float fontSize,
                  float wrapWidth, int uniformFace) {
  TextLayout layout;
  TTF_Font* font = book.Get(uniformFace, PixelSize(fontSize));
  if (font == nullptr) {
    return layout;
  }
  // The face is opened at the rounded size: scale its metrics to the exact one.
  float unit = fontSize / static_cast<float>(PixelSize(fontSize));
  layout.lineHeight = static_cast<float>(TTF_FontLineSkip(font)) * unit;
  LineBreaker breaker(book, PixelSize(fontSize), uniformFace, wrapWidth / unit);
  for (const FacedText& paragraph : paragraphs) {
    const std::size_t first = layout.lines.size();
    breaker.Paragraph(paragraph, layout);
    for (std::size_t i = first; i < layout.widths.size(); ++i) {
      layout.widths[i] *= unit;
    }
  }
  float widest = 0;
  for (float w : layout.widths) {
    widest = std::max(widest, w);
  }
  layout.size = {widest, layout.lineHeight * static_cast<float>(layout.lines.size())};
  return layout;
}

std::u16string_view WithoutCarriageReturn(std::u16string_view paragraph) {
  if (!paragraph.empty() && paragraph.back() == u'\r') {
    paragraph.remove_suffix(1);
  }
  return paragraph;
}

} // namespace

TextLayout LayOutText(FontBook& book, std::u16string_view text, float fontSize, float wrapWidth,
                      bool bold) {
  std::vector<FacedText> paragraphs;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(u'\n', start);
    std::u16string_view paragraph = text.substr(
        start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    paragraphs.push_back({.utf8 = book.Displayable(WithoutCarriageReturn(paragraph))});
    if (end == std::u16string_view::npos) {
      break;
    }
    start = end + 1;
  }
  return LayOut(book, paragraphs, fontSize, wrapWidth, bold ? Face::Bold : 0);
}

TextLayout LayOutProse(FontBook& book, std::u16string_view text, float fontSize, float wrapWidth) {
  std::vector<FacedText> paragraphs(1, FacedText{.styled = true});
  for (const StyledRun& run : ReadMarkup(text)) {
    if (run.rule) {
      paragraphs.back().rule = true; // the markup stands a rule on a line of its own
      continue;
    }
    const int face = (run.style.bold ? Face::Bold : 0) | (run.style.italic ? Face::Italic : 0) |
                     (run.style.underline ? Face::Underline : 0);
    std::u16string_view rest = run.text;
    while (true) {
      const std::size_t end = rest.find(u'\n');
      const std::string piece = book.Displayable(WithoutCarriageReturn(rest.substr(0, end)));
      FacedText& paragraph = paragraphs.back();
      paragraph.utf8 += piece;
      paragraph.faces.resize(paragraph.utf8.size(), static_cast<std::uint8_t>(face));
      if (end == std::u16string_view::npos) {
        break;
      }
      paragraphs.push_back({.styled = true});
      rest.remove_prefix(end + 1);
    }
  }
  return LayOut(book, paragraphs, fontSize, wrapWidth, 0);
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
  // Where the line breaking rules may forbid a break at blanks (of the characters it knows):
  // closing punctuation, exclamation, infix separators and the slash never start a line; nothing
  // breaks after an opening bracket; a quotation mark may hold on to the word on either side;
  // two em dashes stay together. Marked more often than needed is safe: the groups only grow.
  for (const char32_t c : std::u32string_view(U")]}!?,.;:/")) {
    bound->joins[c] |= NeverFirst;
  }
  for (const char32_t c : std::u32string_view(U"([{\u00A1\u00BF")) {
    bound->joins[c] |= HoldsNext;
  }
  for (const char32_t c : std::u32string_view(U"\"'\u00AB\u00BB\u2018\u2019\u201C\u201D\u2014")) {
    bound->joins[c] |= NeverFirst | HoldsNext;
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
      before = (blank && inWord) ? group : before;
      group = (blank && inWord) ? 0 : group;
      // The breaker keeps some words together across blanks (before closing punctuation, after
      // opening punctuation): the group then goes on from the word before.
      const bool joined = !blank && !inWord &&
                          ((bound.joins[c] & NeverFirst) | (bound.joins[last] & HoldsNext)) != 0;
      group += joined ? before : 0;
      last = blank ? last : c;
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
    total = group = widest = before = 0;
    inWord = false;
    last = 0;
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
  std::int64_t before = 0; // the group that ended at the last blanks
  char32_t last = 0;       // the last character that is not a blank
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
                                   float wrapWidth, bool bold, bool prose) {
  for (const Entry& e : entries) {
    if (e.fontSize == fontSize && e.wrapWidth == wrapWidth && e.bold == bold && e.prose == prose &&
        e.text == text) {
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
  e.prose = prose;
  // Prose without markup is laid out and drawn as plain text: the same lines, one texture each.
  e.layout = prose && MayHoldMarkup(text) ? LayOutProse(book, text, fontSize, wrapWidth)
                                          : LayOutText(book, text, fontSize, wrapWidth, bold);
  return e.layout;
}

} // namespace Orvanel::Platform::Sdl
