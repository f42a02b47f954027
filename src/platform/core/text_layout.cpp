#include "platform/core/text_layout.hpp"

#include <algorithm>

#include "platform/line_breaks.hpp"

namespace Orvanel::Platform::Core {

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xF0) {
    return 4;
  }
  return lead >= 0xE0 ? 3 : 2;
}

char32_t DecodeUtf8At(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t n = Utf8SequenceLength(lead);
  char32_t c = n == 1 ? lead : lead & (0xFFU >> (n + 1));
  for (std::size_t k = 1; k < n && at + k < text.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3FU);
  }
  return c;
}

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

int FaceOf(const TextStyle& style) {
  return (style.bold ? Face::Bold : 0) | (style.italic ? Face::Italic : 0) |
         (style.underline ? Face::Underline : 0);
}

std::string Displayable(IRunMeasure& measure, std::u16string_view paragraph) {
  std::string out;
  out.reserve(paragraph.size());
  for (std::size_t i = 0; i < paragraph.size();) {
    char32_t c = paragraph[i++];
    if (c >= 0xD800 && c < 0xDC00 && i < paragraph.size() && paragraph[i] >= 0xDC00 &&
        paragraph[i] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (paragraph[i++] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c == U'\t') {
      c = U' ';
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      continue;
    }
    c = measure.Drawn(c);
    if (c != 0) {
      AppendUtf8(out, c);
    }
  }
  return out;
}

namespace {

// A paragraph as it is drawn: displayable UTF-8, and for styled prose the face of each byte
// (else all in one face) and whether it is a rule.
struct FacedText {
  std::string utf8;
  bool styled = false;
  std::vector<std::uint8_t> faces;
  bool rule = false;

  int FaceAt(std::size_t byte, int uniform) const { return styled ? faces[byte] : uniform; }
};

// Lines are pieces of the paragraph; a width sums the widths of its runs of one face, each
// measured as the front end draws it.
class LineBreaker {
public:
  LineBreaker(IRunMeasure& measure, int uniformFace, float wrapWidth)
      : measure(measure), uniformFace(uniformFace), wrapWidth(wrapWidth) {}

  float Width(const FacedText& p, std::size_t begin, std::size_t end) const {
    float width = 0;
    for (std::size_t from = begin; from < end;) {
      const int face = p.FaceAt(from, uniformFace);
      std::size_t to = from + 1;
      while (to < end && p.FaceAt(to, uniformFace) == face) {
        ++to;
      }
      width += measure.RunWidth(std::string_view(p.utf8).substr(from, to - from), face);
      from = to;
    }
    return width;
  }

  void Paragraph(const FacedText& p, TextLayout& out) {
    const std::string& text = p.utf8;
    if (p.rule) {
      out.lines.emplace_back();
      out.widths.push_back(0);
      out.segments.emplace_back();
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
        const std::size_t n = Utf8SequenceLength(static_cast<unsigned char>(p.utf8[stop]));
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
    if (!p.styled) {
      out.widths.push_back(Width(p, begin, end));
      return;
    }
    // Each run of one face measured once, as Width sums them.
    std::vector<TextLayout::Segment> segments;
    float width = 0;
    for (std::size_t from = begin; from < end;) {
      std::size_t to = from + 1;
      while (to < end && p.faces[to] == p.faces[from]) {
        ++to;
      }
      const float w = Width(p, from, to);
      segments.push_back({to - from, p.faces[from], w});
      width += w;
      from = to;
    }
    out.widths.push_back(width);
    out.segments.push_back(std::move(segments));
    out.rules.push_back(false);
  }

  IRunMeasure& measure;
  int uniformFace;
  float wrapWidth;
};

// Paragraphs broken into lines; widths turned from the measure's units into layout units.
TextLayout LayOut(IRunMeasure& measure, const std::vector<FacedText>& paragraphs, float wrapWidth,
                  int uniformFace, MeasureScale scale) {
  TextLayout layout;
  layout.lineHeight = scale.lineHeight;
  LineBreaker breaker(measure, uniformFace, wrapWidth / scale.unit);
  for (const FacedText& paragraph : paragraphs) {
    const std::size_t first = layout.lines.size();
    breaker.Paragraph(paragraph, layout);
    for (std::size_t i = first; i < layout.widths.size(); ++i) {
      layout.widths[i] *= scale.unit;
      if (i < layout.segments.size()) {
        for (TextLayout::Segment& segment : layout.segments[i]) {
          segment.width *= scale.unit;
        }
      }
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

TextLayout LayOutText(IRunMeasure& measure, std::u16string_view text, float wrapWidth, int face,
                      MeasureScale scale) {
  std::vector<FacedText> paragraphs;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(u'\n', start);
    std::u16string_view paragraph = text.substr(
        start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    paragraphs.push_back({.utf8 = Displayable(measure, WithoutCarriageReturn(paragraph))});
    if (end == std::u16string_view::npos) {
      break;
    }
    start = end + 1;
  }
  return LayOut(measure, paragraphs, wrapWidth, face, scale);
}

TextLayout LayOutProse(IRunMeasure& measure, std::u16string_view text, float wrapWidth,
                       MeasureScale scale) {
  std::vector<FacedText> paragraphs(1, FacedText{.styled = true});
  for (const StyledRun& run : ReadMarkup(text)) {
    if (run.rule) {
      paragraphs.back().rule = true; // the markup stands a rule on a line of its own
      continue;
    }
    const int face = FaceOf(run.style);
    std::u16string_view rest = run.text;
    while (true) {
      const std::size_t end = rest.find(u'\n');
      const std::string piece = Displayable(measure, WithoutCarriageReturn(rest.substr(0, end)));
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
  return LayOut(measure, paragraphs, wrapWidth, 0, scale);
}

} // namespace Orvanel::Platform::Core
