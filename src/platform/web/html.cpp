// The HTML reader in the browser: the page read by the browser's own parser (DOMParser), the
// elements of the wanted kinds handed back with their attributes and text. The browser gives no
// offsets into the page, so elements carry none (they only place an author tool's findings).
#include "platform/html.hpp"

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include "platform/web/js_bridge.hpp"

namespace {

EM_JS(char*, orvanel_collect_html, (const char* html, const char* wanted),
      { return Orvanel.allocText(Orvanel.collectHtml(UTF8ToString(html), UTF8ToString(wanted))); });

} // namespace

namespace Orvanel::Platform::Html {

// The browser reads the page in one pass: nothing is handed to `beside`.
Page Collect(std::string_view html, const std::vector<std::string_view>& tags,
             const Stretches& /*stretches*/) {
  return Collect(html, tags);
}

Page Collect(std::string_view html, const std::vector<std::string_view>& tags) {
  std::string wanted;
  for (std::string_view tag : tags) {
    wanted += (wanted.empty() ? "" : ",") + std::string(tag);
  }
  std::string page(html);
  nlohmann::json found = nlohmann::json::parse(
      Web::TakeJsText(orvanel_collect_html(page.c_str(), wanted.c_str())), nullptr, false);
  Page read;
  if (!found.is_array()) {
    read.error = "the page could not be read as HTML";
    return read;
  }
  std::vector<Attribute> attributes;
  for (const auto& item : found) {
    Element element;
    element.tag = read.storage.Keep(item.at(0).get<std::string>());
    attributes.clear();
    for (const auto& attribute : item.at(1)) {
      attributes.push_back({read.storage.Keep(attribute.at(0).get<std::string>()),
                            read.storage.Keep(attribute.at(1).get<std::string>())});
    }
    element.attributes = read.storage.Keep(std::span<const Attribute>(attributes));
    element.text = read.storage.Keep(item.at(2).get<std::string>());
    read.elements.push_back(element);
  }
  return read;
}

} // namespace Orvanel::Platform::Html
