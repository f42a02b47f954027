// The HTML reader over libxml2's HTML parser, driven as a stream of events: the page is never
// built into a tree, so a story of many thousand passages costs one pass and its texts.
//
// A story page is mostly one long run of passages side by side, each a start tag with quoted
// attributes, its text (entities, no markup) and its end tag. That run is read in stretches on
// several threads, each stretch as a page of its own, while one pass reads the page around it
// with the run cut out. This gives what one pass over the whole page gives only because nothing
// in the run depends on what stands around it: the run's tags are unknown to the parser (no
// implied, closed or raw-text elements), every "<" in it is one of those tags, and the pass
// around it proves that the parser stands between two tags of the element holding the run when
// it reaches the cut. Anything else (other markup in the run, a parser complaint other than the
// unknown tag, a switch of the page's encoding) makes the whole page read in one pass.
#include "platform/html.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <simdjson.h>

#include "platform/libxml2/html_stretches.hpp"
#include "platform/parallel.hpp"

namespace Orvanel::Platform::Html {

namespace Libxml2 {

namespace {

constexpr std::size_t Nowhere = std::string_view::npos;
constexpr std::size_t StretchesPerThread = 4;

// The parser complains of every tag it does not know, and its complaint costs more than reading
// a passage's attributes. A stretch is read with its tags under the name of an element the parser
// reads as it reads one it does not know, wherever a stretch can hold it: one that holds text,
// is not implied, closes nothing and is closed by nothing but its own end tag when it stands
// where nothing else is open (the stretch's top level, between the run's elements), and takes
// no blank it holds for something else. Blanks after the name keep every offset where it was.
constexpr std::string_view Alias = "span";

// An element's text and anchors while it is read, kept in the page's storage when it ends.
struct Building {
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> anchors;
};

struct Reader {
  std::string_view page;
  const std::vector<std::string_view>* tags = nullptr;
  htmlParserCtxtPtr context = nullptr;
  Page result;
  // Open wanted elements, innermost last, as indices into result.elements, and what each has
  // read so far (`building` only grows, so that its buffers are used again).
  std::vector<std::size_t> open;
  std::vector<Building> building;
  // For every open element, whether it is a wanted one, to match end tags to the wanted ones.
  std::vector<bool> openWanted;
  std::vector<Attribute> attributes;
  // The parser said more than that a tag is unknown to it.
  bool complained = false;

  // Offsets handed back are base + the offset in `page`, and past `shiftFrom` also + `shiftBy`
  // (a stretch stands at `base` in the whole page; the page around a run has the run cut out).
  std::size_t base = 0;
  std::size_t shiftFrom = Nowhere;
  std::size_t shiftBy = 0;

  // Read as a stretch of a run: text that stands between the run's elements belongs to the
  // element around the run, and is kept here until it is put there.
  bool stretch = false;
  Building between;
  // Read with the run's tags written as Alias: elements of that name are the run's, `alias`.
  std::string_view alias;

  // Read as the page around a run cut out at `cut`: the first event past the cut must be the end
  // of the element holding the run, `cutTag`, right after it.
  std::size_t cut = Nowhere;
  std::string_view cutTag;
  bool cutReached = false; // an event left the parser at the cut, between two tags
  bool cutDecided = false;
  bool cutFits = false;
  std::size_t cutElement = 0;        // the element holding the run
  std::size_t elementsBeforeCut = 0; // how many elements started before the cut

  std::size_t Offset() const {
    const xmlParserInputPtr input = context->input;
    if (input == nullptr || input->cur == nullptr || input->base == nullptr) {
      return page.size();
    }
    const auto consumed = static_cast<std::size_t>(input->consumed);
    return std::min(page.size(), consumed + static_cast<std::size_t>(input->cur - input->base));
  }

  std::size_t Map(std::size_t offset) const {
    return base + (shiftFrom != Nowhere && offset > shiftFrom ? offset + shiftBy : offset);
  }

  bool Wanted(std::string_view tag) const {
    return std::find(tags->begin(), tags->end(), tag) != tags->end();
  }

