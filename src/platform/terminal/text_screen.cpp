#include "platform/terminal/text_screen.hpp"

#include <unicode/uchar.h>

#include <algorithm>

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

struct Item {
  float top;
  float left;
  bool isButton;
  std::string prefix; // "[1] " for buttons
  std::string text;
};

void AppendItem(const Item& item, int columns, std::vector<std::string>& lines) {
  int prefixCells = static_cast<int>(item.prefix.size());
  std::string indent(static_cast<std::size_t>(prefixCells), ' ');
  bool first = true;
  std::size_t start = 0;
  while (true) {
    std::size_t end = item.text.find('\n', start);
    std::string_view paragraph = std::string_view(item.text).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    for (const auto& line : WrapToColumns(paragraph, std::max(1, columns - prefixCells))) {
      lines.push_back((first ? item.prefix : indent) + line);
      first = false;
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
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

std::vector<std::string> TextScreen(Engine& engine, int columns) {
  std::vector<Object*> drawOrder;
  engine.Visit([&](Object& o) { drawOrder.push_back(&o); });
  std::vector<Button*> reachable = engine.ReachableButtons();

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
      std::string prefix = !canPress ? "[-] " : key.empty() ? "[ ] " : "[" + key + "] ";
      std::string caption = PrintableUtf8(button->Caption());
      if (caption.empty()) {
        caption = o.name;
      }
      items.push_back({r.y, r.x, true, prefix, caption});
      continue;
    }
    const auto* label = dynamic_cast<const Label*>(&o);
    if (label == nullptr || label->text.empty() || label->color.a == 0 ||
        EnclosingButton(*label) != nullptr || covered(index)) {
      continue;
    }
    items.push_back({r.y, r.x, false, "", PrintableUtf8(label->text)});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });

  std::vector<std::string> lines;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && !(items[i - 1].isButton && items[i].isButton)) {
      lines.emplace_back(); // a blank line around text; choices stay together
    }
    AppendItem(items[i], columns, lines);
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
