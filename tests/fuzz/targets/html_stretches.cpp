// A page read in stretches on several threads, when the reader takes it that way, reads exactly
// as one pass reads it (any bytes; a difference stops the run).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/html.hpp"
#include "platform/libxml2/html_stretches.hpp"

namespace {

using Orvanel::Platform::Html::Element;
using Orvanel::Platform::Html::Page;

bool Same(const Element& a, const Element& b) {
  return a.tag == b.tag && a.text == b.text && a.tagOffset == b.tagOffset &&
         a.contentOffset == b.contentOffset && std::ranges::equal(a.anchors, b.anchors) &&
         std::ranges::equal(a.attributes, b.attributes, [](const auto& x, const auto& y) {
           return x.name == y.name && x.value == y.value;
         });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> tags = {"tw-storydata", "tw-passagedata"};
  const Page serial = Orvanel::Platform::Html::Libxml2::CollectSerial(page, tags);
  for (const std::size_t smallest : {std::size_t{1}, size / 3 + 1}) {
    const auto parallel =
        Orvanel::Platform::Html::Libxml2::CollectInStretches(page, tags, 3, smallest);
    if (parallel && (parallel->error != serial.error ||
                     !std::ranges::equal(parallel->elements, serial.elements, Same))) {
      __builtin_trap();
    }
  }
  return 0;
}
