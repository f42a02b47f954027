#include "platform/png/png_decoder.hpp"

#include <libdeflate.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Orvanel::Platform::Png {

namespace {

constexpr std::array<std::uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t LargestChunk = 0x7FFFFFFF;
// Past this the general decoder decides (it has its own limits and words them).
constexpr std::uint64_t LargestPixelCount = std::uint64_t{64} << 20;
constexpr std::uint32_t LargestSide = 1'000'000;
constexpr std::uint8_t ColourRgb = 2;
constexpr std::uint8_t ColourRgba = 6;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

bool Named(const std::uint8_t* type, const char (&name)[5]) {
  return std::memcmp(type, name, 4) == 0;
}

bool LettersOnly(const std::uint8_t* type) {
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t c = type[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
      return false;
    }
  }
  return true;
}

// One decompressor per worker thread: it is a few kilobytes of tables, made once.
struct DecompressorRelease {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* ThreadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorRelease> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 0; // 3 or 4
};

// The picture's size and kind, when it is one this decoder takes.
std::optional<Header> ReadHeader(const std::uint8_t* data, std::uint32_t length) {
  if (length != 13) {
    return std::nullopt;
  }
  Header header{BigEndian32(data), BigEndian32(data + 4), 0};
  const std::uint8_t depth = data[8];
  const std::uint8_t colour = data[9];
  const bool plain =
      data[10] == 0 && data[11] == 0 && data[12] == 0; // deflate, filters, no interlace
  if (header.width == 0 || header.height == 0 || header.width > LargestSide ||
      header.height > LargestSide || depth != 8 || !plain ||
      std::uint64_t{header.width} * header.height > LargestPixelCount) {
    return std::nullopt;
  }
  if (colour == ColourRgb) {
    header.channels = 3;
  } else if (colour == ColourRgba) {
    header.channels = 4;
  } else {
    return std::nullopt;
  }
  return header;
}

int Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) {
    return a;
  }
  return pb <= pc ? b : c;
}

// Undoes one row's filter in place; `prior` is the row above, already unfiltered (zeros above the
// first row). False for a filter type PNG does not have.
template <int Bpp>
bool Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior,
              std::size_t length) {
  switch (filter) {
  case 0:
    return true;
  case 1:
    for (std::size_t i = Bpp; i < length; ++i) {
      row[i] = static_cast<std::uint8_t>(row[i] + row[i - Bpp]);
    }
    return true;
  case 2:
    for (std::size_t i = 0; i < length; ++i) {
      row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
    }
    return true;
  case 3:
    for (std::size_t i = 0; i < Bpp; ++i) {
      row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
    }
    for (std::size_t i = Bpp; i < length; ++i) {
      row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - Bpp] + prior[i]) >> 1));
    }
    return true;
  case 4:
    for (std::size_t i = 0; i < Bpp; ++i) {
      row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
    }
    for (std::size_t i = Bpp; i < length; i += Bpp) {
      for (std::size_t k = 0; k < Bpp; ++k) {
        row[i + k] = static_cast<std::uint8_t>(
            row[i + k] + Paeth(row[i + k - Bpp], prior[i + k], prior[i + k - Bpp]));
      }
    }
    return true;
  default:
    return false;
  }
}

// The portable row code: unfilters the inflated rows (each led by its filter type) in place, then
// writes them out as RGBA.
template <int Bpp> bool ReconstructPortable(std::uint8_t* inflated, Rgba& picture) {
  const std::size_t width = static_cast<std::size_t>(picture.width);
  const std::size_t length = width * Bpp;
  const std::vector<std::uint8_t> zeros(length, 0);
  const std::uint8_t* prior = zeros.data();
  std::uint8_t* out = picture.pixels.data();
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* line = inflated + static_cast<std::size_t>(y) * (length + 1);
    std::uint8_t* row = line + 1;
    if (!Unfilter<Bpp>(line[0], row, prior, length)) {
      return false;
    }
    if constexpr (Bpp == 4) {
      std::memcpy(out, row, length);
    } else {
      for (std::size_t x = 0; x < width; ++x) {
        out[x * 4] = row[x * 3];
        out[x * 4 + 1] = row[x * 3 + 1];
        out[x * 4 + 2] = row[x * 3 + 2];
        out[x * 4 + 3] = 0xFF;
      }
    }
    out += width * 4;
    prior = row;
  }
  return true;
}

#if defined(__SSE2__)

