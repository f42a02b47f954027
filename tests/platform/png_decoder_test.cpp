// The game's PNG decoding: the fast decoder against SDL_image, the general decoder, byte for byte
// (the demo's pictures and made-up ones with every row filter), its vector and portable row code
// against each other, and what it declines: kinds it leaves to SDL_image, and broken files, which
// are refused with an error naming the picture and the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/assets.hpp"
#include "platform/png/png_decoder.hpp"
#include "platform/sdl/picture_decoder.hpp"

namespace Orvanel::Platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds PNG files byte by byte and compares what the fast decoder and SDL_image make of them.
// Samples pass through row filtering, a zlib stream of stored blocks and checksummed chunks, so a
// test knows the exact pixels a file must give and can spoil one chosen part of it. The fixture
// writes such files to a folder of its own, because DecodePicture and SDL_image take paths while
// Png::DecodeCommon takes bytes. Files the fast decoder declines must either load as SDL_image
// loads them or fail with a message naming the picture and its path.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
      // is applied only when the bit shifted out is 1.
      crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
  }
  return ~crc;
}

// Most significant byte first, as PNG lengths, sizes and checksums and the zlib checksum need it:
// 258 becomes 0, 0, 1, 2.
void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}

// The length counts the data alone, while the checksum covers type and data, hence the start taken
// after the length. The type must have at least four characters, since four are copied whatever it
// holds.
void Chunk(Bytes& png, const char* type, const Bytes& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  Put32(png, Crc32(png.data() + start, png.size() - start));
}

// A zlib stream of stored (uncompressed) blocks: any inflater reads it.
Bytes Stored(const Bytes& raw) {
  Bytes out = {0x78, 0x01};
  std::size_t at = 0;
  // The body runs once even for empty input, because the stream needs a final block. A block holds
  // at most 65535 bytes, its length being a 16-bit field.
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    out.push_back(at + n == raw.size() ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    // The length is followed by its complement, low byte first in both: 100 bytes give 0x64 0x00
    // 0x9B 0xFF.
    out.push_back(static_cast<std::uint8_t>(~n));
    out.push_back(static_cast<std::uint8_t>(~n >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  // Adler-32 of the unpacked bytes, with the sum of sums in the upper half. A single byte 1 gives
  // a = 2 and b = 2, stored as 0x00020002.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put32(out, (b << 16) | a);
  return out;
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b; a decoder must break
// them the same way. For 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and the
// result is 20.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Rows of `pixels` (channels bytes each), filtered with the filter each row names.
Bytes Filtered(const Bytes& pixels, int width, int height, int channels,
               const std::vector<int>& filters) {
  const std::size_t length = static_cast<std::size_t>(width) * channels;
  Bytes out;
  for (int y = 0; y < height; ++y) {
    // The list repeats down the picture: with five filters, row 7 takes the one at index 2. An
    // empty list would divide by zero.
    const int filter = filters[static_cast<std::size_t>(y) % filters.size()];
    out.push_back(static_cast<std::uint8_t>(filter));
    const std::uint8_t* row = pixels.data() + y * length;
    // Neighbours come from the unfiltered samples, which are what a decoder has restored by the
    // time it needs them. Those outside the picture count as zero.
    const std::uint8_t* up = y > 0 ? row - length : nullptr;
    for (std::size_t i = 0; i < length; ++i) {
      const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
      const int b = up != nullptr ? up[i] : 0;
      const int c = up != nullptr && i >= static_cast<std::size_t>(channels) ? up[i - channels] : 0;
      int predicted = 0;
      switch (filter) {
      case 1:
        predicted = a;
        break;
      case 2:
        predicted = b;
        break;
      case 3:
        predicted = (a + b) / 2;
        break;
      case 4:
        predicted = Paeth(a, b, c);
        break;
      // Filter 0 and unknown numbers predict zero, so the row keeps its raw bytes behind whatever
      // filter number was asked for.
      default:
        break;
      }
      // The difference wraps modulo 256: 5 predicted as 250 is stored as 11, and adding 250 back
      // gives 261, which is 5 again.
      out.push_back(static_cast<std::uint8_t>(row[i] - predicted));
    }
  }
  return out;
}

// Describes a file for Png() to build, by default 8-bit RGBA with every row filter in turn.
// Nothing checks that channels fits colour, so a test changing one must change the other.
struct Made {
  int width = 0;
  int height = 0;
  int depth = 8;
  int colour = 6; // 2 RGB, 6 RGBA, 3 palette, 0 grey
  int channels = 4;
  std::vector<int> filters = {0, 1, 2, 3, 4};
  std::size_t idatPieces = 1;
  std::vector<std::pair<std::string, Bytes>> before;  // chunks before the image data
  std::vector<std::pair<std::string, Bytes>> between; // after the first image data chunk
  bool end = true;
};

Bytes Png(const Made& made, const Bytes& samples) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  Put32(header, static_cast<std::uint32_t>(made.width));
  Put32(header, static_cast<std::uint32_t>(made.height));
  header.insert(header.end(), {static_cast<std::uint8_t>(made.depth),
                               static_cast<std::uint8_t>(made.colour), 0, 0, 0});
  Chunk(png, "IHDR", header);
  for (const auto& [type, data] : made.before) {
    Chunk(png, type.c_str(), data);
  }
  // Filters work on whole bytes, so the distance to the left neighbour is a pixel's size in bytes:
  // 8 for four channels of 16 bits.
  const int bytesPerPixel = made.channels * made.depth / 8;
  const Bytes stream =
      Stored(Filtered(samples, made.width, made.height, bytesPerPixel, made.filters));
  // Rounded up so that no bytes are left over: 100 bytes in 3 pieces become 34, 34 and 32. The
  // number of pieces must not be zero.
  const std::size_t piece = (stream.size() + made.idatPieces - 1) / made.idatPieces;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    const auto from = stream.begin() + static_cast<std::ptrdiff_t>(at);
    Chunk(png, "IDAT",
          Bytes(from, from + static_cast<std::ptrdiff_t>(std::min(piece, stream.size() - at))));
    // With a single piece these chunks come after all of the image data; with more they split it.
    if (at == 0) {
      for (const auto& [type, data] : made.between) {
        Chunk(png, type.c_str(), data);
      }
    }
  }
  if (made.end) {
    Chunk(png, "IEND", {});
  }
  return png;
}

// The C++ standard fixes this generator's sequence, so a seed gives the same bytes on every
// platform and a failure can be repeated.
Bytes Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) {
    b = static_cast<std::uint8_t>(random());
  }
  return bytes;
}

