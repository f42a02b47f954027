#pragma once
// The PNG files the game ships, decoded in one go: the whole file in memory, all its image data
// inflated with one whole-buffer call, the rows unfiltered in place. It takes 8-bit RGB and RGBA
// pictures that are not interlaced and carry no transparency chunk, which is every picture of the
// demo; anything else, and anything it finds odd (a bad checksum, image data too short or too
// long, an unknown critical chunk), it declines, and the caller decodes the file the general way,
// which also words the error of a broken file.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Orvanel::Platform::Png {

struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels; // width * height * 4, straight alpha
};

// How the rows are unfiltered: with the processor's vector instructions where the build has them
// (SSE2), or with the portable code that a build without them runs (the tests compare the two).
enum class Rows { Fastest, Portable };

// Worker thread safe. Empty: declined (see above).
std::optional<Rgba> DecodeCommon(std::span<const std::uint8_t> file, Rows rows = Rows::Fastest);

} // namespace Orvanel::Platform::Png
