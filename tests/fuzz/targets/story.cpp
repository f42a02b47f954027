// The story document: any bytes, parsed into the passage table with every problem collected, and
// every passage's text looked up as the game would. Read passage by passage, a document must give
// the whole reading's table exactly, and only a document the whole reading accepts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "story/level_type.hpp"
#include "story/story_document.hpp"
#include "story/story_parser.hpp"

namespace {

using Orvanel::Story::JSON::LevelType;

bool Same(const LevelType& a, const LevelType& b) {
  const auto sameLinks = [&] {
    if (a.links.size() != b.links.size()) {
      return false;
    }
    for (std::size_t k = 0; k < a.links.size(); ++k) {
      if (a.links[k].name != b.links[k].name || a.links[k].link != b.links[k].link) {
        return false;
      }
    }
    return true;
  };
  return a.text == b.text && a.name == b.name && a.character == b.character &&
         a.clothes == b.clothes && a.speaking_character == b.speaking_character &&
         a.audience == b.audience && a.subscribers == b.subscribers &&
         (a.rating == b.rating || (a.rating != a.rating && b.rating != b.rating)) &&
         a.money == b.money && a.info_link == b.info_link && a.background == b.background &&
         a.type == b.type && a.timer == b.timer && a.availableIf == b.availableIf &&
         a.developer == b.developer && a.designer == b.designer && a.product == b.product &&
         a.office == b.office && a.assistant == b.assistant && a.lawyer == b.lawyer &&
         a.diamonds == b.diamonds && sameLinks();
}

// The text read a piece of `pieceSize` bytes at a time, as a story file is.
std::shared_ptr<const Orvanel::Story::JSON::LevelTable> InPieces(const std::string& text,
                                                                 std::size_t pieceSize) {
  std::size_t at = 0;
  const auto read = [&](char* into, std::size_t count) {
    const std::size_t n = std::min(count, text.size() - at);
    std::memcpy(into, text.data() + at, n);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  };
  return Orvanel::Story::BuildLevelTableInPieces(read, text.size(), nullptr, pieceSize);
}

void CompareReadings(const std::string& text) {
  const std::string padded = Orvanel::Story::WithReaderPadding(text);
  const auto quick = Orvanel::Story::BuildLevelTableInPlace(padded);
  // Read in pieces, the same document is taken or left, and reads the same.
  for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{64}}) {
    const auto pieces = InPieces(text, pieceSize);
    if ((pieces == nullptr) != (quick == nullptr) || (quick && pieces->size() != quick->size())) {
      std::abort();
    }
    for (std::size_t i = 0; quick && i < quick->size(); ++i) {
      if (!Same(pieces->Copy(i), quick->Copy(i))) {
        std::abort();
      }
    }
  }
  if (!quick) {
    return;
  }
  const auto whole = Orvanel::Story::LoadDocument(text, "fuzz.json");
  if (!whole.ok()) {
    std::abort(); // read passage by passage, but refused whole
  }
  const auto table = Orvanel::Story::BuildLevelTable(whole.passages);
  if (table->size() != quick->size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < table->size(); ++i) {
    if (!Same(table->Copy(i), quick->Copy(i))) {
      std::abort();
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Orvanel::Story::StoryParse parse = Orvanel::Story::ParseStory(text, "fuzz.json", true);
  if (parse.table) {
    std::size_t total = 0;
    for (const auto& passage : *parse.table) {
      total += passage.text.size() + passage.links.size();
    }
    (void)total;
  }
  CompareReadings(text);
  return 0;
}