// Gives each test a folder named after the test and the process, so tests running in parallel do
// not overwrite each other's files. It goes, with its contents, when the test ends.
class PngFiles : public ::testing::Test {
protected:
  PngFiles() {
    folder = std::filesystem::temp_directory_path() /
             ("orvanel-png-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  ~PngFiles() override {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path Write(const std::string& name, const Bytes& bytes) const {
    std::filesystem::path file = folder / name;
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is handed to a decoder.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  std::filesystem::path folder;
};

Bytes Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The ASSERTs leave only this helper, before a picture that failed to load is dereferenced; the
// calling test carries on.
void ExpectSamePictures(const PictureLoad& fast, const PictureLoad& general,
                        const std::string& what) {
  ASSERT_TRUE(fast.ok) << what << ": " << fast.error;
  ASSERT_TRUE(general.ok) << what << ": " << general.error;
  EXPECT_EQ(fast.picture->width, general.picture->width) << what;
  EXPECT_EQ(fast.picture->height, general.picture->height) << what;
  // Compared as a plain truth value, so a mismatch does not print both pixel buffers.
  EXPECT_TRUE(fast.picture->rgba == general.picture->rgba) << what << ": the pixels differ";
}

TEST(DemoPictures, DecodeFastAndByteForByteAsSdlImageDoes) {
  const std::filesystem::path pictures =
      std::filesystem::path(ORVANEL_SOURCE_DIR) / "assets" / "pictures";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pictures)) {
    if (entry.path().extension() != ".png") {
      continue;
    }
    ++count;
    const std::string name = entry.path().filename().string();
    const Bytes bytes = Read(entry.path());
    // Every picture the game ships takes the fast way (else the comparison below proves nothing).
    auto fastest = Png::DecodeCommon(bytes, Png::Rows::Fastest);
    auto portable = Png::DecodeCommon(bytes, Png::Rows::Portable);
    ASSERT_TRUE(fastest.has_value()) << name << " was declined";
    ASSERT_TRUE(portable.has_value()) << name << " was declined";
    // Agreement between the two row codes is checked apart from SDL_image, so a failure shows
    // which pair differs.
    EXPECT_TRUE(fastest->pixels == portable->pixels) << name;
    ExpectSamePictures(DecodePicture(entry.path(), name),
                       Sdl::DecodeWithSdlImage(entry.path(), name), name);
  }
  // Without a minimum count, a folder with hardly any pictures would pass with next to nothing
  // compared.
  EXPECT_GT(count, 60);
}

