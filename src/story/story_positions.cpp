#include "story/story_positions.hpp"

#include <algorithm>
#include <array>

#include "platform/parallel.hpp"
#include "story/utf.hpp"

namespace Orvanel::Story {

namespace {

constexpr std::size_t Nowhere = std::string_view::npos;

// A small walk over JSON text that only finds where things are: the document itself was read
// by the JSON reader, so this one never judges it and stops quietly at anything odd.
class JsonWalk {
public:
  explicit JsonWalk(std::string_view text) : text(text) {}

  // Looks at the keys of the outermost object until it meets "passages" with an array, and gives
  // an empty list when there is none. Keys are compared as written, with their escapes not
  // decoded.
  std::vector<std::size_t> PassageTexts() {
    std::vector<std::size_t> texts;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
      at = 3;
    }
    if (!Take('{')) {
      return texts;
    }
    while (true) {
      const std::string_view key = Key();
      // An empty key "" is a view of length 0 that still has data, so the end of the object is
      // told by the null pointer and not by the length.
      if (key.data() == nullptr) {
        return texts;
      }
      Blanks();
      if (key == "passages" && Peek() == '[') {
        ++at;
        Passages(texts);
        return texts;
      }
      if (!SkipValue() || !Take(',')) {
        return texts;
      }
    }
  }

private:
  // An element that is passed gets an entry even when it has no text, because Of uses the passage
  // number as index: for [{"text":"a"}, 5, {"text":"b"}] the middle entry is Nowhere.
  void Passages(std::vector<std::size_t>& texts) {
    while (true) {
      Blanks();
      if (Peek() == ']') {
        return;
      }
      std::size_t found = Nowhere;
      if (Peek() == '{') {
        ++at;
        Blanks();
        while (Peek() == '"') {
          const std::string_view key = Key();
          Blanks();
          // The walk stands on the opening quote here and SkipValue moves past it, so the place is
          // kept first. A "text" that is not a string leaves the entry at Nowhere.
          if (key == "text" && found == Nowhere && Peek() == '"') {
            found = at;
          }
          // The file ended inside this member: a text found before that still counts for the
          // passage, then the walk stops.
          if (!SkipValue()) {
            texts.push_back(found);
            return;
          }
          Blanks();
          if (Peek() == ',') {
            ++at;
            Blanks();
          }
        }
        if (!Take('}')) {
          texts.push_back(found);
          return;
        }
      } else if (!SkipValue()) {
        return;
      }
      texts.push_back(found);
      if (!Take(',')) {
        return;
      }
    }
  }

  static bool IsStructure(char c) {
    static constexpr std::array<bool, 256> Structure = [] {
      std::array<bool, 256> table{};
      for (const unsigned char c : std::string_view("\"{}[],")) {
        table[c] = true;
      }
      return table;
    }();
    return Structure[static_cast<unsigned char>(c)];
  }
  char Peek() const { return at < text.size() ? text[at] : '\0'; }
  void Blanks() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) {
      ++at;
    }
  }
  bool Take(char c) {
    Blanks();
    if (Peek() != c) {
      return false;
    }
    ++at;
    return true;
  }
  // A member's key and its ":"; a view with no data at the end of the object or on anything odd.
  std::string_view Key() {
    Blanks();
    if (Peek() != '"') {
      return {};
    }
    const std::size_t start = at + 1;
    if (!SkipString()) {
      return {};
    }
    const std::string_view key = text.substr(start, at - 1 - start);
    return Take(':') ? key : std::string_view();
  }
  // From an opening quote to after its closing one. Texts are long: their quotes are found with
  // a byte search, and a quote after an odd run of backslashes is part of the text.
  bool SkipString() {
    std::size_t from = at + 1;
    while (true) {
      const std::size_t quote = text.find('"', from);
      if (quote == Nowhere) {
        at = text.size();
        return false;
      }
      std::size_t backslashes = 0;
      while (quote - backslashes > from && text[quote - backslashes - 1] == '\\') {
        ++backslashes;
      }
      if (backslashes % 2 == 0) {
        at = quote + 1;
        return true;
      }
      from = quote + 1;
    }
  }
  bool SkipValue() {
    Blanks();
    int depth = 0;
    while (at < text.size()) {
      const char c = text[at];
      if (c == '"') {
        if (!SkipString()) {
          return false;
        }
      } else {
        if (c == '{' || c == '[') {
          ++depth;
        } else if (c == '}' || c == ']') {
          if (depth == 0) {
            return true;
          }
          --depth;
        } else if (c == ',' && depth == 0) {
          return true;
        }
        ++at;
        // Inside an array or object only strings and brackets matter: runs of anything else
        // (numbers, blanks) are passed at once.
        while (depth > 0 && at < text.size() && !IsStructure(text[at])) {
          ++at;
        }
      }
      if (depth == 0 && (Peek() == ',' || Peek() == '}' || Peek() == ']' || Peek() == ' ' ||
                         Peek() == '\n' || Peek() == '\r' || Peek() == '\t')) {
        Blanks();
        return true;
      }
    }
    return false;
  }

  std::string_view text;
  std::size_t at = 0;
};

