// Culture-invariant on purpose: this is the one place that reads numbers out of story text, and
// it must not consult the device's locale (the decimal separator of a French phone would change
// what a passage costs).
#include "platform/numbers.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace Orvanel::Platform {

namespace {

// The span '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return, which
// with the blank are the characters std::isspace accepts in the "C" locale.
bool IsWhite(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Returns a narrower view of the same characters, so nothing is copied; text of white space alone
// becomes empty.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsWhite(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsWhite(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Story numbers are ASCII; any other code unit makes the text not a number.
std::optional<std::string> Narrow(std::u16string_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (const char16_t unit : text) {
    if (unit > 0x7F) {
      return std::nullopt;
    }
    // The cast loses nothing, because the unit is at most 0x7F here.
    narrow.push_back(static_cast<char>(unit));
  }
  return narrow;
}

// The decimal grammar rewritten for from_chars: no "+", no group separators. Also reports the
// decimal exponent of the leading digit, to tell an underflow from an overflow.
struct Cleaned {
  std::string text;
  // "12.5" gives 1 and "0.003" gives -3. It says nothing useful while `zero` is set.
  long long magnitude = 0;
  // Stays true while each digit before the exponent is 0, as in "0.00e7".
  bool zero = true;
};

// One scan from left to right takes sign, whole part, fraction and exponent, and the text counts
// only if the scan reaches its end. "+1,250.5e+2" becomes "1250.5e+2" with magnitude 3 + 2 = 5.
std::optional<Cleaned> CleanDecimal(std::string_view text) {
  text = Trim(text);
  Cleaned out;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') {
      out.text.push_back('-');
    }
    ++i;
  }
  long long wholeDigits = 0;
  long long leadingFractionZeros = 0;
  bool anyDigit = false;
  bool seenNonZero = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      anyDigit = true;
      seenNonZero = seenNonZero || text[i] != '0';
      // Leading zeros don't count, so "007" has one whole digit.
      if (seenNonZero) {
        ++wholeDigits;
      }
      out.text.push_back(text[i]);
    } else if (text[i] == ',' && anyDigit) {
      // A comma is dropped wherever it follows a digit, whatever the group size: "1,2,3" reads as
      // 123, while ",5" ends the loop and is rejected.
      continue;
    } else {
      break;
    }
  }
  if (i < text.size() && text[i] == '.') {
    out.text.push_back('.');
    ++i;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      anyDigit = true;
      if (!seenNonZero && text[i] == '0') {
        ++leadingFractionZeros;
      }
      seenNonZero = seenNonZero || text[i] != '0';
      out.text.push_back(text[i]);
    }
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "-" and "." don't.
  if (!anyDigit) {
    return std::nullopt;
  }
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    out.text.push_back('e');
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative = text[i] == '-';
      out.text.push_back(text[i]);
      ++i;
    }
    bool expDigit = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      expDigit = true;
      // The cap keeps a very long exponent from overflowing; from_chars still gets its full
      // digits.
      exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000LL);
      out.text.push_back(text[i]);
    }
    if (!expDigit) {
      return std::nullopt;
    }
    exponent = negative ? -exponent : exponent;
  }
  if (i != text.size()) {
    return std::nullopt;
  }
  out.zero = !seenNonZero;
  // "0.05e3" has one zero after the point, so it gives -(1 + 1) + 3 = 1, the power of ten of 50.
  out.magnitude = (wholeDigits > 0 ? wholeDigits - 1 : -(leadingFractionZeros + 1)) + exponent;
  return out;
}

template <class T> std::optional<T> ParseDecimal(std::string_view text) {
  const std::optional<Cleaned> cleaned = CleanDecimal(text);
  if (!cleaned) {
    return std::nullopt;
  }
  const char* first = cleaned->text.data();
  const char* last = first + cleaned->text.size();
  T value{};
  const auto [end, error] = std::from_chars(first, last, value);
  if (end != last) {
    return std::nullopt;
  }
  // from_chars reports too large and too small with this same error and leaves `value` alone, so
  // the magnitude decides. As a double, "1e-400" becomes 0, with its sign kept, and "1e400" is no
  // number.
  if (error == std::errc::result_out_of_range) {
    if (cleaned->zero || cleaned->magnitude < 0) {
      return cleaned->text.front() == '-' ? -T(0) : T(0);
    }
    return std::nullopt;
  }
  if (error != std::errc() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

} // namespace

// Stricter than the decimal readers: after one optional sign only digits may follow, so "1,250"
// and "5.0" are rejected.
std::optional<std::int32_t> ParseInt32(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  // This is 2147483648, one above the maximum, so that the digits of "-2147483648" get through
  // before the sign is applied.
  constexpr long long limit = static_cast<long long>(std::numeric_limits<std::int32_t>::max()) + 1;
  long long value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
    // Checked after each digit, so `value` stays far below the range of long long however long the
    // text is.
    if (value > limit) {
      return std::nullopt;
    }
  }
  if (negative) {
    value = -value;
  }
  // Catches 2147483648 without a minus sign, which the loop let pass.
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ParseInt32(std::u16string_view text) {
  const std::optional<std::string> narrow = Narrow(text);
  return narrow ? ParseInt32(std::string_view(*narrow)) : std::nullopt;
}

// Parsed as a float directly, so the range is that of float: "1e39" is rejected here but is a
// valid double.
std::optional<float> ParseFloat32(std::string_view text) {
  return ParseDecimal<float>(text);
}

std::optional<float> ParseFloat32(std::u16string_view text) {
  const std::optional<std::string> narrow = Narrow(text);
  return narrow ? ParseFloat32(std::string_view(*narrow)) : std::nullopt;
}

std::optional<double> ParseFloat64(std::string_view text) {
  return ParseDecimal<double>(text);
}

std::optional<double> ParseFloat64(std::u16string_view text) {
  const std::optional<std::string> narrow = Narrow(text);
  return narrow ? ParseFloat64(std::string_view(*narrow)) : std::nullopt;
}

} // namespace Orvanel::Platform
