/*
 * Builds story JSON from plain structs and gives two ways from a passage body to a LevelType.
 * ParseBody wraps the body in a one-passage document and runs ParseStory on it, while
 * LiteralPassage::Read applies the slicing operations to the body directly, so a test can compare
 * the two records. Read works on a shrinking copy of the body, and its order of reads and removals
 * decides the result. It fills neither the name nor the links.
 */
#pragma once
// Small story documents for the tests, and the passage procedure written out literally over the
// UTF-16 text operations, to hold the parser's quick way against.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/numbers.hpp"
#include "platform/text.hpp"
#include "story/level_type.hpp"
#include "story/story_parser.hpp"
#include "story/string_extensions.hpp"

namespace StoryTest {

using Orvanel::Story::JSON::LevelType;
using Orvanel::Story::JSON::Links;

inline std::string Utf8(std::u16string_view text) {
  return Orvanel::Platform::ToUtf8(text);
}

struct LinkInput {
  std::u16string name;
  std::u16string link;
};

struct PassageInput {
  // No value leaves the "name" key out of the JSON; an empty string still writes it.
  std::optional<std::u16string> name;
  std::u16string text;
  std::vector<LinkInput> links;
};

inline nlohmann::json PassageJson(const PassageInput& input) {
  nlohmann::json passage = {{"text", Utf8(input.text)}};
  if (input.name) {
    passage["name"] = Utf8(*input.name);
  }
  if (!input.links.empty()) {
    nlohmann::json links = nlohmann::json::array();
    for (const LinkInput& link : input.links) {
      links.push_back({{"name", Utf8(link.name)}, {"link", Utf8(link.link)}});
    }
    passage["links"] = links;
  }
  return passage;
}

inline std::string StoryJson(const std::vector<PassageInput>& passages) {
  // Starting from array() makes an empty story dump as [] where a default json value would dump as
  // null.
  nlohmann::json list = nlohmann::json::array();
  for (const PassageInput& input : passages) {
    list.push_back(PassageJson(input));
  }
  return nlohmann::json{{"passages", list}}.dump();
}

// The record the parser makes of one passage with this body.
inline LevelType ParseBody(const std::u16string& body) {
  const auto parse = Orvanel::Story::ParseStory(StoryJson({{u"P", body, {}}}), "test.json");
  return parse.table->at(0);
}

// The passage procedure step by step, as written for the game, over UTF-16.
class LiteralPassage {
public:
  using S = Orvanel::Exception::StringExtensions;

  static LevelType Read(const std::u16string& body) {
    LevelType level;
    level.money = Integer(body, u"money");
    level.audience = Integer(body, u"audience");
    level.rating = Decimal(body, u"rating");
    level.subscribers = Integer(body, u"subscribers");
    const std::u16string character = Text(body, u"character");
    const std::u16string clothes = Text(body, u"clothes");
    const std::u16string speaking = Text(body, u"speaking_character");
    const std::u16string background = Text(body, u"background");
    const std::u16string firstType = NoQuotes(Text(body, u"type"));
    // Cutting the first type form lets the next lookup reach a second one. With "screenplay" and
    // then "dialog" set, the type becomes dialog; after any other first type the second is
    // ignored.
    std::u16string working = S::RemoveSlice(body, u"(set: $type", u")");
    const std::u16string secondType = Text(working, u"type");
    const std::u16string type =
        firstType == u"screenplay" && !secondType.empty() ? secondType : firstType;
    std::vector<std::u16string> entries;
    std::u16string value = Text(working, u"info_link");
    while (!value.empty()) {
      entries.push_back(value);
      // The value still has its quotes here, since the removal must match the form exactly. Equal
      // entries go together in one removal and so are listed once. A form in another spelling is
      // not removed and is read again, until the limit of ten ends the loop.
      working = S::RemoveSlice(working, u"(set: $info_link= ", value + u")");
      value = Text(working, u"info_link");
      if (entries.size() == 10) {
        break;
      }
    }
    level.timer = Integer(working, u"timer");
    level.developer = NoQuotes(Text(working, u"developer"));
    level.designer = NoQuotes(Text(working, u"designer"));
    level.product = NoQuotes(Text(working, u"product"));
    level.office = NoQuotes(Text(working, u"office"));
    level.assistant = NoQuotes(Text(working, u"assistant"));
    level.lawyer = NoQuotes(Text(working, u"lawyer"));
    level.diamonds = Integer(working, u"diamonds");
    // A condition without the "rating= " part gives an empty string; without the marker the field
    // keeps its default.
    if (working.find(u"(available if") != std::u16string::npos) {
      level.availableIf = S::Slice(working, u"(available if rating= ", u")").value_or(u"");
    }
    level.text = S::ConfigureGameText(working);
    level.character = NoQuotes(character);
    level.clothes = NoQuotes(clothes);
    level.speaking_character = NoQuotes(speaking);
    level.background = NoQuotes(background);
    level.type = NoQuotes(type);
    for (const std::u16string& entry : entries) {
      level.info_link.push_back(NoQuotes(entry));
    }
    return level;
  }

private:
  // The operator must follow the name directly, so "type" does not match "$type2 = ". The value
  // ends at the nearest ")".
  static std::optional<std::u16string> Form(const std::u16string& text, std::u16string_view name,
                                            std::u16string_view op) {
    std::u16string prefix = u"(set: $";
    prefix.append(name);
    prefix.append(op);
    return S::Slice(text, prefix, u")");
  }

  // The spelling decides before the position: "(set: $money=5)(set: $money = 7)" gives 7. If there
  // is no " = " form, a " to " form gives 0 whatever its value.
  static std::int32_t Integer(const std::u16string& text, std::u16string_view name) {
    const auto parse = [](const std::u16string& value) {
      return Orvanel::Platform::ParseInt32(std::u16string_view(value)).value_or(0);
    };
    if (const auto v = Form(text, name, u" = ")) {
      return parse(*v);
    }
    if (Form(text, name, u" to ")) {
      return 0;
    }
    if (const auto v = Form(text, name, u"= ")) {
      return parse(*v);
    }
    const auto v = Form(text, name, u"=");
    return v ? parse(*v) : 0;
  }

  static float Decimal(const std::u16string& text, std::u16string_view name) {
    const auto parse = [](const std::u16string& value) {
      return Orvanel::Platform::ParseFloat32(std::u16string_view(value));
    };
    if (const auto v = Form(text, name, u" = ")) {
      return parse(*v).value_or(0);
    }
    if (Form(text, name, u" to ")) {
      return 0;
    }
    // Unlike in Integer, an unreadable number here falls through to the "=" form: "(set:
    // $rating=4.5)(set: $rating= x)" gives 4.5.
    if (const auto v = Form(text, name, u"= ")) {
      if (const auto number = parse(*v)) {
        return *number;
      }
    }
    const auto v = Form(text, name, u"=");
    return v ? parse(*v).value_or(0) : 0;
  }

  static std::u16string Text(const std::u16string& text, std::u16string_view name) {
    if (const auto v = Form(text, name, u" = ")) {
      return *v;
    }
    if (Form(text, name, u" to ")) {
      return {};
    }
    if (const auto v = Form(text, name, u"= ")) {
      return *v;
    }
    return Form(text, name, u"=").value_or(u"");
  }

  // Removes inner double quotes too, not just an outer pair.
  static std::u16string NoQuotes(std::u16string text) {
    std::erase(text, u'"');
    return text;
  }
};

} // namespace StoryTest