// A character that is not a hex digit counts as 0, in keeping with a walk that does not judge.
// "00e9" gives 0xE9.
unsigned HexValue(std::string_view digits) {
  unsigned value = 0;
  for (const char c : digits) {
    value <<= 4U;
    if (c >= '0' && c <= '9') {
      value |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<unsigned>(c - 'A' + 10);
    }
  }
  return value;
}

// How many bytes of `text` `counts` (0 or 1 for each), summed in runs short enough for a byte
// counter, which the compiler keeps in vector registers sixteen bytes at a time.
template <class Counts> std::size_t CountBytes(std::string_view text, Counts counts) {
  constexpr std::size_t Run = 255;
  std::size_t total = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t left = text.size(); left > 0;) {
    const std::size_t run = std::min(left, Run);
    unsigned char count = 0;
    for (std::size_t i = 0; i < run; ++i) {
      count = static_cast<unsigned char>(count + counts(bytes[i]));
    }
    total += count;
    bytes += run;
    left -= run;
  }
  return total;
}

} // namespace

SourcePositions::SourcePositions(std::string_view file, const LoadedDocument& document)
    : file(file), twine(document.twine.get()) {
  // Twine's JSON story keeps no anchors: its passages' "text" strings are found as the export's.
  if (twine != nullptr && twine->passages.empty() && !LooksLikeHtml(file)) {
    twine = nullptr;
  }
  if (twine == nullptr) {
    jsonTexts = std::make_shared<const std::vector<std::size_t>>(JsonWalk(file).PassageTexts());
  }
}

SourcePositions::SourcePositions(std::string_view jsonFile)
    : file(jsonFile),
      jsonTexts(std::make_shared<const std::vector<std::size_t>>(JsonWalk(file).PassageTexts())) {}

std::size_t SourcePositions::TextStart(std::size_t passage) const {
  if (twine != nullptr) {
    return passage < twine->passages.size() ? twine->passages[passage].PageOffset(0) : Nowhere;
  }
  return jsonTexts && passage < jsonTexts->size() ? (*jsonTexts)[passage] : Nowhere;
}

