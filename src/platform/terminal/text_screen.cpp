#include "platform/terminal/text_screen.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "platform/focus.hpp"
#include "platform/markup.hpp"
#include "platform/text.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform::Terminal {
namespace {

bool OnCanvas(const Rect& r) {
  return r.width > 0 && r.height > 0 && r.Intersects({0, 0, CanvasWidth, CanvasHeight});
}

Vec2 Centre(const Rect& r) {
  return {r.x + r.width / 2, r.y + r.height / 2};
}

bool IsWithin(const Object& o, const Object& ancestor) {
  for (const Object* p = &o; p != nullptr; p = p->parent()) {
    if (p == &ancestor) {
      return true;
    }
  }
  return false;
}

const Button* EnclosingButton(const Object& o) {
  for (const Object* p = o.parent(); p != nullptr; p = p->parent()) {
    if (const auto* button = dynamic_cast<const Button*>(p)) {
      return button;
    }
  }
  return nullptr;
}

// Game text without what a terminal would obey: control characters other than line breaks.
std::string PrintableUtf8(std::u16string_view text) {
  std::u16string clean;
  clean.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\t') {
      clean += u' ';
    } else if (c == u'\n' || (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0))) {
      clean += c;
    }
  }
  return ToUtf8(clean);
}

struct Glyph {
  std::string bytes;
  int cells;
};

int Cells(char32_t c) {
  auto code = static_cast<UChar32>(c);
  int category = u_charType(code);
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR) {
    return 0;
  }
  int width = u_getIntPropertyValue(code, UCHAR_EAST_ASIAN_WIDTH);
  return (width == U_EA_WIDE || width == U_EA_FULLWIDTH) ? 2 : 1;
}