TEST_F(PngFiles, EveryRowFilterDecodesAsSdlImageDoes) {
  // Widths around the vector code's four-byte pixels; rows cycling through all five filters.
  for (int colour : {2, 6}) {
    for (int width : {1, 2, 5, 17, 64}) {
      Made made;
      made.width = width;
      // Eleven rows run through the five filters twice and start a third time, so each filter is
      // also used on a row that has another above it.
      made.height = 11;
      made.colour = colour;
      made.channels = colour == 6 ? 4 : 3;
      // Three pieces make the compressed stream cross chunk borders, which do not fall in line
      // with the rows.
      made.idatPieces = width == 17 ? 3 : 1;
      const Bytes samples =
          Noise(static_cast<std::size_t>(width) * made.height * made.channels, width * 7 + colour);
      const Bytes png = Png(made, samples);
      const std::string what =
          "colour " + std::to_string(colour) + " width " + std::to_string(width);
      auto fastest = Png::DecodeCommon(png, Png::Rows::Fastest);
      auto portable = Png::DecodeCommon(png, Png::Rows::Portable);
      ASSERT_TRUE(fastest.has_value()) << what;
      ASSERT_TRUE(portable.has_value()) << what;
      Bytes expected;
      // The expected pixels come straight from the samples, so an error shared by all the decoders
      // would still show. RGB gains an opaque alpha byte, as the decoded picture has four bytes a
      // pixel.
      for (std::size_t p = 0; p < samples.size(); p += made.channels) {
        expected.insert(expected.end(), samples.begin() + static_cast<std::ptrdiff_t>(p),
                        samples.begin() + static_cast<std::ptrdiff_t>(p + made.channels));
        if (made.channels == 3) {
          expected.push_back(0xFF);
        }
      }
      EXPECT_TRUE(fastest->pixels == expected) << what;
      EXPECT_TRUE(portable->pixels == expected) << what;
      const auto file = Write("made.png", png);
      ExpectSamePictures(DecodePicture(file, "made"), Sdl::DecodeWithSdlImage(file, "made"), what);
    }
  }
}

struct Declined {
  std::string name;
  std::function<Bytes()> make;
  bool readable; // SDL_image reads it: the game shows what SDL_image makes of it
};

Made Small() {
  Made made;
  made.width = 6;
  made.height = 4;
  return made;
}

// The depth counts too: 6 by 4 pixels of four 16-bit channels need 192 bytes.
Bytes SmallSamples(const Made& made) {
  return Noise(static_cast<std::size_t>(made.width) * made.height * made.channels * made.depth / 8,
               3);
}

// Works on its own copy. XOR with a nonzero value is sure to change the byte; the index must lie
// inside the file.
Bytes Corrupted(Bytes png, std::size_t at) {
  png[at] ^= 0x55;
  return png;
}

