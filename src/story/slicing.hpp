#pragma once
// The delimiter operations behind StringExtensions, written once for any code unit type.
// The public operations use UTF-16; the story parser runs the same code over the UTF-8 text the
// JSON reader hands out, which gives the same results: every delimiter is ASCII, and a valid UTF-8
// needle only ever matches at a character boundary of valid UTF-8 text.
//
// All searches compare code units (ordinal), so the story reads the same on every device.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Orvanel::Story::Slicing {

template <class C> using View = std::basic_string_view<C>;
template <class C> using Text = std::basic_string<C>;

// The text between the first `from` (or index 0 when absent) and the nearest `to` after it.
template <class C>
std::optional<View<C>> Slice(View<C> value, std::optional<View<C>> from, View<C> to) {
  std::size_t start = 0;
  if (from) {
    const std::size_t at = value.find(*from);
    if (at == View<C>::npos) {
      return std::nullopt;
    }
    start = at + from->size();
  }
  const std::size_t end = value.find(to, start);
  if (end == View<C>::npos) {
    return std::nullopt;
  }
  return value.substr(start, end - start);
}

// Every non-overlapping occurrence, left to right, in one pass; the output is not rescanned.
template <class C> Text<C> ReplaceAll(View<C> value, View<C> needle, View<C> replacement) {
  Text<C> result;
  if (needle.empty()) {
    result.assign(value);
    return result;
  }
  result.reserve(value.size());
  std::size_t from = 0;
  for (std::size_t at = value.find(needle); at != View<C>::npos; at = value.find(needle, from)) {
    result.append(value.substr(from, at - from));
    result.append(replacement);
    from = at + needle.size();
  }
  result.append(value.substr(from));
  return result;
}

template <class C> bool Contains(View<C> value, View<C> needle) {
  return value.find(needle) != View<C>::npos;
}

// Removes one delimited slice: the first occurrence of the slice's text anywhere in `value`
// (not necessarily the delimited one), then every empty delimiter pair, once.
template <class C> Text<C> RemoveSlice(View<C> value, View<C> leftSide, View<C> rightSide) {
  const std::optional<View<C>> slice = Slice<C>(value, leftSide, rightSide);
  if (!slice) {
    return Text<C>(value);
  }
  Text<C> result(value);
  result.erase(value.find(*slice), slice->size());
  Text<C> pair(leftSide);
  pair.append(rightSide);
  if (!pair.empty() && Contains<C>(result, pair)) {
    result = ReplaceAll<C>(result, pair, View<C>());
  }
  return result;
}

namespace Detail {

// True when no proper prefix of `pair` is also its suffix: occurrences then never overlap, so
// removing them one at a time in any order ends in the same text.
template <class C> bool HasNoBorder(View<C> pair) {
  for (std::size_t k = 1; k < pair.size(); ++k) {
    if (pair.substr(0, k) == pair.substr(pair.size() - k)) {
      return false;
    }
  }
  return true;
}

template <class C> void RemovePairsEverywhere(Text<C>& text, View<C> pair) {
  while (Contains<C>(text, pair)) {
    text = ReplaceAll<C>(text, pair, View<C>());
  }
}

// `text` held no `pair` before code units were cut out at `junction`; any new occurrence spans
// the junction, and there is at most one at a time because occurrences cannot overlap.
// Returns the final junction.
template <class C>
std::size_t RemovePairsAcross(Text<C>& text, std::size_t junction, View<C> pair) {
  bool removed = true;
  while (removed) {
    removed = false;
    for (std::size_t k = 1; k < pair.size() && k <= junction; ++k) {
      const std::size_t begin = junction - k;
      if (begin + pair.size() <= text.size() && View<C>(text).substr(begin, pair.size()) == pair) {
        text.erase(begin, pair.size());
        junction = begin;
        removed = true;
        break;
      }
    }
  }
  return junction;
}

// The literal procedure, for delimiters whose pair can overlap itself.
template <class C> Text<C> RemoveSlicesLiterally(View<C> value, View<C> leftSide, View<C> rightSide) {
  Text<C> text(value);
  Text<C> pair(leftSide);
  pair.append(rightSide);
  while (true) {
    const std::optional<View<C>> slice = Slice<C>(text, leftSide, rightSide);
    if (!slice) {
      return text;
    }
    const Text<C> cut(*slice);
    text.erase(View<C>(text).find(cut), cut.size());
    RemovePairsEverywhere<C>(text, pair);
  }
}

} // namespace Detail

// Repeats the removal until no delimited slice is left. The result is exactly that of repeating
// "find the first slice, remove the first occurrence of its text, remove empty pairs until none is
// left"; after the first pass the text holds no empty pair, so later passes only look at the
// place where something was cut and never rescan the part before the first opening delimiter.
template <class C> Text<C> RemoveSlices(View<C> value, View<C> leftSide, View<C> rightSide) {
  Text<C> pair(leftSide);
  pair.append(rightSide);
  if (leftSide.empty() || rightSide.empty() || !Detail::HasNoBorder<C>(pair)) {
    if (pair.empty()) {
      return Text<C>(value); // nothing could ever be removed
    }
    return Detail::RemoveSlicesLiterally<C>(value, leftSide, rightSide);
  }
  Text<C> text(value);
  bool first = true;
  std::size_t noOpeningBefore = 0; // no `leftSide` starts before this index
  while (true) {
    const std::size_t open = text.find(leftSide, noOpeningBefore);
    if (open == Text<C>::npos) {
      return text;
    }
    const std::size_t start = open + leftSide.size();
    const std::size_t close = text.find(rightSide, start);
    if (close == Text<C>::npos) {
      return text;
    }
    // The first occurrence of the slice's text is usually the delimited one, but not always.
    const View<C> slice = View<C>(text).substr(start, close - start);
    std::size_t at = View<C>(text).substr(0, close).find(slice);
    const std::size_t length = slice.size();
    text.erase(at, length);
    if (first) {
      Detail::RemovePairsEverywhere<C>(text, pair);
      first = false;
      noOpeningBefore = 0;
      continue;
    }
    at = Detail::RemovePairsAcross<C>(text, at, pair);
    // Text before `at` is unchanged, so an opening delimiter can only newly start just before it.
    const std::size_t touched = at >= leftSide.size() - 1 ? at - (leftSide.size() - 1) : 0;
    noOpeningBefore = std::min(open, touched);
  }
}

// Trailing line feeds go; everything else stays.
template <class C> void TrimTrailingLineFeeds(Text<C>& text) {
  while (!text.empty() && text.back() == C('\n')) {
    text.pop_back();
  }
}

template <class C> Text<C> ConfigureGameText(View<C> value) {
  static constexpr C open[] = {C('('), C('\0')};
  static constexpr C close[] = {C(')'), C('\0')};
  static constexpr C openLink[] = {C('['), C('['), C('\0')};
  static constexpr C closeLink[] = {C(']'), C(']'), C('\0')};
  Text<C> text = RemoveSlices<C>(value, open, close);
  text = RemoveSlices<C>(text, openLink, closeLink);
  TrimTrailingLineFeeds(text);
  return text;
}

} // namespace Orvanel::Story::Slicing