std::vector<Glyph> Glyphs(std::string_view utf8) {
  std::vector<Glyph> out;
  for (std::size_t i = 0; i < utf8.size();) {
    if (utf8[i] == '\x1b') { // a style change of styled prose: no cells
      const std::size_t end = std::min(utf8.find('m', i), utf8.size() - 1);
      out.push_back({std::string(utf8.substr(i, end + 1 - i)), 0});
      i = end + 1;
      continue;
    }
    auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    n = std::min(n, utf8.size() - i);
    char32_t c = n == 1 ? lead : (lead & (0x7F >> n));
    for (std::size_t k = 1; k < n; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    out.push_back({std::string(utf8.substr(i, n)), Cells(c)});
    i += n;
  }
  return out;
}

int CellsOf(std::string_view utf8) {
  int cells = 0;
  for (const Glyph& g : Glyphs(utf8)) {
    cells += g.cells;
  }
  return cells;
}

struct Item {
  Rect rect;
  bool isButton;
  TextAlign align;
  std::string prefix; // "[1] " for buttons
  std::string text;
  std::string style; // the parameters of an SGR escape, "" for plain text
  // A label that scrolls inside its area: its window of lines on the canvas (all: 0).
  int firstLine = 0;
  int maxLines = 0;
  int lineCount = 0;

  std::string Styled(const std::string& plain) const {
    return style.empty() ? plain : "\x1b[" + style + "m" + plain + "\x1b[0m";
  }
};

// The terminal colour nearest a strong hue, "" for greys and muted colours (the screen's own text
// and backings): the palette of eight is kept for what the game colours on purpose.
std::string ColourOf(Color c) {
  int high = std::max({c.r, c.g, c.b});
  int low = std::min({c.r, c.g, c.b});
  if (high - low < 96) {
    return "";
  }
  auto strong = [&](int channel) { return channel - low >= (high - low) / 2; };
  int code = (strong(c.r) ? 1 : 0) | (strong(c.g) ? 2 : 0) | (strong(c.b) ? 4 : 0);
  return std::to_string(30 + code);
}

// The SGR parameters of a run's style (bold for headings too), after turning every one off.
std::string RunStyle(const TextStyle& style) {
  std::string sgr = "\x1b[22;23;24";
  sgr += style.bold ? ";1" : "";
  sgr += style.italic ? ";3" : "";
  sgr += style.underline ? ";4" : "";
  return sgr + "m";
}

// Story prose as the terminal shows it: a rule as a line of its own, and with `colour` each run
// in bold, italic and underline as its markup says (the escapes count no cells).
std::string StyledProse(std::u16string_view text, bool colour) {
  std::string out;
  bool styled = false;
  for (const StyledRun& run : ReadMarkup(text)) {
    if (run.rule) {
      out += "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500";
      continue;
    }
    if (colour && (styled || !run.style.Plain())) {
      out += RunStyle(run.style);
      styled = !run.style.Plain();
    }
    out += PrintableUtf8(run.text);
  }
  return out;
}

// The style changes inside wrapped lines carried to the lines after them, each line ending with
// everything turned off again.
void CarryRunStyles(std::vector<std::string>& lines, std::size_t from) {
  std::string open; // the last style change seen
  for (std::size_t i = from; i < lines.size(); ++i) {
    std::string& line = lines[i];
    if (!open.empty()) {
      line.insert(0, open);
    }
    for (std::size_t at = line.find('\x1b'); at != std::string::npos;
         at = line.find('\x1b', at + 1)) {
      open = line.substr(at, line.find('m', at) + 1 - at);
    }
    if (!open.empty()) {
      line += "\x1b[0m";
    }
  }
}

std::string LabelStyle(const Label& label) {
  std::string style = label.bold ? "1" : "";
  std::string colour = ColourOf(label.color);
  if (!colour.empty()) {
    style += (style.empty() ? "" : ";") + colour;
  }
  return style;
}

// Items side by side on the canvas (their rects overlap by half the lower one's height or more)
// share a line of the terminal.
struct Row {
  float top;
  float bottom;
  std::vector<const Item*> items;

  bool Takes(const Item& item) const {
    float overlap = std::min(bottom, item.rect.y + item.rect.height) - std::max(top, item.rect.y);
    return overlap > 0 && overlap >= 0.5F * std::min(bottom - top, item.rect.height);
  }
  bool AllButtons() const {
    return std::all_of(items.begin(), items.end(), [](const Item* i) { return i->isButton; });
  }
};

// Rows this close on the canvas (the captions over the values of a bar) print without a blank
// line between them.
constexpr float CloseRows = 24;

std::vector<Row> Rows(const std::vector<Item>& items) {
  std::vector<Row> rows;
  for (const Item& item : items) {
    if (rows.empty() || !rows.back().Takes(item)) {
      rows.push_back({item.rect.y, item.rect.y + item.rect.height, {}});
    }
    Row& row = rows.back();
    row.items.push_back(&item);
    row.bottom = std::max(row.bottom, item.rect.y + item.rect.height);
  }
  for (Row& row : rows) {
    std::stable_sort(row.items.begin(), row.items.end(),
                     [](const Item* a, const Item* b) { return a->rect.x < b->rect.x; });
  }
  return rows;
}

void AppendWrapped(const Item& item, int columns, std::vector<std::string>& lines);

// The window a scrolling label shows, in the terminal's own lines, with a mark where more is
// above or below (the arrow keys and PageUp/PageDown move it).
void AppendItem(const Item& item, int columns, std::vector<std::string>& lines) {
  if (item.maxLines <= 0 || item.lineCount <= item.maxLines) {
    AppendWrapped(item, columns, lines);
    return;
  }
  std::vector<std::string> all;
  AppendWrapped(item, columns, all);
  auto count = static_cast<double>(all.size());
  auto share = [&](int canvasLines) {
    return static_cast<std::size_t>(
        std::lround(static_cast<double>(canvasLines) * count / item.lineCount));
  };
  std::size_t from = std::min(share(item.firstLine), all.size());
  std::size_t to = std::min(all.size(), from + std::max<std::size_t>(1, share(item.maxLines)));
  if (item.firstLine + item.maxLines >= item.lineCount) {
    to = all.size();
  }
  if (from > 0) {
    lines.emplace_back("  ^ more above (Up, PageUp)");
  }
  lines.insert(lines.end(), all.begin() + static_cast<std::ptrdiff_t>(from),
               all.begin() + static_cast<std::ptrdiff_t>(to));
  if (to < all.size()) {
    lines.emplace_back("  v more below (Down, PageDown)");
  }
}

void AppendWrapped(const Item& item, int columns, std::vector<std::string>& lines) {
  int prefixCells = static_cast<int>(item.prefix.size());
  std::string indent(static_cast<std::size_t>(prefixCells), ' ');
  std::vector<std::string> wrapped;
  std::size_t start = 0;
  while (true) {
    std::size_t end = item.text.find('\n', start);
    std::string_view paragraph = std::string_view(item.text).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    for (auto& line : WrapToColumns(paragraph, std::max(1, columns - prefixCells))) {
      wrapped.push_back(std::move(line));
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  CarryRunStyles(wrapped, 0);
  for (std::size_t i = 0; i < wrapped.size(); ++i) {
    lines.push_back((i == 0 ? item.prefix : indent) + item.Styled(wrapped[i]));
  }
}

std::string OnOneLine(const Item& item) {
  std::string text = item.prefix + item.text;
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

int Column(float canvasX, int columns) {
  auto column = static_cast<int>(std::lround(canvasX / CanvasWidth * static_cast<float>(columns)));
  return std::clamp(column, 0, columns);
}

// Where an item's text starts when it keeps its place across the canvas (buttons and centred
// labels centred on their rect, right-aligned ones ending at its right edge).
int PlacedColumn(const Item& item, int cells, int columns) {
  const Rect& r = item.rect;
  if (item.isButton || item.align == TextAlign::Center) {
    return Column(r.x + r.width / 2, columns) - cells / 2;
  }
  if (item.align == TextAlign::Right) {
    return Column(r.x + r.width, columns) - cells;
  }
  return Column(r.x, columns);
}

// The items of a row left to right, each near the column its place on the canvas maps to (at
// least two cells apart). A row too wide for that is joined and wrapped.
void AppendRow(const Row& row, int columns, std::vector<std::string>& lines) {
  if (row.items.size() == 1) {
    AppendItem(*row.items.front(), columns, lines);
    return;
  }
  std::string line;
  std::string joined;
  int used = 0;
  for (const Item* item : row.items) {
    std::string text = OnOneLine(*item);
    int cells = CellsOf(text);
    int start = std::max(PlacedColumn(*item, cells, columns), used == 0 ? 0 : used + 2);
    // A text that starts at its place but runs past the edge wraps in its own column (the
    // values of a table stay under one another).
    const Item& last = *row.items.back();
    if (item == &last && !item->isButton && item->align == TextAlign::Left &&
        start + cells > columns && start <= columns / 2) {
      line.append(static_cast<std::size_t>(start - used), ' ');
      const std::vector<std::string> wrapped = WrapToColumns(text, columns - start);
      for (std::size_t i = 0; i < wrapped.size(); ++i) {
        lines.push_back((i == 0 ? line : std::string(static_cast<std::size_t>(start), ' ')) +
                        item->Styled(wrapped[i]));
      }
      return;
    }
    line.append(static_cast<std::size_t>(start - used), ' ');
    line += item->Styled(text);
    used = start + cells;
    joined += (joined.empty() ? "" : "   ") + text;
  }
  if (used <= columns) {
    lines.push_back(line);
    return;
  }
  for (const auto& wrapped : WrapToColumns(joined, columns)) {
    lines.push_back(wrapped);
  }
}

} // namespace

std::vector<std::string> WrapToColumns(std::string_view utf8, int columns) {
  std::vector<Glyph> glyphs = Glyphs(utf8);
  std::vector<std::string> lines;
  std::string line;
  int used = 0;
  std::size_t i = 0;
  auto flush = [&] {
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    lines.push_back(line);
    line.clear();
    used = 0;
  };
  while (i < glyphs.size()) {
    if (glyphs[i].bytes == " ") {
      if (used > 0 && used < columns) {
        line += ' ';
        ++used;
      } else if (used == 0 && lines.empty()) {
        line += ' '; // indentation of the first line
        ++used;
      }
      ++i;
      continue;
    }
    std::size_t end = i;
    int wordCells = 0;
    while (end < glyphs.size() && glyphs[end].bytes != " ") {
      wordCells += glyphs[end].cells;
      ++end;
    }
    if (used > 0 && used + wordCells > columns) {
      flush();
    }
    for (; i < end; ++i) {
      if (used > 0 && used + glyphs[i].cells > columns) {
        flush(); // a word longer than the line
      }
      line += glyphs[i].bytes;
      used += glyphs[i].cells;
    }
  }
  if (!line.empty() || lines.empty()) {
    flush();
  }
  return lines;
}

std::vector<std::string> TextScreen(Engine& engine, int columns, bool colour) {
  std::vector<Object*> drawOrder;
  engine.Visit([&](Object& o) { drawOrder.push_back(&o); });
  std::vector<Button*> reachable = engine.ReachableButtons();
  const Button* focused = engine.Focus().Ring();

  // Covered: a raycast target drawn later (not inside the object) lies over its centre.
  auto covered = [&](std::size_t index) {
    const Object& o = *drawOrder[index];
    Vec2 centre = Centre(o.rectTransform().drawnRect());
    for (std::size_t j = index + 1; j < drawOrder.size(); ++j) {
      const auto* image = dynamic_cast<const Image*>(drawOrder[j]);
      if (image != nullptr && image->raycastTarget && !IsWithin(*image, o) &&
          image->rectTransform().drawnRect().Contains(centre)) {
        return true;
      }
    }
    return false;
  };

  std::vector<Item> items;
  for (std::size_t index = 0; index < drawOrder.size(); ++index) {
    Object& o = *drawOrder[index];
    const Rect& r = o.rectTransform().drawnRect();
    if (!OnCanvas(r)) {
      continue;
    }
    if (auto* button = dynamic_cast<Button*>(&o)) {
      bool canPress = std::find(reachable.begin(), reachable.end(), button) != reachable.end();
      if (!canPress && (button->interactable || covered(index))) {
        continue; // under a panel: out of sight
      }
      std::string key = KeyName(button->shortcut);
      // A button with no key of its own (the rating's stars: arrows, then Enter) is its caption
      // in brackets, not an empty key.
      const bool keyless = canPress && key.empty();
      std::string prefix = !canPress ? "[-] " : keyless ? "" : "[" + key + "] ";
      if (button == focused) {
        prefix.insert(0, "> "); // the keyboard focus: Enter presses it
      }
      std::string caption = PrintableUtf8(button->Caption());
      if (caption.empty()) {
        caption = o.name;
      }
      if (keyless) {
        caption = "[" + caption + "]";
      }
      items.push_back({r, true, TextAlign::Center, prefix, caption, ""});
      continue;
    }
    const auto* label = dynamic_cast<const Label*>(&o);
    if (label == nullptr || label->Shown().empty() || label->color.a == 0 ||
        EnclosingButton(*label) != nullptr || covered(index)) {
      continue;
    }
    items.push_back({r, false, label->align, "",
                     label->markup ? StyledProse(label->text, colour) : PrintableUtf8(label->text),
                     colour ? LabelStyle(*label) : "", label->firstLine, label->maxLines,
                     label->lineCount});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.rect.y != b.rect.y ? a.rect.y < b.rect.y : a.rect.x < b.rect.x;
  });

  std::vector<std::string> lines;
  std::vector<Row> rows = Rows(items);
  // Rows of buttons only in the top bar's band, above some text, come last: a screen reader
  // reading from the top hears the passage before the bar's buttons.
  constexpr float TopBarBand = 0.15F * CanvasHeight;
  auto inTopBar = [](const Row& r) { return r.AllButtons() && r.bottom <= TopBarBand; };
  auto lastText =
      std::find_if(rows.rbegin(), rows.rend(), [](const Row& r) { return !r.AllButtons(); }).base();
  auto moved =
      std::stable_partition(rows.begin(), lastText, [&](const Row& r) { return !inTopBar(r); });
  std::rotate(moved, lastText, rows.end());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A blank line around text; choices stay together, and so do rows that nearly touch.
    if (i > 0) {
      bool below = rows[i].top >= rows[i - 1].top; // not a row moved to the end
      bool choices = below && rows[i - 1].AllButtons() && rows[i].AllButtons();
      bool close = below && rows[i].top - rows[i - 1].bottom < CloseRows;
      if (!choices && !close) {
        lines.emplace_back();
      }
    }
    AppendRow(rows[i], columns, lines);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

} // namespace Orvanel::Platform::Terminal
