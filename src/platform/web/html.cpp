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

const std::string* Element::Find(std::string_view attribute) const {
  for (const Attribute& a : attributes) {
    if (a.name == attribute) {
      return &a.value;
    }
  }
  return nullptr;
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
  for (const auto& item : found) {
    Element element;
    element.tag = item.at(0).get<std::string>();
    for (const auto& attribute : item.at(1)) {
      element.attributes.push_back(
          {attribute.at(0).get<std::string>(), attribute.at(1).get<std::string>()});
    }
    element.text = item.at(2).get<std::string>();
    read.elements.push_back(std::move(element));
  }
  return read;
}

} // namespace Orvanel::Platform::Html
