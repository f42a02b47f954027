// The info book: any bytes as the book, and the rows of its first passages and of a name it may
// not have, as the picker asks for them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/text.hpp"
#include "story/info_engine.hpp"
#include "story/story_document.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Orvanel::Story::LoadedDocument book = Orvanel::Story::LoadDocument(text, "info.json");
  Orvanel::Story::JSON::Info::InfoEngine rows;
  rows.SetUpText(u"info_start_office_cheap", book);
  int asked = 0;
  for (Orvanel::Platform::Json::Node passage : book.passages) {
    if (auto name = passage.Member("name").String(); name && asked++ < 8) {
      Orvanel::Story::JSON::Info::InfoEngine one;
      one.SetUpText(Orvanel::Platform::ToUtf16(*name), book);
    }
  }
  return 0;
}
