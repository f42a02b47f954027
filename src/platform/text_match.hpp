#pragma once
// Case-insensitive text matching with the Unicode tables.
#include <cstdint>
#include <string>
#include <string_view>

namespace Orvanel::Platform {

// Simple case folding, character by character. A character whose folded form would take another
// number of code units stays as it is, so an index into the result is an index into `text`.
std::u16string FoldCaseSameLength(std::u16string_view text);

// The number of case-insensitive whole-word matches of `needle` (taken literally) in `text`: a
// word boundary, the needle, a word boundary. Saturates at the largest 32-bit value.
std::int32_t CountWholeWords(std::u16string_view text, std::u16string_view needle);

} // namespace Orvanel::Platform
