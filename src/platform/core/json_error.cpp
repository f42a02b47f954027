// What every JSON reader says the same way: the error's words and its place in the text.
#include <algorithm>

#include "platform/json.hpp"
#include "platform/utf.hpp"

namespace Orvanel::Platform::Json {

std::string ParseError::Describe() const {
  std::string text = "invalid JSON";
  if (line && column) {
    text += " at line " + std::to_string(*line) + ", column " + std::to_string(*column);
  }
  text += ": ";
  text += message;
  return text;
}

void ParseError::PlaceAt(std::string_view text, std::size_t byteOffset) {
  const std::size_t end = std::min(byteOffset, text.size());
  std::size_t lines = 1;
  std::size_t characters = 1;
  for (std::size_t i = 0; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++lines;
      characters = 1;
    } else if (!Utf::IsContinuation(byte)) {
      // Continuation bytes are not counted, so a column is a character, not a byte.
      ++characters;
    }
  }
  offset = end;
  line = lines;
  column = characters;
}

// `quote` is the index of the opening quote; an unclosed string yields the text's size.
std::size_t AfterString(std::string_view text, std::size_t quote) {
  for (std::size_t i = quote + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Steps over the escaped character, so \" does not end the string.
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

} // namespace Orvanel::Platform::Json