std::vector<SourcePositions> SourcePositions::From(const std::vector<std::size_t>& passages) const {
  // Where each walk begins: its first passage's text, else where the walk before it begins.
  std::vector<std::size_t> starts(passages.size());
  for (std::size_t k = 0; k < passages.size(); ++k) {
    const std::size_t start = TextStart(passages[k]);
    const std::size_t before = k == 0 ? 0 : starts[k - 1];
    starts[k] = start == Nowhere ? before : std::clamp(start, before, file.size());
  }
  std::vector<std::size_t> breaks(passages.size());
  Platform::ForEachPart(passages.size(), [&](std::size_t k) {
    const std::size_t from = k == 0 ? 0 : starts[k - 1];
    breaks[k] = CountBytes(file.substr(from, starts[k] - from),
                           [](unsigned char c) { return static_cast<unsigned char>(c == '\n'); });
  });
  std::vector<SourcePositions> walks(passages.size(), *this);
  std::size_t line = 1;
  for (std::size_t k = 0; k < passages.size(); ++k) {
    line += breaks[k];
    const std::size_t lastBreak = starts[k] == 0 ? Nowhere : file.rfind('\n', starts[k] - 1);
    const std::size_t lineStart = lastBreak == Nowhere ? 0 : lastBreak + 1;
    const std::size_t column =
        1 + CountBytes(file.substr(lineStart, starts[k] - lineStart), [](unsigned char c) {
          return static_cast<unsigned char>((c & 0xC0U) != 0x80U);
        });
    walks[k].cursor = {.offset = starts[k], .line = line, .column = column};
    walks[k].text = {};
  }
  return walks;
}

std::size_t SourcePositions::JsonOffset(std::size_t quote, std::size_t offset) const {
  std::size_t at = quote + 1;
  std::size_t decoded = 0;
  // Several findings to a passage, in order: go on from where the last one was found.
  if (text.quote == quote && text.decoded <= offset) {
    at = text.at;
    decoded = text.decoded;
  }
  while (at < file.size() && file[at] != '"' && decoded < offset) {
    if (file[at] != '\\') {
      ++at;
      ++decoded;
      continue;
    }
    if (at + 1 < file.size() && file[at + 1] == 'u' && at + 6 <= file.size()) {
      unsigned unit = HexValue(file.substr(at + 2, 4));
      at += 6;
      if (unit >= 0xD800 && unit < 0xDC00 && file.substr(at, 2) == "\\u") {
        at += 6; // the low half of the pair
        unit = 0x10000;
      }
      decoded += Utf::Utf8Length(unit);
    } else {
      at += 2;
      ++decoded;
    }
  }
  text = {quote, at, decoded};
  return at;
}

FilePosition SourcePositions::Of(std::size_t passage, std::size_t offset) const {
  if (twine != nullptr) {
    if (passage >= twine->passages.size()) {
      return {};
    }
    return OfFileOffset(twine->passages[passage].PageOffset(offset));
  }
  const std::size_t quote = TextStart(passage);
  if (quote == Nowhere) {
    return {};
  }
  return OfFileOffset(JsonOffset(quote, offset));
}

FilePosition SourcePositions::OfFileOffset(std::size_t offset) const {
  offset = std::min(offset, file.size());
  // Findings come nearly in file order: the line breaks are counted from the last position asked
  // for, forwards or backwards, and so is the column on the same line.
  const auto breaks = [this](std::size_t from, std::size_t to) {
    return CountBytes(file.substr(from, to - from),
                      [](unsigned char c) { return static_cast<unsigned char>(c == '\n'); });
  };
  const auto characters = [this](std::size_t from, std::size_t to) {
    // A character begins at every byte but a continuation byte.
    return CountBytes(file.substr(from, to - from), [](unsigned char c) {
      return static_cast<unsigned char>((c & 0xC0U) != 0x80U);
    });
  };
  if (offset >= cursor.offset) {
    const std::size_t crossed = breaks(cursor.offset, offset);
    if (crossed == 0) {
      cursor.column += characters(cursor.offset, offset);
    } else {
      cursor.line += crossed;
      cursor.column = 1 + characters(file.rfind('\n', offset - 1) + 1, offset);
    }
  } else {
    cursor.line -= breaks(offset, cursor.offset);
    const std::size_t lastBreak = offset == 0 ? Nowhere : file.rfind('\n', offset - 1);
    const std::size_t start = lastBreak == Nowhere ? 0 : lastBreak + 1;
    cursor.column = 1 + characters(start, offset);
  }
  cursor.offset = offset;
  return {cursor.line, cursor.column};
}

} // namespace Orvanel::Story
