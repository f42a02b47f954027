// The browser build has no ICU: the line breaking rules that prose meets most, from a small table
// of characters, agreeing with ICU's on them. Breaks after blanks (not before closing
// punctuation, not after an opening bracket), after a hyphen, a dash or a slash inside a word, and
// between ideographs (not before their closing punctuation or after their opening one).
#include "platform/line_breaks.hpp"

#include "platform/utf.hpp"

#include <string_view>
#include <vector>

namespace Orvanel::Platform {

namespace {

bool In(std::u32string_view set, char32_t c) {
  return set.find(c) != std::u32string_view::npos;
}

bool Ideograph(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

constexpr std::u32string_view NeverFirst =
    U")]}!?,.;:/\u00BB\u2019\u201D\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF01\uFF09\u300D"
    U"\u300F\u3015\uFF3D\uFF5D\u3009\u300B\u30FC\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085"
    U"\u3087\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7";
constexpr std::u32string_view NeverLast =
    U"([{\u00A1\u00BF\u00AB\u2018\u201C\uFF08\u300C\u300E\u3014\uFF3B\uFF5B\u3008\u300A";
constexpr std::u32string_view BreaksAfter = U"-/\u2010\u2013\u2014";

bool Blank(char32_t c) {
  return c == U' ';
}

// Each code point with the offset it starts at.
struct Point {
  char32_t c;
  std::size_t at;
};

template <class Unit> std::vector<Point> Decode(std::basic_string_view<Unit> text) {
  std::vector<Point> points;
  for (std::size_t i = 0; i < text.size();) {
    const Utf::Decoded one = Utf::DecodeOne(text.substr(i));
    points.push_back({one.point, i});
    i += one.length;
  }
  return points;
}

template <class Unit> std::vector<std::size_t> Opportunities(std::basic_string_view<Unit> text) {
  const std::vector<Point> points = Decode(text);
  std::vector<std::size_t> breaks;
  char32_t lastDrawn = 0; // the last character that is not a blank
  for (std::size_t i = 1; i < points.size(); ++i) {
    const char32_t before = points[i - 1].c;
    const char32_t c = points[i].c;
    lastDrawn = Blank(before) ? lastDrawn : before;
    bool allowed = false;
    if (Blank(c) || In(NeverFirst, c)) {
      allowed = false;
    } else if (Blank(before)) {
      allowed = !In(NeverLast, lastDrawn);
    } else if (In(BreaksAfter, before)) {
      allowed = i >= 2 && !Blank(points[i - 2].c) && !(c >= U'0' && c <= U'9');
    } else if (Ideograph(before) || Ideograph(c)) {
      allowed = !In(NeverLast, before);
    }
    if (allowed) {
      breaks.push_back(points[i].at);
    }
  }
  breaks.push_back(text.size());
  return breaks;
}

} // namespace

std::vector<std::size_t> LineBreakOpportunities(std::string_view utf8) {
  return Opportunities(utf8);
}

std::vector<std::size_t> LineBreakOpportunities(std::u16string_view utf16) {
  return Opportunities(utf16);
}

} // namespace Orvanel::Platform
