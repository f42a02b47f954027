#pragma once
// The C++ library of the web build has std::to_chars and std::from_chars for integers only: the
// floating-point forms the game uses, with the standard's results (the shortest text that reads
// back to the same value; the longest number at the start of the text, without the locale).
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std { // NOLINT(cert-dcl58-cpp): fills a gap of this one library

namespace orvanel_detail {

template <class T> to_chars_result ShortestToChars(char* first, char* last, T value) {
  char buffer[64];
  int length = 0;
  if (std::isnan(value)) {
    length = std::snprintf(buffer, sizeof buffer, "%s", std::signbit(value) ? "-nan" : "nan");
  } else if (std::isinf(value)) {
    length = std::snprintf(buffer, sizeof buffer, "%s", value < 0 ? "-inf" : "inf");
  } else {
    constexpr int MaxDigits = sizeof(T) == 4 ? 9 : 17;
    for (int digits = 1; digits <= MaxDigits; ++digits) {
      length = std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
      T back = sizeof(T) == 4 ? static_cast<T>(std::strtof(buffer, nullptr))
                              : static_cast<T>(std::strtod(buffer, nullptr));
      if (back == value) {
        break;
      }
    }
  }
  if (length < 0 || length > last - first) {
    return {last, errc::value_too_large};
  }
  std::memcpy(first, buffer, static_cast<size_t>(length));
  return {first + length, errc()};
}

// The length of the number at the start of [first, last): -digits[.digits][e[+-]digits], or
// inf, infinity, nan. 0 when there is none.
inline size_t NumberLength(const char* first, const char* last) {
  const char* p = first;
  if (p < last && *p == '-') {
    ++p;
  }
  auto word = [&](const char* w) {
    size_t n = std::strlen(w);
    if (static_cast<size_t>(last - p) < n) {
      return false;
    }
    for (size_t i = 0; i < n; ++i) {
      if ((p[i] | 0x20) != w[i]) {
        return false;
      }
    }
    return true;
  };
  if (word("infinity")) {
    return static_cast<size_t>(p + 8 - first);
  }
  if (word("inf") || word("nan")) {
    return static_cast<size_t>(p + 3 - first);
  }
  const char* digitsStart = p;
  while (p < last && *p >= '0' && *p <= '9') {
    ++p;
  }
  bool whole = p > digitsStart;
  bool fraction = false;
  if (p < last && *p == '.') {
    const char* afterDot = p + 1;
    const char* q = afterDot;
    while (q < last && *q >= '0' && *q <= '9') {
      ++q;
    }
    fraction = q > afterDot;
    if (whole || fraction) {
      p = q;
    }
  }
  if (!whole && !fraction) {
    return 0;
  }
  if (p < last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < last && (*q == '+' || *q == '-')) {
      ++q;
    }
    const char* expStart = q;
    while (q < last && *q >= '0' && *q <= '9') {
      ++q;
    }
    if (q > expStart) {
      p = q;
    }
  }
  return static_cast<size_t>(p - first);
}

template <class T> from_chars_result FloatFromChars(const char* first, const char* last, T& value) {
  size_t length = NumberLength(first, last);
  if (length == 0) {
    return {first, errc::invalid_argument};
  }
  std::string text(first, length);
  errno = 0;
  char* end = nullptr;
  T read = sizeof(T) == 4 ? static_cast<T>(std::strtof(text.c_str(), &end))
                          : static_cast<T>(std::strtod(text.c_str(), &end));
  if (errno == ERANGE) {
    return {first + length, errc::result_out_of_range};
  }
  value = read;
  return {first + length, errc()};
}

} // namespace orvanel_detail

inline to_chars_result to_chars(char* first, char* last, double value) noexcept {
  return orvanel_detail::ShortestToChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) noexcept {
  return orvanel_detail::ShortestToChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) noexcept {
  return orvanel_detail::FloatFromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) noexcept {
  return orvanel_detail::FloatFromChars(first, last, value);
}

} // namespace std
