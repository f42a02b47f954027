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
#include <type_traits>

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

namespace Detail {

// How common an ASCII code unit is in story text (English prose and macros), from the blank and
// "e" down to 0 for what is rare. Searching for the rarest code unit of a needle stops the scan at
// few places.
inline constexpr unsigned char AsciiCommonness[128] = {
    // control characters; the line feed is common
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    //  blank ! " # $ % & ' ( ) * + , - . /
    30, 1, 6, 0, 0, 0, 0, 6, 2, 2, 0, 0, 7, 1, 8, 0,
    // 0-9
    5, 5, 5, 4, 4, 4, 4, 4, 4, 4,
    // : ; < = > ? @
    1, 1, 0, 3, 1, 1, 0,
    // A-Z
    6, 5, 5, 5, 5, 5, 5, 5, 6, 4, 4, 5, 5, 5, 5, 5, 3, 5, 6, 6, 4, 4, 5, 3, 4, 3,
    // [ \ ] ^ _ `
    1, 0, 1, 0, 2, 0,
    // a-z
    22, 9, 12, 14, 26, 10, 9, 16, 19, 3, 6, 13, 11, 19, 21, 9, 3, 17, 18, 23, 12, 7, 10, 3, 10, 3,
    // { | } ~ delete
    0, 0, 0, 0, 0};

template <class C> int Commonness(C unit) {
  const auto index = static_cast<std::make_unsigned_t<C>>(unit);
  return index < 128 ? AsciiCommonness[index] : 0;
}

} // namespace Detail

// The first occurrence of `needle` in `value`, as find() gives it. Candidates are found by the
// needle's rarest code unit, so a needle that starts with a common letter does not stop the scan
// at every such letter of the prose before it.
template <class C> std::size_t FindFirst(View<C> value, View<C> needle) {
  if (needle.size() < 3 || value.size() < needle.size()) {
    return value.find(needle);
  }
  std::size_t pivot = 0;
  int pivotCommonness = Detail::Commonness(needle[0]);
  for (std::size_t i = 1; i < needle.size() && pivotCommonness > 1; ++i) {
    const int commonness = Detail::Commonness(needle[i]);
    if (commonness < pivotCommonness) {
      pivot = i;
      pivotCommonness = commonness;
    }
  }
  const C rare = needle[pivot];
  const std::size_t lastStart = value.size() - needle.size();
  std::size_t from = pivot;
  while (from <= lastStart + pivot) {
    const C* hit =
        std::char_traits<C>::find(value.data() + from, lastStart + pivot + 1 - from, rare);
    if (hit == nullptr) {
      return View<C>::npos;
    }
    const auto at = static_cast<std::size_t>(hit - value.data()) - pivot;
    if (value.substr(at, needle.size()) == needle) {
      return at;
    }
    from = at + pivot + 1;
  }
  return View<C>::npos;
}

template <class C> bool Contains(View<C> value, View<C> needle) {
  if (needle.empty() || needle.size() > value.size()) {
    return needle.empty();
  }
  return FindFirst<C>(value, needle) != View<C>::npos;
}

// ReplaceAll with an empty replacement, compacting `text` in place: the kept text never moves
// past the place still to be searched.
template <class C> void RemoveAllInPlace(Text<C>& text, View<C> needle) {
  if (needle.empty()) {
    return;
  }
  std::size_t kept = 0;
  std::size_t from = 0;
  const auto next = [&](std::size_t start) {
    const std::size_t at = FindFirst<C>(View<C>(text).substr(start), needle);
    return at == View<C>::npos ? Text<C>::npos : start + at;
  };
  for (std::size_t at = next(0); at != Text<C>::npos; at = next(from)) {
    std::char_traits<C>::move(text.data() + kept, text.data() + from, at - from);
    kept += at - from;
    from = at + needle.size();
  }
  if (from == 0) {
    return;
  }
  std::char_traits<C>::move(text.data() + kept, text.data() + from, text.size() - from);
  text.resize(kept + text.size() - from);
}

// RemoveSlice into `out`, whose buffer is reused (it must not hold `value`); `pair` is working
// room for the joined delimiters.
template <class C>
void RemoveSliceInto(View<C> value, View<C> leftSide, View<C> rightSide, Text<C>& out,
                     Text<C>& pair) {
  const std::optional<View<C>> slice = Slice<C>(value, leftSide, rightSide);
  out.assign(value);
  if (!slice) {
    return;
  }
  out.erase(static_cast<std::size_t>(slice->data() - value.data()), slice->size());
  pair.assign(leftSide);
  pair.append(rightSide);
  if (!pair.empty() && Contains<C>(out, pair)) {
    RemoveAllInPlace<C>(out, pair);
  }
}

