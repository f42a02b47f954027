#include "story/story_formats.hpp"

#include <algorithm>
#include <array>

namespace Orvanel::Story {

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

void SplitTags(std::string_view tags, std::vector<std::string>& out) {
  while (!tags.empty()) {
    const std::size_t begin = tags.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) {
      return;
    }
    tags.remove_prefix(begin);
    const std::size_t end = std::min(tags.size(), tags.find_first_of(" \t\r\n"));
    out.emplace_back(tags.substr(0, end));
    tags.remove_prefix(end);
  }
}

// SugarCube's special names; the rest of its own passages are known by their tags.
constexpr std::array<std::string_view, 14> SugarCubeNames = {
    "StoryInit",     "StoryCaption",  "StoryMenu",         "StoryBanner",  "StorySubtitle",
    "StoryAuthor",   "StoryShare",    "StoryInterface",    "PassageReady", "PassageDone",
    "PassageHeader", "PassageFooter", "StoryDisplayTitle", "StoryTitle"};
constexpr std::array<std::string_view, 6> HarloweTags = {
    "startup", "header", "footer", "debug-startup", "debug-header", "debug-footer"};

} // namespace

StoryFormatKind FormatKindNamed(std::string_view name) {
  if (name.empty()) {
    return StoryFormatKind::None;
  }
  for (const auto& [known, kind] : std::array<std::pair<std::string_view, StoryFormatKind>, 4>{
           {{"Harlowe", StoryFormatKind::Harlowe},
            {"SugarCube", StoryFormatKind::SugarCube},
            {"Snowman", StoryFormatKind::Snowman},
            {"Chapbook", StoryFormatKind::Chapbook}}}) {
    if (SameLetters(name, known)) {
      return kind;
    }
  }
  return StoryFormatKind::Other;
}

StoryFormat FormatOf(const LoadedDocument& story, std::string_view fallback) {
  StoryFormat format;
  if (story.twine && !story.twine->format.empty()) {
    format.name = story.twine->format;
    format.version = story.twine->formatVersion;
  } else if (!fallback.empty()) {
    format.name = std::string(fallback);
    format.given = true;
  }
  format.kind = FormatKindNamed(format.name);
  return format;
}

std::vector<std::vector<std::string>> PassageTags(const LoadedDocument& story) {
  std::vector<std::vector<std::string>> tags;
  if (story.twine && !story.twine->page.elements.empty()) {
    // The page's passages follow its (first) story element, in the order the table has them.
    bool inStory = false;
    for (const Platform::Html::Element& element : story.twine->page.elements) {
      if (element.tag == "tw-storydata") {
        if (inStory) {
          break;
        }
        inStory = true;
      } else if (inStory && element.tag == "tw-passagedata") {
        tags.emplace_back();
        if (const std::string_view* written = element.Find("tags")) {
          SplitTags(*written, tags.back());
        }
      }
    }
    return tags;
  }
  for (const Platform::Json::Node passage : story.passages) {
    tags.emplace_back();
    const Platform::Json::Node written = passage.Member("tags");
    if (const auto text = written.String()) {
      SplitTags(*text, tags.back());
    } else if (written.IsArray()) {
      for (const Platform::Json::Node tag : written) {
        if (const auto name = tag.String()) {
          tags.back().emplace_back(*name);
        }
      }
    }
  }
  return tags;
}

std::string SpecialRole(StoryFormatKind format, std::string_view name,
                        const std::vector<std::string>& tags) {
  const auto tagged = [&tags](std::string_view tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
  };
  if (format == StoryFormatKind::None) {
    return {};
  }
  for (const std::string_view tag : {"script", "stylesheet"}) {
    if (tagged(tag)) {
      return "the " + std::string(tag) + " tag";
    }
  }
  if (format == StoryFormatKind::SugarCube) {
    if (std::find(SugarCubeNames.begin(), SugarCubeNames.end(), name) != SugarCubeNames.end()) {
      return std::string(name);
    }
    for (const std::string_view tag : {"widget", "init"}) {
      if (tagged(tag)) {
        return "the " + std::string(tag) + " tag";
      }
    }
  }
  if (format == StoryFormatKind::Harlowe) {
    for (const std::string_view tag : HarloweTags) {
      if (tagged(tag)) {
        return "the " + std::string(tag) + " tag";
      }
    }
  }
  return {};
}

} // namespace Orvanel::Story