  // The innermost open wanted element ends: its text goes to the storage.
  void Finish() {
    Element& element = result.elements[open.back()];
    Building& read = building[open.size() - 1];
    element.text = result.storage.Keep(read.text);
    element.anchors =
        result.storage.Keep(std::span<const std::pair<std::size_t, std::size_t>>(read.anchors));
    read.text.clear();
    read.anchors.clear();
    open.pop_back();
  }

  // Every event passes here first. `endOf` is the tag an end event closes, null for the others.
  void Watch(std::size_t here, bool start, const char* endOf) {
    if (cut == Nowhere || cutDecided) {
      return;
    }
    if (here <= cut) {
      // Only character data and end tags leave the parser between two tags.
      cutReached = here == cut && !start;
      return;
    }
    cutDecided = true;
    const xmlParserInputPtr input = context->input;
    cutFits = cutReached && endOf != nullptr && std::string_view(endOf) == cutTag &&
              here == cut + cutTag.size() + 3 && !openWanted.empty() && openWanted.back() &&
              !open.empty() && result.elements[open.back()].tag == cutTag && input != nullptr &&
              input->buf != nullptr && input->buf->encoder == nullptr;
    if (cutFits) {
      cutElement = open.back();
      elementsBeforeCut = result.elements.size();
    }
  }
};

std::string_view View(const xmlChar* text) {
  return text == nullptr ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(text));
}

void OnStart(void* user, const xmlChar* name, const xmlChar** attributes) {
  auto& reader = *static_cast<Reader*>(user);
  std::string_view tag = View(name);
  if (!reader.alias.empty() && tag == Alias) {
    tag = reader.alias;
  }
  const bool wanted = reader.Wanted(tag);
  // The parser stands at the end of the start tag: its ">" (or a blank before it) is next.
  const std::size_t here = reader.Offset();
  reader.Watch(here, true, nullptr);
  reader.openWanted.push_back(wanted);
  if (!wanted) {
    return;
  }
  Element& element = reader.result.elements.emplace_back();
  Storage& storage = reader.result.storage;
  element.tag = storage.Keep(tag);
  reader.attributes.clear();
  for (const xmlChar** at = attributes; at != nullptr && at[0] != nullptr; at += 2) {
    reader.attributes.push_back({storage.Keep(View(at[0])), storage.Keep(View(at[1]))});
  }
  element.attributes = storage.Keep(std::span<const Attribute>(reader.attributes));
  const std::size_t close = reader.page.find('>', here);
  const std::size_t content = close == Nowhere ? reader.page.size() : close + 1;
  const std::size_t open = reader.page.rfind('<', here == 0 ? 0 : here - 1);
  element.contentOffset = reader.Map(content);
  element.tagOffset = reader.Map(open == Nowhere ? 0 : open);
  reader.open.push_back(reader.result.elements.size() - 1);
  if (reader.building.size() < reader.open.size()) {
    reader.building.emplace_back();
  }
}

void OnEnd(void* user, const xmlChar* name) {
  auto& reader = *static_cast<Reader*>(user);
  if (reader.cut != Nowhere) {
    reader.Watch(reader.Offset(), false, reinterpret_cast<const char*>(name));
  }
  if (reader.openWanted.empty()) {
    return;
  }
  if (reader.openWanted.back() && !reader.open.empty()) {
    reader.Finish();
  }
  reader.openWanted.pop_back();
}

void OnText(void* user, const xmlChar* text, int length) {
  auto& reader = *static_cast<Reader*>(user);
  if (length <= 0) {
    return;
  }
  const std::size_t here = reader.Offset();
  reader.Watch(here, false, nullptr);
  const std::string_view piece(reinterpret_cast<const char*>(text),
                               static_cast<std::size_t>(length));
  Building* element = nullptr;
  if (!reader.open.empty()) {
    element = &reader.building[reader.open.size() - 1];
  } else if (reader.stretch) {
    element = &reader.between;
  } else {
    return;
  }
  element->text.append(piece);
  element->anchors.emplace_back(element->text.size(), reader.Map(here));
}

void OnError(void* user, xmlErrorPtr error) {
  if (error != nullptr && error->code != XML_HTML_UNKNOWN_TAG) {
    static_cast<Reader*>(user)->complained = true;
  }
}

void Prepare() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// Reads `reader.page` to the end; false when the parser could not start.
bool Read(Reader& reader) {
  Prepare();
  const std::string_view html = reader.page;
  if (html.size() > static_cast<std::size_t>(INT_MAX)) {
    reader.result.error = "the page is larger than 2 GB";
    return false;
  }
  htmlParserCtxtPtr context =
      htmlCreateMemoryParserCtxt(html.data(), static_cast<int>(html.size()));
  if (context == nullptr) {
    reader.result.error = "the HTML reader could not start";
    return false;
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
  // The parser's complaints come here (and are told to nobody else).
  events->initialized = XML_SAX2_MAGIC;
  events->serror = OnError;
  context->userData = &reader;
  htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                  HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED | HTML_PARSE_IGNORE_ENC |
                                  XML_PARSE_HUGE);
  htmlParseDocument(context);
  while (!reader.open.empty()) {
    reader.Finish();
  }
  if (context->disableSAX == 1 && context->wellFormed == 0 && reader.result.elements.empty()) {
    reader.result.error = "the page could not be read as HTML";
  }
  htmlFreeParserCtxt(context);
  reader.context = nullptr;
  return true;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == ':' || c == '.';
}

// The page at `at` opens an element `open` ("<tag"): the name ends there.
bool Opens(std::string_view page, std::size_t at, std::string_view open) {
  if (page.compare(at, open.size(), open) != 0 || at + open.size() >= page.size()) {
    return false;
  }
  const char after = page[at + open.size()];
  return IsBlank(after) || after == '>';
}

// Elements of the run's kind from `at` (where one opens) as long as they stand before `limit`:
// a start tag of quoted attributes, text without markup, the end tag, blanks. Gives where the
// run stops (`limit`, or a "<" that does not open another such element), Nowhere when anything
// else stands in it. `count` grows by the elements walked.
std::size_t PlainRun(std::string_view page, std::size_t at, std::size_t limit,
                     std::string_view open, std::string_view close, std::size_t& count) {
  const std::size_t size = page.size();
  while (at < limit) {
    if (page[at] != '<') {
      return Nowhere;
    }
    if (!Opens(page, at, open)) {
      return at;
    }
    std::size_t i = at + open.size();
    while (true) {
      while (i < size && IsBlank(page[i])) {
        ++i;
      }
      if (i >= size) {
        return Nowhere;
      }
      if (page[i] == '>') {
        ++i;
        break;
      }
      if (!IsNameByte(page[i])) {
        return Nowhere;
      }
      while (i < size && IsNameByte(page[i])) {
        ++i;
      }
      if (i < size && page[i] == '=') {
        ++i;
        if (i >= size || (page[i] != '"' && page[i] != '\'')) {
          return Nowhere;
        }
        const std::size_t end = page.find(page[i], i + 1);
        if (end == Nowhere || page.substr(i + 1, end - i - 1).find('<') != Nowhere) {
          return Nowhere;
        }
        i = end + 1;
      }
      if (i < size && !IsBlank(page[i]) && page[i] != '>') {
        return Nowhere;
      }
    }
    const std::size_t tag = page.find('<', i);
    if (tag == Nowhere || tag >= limit || page.compare(tag, close.size(), close) != 0) {
      return Nowhere;
    }
    ++count;
    at = tag + close.size();
    while (at < limit && IsBlank(page[at])) {
      ++at;
    }
  }
  return at == limit ? limit : Nowhere;
}

// A stretch of a plain run (every "<" in it begins one of the run's tags) with the run's tag
// names written as Alias.
std::string Renamed(std::string_view text, std::string_view runTag) {
  std::string renamed(text);
  for (std::size_t at = renamed.find('<'); at != Nowhere; at = renamed.find('<', at + 1)) {
    const std::size_t name = renamed[at + 1] == '/' ? at + 2 : at + 1;
    renamed.replace(name, Alias.size(), Alias);
    std::fill_n(renamed.begin() + static_cast<std::ptrdiff_t>(name + Alias.size()),
                runTag.size() - Alias.size(), ' ');
  }
  return renamed;
}

struct Stretch {
  std::size_t begin = 0;
  std::size_t limit = 0;      // where the next stretch begins, or the page's end
  std::size_t stop = Nowhere; // where its run stops (Nowhere: not a plain run)
  std::size_t elements = 0;   // how many it walked
  Reader reader;
  bool read = false;
  bool utf8 = false;
};

// Where the stretches of a run of `open` tags begin: the first such tag, then one near each
// even share of the page after it. Empty when the page does not split in two at least.
std::vector<Stretch> PlanStretches(std::string_view html, std::string_view open, unsigned threads,
                                   std::size_t minStretch, std::size_t& first) {
  const auto find = [&](std::size_t from) {
    for (std::size_t at = html.find(open, from); at != Nowhere; at = html.find(open, at + 1)) {
      if (Opens(html, at, open)) {
        return at;
      }
    }
    return Nowhere;
  };
  first = find(0);
  if (first == Nowhere) {
    return {};
  }
  const std::size_t length = html.size() - first;
  // More stretches than threads, taken in turn, so that a thread held up (a busy machine) leaves
  // its share to the others.
  const std::size_t count = std::min<std::size_t>(std::size_t{threads} * StretchesPerThread,
                                                  length / std::max<std::size_t>(minStretch, 1));
  if (count < 2) {
    return {};
  }
  std::vector<std::size_t> begins{first};
  for (std::size_t k = 1; k < count; ++k) {
    const std::size_t at = find(std::max(first + k * (length / count), begins.back() + 1));
    if (at == Nowhere) {
      break;
    }
    begins.push_back(at);
  }
  if (begins.size() < 2) {
    return {};
  }
  std::vector<Stretch> stretches(begins.size());
  for (std::size_t k = 0; k < begins.size(); ++k) {
    stretches[k].begin = begins[k];
    stretches[k].limit = k + 1 < begins.size() ? begins[k + 1] : html.size();
  }
  return stretches;
}

// Every stretch is walked, on every lane, to tell how far the run goes. False when the page is
// not UTF-8 throughout, which the stretches cannot be read alike in.
bool WalkStretches(std::string_view html, std::size_t first, std::string_view open,
                   std::string_view close, std::vector<Stretch>& stretches) {
  Platform::ForEachPart(stretches.size(), [&](std::size_t k) {
    Stretch& stretch = stretches[k];
    const std::string_view text = html.substr(stretch.begin, stretch.limit - stretch.begin);
    // The parser takes a zero byte for the page's end. Bytes that are not UTF-8 make it recover
    // in ways that depend on what it has read before them, which a stretch has not (a stretch
    // begins at a "<": the page is UTF-8 when its stretches and what stands before them are).
    stretch.utf8 = simdjson::validate_utf8(text.data(), text.size());
    if (stretch.utf8 && std::memchr(text.data(), 0, text.size()) == nullptr) {
      stretch.stop = PlainRun(html, stretch.begin, stretch.limit, open, close, stretch.elements);
    }
  });
  return simdjson::validate_utf8(html.data(), first) &&
         std::all_of(stretches.begin(), stretches.end(),
                     [](const Stretch& stretch) { return stretch.utf8; });
}

struct RunEnd {
  std::size_t at = Nowhere; // the end tag of the element holding the run
  std::size_t last = 0;     // the last stretch of the run
  std::string_view holder;  // that element's name
};

// Where the run ends: the first stretch that stops short of the next one, at the end tag of
// the (wanted, unknown to the parser) element holding it.
std::optional<RunEnd> FindRunEnd(std::string_view html, const std::vector<Stretch>& stretches,
                                 const std::vector<std::string_view>& tags,
                                 std::string_view runTag) {
  RunEnd end;
  for (std::size_t k = 0; k < stretches.size(); ++k) {
    const Stretch& stretch = stretches[k];
    if (stretch.stop == Nowhere) {
      break;
    }
    if (stretch.stop < stretch.limit) {
      end.at = stretch.stop;
      end.last = k;
      break;
    }
  }
  if (end.at == Nowhere || html.compare(end.at, 2, "</") != 0) {
    return std::nullopt;
  }
  const std::size_t nameEnd = html.find('>', end.at);
  if (nameEnd == Nowhere) {
    return std::nullopt;
  }
  end.holder = html.substr(end.at + 2, nameEnd - end.at - 2);
  const std::string holderText(end.holder);
  if (end.holder.empty() || end.holder == runTag ||
      std::find(tags.begin(), tags.end(), end.holder) == tags.end() ||
      htmlTagLookup(reinterpret_cast<const xmlChar*>(holderText.c_str())) != nullptr) {
    return std::nullopt;
  }
  return end;
}

// Whether a stretch read as its walk said: no complaint, nothing left open, every element.
bool ReadWhole(const Stretch& stretch) {
  const Reader& reader = stretch.reader;
  return stretch.read && !reader.complained && reader.open.empty() &&
         reader.result.elements.size() == stretch.elements;
}

// The page around the run (`outer`) and the run's stretches read side by side; each stretch
// read whole goes to `beside` at once. False when any of them does not fit.
bool ReadSideBySide(std::string_view html, const std::vector<std::string_view>& tags,
                    std::string_view runTag, Reader& outer, std::vector<Stretch>& stretches,
                    std::size_t last,
                    const std::function<void(std::size_t, std::span<const Element>)>& beside) {
  Platform::ForEachPart(last + 2, [&](std::size_t part) {
    if (part == 0) {
      Read(outer);
      return;
    }
    Stretch& stretch = stretches[part - 1];
    const std::string_view text = html.substr(stretch.begin, stretch.stop - stretch.begin);
    std::string renamed;
    if (runTag.size() >= Alias.size()) {
      renamed = Renamed(text, runTag);
      stretch.reader.page = renamed;
      stretch.reader.alias = runTag;
    } else {
      stretch.reader.page = text;
    }
    stretch.reader.base = stretch.begin;
    stretch.reader.tags = &tags;
    stretch.reader.stretch = true;
    stretch.read = Read(stretch.reader);
    if (beside && ReadWhole(stretch)) {
      beside(part - 1, stretch.reader.result.elements);
    }
  });
  return outer.cutFits &&
         std::all_of(stretches.begin(), stretches.begin() + static_cast<std::ptrdiff_t>(last + 1),
                     ReadWhole);
}

// The elements of the page around the run with the run's put in at the cut, in page order.
Page Joined(Reader& outer, std::vector<Stretch>& stretches, std::size_t last) {
  std::vector<Element>& outside = outer.result.elements;
  Page page;
  page.stretches = last + 1;
  std::size_t total = outside.size();
  for (std::size_t k = 0; k <= last; ++k) {
    total += stretches[k].reader.result.elements.size();
  }
  page.elements.reserve(total);
  page.elements.insert(page.elements.end(), outside.begin(),
                       outside.begin() + static_cast<std::ptrdiff_t>(outer.elementsBeforeCut));
  // The text between the run's elements belongs to the element holding the run, after its own.
  Building holding;
  Element& holderElement = page.elements[outer.cutElement];
  holding.text.append(holderElement.text);
  holding.anchors.assign(holderElement.anchors.begin(), holderElement.anchors.end());
  for (std::size_t k = 0; k <= last; ++k) {
    Reader& reader = stretches[k].reader;
    page.elements.insert(page.elements.end(), reader.result.elements.begin(),
                         reader.result.elements.end());
    const std::size_t before = holding.text.size();
    holding.text.append(reader.between.text);
    for (const auto& [upTo, offset] : reader.between.anchors) {
      holding.anchors.emplace_back(before + upTo, offset);
    }
    page.storage.Take(std::move(reader.result.storage));
  }
  page.elements.insert(page.elements.end(),
                       outside.begin() + static_cast<std::ptrdiff_t>(outer.elementsBeforeCut),
                       outside.end());
  page.storage.Take(std::move(outer.result.storage));
  holderElement.text = page.storage.Keep(holding.text);
  holderElement.anchors =
      page.storage.Keep(std::span<const std::pair<std::size_t, std::size_t>>(holding.anchors));
  return page;
}

// The plan for one kind of element as the run; nothing when the page does not fit it.
// `read` tells whether it came as far as reading stretches (and so handing them to `beside`).
std::optional<Page>
InStretches(std::string_view html, const std::vector<std::string_view>& tags,
            std::string_view runTag, unsigned threads, std::size_t minStretch,
            const std::function<void(std::size_t, std::span<const Element>)>& beside, bool& read) {
  const std::string runTagText(runTag);
  if (htmlTagLookup(reinterpret_cast<const xmlChar*>(runTagText.c_str())) != nullptr) {
    return std::nullopt; // the parser knows the tag: it may imply, close or read it raw
  }
  const std::string open = "<" + runTagText;
  const std::string close = "</" + runTagText + ">";
  std::size_t first = Nowhere;
  std::vector<Stretch> stretches = PlanStretches(html, open, threads, minStretch, first);
  if (stretches.empty() || !WalkStretches(html, first, open, close, stretches)) {
    return std::nullopt;
  }
  const std::optional<RunEnd> end = FindRunEnd(html, stretches, tags, runTag);
  if (!end) {
    return std::nullopt;
  }
  // The page around the run is read as the first part, beside the stretches.
  std::string around;
  around.reserve(first + html.size() - end->at);
  around.append(html.substr(0, first));
  around.append(html.substr(end->at));
  read = true;
  Reader outer;
  outer.page = around;
  outer.tags = &tags;
  outer.cut = first;
  outer.cutTag = end->holder;
  outer.shiftFrom = first;
  outer.shiftBy = end->at - first;
  if (!ReadSideBySide(html, tags, runTag, outer, stretches, end->last, beside)) {
    return std::nullopt;
  }
  return Joined(outer, stretches, end->last);
}

} // namespace

Page CollectSerial(std::string_view html, const std::vector<std::string_view>& tags) {
  Reader reader;
  reader.page = html;
  reader.tags = &tags;
  Read(reader);
  return std::move(reader.result);
}

std::optional<Page>
CollectInStretches(std::string_view html, const std::vector<std::string_view>& tags,
                   unsigned threads, std::size_t minStretch,
                   const std::function<void(std::size_t, std::span<const Element>)>& beside) {
  if (html.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::nullopt;
  }
  Prepare();
  for (const std::string_view tag : tags) {
    // Once stretches were read and handed out, the page is read in one pass if they do not fit:
    // another kind of run would hand out stretches of its own beside them.
    bool read = false;
    if (auto page = InStretches(html, tags, tag, threads, minStretch, beside, read)) {
      return page;
    }
    if (read) {
      break;
    }
  }
  return std::nullopt;
}

} // namespace Libxml2

Page Collect(std::string_view html, const std::vector<std::string_view>& tags) {
  return Collect(html, tags, Stretches());
}

Page Collect(std::string_view html, const std::vector<std::string_view>& tags,
             const Stretches& stretches) {
  // Below `from` a page is read in one pass: threads would cost more than they save.
  if (html.size() >= stretches.from) {
    const unsigned threads = Platform::ParallelLanes();
    if (threads > 1) {
      if (auto page = Libxml2::CollectInStretches(html, tags, threads, stretches.smallest,
                                                  stretches.beside)) {
        return std::move(*page);
      }
    }
  }
  return Libxml2::CollectSerial(html, tags);
}

} // namespace Orvanel::Platform::Html
