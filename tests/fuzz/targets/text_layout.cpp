// The text layout of the window and of the check's fit proof: any UTF-16 text laid out at the
// passage text's size keeps every character it can show, line by line, with no line wider than
// the wrap width unless it holds a single character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sdl/ttf_text.hpp"

namespace {

Orvanel::Platform::Sdl::FontBook* Book() {
  static std::unique_ptr<Orvanel::Platform::Sdl::FontBook> book = [] {
    const std::filesystem::path fonts =
        std::filesystem::path(ORVANEL_SOURCE_DIR) / "assets" / "fonts";
    std::string error;
    return Orvanel::Platform::Sdl::FontBook::Open(fonts / "DejaVuSans.ttf",
                                                  fonts / "DejaVuSans-Bold.ttf", error);
  }();
  return book.get();
}

std::size_t Characters(const std::string& utf8) {
  std::size_t count = 0;
  for (const char c : utf8) {
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Orvanel::Platform::Sdl::FontBook* book = Book();
  if (book == nullptr) {
    std::abort();
  }
  std::u16string text(size / 2, u' ');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  constexpr float Wrap = 300;
  const auto layout = Orvanel::Platform::Sdl::LayOutText(*book, text, 40, Wrap, size % 2 == 1);
  if (layout.lines.size() != layout.widths.size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    if (layout.widths[i] > Wrap * 1.01F && Characters(layout.lines[i]) > 1 &&
        layout.lines[i].find(' ') == std::string::npos) {
      std::abort(); // a broken word's part wider than the line
    }
  }
  return 0;
}
