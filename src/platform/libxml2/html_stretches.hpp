#pragma once
// The two ways the libxml2 reader reads a page, for the tests that hold them to one result.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/html.hpp"

namespace Orvanel::Platform::Html::Libxml2 {

// One pass over the whole page on the calling thread.
Page CollectSerial(std::string_view html, const std::vector<std::string_view>& tags);

// A long run of wanted elements side by side that hold only text (a story's passages) read in
// stretches of at least `minStretch` bytes on up to `threads` threads, the rest of the page in one
// pass beside them. Nothing when the page does not have that plain shape, or when anything the
// stretches or the pass around them meet could read otherwise in one pass; the result is then
// CollectSerial's to the byte. `beside` (when set) is handed each stretch as Stretches::beside
// is.
std::optional<Page>
CollectInStretches(std::string_view html, const std::vector<std::string_view>& tags,
                   unsigned threads, std::size_t minStretch,
                   const std::function<void(std::size_t, std::span<const Element>)>& beside = {});

} // namespace Orvanel::Platform::Html::Libxml2