// Removes one delimited slice where it stands, just after the first `leftSide`, then every empty
// delimiter pair, once.
template <class C> Text<C> RemoveSlice(View<C> value, View<C> leftSide, View<C> rightSide) {
  Text<C> result;
  Text<C> pair;
  RemoveSliceInto<C>(value, leftSide, rightSide, result, pair);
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
template <class C>
Text<C> RemoveSlicesLiterally(View<C> value, View<C> leftSide, View<C> rightSide) {
  Text<C> text(value);
  Text<C> pair(leftSide);
  pair.append(rightSide);
  while (true) {
    const std::optional<View<C>> slice = Slice<C>(text, leftSide, rightSide);
    if (!slice) {
      return text;
    }
    text.erase(static_cast<std::size_t>(slice->data() - text.data()), slice->size());
    RemovePairsEverywhere<C>(text, pair);
  }
}

} // namespace Detail

namespace Detail {

// The general removal from a given state of the text. `first` is whether no slice has been cut
// yet: until then the text may still hold empty pairs anywhere. `junction`, when set, is where the
// text was cut and empty pairs may have formed.
template <class C>
void ContinueRemoval(Text<C>& text, View<C> leftSide, View<C> rightSide, View<C> pair, bool first,
                     std::optional<std::size_t> junction) {
  std::size_t noOpeningBefore = 0; // no `leftSide` starts before this index
  if (junction) {
    const std::size_t at = RemovePairsAcross<C>(text, *junction, pair);
    noOpeningBefore = at >= leftSide.size() - 1 ? at - (leftSide.size() - 1) : 0;
  }
  while (true) {
    const std::size_t open = text.find(leftSide, noOpeningBefore);
    if (open == Text<C>::npos) {
      return;
    }
    const std::size_t start = open + leftSide.size();
    const std::size_t close = text.find(rightSide, start);
    if (close == Text<C>::npos) {
      return;
    }
    std::size_t at = start;
    text.erase(start, close - start);
    if (first) {
      RemovePairsEverywhere<C>(text, pair);
      first = false;
      noOpeningBefore = 0;
      continue;
    }
    at = RemovePairsAcross<C>(text, at, pair);
    // Text before `at` is unchanged, so an opening delimiter can only newly start just before it.
    const std::size_t touched = at >= leftSide.size() - 1 ? at - (leftSide.size() - 1) : 0;
    noOpeningBefore = std::min(open, touched);
  }
}

// Searched once per code unit of `units` (find_first_of would search `units` once per code unit
// of `value`).
template <class C> bool HoldsAnyOf(View<C> value, View<C> units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units.substr(0, i).find(units[i]) != View<C>::npos) {
      continue; // already looked for
    }
    if (value.find(units[i]) != View<C>::npos) {
      return true;
    }
  }
  return false;
}

// Whether joining `before` and `after` makes an occurrence of `leftSide` or of `pair` that starts
// in `before` and ends in `after`.
template <class C> bool FormsAcross(View<C> before, View<C> after, View<C> leftSide, View<C> pair) {
  // Such an occurrence holds the last code unit before and the first after the cut.
  if (before.empty() || after.empty() || pair.find(before.back()) == View<C>::npos ||
      pair.find(after.front()) == View<C>::npos) {
    return false;
  }
  const std::size_t reach = pair.size() - 1;
  Text<C> window(before.substr(before.size() - std::min(before.size(), reach)));
  const std::size_t cut = window.size();
  window.append(after.substr(0, std::min(after.size(), reach)));
  for (std::size_t i = 0; i < cut; ++i) {
    const View<C> rest = View<C>(window).substr(i);
    for (const View<C> delimiter : {leftSide, pair}) {
      if (i + delimiter.size() > cut && rest.substr(0, delimiter.size()) == delimiter) {
        return true;
      }
    }
  }
  return false;
}

// One left-to-right pass for the usual text: it holds no empty pair, no slice holds a code unit
// of the opening delimiter, and no cut brings a delimiter together. Then each pass of the general
// removal only cuts its delimited slice out, and the text before it never changes again. The kept
// text is compacted to the front of the buffer as the scan goes. As soon as a condition fails the
// general removal takes over from exactly the text reached so far.
template <class C>
void RemoveSlicesQuickly(Text<C>& text, View<C> leftSide, View<C> rightSide, View<C> pair) {
  std::size_t kept = 0; // text[0, kept) is the text before the current place, already final
  std::size_t read = 0; // text[read, end) is still to be scanned
  bool cutAny = false;
  const auto keep = [&](std::size_t from, std::size_t to) {
    if (from != kept) {
      std::char_traits<C>::move(text.data() + kept, text.data() + from, to - from);
    }
    kept += to - from;
  };
  const auto handOver = [&](std::optional<std::size_t> junction) {
    keep(read, text.size());
    text.resize(kept);
    ContinueRemoval<C>(text, leftSide, rightSide, pair, false, junction);
  };
  while (true) {
    const std::size_t open = text.find(leftSide, read);
    const std::size_t close =
        open == Text<C>::npos ? Text<C>::npos : text.find(rightSide, open + leftSide.size());
    if (close == Text<C>::npos) {
      break;
    }
    const std::size_t start = open + leftSide.size();
    const View<C> slice = View<C>(text).substr(start, close - start);
    keep(read, open);
    read = open;
    if (HoldsAnyOf<C>(slice, leftSide)) {
      handOver(std::nullopt);
      return;
    }
    read = close + rightSide.size();
    cutAny = true;
    // With a one-unit opening delimiter nothing can form across the cut: the kept text holds no
    // opening delimiter to start one.
    if (leftSide.size() > 1 &&
        FormsAcross<C>(View<C>(text.data(), kept), View<C>(text).substr(read), leftSide, pair)) {
      handOver(kept);
      return;
    }
  }
  if (cutAny) {
    keep(read, text.size());
    text.resize(kept);
  }
}

} // namespace Detail

