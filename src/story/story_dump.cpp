/*
 * Builds one ordered JSON object per passage and prints it with an indent of 2. DumpTable is
 * WriteTable into a string, so the two cannot drift apart. WriteTable writes the outer braces by
 * hand and shifts each record into place, while DumpInfo builds its tree whole and hands it to
 * Print.
 */
#include "story/story_dump.hpp"

#include <charconv>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/text.hpp"

namespace Orvanel::Story {

namespace {

using Json = nlohmann::ordered_json;

Json Text(const std::u16string& text) {
  return Platform::ToUtf8(text);
}

// Keeps absent apart from empty: no value gives null, an empty text gives "".
Json Text(const std::optional<std::u16string>& text) {
  return text ? Json(Platform::ToUtf8(*text)) : Json(nullptr);
}

Json TextList(const std::vector<std::u16string>& texts) {
  Json list = Json::array();
  for (const std::u16string& text : texts) {
    list.push_back(Text(text));
  }
  return list;
}

// The shortest decimal that reads back as the same float, so 0.1 shows as 0.1 and not as the
// double nearest to the float.
Json Number(float value) {
  char buffer[32];
  const auto printed = std::to_chars(buffer, buffer + sizeof buffer, value);
  // Widening alone would show 0.1 as 0.10000000149011612. This start value stays only if
  // from_chars cannot read the digits.
  double wide = value;
  std::from_chars(buffer, printed.ptr, wide);
  return wide;
}

Json Record(const JSON::LevelType& level) {
  Json links = Json::array();
  for (const JSON::Links& link : level.links) {
    // A braced list whose items are all pairs starting with a string becomes a JSON object, and
    // ordered_json keeps its keys in the order written.
    links.push_back(Json{{"name", Text(link.name)}, {"link", Text(link.link)}});
  }
  return Json{
      {"text", Text(level.text)},
      {"name", Text(level.name)},
      {"pid", Text(level.pid)},
      {"character", Text(level.character)},
      {"clothes", Text(level.clothes)},
      {"speaking_character", Text(level.speaking_character)},
      {"audience", level.audience},
      {"subscribers", level.subscribers},
      {"rating", Number(level.rating)},
      {"money", level.money},
      {"info_link", TextList(level.info_link)},
      {"background", Text(level.background)},
      {"type", Text(level.type)},
      {"timer", level.timer},
      {"availableIf", Text(level.availableIf)},
      {"developer", Text(level.developer)},
      {"designer", Text(level.designer)},
      {"product", Text(level.product)},
      {"office", Text(level.office)},
      {"assistant", Text(level.assistant)},
      {"lawyer", Text(level.lawyer)},
      {"diamonds", level.diamonds},
      {"links", std::move(links)},
  };
}

std::string Print(const Json& json) {
  // Invalid UTF-8 is replaced instead of making dump throw, and false leaves non-ASCII text
  // unescaped.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace

std::string DumpTable(const JSON::LevelTable& table) {
  std::ostringstream text;
  WriteTable(table, text);
  return std::move(text).str();
}

// Prints as the whole tree printed with an indent of 2 would: each record two levels deep.
void WriteTable(const JSON::LevelTable& table, std::ostream& out) {
  // The general path would close an empty list on a line of its own, where the library prints [].
  if (table.empty()) {
    out << "{\n  \"passages\": []\n}\n";
    return;
  }
  out << "{\n  \"passages\": [";
  std::string record;
  bool first = true;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // A copy the table does not keep: the dump reads every passage once.
    record = Record(table.Copy(i)).dump(2, ' ', false, Json::error_handler_t::replace);
    out << (first ? "\n    " : ",\n    ");
    first = false;
    // dump escapes line breaks inside strings, so each one found here is layout. A field at indent
    // 2 in the record lands at 6.
    std::size_t from = 0;
    for (std::size_t at = record.find('\n'); at != std::string::npos;
         at = record.find('\n', from)) {
      out.write(record.data() + from, static_cast<std::streamsize>(at - from));
      out << "\n    ";
      from = at + 1;
    }
    out.write(record.data() + from, static_cast<std::streamsize>(record.size() - from));
  }
  out << "\n  ]\n}\n";
}

std::string DumpInfo(const JSON::Info::InfoEngine& info) {
  return Print(Json{{"Indicator", TextList(info.Indicator())}, {"Value", TextList(info.Value())}});
}

} // namespace Orvanel::Story
