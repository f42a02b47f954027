/*
 * Turns a passage table or an info passage into JSON text. WriteTable goes through the table in
 * order and gives each passage to WriteCompact or WriteLevel, which gather its fields as UTF-8
 * views in a RecordText; WriteRecord then prints that one layout through a TableWriter. DumpTable
 * runs the same path into a string, while DumpInfo builds a small nlohmann tree and prints that.
 * The table's keys, commas and indents are literal text that must match the tree's own printing,
 * so a change of layout is made by hand in WriteRecord and WriteTable together.
 */
#include "story/story_dump.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/text.hpp"
#include "story/utf.hpp"

namespace Orvanel::Story {

namespace {

using Json = nlohmann::ordered_json;

Json Text(const std::u16string& text) {
  return Platform::ToUtf8(text);
}

Json TextList(const std::vector<std::u16string>& texts) {
  // Starting from an explicit array makes an empty list print as [] and not as null.
  Json list = Json::array();
  for (const std::u16string& text : texts) {
    list.push_back(Text(text));
  }
  return list;
}

// The shortest decimal that reads back as the same float, so 0.1 shows as 0.1 and not as the
// double nearest to the float.
Json Number(float value) {
  // Printing the float and reading that text as a double is what drops the extra digits: 0.1f
  // widened directly would print as 0.10000000149011612, while "0.1" read as a double prints as
  // 0.1.
  char buffer[32];
  const auto printed = std::to_chars(buffer, buffer + sizeof buffer, value);
  double wide = value;
  std::from_chars(buffer, printed.ptr, wide);
  return wide;
}

std::string Print(const Json& json) {
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF): such text is written as it is; anything else goes the slow way, as the tree would
// print it.
bool IsWellFormed(std::string_view text) {
  if (Utf::IsAscii(text)) {
    return true;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned c = bytes[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    // The range allowed for the second byte. Only that byte's range depends on the lead byte;
    // later ones are plain 80 to BF.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    // C0 and C1 are left out, as they could only begin overlong forms of ASCII; they end in the
    // refusing branch with stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      // After E0 a second byte under A0 would spell a code point below U+0800, which fits in two
      // bytes; after ED one above 9F would spell a surrogate, from U+D800 on.
      low = c == 0xE0 ? 0xA0 : 0x80;
      high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      // After F0 a second byte under 90 would be overlong (below U+10000); after F4 one above 8F
      // would pass U+10FFFF.
      low = c == 0xF0 ? 0x90 : 0x80;
      high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    // The length test must come first, as it is what makes bytes[i + 1] readable. Text ending in
    // E2 82 has 2 bytes left where 3 are needed, so it is refused before the loop below reads a
    // third.
    if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high) {
      return false;
    }
    for (std::size_t k = 2; k < length; ++k) {
      if ((bytes[i + k] & 0xC0U) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

// The table's text written straight into one buffer, in the very bytes the tree printed with an
// indent of 2 gives (each record two levels deep): no tree, no string per field. The buffer goes
// to the stream whenever it holds a good stretch, and is reused.
class TableWriter {
public:
  // The room beyond FlushAt lets a piece that crosses the threshold usually fit without the buffer
  // growing.
  TableWriter(std::ostream& out, bool fromParser) : out(out), fromParser(fromParser) {
    buffer.reserve(FlushAt + 4096);
  }

  // Only Raw checks the threshold. String, Integer and Decimal just append, so the buffer may pass
  // FlushAt by one value until the next key or bracket goes through here.
  void Raw(std::string_view text) {
    buffer.append(text);
    if (buffer.size() >= FlushAt) {
      Flush();
    }
  }

  // A JSON string with the tree printer's escapes.
  void String(std::string_view text) {
    if (!IsWellFormed(text)) {
      // The parser's strings are read as a record would hold them (malformed bytes as U+FFFD);
      // a record's own text as the printer replaces them.
      const std::string whole =
          fromParser ? Platform::ToUtf8(Utf::ToUtf16(text)) : std::string(text);
      // The dump brings its own quotes and escapes, so nothing may be added around it.
      buffer += Json(whole).dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
    }
    buffer.push_back('"');
    // Start of the run not yet copied. For a"b the quote at index 1 copies "a", writes the escape
    // and moves the start to 2; the append after the loop copies "b".
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      // Bytes from 0x80 up pass unescaped, which is right only because c is unsigned and the text
      // was found well-formed above.
      if (c >= 0x20 && c != '"' && c != '\\') {
        continue;
      }
      buffer.append(text.data() + from, i - from);
      from = i + 1;
      switch (c) {
      case '"':
        buffer += "\\\"";
        break;
      case '\\':
        buffer += "\\\\";
        break;
      case '\b':
        buffer += "\\b";
        break;
      case '\f':
        buffer += "\\f";
        break;
      case '\n':
        buffer += "\\n";
        break;
      case '\r':
        buffer += "\\r";
        break;
      case '\t':
        buffer += "\\t";
        break;
      default: {
        static constexpr char Hex[] = "0123456789abcdef";
        const char escape[] = {'\\', 'u', '0', '0', Hex[c >> 4], Hex[c & 0xF]};
        buffer.append(escape, sizeof escape);
      }
      }
    }
    buffer.append(text.data() + from, text.size() - from);
    buffer.push_back('"');
  }

  void Integer(std::int32_t value) {
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char digits[16];
    const auto printed = std::to_chars(digits, digits + sizeof digits, value);
    buffer.append(digits, static_cast<std::size_t>(printed.ptr - digits));
  }

  // As the tree prints Number(value); the last value's text is kept, as most ratings repeat.
  void Decimal(float value) {
    std::uint32_t bits = 0; // the exact float, as a key (the browser's library has no bit_cast)
    std::memcpy(&bits, &value, sizeof bits);
    // lastDecimal starts empty, so the first value is always formatted. Comparing bits keeps 0.0
    // and -0.0 apart, which print differently, and lets a NaN match itself.
    if (lastDecimal != bits) {
      lastDecimal = bits;
      decimalText = Number(value).dump();
    }
    buffer += decimalText;
  }

  // There is no flushing destructor: whoever uses the writer must call this at the end or lose the
  // last stretch. clear() keeps the capacity for reuse.
  void Flush() {
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
  }

private:
  static constexpr std::size_t FlushAt = std::size_t{1} << 20;
  std::ostream& out;
  bool fromParser;
  std::string buffer;
  std::optional<std::uint32_t> lastDecimal; // the bits of the last value written
  std::string decimalText;
};

// One record's fields as UTF-8, from the compact table or converted from a record.
struct RecordText {
  // These are views only: the compact table or WriteLevel's strings must outlive the record's
  // printing.
  std::string_view text;
  std::optional<std::string_view> name;
  std::string_view character, clothes, speaking_character, background, type, availableIf, developer,
      designer, product, office, assistant, lawyer;
  std::int32_t audience = 0, subscribers = 0, money = 0, timer = 0, diamonds = 0;
  float rating = 0;
};

// The two lists come as a count and a callable from index to text, so neither source has to build
// a list in a common type. Each key literal carries the comma and line break before it, and the
// first one carries the opening brace.
template <class InfoLinks, class Links>
void WriteRecord(TableWriter& w, const RecordText& r, std::size_t infoLinkCount,
                 const InfoLinks& infoLink, std::size_t linkCount, const Links& link) {
  const auto text = [&](std::string_view key, std::string_view value) {
    w.Raw(key);
    w.String(value);
  };
  const auto integer = [&](std::string_view key, std::int32_t value) {
    w.Raw(key);
    w.Integer(value);
  };
  text("{\n      \"text\": ", r.text);
  w.Raw(",\n      \"name\": ");
  // A missing name prints as null, an empty one as "".
  if (r.name) {
    w.String(*r.name);
  } else {
    w.Raw("null");
  }
  // RecordText carries no pid, so the key is written as null for each record.
  w.Raw(",\n      \"pid\": null");
  text(",\n      \"character\": ", r.character);
  text(",\n      \"clothes\": ", r.clothes);
  text(",\n      \"speaking_character\": ", r.speaking_character);
  integer(",\n      \"audience\": ", r.audience);
  integer(",\n      \"subscribers\": ", r.subscribers);
  w.Raw(",\n      \"rating\": ");
  w.Decimal(r.rating);
  integer(",\n      \"money\": ", r.money);
  w.Raw(",\n      \"info_link\": [");
  for (std::size_t k = 0; k < infoLinkCount; ++k) {
    w.Raw(k == 0 ? "\n        " : ",\n        ");
    w.String(infoLink(k));
  }
  // An empty list closes on the same line, as the tree prints it; otherwise the bracket gets a
  // line of its own.
  w.Raw(infoLinkCount == 0 ? "]" : "\n      ]");
  text(",\n      \"background\": ", r.background);
  text(",\n      \"type\": ", r.type);
  integer(",\n      \"timer\": ", r.timer);
  text(",\n      \"availableIf\": ", r.availableIf);
  text(",\n      \"developer\": ", r.developer);
  text(",\n      \"designer\": ", r.designer);
  text(",\n      \"product\": ", r.product);
  text(",\n      \"office\": ", r.office);
  text(",\n      \"assistant\": ", r.assistant);
  text(",\n      \"lawyer\": ", r.lawyer);
  integer(",\n      \"diamonds\": ", r.diamonds);
  w.Raw(",\n      \"links\": [");
  for (std::size_t k = 0; k < linkCount; ++k) {
    const auto [name, target] = link(k);
    text(k == 0 ? "\n        {\n          \"name\": " : ",\n        {\n          \"name\": ", name);
    text(",\n          \"link\": ", target);
    w.Raw("\n        }");
  }
  // Closes the record's own brace too, without a comma: WriteTable writes the separator before the
  // next record.
  w.Raw(linkCount == 0 ? "]\n    }" : "\n      ]\n    }");
}

void WriteCompact(TableWriter& w, const JSON::CompactPassages& c, std::size_t i) {
  const JSON::CompactPassages::Record& record = c.records[i];
  RecordText r{.text = c.View(record.text),
               .name = std::nullopt,
               .character = c.View(record.character),
               .clothes = c.View(record.clothes),
               .speaking_character = c.View(record.speaking_character),
               .background = c.View(record.background),
               .type = c.View(record.type),
               .availableIf = c.View(record.availableIf),
               .developer = c.View(record.developer),
               .designer = c.View(record.designer),
               .product = c.View(record.product),
               .office = c.View(record.office),
               .assistant = c.View(record.assistant),
               .lawyer = c.View(record.lawyer),
               .audience = record.audience,
               .subscribers = record.subscribers,
               .money = record.money,
               .timer = record.timer,
               .diamonds = record.diamonds,
               .rating = record.rating};
  if (record.hasName) {
    r.name = c.View(record.name);
  }
  WriteRecord(
      w, r, record.infoLinkCount,
      [&](std::size_t k) { return c.View(c.infoLinks[record.firstInfoLink + k]); },
      record.linkCount,
      [&](std::size_t k) {
        const JSON::CompactPassages::Link& link = c.links[record.firstLink + k];
        return std::pair(c.View(link.name), c.View(link.link));
      });
}

// A table built from records (not by the parser): its texts converted once per record.
void WriteLevel(TableWriter& w, const JSON::LevelType& level) {
  std::vector<std::string> utf8;
  // Returns an index, not a view: growing the vector moves the strings, and a short string's
  // characters may live inside the string object itself.
  const auto add = [&](const std::u16string& text) {
    utf8.push_back(Platform::ToUtf8(text));
    return utf8.size() - 1;
  };
  // Every string first, so that the views below stay put.
  const std::size_t fields[] = {add(level.text),
                                add(level.name.value_or(u"")),
                                add(level.character),
                                add(level.clothes),
                                add(level.speaking_character),
                                add(level.background),
                                add(level.type),
                                add(level.availableIf),
                                add(level.developer),
                                add(level.designer),
                                add(level.product),
                                add(level.office),
                                add(level.assistant),
                                add(level.lawyer)};
  const std::size_t infoFrom = utf8.size();
  for (const std::u16string& info : level.info_link) {
    add(info);
  }
  const std::size_t linksFrom = utf8.size();
  for (const JSON::Links& link : level.links) {
    add(link.name);
    add(link.link);
  }
  // Positions follow the order of the list above, so inserting a field there shifts the numbers
  // used below.
  const auto at = [&](std::size_t k) { return std::string_view(utf8[fields[k]]); };
  RecordText r{.text = at(0),
               .name = std::nullopt,
               .character = at(2),
               .clothes = at(3),
               .speaking_character = at(4),
               .background = at(5),
               .type = at(6),
               .availableIf = at(7),
               .developer = at(8),
               .designer = at(9),
               .product = at(10),
               .office = at(11),
               .assistant = at(12),
               .lawyer = at(13),
               .audience = level.audience,
               .subscribers = level.subscribers,
               .money = level.money,
               .timer = level.timer,
               .diamonds = level.diamonds,
               .rating = level.rating};
  // The slot for the name is filled even when there is none, to keep the positions fixed; only
  // here does absence count.
  if (level.name) {
    r.name = at(1);
  }
  WriteRecord(
      w, r, level.info_link.size(),
      [&](std::size_t k) { return std::string_view(utf8[infoFrom + k]); }, level.links.size(),
      [&](std::size_t k) {
        // Names and targets alternate. With the 14 fields and two info links, links start at 16,
        // so link 1 has its name at 18 and its target at 19.
        return std::pair(std::string_view(utf8[linksFrom + 2 * k]),
                         std::string_view(utf8[linksFrom + 2 * k + 1]));
      });
}

} // namespace

std::string DumpTable(const JSON::LevelTable& table) {
  std::ostringstream text;
  WriteTable(table, text);
  return std::move(text).str();
}

void WriteTable(const JSON::LevelTable& table, std::ostream& out) {
  // The layout below would leave a line break between the brackets, where the tree prints [] for
  // an empty array.
  if (table.empty()) {
    out << "{\n  \"passages\": []\n}\n";
    return;
  }
  const JSON::CompactPassages* compact = table.Compact();
  // Which source the table has also decides how malformed text is replaced in String.
  TableWriter writer(out, compact != nullptr);
  writer.Raw("{\n  \"passages\": [");
  for (std::size_t i = 0; i < table.size(); ++i) {
    writer.Raw(i == 0 ? "\n    " : ",\n    ");
    if (compact != nullptr) {
      WriteCompact(writer, *compact, i);
    } else {
      WriteLevel(writer, table.Copy(i));
    }
  }
  writer.Raw("\n  ]\n}\n");
  writer.Flush();
}

std::string DumpInfo(const JSON::Info::InfoEngine& info) {
  return Print(Json{{"Indicator", TextList(info.Indicator())}, {"Value", TextList(info.Value())}});
}

} // namespace Orvanel::Story