// One pixel at a time in the low lanes of a vector: the filters chain each pixel to the one
// before it, so the parallelism is across its channels. The rows are read filtered from the
// inflated data and written unfiltered straight into the RGBA picture, whose previous row is the
// row above; an RGB pixel is read as four bytes (the fourth belongs to the next pixel, or is the
// padding byte after the data) and written with an opaque alpha.
template <int Bpp> __m128i LoadPixel(const std::uint8_t* p) {
  std::int32_t v = 0;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

template <int Bpp> void StorePixel(std::uint8_t* p, __m128i pixel) {
  std::int32_t v = _mm_cvtsi128_si32(pixel);
  if constexpr (Bpp == 3) {
    v |= static_cast<std::int32_t>(0xFF000000U);
  }
  std::memcpy(p, &v, 4);
}

__m128i Absolute16(__m128i x) {
  return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

__m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The Paeth predictor of four channels at once, in 16-bit lanes (bytes widened); the same choice
// as Paeth().
__m128i PaethPredictor16(__m128i a16, __m128i b16, __m128i c16) {
  const __m128i p = _mm_sub_epi16(b16, c16);
  const __m128i q = _mm_sub_epi16(a16, c16);
  const __m128i pa = Absolute16(p);
  const __m128i pb = Absolute16(q);
  const __m128i pc = Absolute16(_mm_add_epi16(p, q));
  const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
  __m128i nearest = Select(_mm_cmpeq_epi16(pb, smallest), b16, c16);
  return Select(_mm_cmpeq_epi16(pa, smallest), a16, nearest);
}

// (a + b) >> 1 per byte: the rounding-up average, less the bit it rounded up.
__m128i FloorAverage(__m128i a, __m128i b) {
  const __m128i one = _mm_set1_epi8(1);
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
}

template <int Bpp>
bool UnfilterRow(std::uint8_t filter, const std::uint8_t* src, const std::uint8_t* prior,
                 std::uint8_t* dst, std::size_t width) {
  __m128i a = _mm_setzero_si128(); // the pixel to the left, unfiltered
  switch (filter) {
  case 0:
    if constexpr (Bpp == 4) {
      std::memcpy(dst, src, width * 4);
    } else {
      for (std::size_t x = 0; x < width; ++x) {
        StorePixel<Bpp>(dst + x * 4, LoadPixel<Bpp>(src + x * Bpp));
      }
    }
    return true;
  case 1:
    for (std::size_t x = 0; x < width; ++x) {
      a = _mm_add_epi8(a, LoadPixel<Bpp>(src + x * Bpp));
      StorePixel<Bpp>(dst + x * 4, a);
    }
    return true;
  case 2:
    if constexpr (Bpp == 4) {
      for (std::size_t i = 0; i < width * 4; ++i) {
        dst[i] = static_cast<std::uint8_t>(src[i] + prior[i]);
      }
    } else {
      for (std::size_t x = 0; x < width; ++x) {
        StorePixel<Bpp>(dst + x * 4,
                        _mm_add_epi8(LoadPixel<Bpp>(src + x * Bpp), LoadPixel<4>(prior + x * 4)));
      }
    }
    return true;
  case 3:
    for (std::size_t x = 0; x < width; ++x) {
      const __m128i b = LoadPixel<4>(prior + x * 4);
      a = _mm_add_epi8(LoadPixel<Bpp>(src + x * Bpp), FloorAverage(a, b));
      StorePixel<Bpp>(dst + x * 4, a);
    }
    return true;
  case 4: {
    // Kept widened between pixels: the chain from one pixel to the next is the filter's cost.
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a16 = zero;
    __m128i c16 = zero;
    for (std::size_t x = 0; x < width; ++x) {
      const __m128i b16 = _mm_unpacklo_epi8(LoadPixel<4>(prior + x * 4), zero);
      const __m128i x16 = _mm_unpacklo_epi8(LoadPixel<Bpp>(src + x * Bpp), zero);
      a16 = _mm_and_si128(_mm_add_epi16(x16, PaethPredictor16(a16, b16, c16)), low);
      StorePixel<Bpp>(dst + x * 4, _mm_packus_epi16(a16, a16));
      c16 = b16;
    }
    return true;
  }
  default:
    return false;
  }
}

template <int Bpp> bool ReconstructSse2(const std::uint8_t* inflated, Rgba& picture) {
  const std::size_t width = static_cast<std::size_t>(picture.width);
  const std::size_t length = width * Bpp;
  const std::vector<std::uint8_t> zeros(width * 4, 0);
  const std::uint8_t* prior = zeros.data();
  std::uint8_t* out = picture.pixels.data();
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* line = inflated + static_cast<std::size_t>(y) * (length + 1);
    if (!UnfilterRow<Bpp>(line[0], line + 1, prior, out, width)) {
      return false;
    }
    prior = out;
    out += width * 4;
  }
  return true;
}

#endif

template <int Bpp> bool Reconstruct(std::uint8_t* inflated, Rgba& picture, Rows rows) {
#if defined(__SSE2__)
  if (rows == Rows::Fastest) {
    return ReconstructSse2<Bpp>(inflated, picture);
  }
#endif
  static_cast<void>(rows);
  return ReconstructPortable<Bpp>(inflated, picture);
}

} // namespace

