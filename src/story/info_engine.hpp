#pragma once
// The rows of one info passage: each assignment "(set: $Name= value)" of its body becomes the
// label Name and the text value, in the order of the body. The picker creates one engine per
// opening.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "story/story_document.hpp"

namespace Orvanel::Story::JSON::Info {

class InfoEngine {
public:
  InfoEngine() = default;

  // Reads LoaderInfo::instance's book. A missing or broken book gives empty lists and one error
  // line naming its file.
  void SetUpText(std::u16string_view nameLink);
  // The same over a book already loaded (the author tool).
  void SetUpText(std::u16string_view nameLink, const LoadedDocument& book);

  // Value()[i] belongs to Indicator()[i]. Every info passage with the name contributes, in
  // document order; a name assigned twice keeps both rows.
  const std::vector<std::u16string>& Value() const { return valueList; }
  const std::vector<std::u16string>& Indicator() const { return indicatorList; }
  // One entry per name: the first value assigned to it.
  const std::map<std::u16string, std::u16string>& Values() const { return valueMap; }

private:
  // The right-spaced value of the assignment, or "0" when there is none.
  static std::u16string LoadValue(std::u16string_view text, std::u16string_view valueType);
  void Clear();

  std::vector<std::u16string> valueList;
  std::vector<std::u16string> indicatorList;
  std::map<std::u16string, std::u16string> valueMap;
};

} // namespace Orvanel::Story::JSON::Info
