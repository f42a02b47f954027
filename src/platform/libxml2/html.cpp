// The HTML reader over libxml2's HTML parser, driven as a stream of events: the page is never
// built into a tree, so a story of many thousand passages costs one pass and its texts.
#include "platform/html.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

namespace Orvanel::Platform::Html {

const std::string* Element::Find(std::string_view attribute) const {
  for (const Attribute& candidate : attributes) {
    if (candidate.name == attribute) {
      return &candidate.value;
    }
  }
  return nullptr;
}

namespace {

struct Reader {
  std::string_view page;
  const std::vector<std::string_view>* tags = nullptr;
  htmlParserCtxtPtr context = nullptr;
  Page result;
  // Open wanted elements, innermost last, as indices into result.elements.
  std::vector<std::size_t> open;
  // Names of every open element, to match end tags to the wanted ones.
  std::vector<bool> openWanted;

  std::size_t Offset() const {
    const xmlParserInputPtr input = context->input;
    if (input == nullptr || input->cur == nullptr || input->base == nullptr) {
      return page.size();
    }
    const auto consumed = static_cast<std::size_t>(input->consumed);
    return std::min(page.size(), consumed + static_cast<std::size_t>(input->cur - input->base));
  }

  bool Wanted(std::string_view tag) const {
    return std::find(tags->begin(), tags->end(), tag) != tags->end();
  }
};

std::string_view View(const xmlChar* text) {
  return text == nullptr ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(text));
}

void OnStart(void* user, const xmlChar* name, const xmlChar** attributes) {
  auto& reader = *static_cast<Reader*>(user);
  const std::string_view tag = View(name);
  const bool wanted = reader.Wanted(tag);
  reader.openWanted.push_back(wanted);
  if (!wanted) {
    return;
  }
  Element element;
  element.tag = std::string(tag);
  for (const xmlChar** at = attributes; at != nullptr && at[0] != nullptr; at += 2) {
    element.attributes.push_back({std::string(View(at[0])), std::string(View(at[1]))});
  }
  // The parser stands at the end of the start tag: its ">" (or a blank before it) is next.
  const std::size_t here = reader.Offset();
  const std::size_t close = reader.page.find('>', here);
  element.contentOffset = close == std::string_view::npos ? reader.page.size() : close + 1;
  const std::size_t open = reader.page.rfind('<', here == 0 ? 0 : here - 1);
  element.tagOffset = open == std::string_view::npos ? 0 : open;
  reader.open.push_back(reader.result.elements.size());
  reader.result.elements.push_back(std::move(element));
}

void OnEnd(void* user, const xmlChar* /*name*/) {
  auto& reader = *static_cast<Reader*>(user);
  if (reader.openWanted.empty()) {
    return;
  }
  if (reader.openWanted.back() && !reader.open.empty()) {
    reader.open.pop_back();
  }
  reader.openWanted.pop_back();
}

void OnText(void* user, const xmlChar* text, int length) {
  auto& reader = *static_cast<Reader*>(user);
  if (length <= 0) {
    return;
  }
  const std::string_view piece(reinterpret_cast<const char*>(text),
                               static_cast<std::size_t>(length));
  if (reader.open.empty()) {
    return;
  }
  Element& element = reader.result.elements[reader.open.back()];
  element.text.append(piece);
  element.anchors.emplace_back(element.text.size(), reader.Offset());
}

} // namespace

Page Collect(std::string_view html, const std::vector<std::string_view>& tags) {
  Reader reader;
  reader.page = html;
  reader.tags = &tags;
  if (html.size() > static_cast<std::size_t>(INT_MAX)) {
    reader.result.error = "the page is larger than 2 GB";
    return std::move(reader.result);
  }
  htmlParserCtxtPtr context =
      htmlCreateMemoryParserCtxt(html.data(), static_cast<int>(html.size()));
  if (context == nullptr) {
    reader.result.error = "the HTML reader could not start";
    return std::move(reader.result);
  }
  reader.context = context;
  // A story page is UTF-8, whatever its markup says about itself.
  xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
  xmlSAXHandler* events = context->sax;
  std::memset(events, 0, sizeof(*events));
  events->startElement = OnStart;
  events->endElement = OnEnd;
  events->characters = OnText;
  events->ignorableWhitespace = OnText;
  events->cdataBlock = OnText;
  context->userData = &reader;
  htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                  HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED | HTML_PARSE_IGNORE_ENC |
                                  XML_PARSE_HUGE);
  htmlParseDocument(context);
  if (context->disableSAX == 1 && context->wellFormed == 0 && reader.result.elements.empty()) {
    reader.result.error = "the page could not be read as HTML";
  }
  htmlFreeParserCtxt(context);
  return std::move(reader.result);
}

} // namespace Orvanel::Platform::Html