std::optional<Rgba> DecodeCommon(std::span<const std::uint8_t> file, Rows rows) {
  if (file.size() < Signature.size() ||
      std::memcmp(file.data(), Signature.data(), Signature.size()) != 0) {
    return std::nullopt;
  }
  std::optional<Header> header;
  std::vector<std::span<const std::uint8_t>> idat;
  bool idatEnded = false;
  bool ended = false;
  std::size_t at = Signature.size();
  while (!ended) {
    if (file.size() - at < 12) {
      return std::nullopt; // cut short before IEND
    }
    const std::uint8_t* chunk = file.data() + at;
    const std::uint32_t length = BigEndian32(chunk);
    if (length > LargestChunk || file.size() - at - 12 < length) {
      return std::nullopt;
    }
    const std::uint8_t* type = chunk + 4;
    const std::uint8_t* data = chunk + 8;
    if (!LettersOnly(type) ||
        libdeflate_crc32(0, type, std::size_t{length} + 4) != BigEndian32(data + length)) {
      return std::nullopt;
    }
    at += std::size_t{length} + 12;
    const bool first = !header.has_value();
    if (Named(type, "IHDR")) {
      if (!first) {
        return std::nullopt;
      }
      header = ReadHeader(data, length);
      if (!header) {
        return std::nullopt;
      }
      continue;
    }
    if (first) {
      return std::nullopt; // IHDR comes first
    }
    if (Named(type, "IDAT")) {
      if (idatEnded) {
        return std::nullopt; // the image data must be one run of chunks
      }
      idat.emplace_back(data, length);
      continue;
    }
    if (!idat.empty()) {
      idatEnded = true;
    }
    if (Named(type, "IEND")) {
      ended = true;
    } else if (Named(type, "tRNS")) {
      return std::nullopt; // transparency by colour: the general decoder's business
    } else if (Named(type, "PLTE")) {
      if (idatEnded) {
        return std::nullopt; // a suggested palette, read by nobody, but only before the data
      }
    } else if ((type[0] & 0x20) == 0) {
      return std::nullopt; // a critical chunk this decoder does not know
    }
  }
  if (idat.empty()) {
    return std::nullopt;
  }

  std::vector<std::uint8_t> joined;
  std::span<const std::uint8_t> compressed = idat.front();
  if (idat.size() > 1) {
    std::size_t total = 0;
    for (const auto& part : idat) {
      total += part.size();
    }
    joined.reserve(total);
    for (const auto& part : idat) {
      joined.insert(joined.end(), part.begin(), part.end());
    }
    compressed = joined;
  }

  const std::size_t rowBytes = std::size_t{header->width} * header->channels + 1;
  const std::size_t inflatedBytes = rowBytes * header->height;
  // Not zero-filled: the inflate writes every byte or the picture is declined. One byte more: the
  // last RGB pixel is read as four bytes.
  auto inflated = std::make_unique_for_overwrite<std::uint8_t[]>(inflatedBytes + 1);
  inflated[inflatedBytes] = 0;
  std::size_t read = 0;
  std::size_t written = 0;
  libdeflate_decompressor* decompressor = ThreadDecompressor();
  if (decompressor == nullptr ||
      libdeflate_zlib_decompress_ex(decompressor, compressed.data(), compressed.size(),
                                    inflated.get(), inflatedBytes, &read,
                                    &written) != LIBDEFLATE_SUCCESS ||
      read != compressed.size() || written != inflatedBytes) {
    return std::nullopt;
  }
  joined = {};

  Rgba picture;
  picture.width = static_cast<int>(header->width);
  picture.height = static_cast<int>(header->height);
  picture.pixels.resize(std::size_t{header->width} * header->height * 4);
  const bool rebuilt = header->channels == 4 ? Reconstruct<4>(inflated.get(), picture, rows)
                                             : Reconstruct<3>(inflated.get(), picture, rows);
  if (!rebuilt) {
    return std::nullopt;
  }
  return picture;
}

} // namespace Orvanel::Platform::Png