// Repeats the removal until no delimited slice is left: find the first slice, cut it where it
// stands, remove empty pairs until none is left. After the first pass the text
// holds no empty pair, so later passes only look at the place where something was cut; for the
// usual text the whole removal is one pass.
template <class C> void RemoveSlicesInPlace(Text<C>& text, View<C> leftSide, View<C> rightSide) {
  Text<C> pair(leftSide);
  pair.append(rightSide);
  if (leftSide.empty() || rightSide.empty() || !Detail::HasNoBorder<C>(pair)) {
    if (!pair.empty()) { // with both delimiters empty nothing could ever be removed
      text = Detail::RemoveSlicesLiterally<C>(text, leftSide, rightSide);
    }
    return;
  }
  if (Contains<C>(text, pair)) {
    Detail::ContinueRemoval<C>(text, leftSide, rightSide, pair, true, std::nullopt);
    return;
  }
  Detail::RemoveSlicesQuickly<C>(text, leftSide, rightSide, pair);
}

template <class C> Text<C> RemoveSlices(View<C> value, View<C> leftSide, View<C> rightSide) {
  Text<C> text(value);
  RemoveSlicesInPlace<C>(text, leftSide, rightSide);
  return text;
}

// Trailing line feeds go; everything else stays.
template <class C> void TrimTrailingLineFeeds(Text<C>& text) {
  while (!text.empty() && text.back() == C('\n')) {
    text.pop_back();
  }
}

namespace Detail {

// Removes the slices between `open` and `close` (one code unit each) from `in` into `out`, for
// text where that is one left-to-right pass (see RemoveSlicesQuickly); false when the text needs
// the general removal. `in` stays as it was.
template <class C> bool CutSingleDelimited(View<C> in, C open, C close, Text<C>& out) {
  out.clear();
  std::size_t read = 0;
  while (true) {
    const std::size_t opening = in.find(open, read);
    const std::size_t closing =
        opening == View<C>::npos ? View<C>::npos : in.find(close, opening + 1);
    if (closing == View<C>::npos) {
      out.append(in.substr(read));
      return true;
    }
    const View<C> slice = in.substr(opening + 1, closing - opening - 1);
    // An empty pair, or a slice holding another opening delimiter, needs the general removal.
    if (slice.empty() || slice.find(open) != View<C>::npos) {
      return false;
    }
    out.append(in.substr(read, opening - read));
    read = closing + 1;
  }
}

// The same for the doubled delimiters of link markup.
template <class C> bool CutDoubleDelimited(View<C> in, C open, C close, Text<C>& out) {
  const C openPair[] = {open, open};
  const C closePair[] = {close, close};
  const View<C> opening(openPair, 2);
  const View<C> closing(closePair, 2);
  out.clear();
  std::size_t read = 0;
  while (true) {
    const std::size_t at = in.find(opening, read);
    const std::size_t end = at == View<C>::npos ? View<C>::npos : in.find(closing, at + 2);
    if (end == View<C>::npos) {
      out.append(in.substr(read));
      return true;
    }
    const View<C> slice = in.substr(at + 2, end - at - 2);
    if (slice.empty() || slice.find(open) != View<C>::npos) {
      return false;
    }
    out.append(in.substr(read, at - read));
    read = end + 2;
    // A cut that brings two opening delimiters together makes markup that was not there.
    if (!out.empty() && out.back() == open && read < in.size() && in[read] == open) {
      return false;
    }
  }
}

} // namespace Detail

// Into `text`, whose buffer is reused.
template <class C> void ConfigureGameText(View<C> value, Text<C>& text) {
  static constexpr C open[] = {C('('), C('\0')};
  static constexpr C close[] = {C(')'), C('\0')};
  static constexpr C openLink[] = {C('['), C('['), C('\0')};
  static constexpr C closeLink[] = {C(']'), C(']'), C('\0')};
  thread_local Text<C> withoutParentheses;
  if (Detail::CutSingleDelimited<C>(value, C('('), C(')'), withoutParentheses) &&
      Detail::CutDoubleDelimited<C>(withoutParentheses, C('['), C(']'), text)) {
    TrimTrailingLineFeeds(text);
    return;
  }
  text.assign(value);
  RemoveSlicesInPlace<C>(text, open, close);
  RemoveSlicesInPlace<C>(text, openLink, closeLink);
  TrimTrailingLineFeeds(text);
}

template <class C> Text<C> ConfigureGameText(View<C> value) {
  Text<C> text;
  ConfigureGameText<C>(value, text);
  return text;
}

} // namespace Orvanel::Story::Slicing
