/*
 * Fills the label, value and map containers from the passages of an info book that carry the
 * requested name. For each matching body it first collects the assigned names, then looks up each
 * name's value in a second search of the same body. Both setup calls clear the old rows first, so
 * a failed load leaves nothing from an earlier passage.
 */
#include "story/info_engine.hpp"

#include "platform/log.hpp"
#include "story/loader_info.hpp"
#include "story/string_extensions.hpp"
#include "story/utf.hpp"

namespace Orvanel::Story::JSON::Info {

using Exception::StringExtensions;

void InfoEngine::Clear() {
  valueList.clear();
  indicatorList.clear();
  valueMap.clear();
}

void InfoEngine::SetUpText(std::u16string_view nameLink) {
  Clear();
  if (LoaderInfo::instance == nullptr) {
    Platform::Log::Error("info book: no info book loader exists");
    return;
  }
  SetUpText(nameLink, LoaderInfo::instance->Load());
}

void InfoEngine::SetUpText(std::u16string_view nameLink, const LoadedDocument& book) {
  Clear();
  if (!book.ok()) {
    Platform::Log::Error(book.error);
    return;
  }
  for (const Platform::Json::Node passage : book.passages) {
    const auto name = passage.Member("name").String();
    if (!name || Utf::ToUtf16(*name) != nameLink) {
      continue;
    }
    const std::u16string body =
        Utf::ToUtf16(passage.Member("text").String().value_or(std::string_view()));
    const std::vector<std::u16string> names =
        StringExtensions::Substrings(body, u"(set: $", u"=", Exception::Comparison::IgnoreCase);
    for (const std::u16string& assigned : names) {
      std::u16string value = LoadValue(body, assigned);
      // The map must take its copy before the next line moves `value` away.
      valueMap.emplace(assigned, value); // the first value of a name stays
      valueList.push_back(std::move(value));
      indicatorList.push_back(assigned);
    }
  }
}

// For the name Gold the prefix is "(set: $Gold= ", with the space after the equals sign, so "(set:
// $Gold= 5)" gives "5".
std::u16string InfoEngine::LoadValue(std::u16string_view text, std::u16string_view valueType) {
  std::u16string prefix = u"(set: $";
  prefix.append(valueType);
  prefix.append(u"= ");
  std::optional<std::u16string> value = StringExtensions::Slice(text, prefix, u")");
  return value ? std::move(*value) : std::u16string(u"0");
}

} // namespace Orvanel::Story::JSON::Info