std::vector<Declined> DeclinedFiles() {
  return {
      {"Palette",
       [] {
         Made m = Small();
         m.colour = 3;
         m.channels = 1;
         Bytes palette;
         // All 256 entries are filled, so every noise byte is a valid index into the palette.
         for (int i = 0; i < 256; ++i) {
           palette.insert(palette.end(),
                          {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
         }
         m.before = {{"PLTE", palette}};
         return Png(m, SmallSamples(m));
       },
       true},
      {"Grey",
       [] {
         Made m = Small();
         m.colour = 0;
         m.channels = 1;
         return Png(m, SmallSamples(m));
       },
       true},
      {"SixteenBits",
       [] {
         Made m = Small();
         m.depth = 16;
         return Png(m, SmallSamples(m));
       },
       true},
      {"TransparentColour",
       [] {
         Made m = Small();
         m.colour = 2;
         m.channels = 3;
         // For RGB this chunk names one colour as transparent, in three 16-bit samples: here 1, 2
         // and 3.
         m.before = {{"tRNS", {0, 1, 0, 2, 0, 3}}};
         return Png(m, SmallSamples(m));
       },
       true},
      {"BadChunkChecksum",
       [] {
         Made m = Small();
         Bytes png = Png(m, SmallSamples(m));
         // Past the 8-byte signature, 8 bytes of length and type and 13 of header data, index 29
         // is the first checksum byte.
         return Corrupted(png, 8 + 8 + 13); // the header's checksum
       },
       false},
      {"BadImageData",
       [] {
         Made m = Small();
         m.filters = {7}; // no such filter
         return Png(m, SmallSamples(m));
       },
       false},
      {"ImageDataCutShort",
       [] {
         Made m = Small();
         Made taller = m;
         // The header is rebuilt with a correct checksum, so the missing rows are the only thing
         // wrong with the file.
         taller.height = m.height + 2; // the header says two rows more than the data has
         Bytes png = Png(m, SmallSamples(m));
         Bytes header;
         Put32(header, static_cast<std::uint32_t>(taller.width));
         Put32(header, static_cast<std::uint32_t>(taller.height));
         header.insert(header.end(), {8, 6, 0, 0, 0});
         Bytes fixed(png.begin(), png.begin() + 8);
         Chunk(fixed, "IHDR", header);
         // Skips the signature and the old header chunk, whose 25 bytes are length 4, type 4, data
         // 13 and checksum 4.
         fixed.insert(fixed.end(), png.begin() + 8 + 25, png.end());
         return fixed;
       },
       false},
      {"FileCutShort",
       [] {
         Made m = Small();
         Bytes png = Png(m, SmallSamples(m));
         png.resize(png.size() / 2);
         return png;
       },
       false},
      {"UnknownCriticalChunk",
       [] {
         Made m = Small();
         // A capital first letter marks a chunk as critical, meaning a reader that does not know
         // it must not go on.
         m.before = {{"QXYZ", {1, 2, 3}}};
         return Png(m, SmallSamples(m));
       },
       false},
      // SDL_image stops reading once it has the image data.
      {"UnknownCriticalChunkAfterTheData",
       [] {
         Made m = Small();
         m.between = {{"QXYZ", {1, 2, 3}}};
         return Png(m, SmallSamples(m));
       },
       true},
      {"NotAPicture",
       [] {
         return Bytes{'h', 'e', 'l', 'l', 'o'};
       },
       false},
      {"Empty", [] { return Bytes{}; }, false},
  };
}

TEST_F(PngFiles, WhatTheFastDecoderDeclinesSdlImageDecodesOrRefusesWithAClearError) {
  for (const Declined& c : DeclinedFiles()) {
    const Bytes png = c.make();
    // Both row codes must decline, so what is accepted does not depend on the processor.
    EXPECT_FALSE(Png::DecodeCommon(png, Png::Rows::Fastest).has_value()) << c.name;
    EXPECT_FALSE(Png::DecodeCommon(png, Png::Rows::Portable).has_value()) << c.name;
    const auto file = Write(c.name + ".png", png);
    // DecodePicture is the whole route, including the fallback: for a readable kind it must match
    // SDL_image, otherwise it must give no picture.
    PictureLoad load = DecodePicture(file, c.name);
    if (c.readable) {
      ExpectSamePictures(load, Sdl::DecodeWithSdlImage(file, c.name), c.name);
    } else {
      EXPECT_FALSE(load.ok) << c.name;
      EXPECT_EQ(load.picture, nullptr) << c.name;
      // Only the start of the message is fixed; the reason after the colon may vary.
      EXPECT_EQ(load.error.rfind(
                    "Picture \"" + c.name + "\" could not be read (" + file.string() + "): ", 0),
                0U)
          << c.name << ": " << load.error;
    }
  }
}

TEST_F(PngFiles, AMissingFileIsNotFound) {
  PictureLoad load = DecodePicture(folder / "nowhere.png", "nowhere");
  EXPECT_FALSE(load.ok);
  // A missing file has its own wording, compared whole, unlike the "could not be read" of a broken
  // one.
  EXPECT_EQ(load.error, "Picture \"nowhere\" not found: " + (folder / "nowhere.png").string());
}

} // namespace
} // namespace Orvanel::Platform
