#pragma once
// Where a line of text may break, by the Unicode line breaking rules: after blanks, after a
// hyphen or a dash, between ideographs, never before closing punctuation. One breaker for every
// front end that wraps text itself.
#include <cstddef>
#include <string_view>
#include <vector>

namespace Orvanel::Platform {

// The offsets of a paragraph (no line feeds in it) where a new line may begin, ascending, after 0
// and ending with the text's size: in bytes of UTF-8, or in code units of UTF-16.
std::vector<std::size_t> LineBreakOpportunities(std::string_view utf8);
std::vector<std::size_t> LineBreakOpportunities(std::u16string_view utf16);

} // namespace Orvanel::Platform
