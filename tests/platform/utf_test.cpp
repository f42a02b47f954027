// The game's one UTF-8/UTF-16 codec: bad input becomes U+FFFD per maximal bad subpart (as
// browsers decode), and the eight-byte ASCII path agrees with the byte-at-a-time one wherever a
// chunk starts or stops.
#include "platform/utf.hpp"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>
#include <string>

#include "platform/text.hpp"

namespace {

using namespace Orvanel::Platform;

struct Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

TEST(Utf, ToUtf16ReplacesEachMaximalBadSubpart) {
  const Case cases[] = {
      {"empty", "", u""},
      {"two-byte letter", "caf\xC3\xA9", u"caf\u00E9"},
      {"four bytes to a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"the largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"a real U+FFFD", "\xEF\xBF\xBD", u"\uFFFD"},
      {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"never a lead byte", "a\xFF!", u"a\uFFFD!"},
      {"stray continuation bytes", "\x80\xBF", u"\uFFFD\uFFFD"},
      {"cut short at the end", "x\xE2\x82", u"x\uFFFD"},
      {"cut short by ASCII keeps the ASCII", "\xE2\x82!", u"\uFFFD!"},
      {"cut short by another lead", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
      // The example of the Unicode standard's chapter 3 ("U+FFFD substitution of maximal
      // subparts"), which browsers follow.
      {"mixed", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
      // A bad byte just before and just after an eight-byte ASCII chunk.
      {"bad byte then a chunk", "\xC3stuvwxyz\xA9", u"\uFFFDstuvwxyz\uFFFD"},
      {"chunk then a cut sequence", "abcdefgh\xF0\x9F\x98", u"abcdefgh\uFFFD"},
      {"letter inside the last chunk", "abcdefg\xC3\xA9hijklmno", u"abcdefg\u00E9hijklmno"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf::ToUtf16(c.utf8), c.utf16) << c.name;
    EXPECT_EQ(ToUtf16(c.utf8), c.utf16) << c.name << " (platform/text.hpp)";
    std::u16string appended = u"<";
    Utf::AppendUtf16(appended, c.utf8);
    EXPECT_EQ(appended, u"<" + c.utf16) << c.name << " (appended)";
  }
}

TEST(Utf, ToUtf8ReplacesLoneSurrogates) {
  const Case cases[] = {
      {"ASCII", "plain", u"plain"},
      {"one to three bytes", "a\xC3\xA9\xE2\x80\x94", u"a\u00E9\u2014"},
      {"a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"high half at the end", "x\xEF\xBF\xBD", std::u16string(u"x") + char16_t(0xD83D)},
      {"low half alone", "\xEF\xBF\xBDy", std::u16string(1, char16_t(0xDE00)) + u"y"},
      {"halves the wrong way round", "\xEF\xBF\xBD\xEF\xBF\xBD",
       std::u16string{char16_t(0xDE00), char16_t(0xD83D)}},
      {"two high halves then a low", "\xEF\xBF\xBD\xF0\x9F\x98\x80",
       std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf::ToUtf8(c.utf16), c.utf8) << c.name;
    EXPECT_EQ(ToUtf8(c.utf16), c.utf8) << c.name << " (platform/text.hpp)";
  }
}

// ICU's converter replaces maximal subparts too: on random bytes, rich in lead and continuation
// bytes and in ASCII runs long enough for the chunked path, both give the same code units.
TEST(Utf, AgreesWithIcuOnRandomBytes) {
  std::mt19937 random(29);
  const unsigned char pool[] = {'a',  ' ',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      if (random() % 6 == 0) {
        bytes.append(random() % 12, 'x'); // an ASCII run
      }
      bytes.push_back(static_cast<char>(pool[random() % sizeof pool]));
    }
    std::u16string icu(bytes.size() + 1, u'\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(icu.data(), static_cast<int32_t>(icu.size()), &written, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    icu.resize(static_cast<std::size_t>(written));
    ASSERT_EQ(Utf::ToUtf16(bytes), icu) << "round " << round;
    // What decodes without U+FFFD comes back byte for byte.
    if (Utf::IsWellFormed(bytes)) {
      ASSERT_EQ(Utf::ToUtf8(icu), bytes) << "round " << round;
    }
  }
}

TEST(Utf, DecodeOneTellsACutSequenceFromABadOne) {
  struct One {
    std::string bytes;
    char32_t point;
    std::size_t length;
    bool bad;
    bool cutShort;
  };
  const One cases[] = {
      {"A", U'A', 1, false, false},
      {"\xC3\xA9!", U'\u00E9', 2, false, false},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4, false, false},
      {"\xF0\x9F\x98", Utf::Replacement, 3, true, true}, // the next read may finish it
      {"\xE2", Utf::Replacement, 1, true, true},
      {"\xE2"
       "A",
       Utf::Replacement, 1, true, false},
      {"\xE0\x9F", Utf::Replacement, 1, true, false}, // overlong: bad from its second byte
      {"\x80", Utf::Replacement, 1, true, false},
  };
  for (const One& c : cases) {
    const Utf::Decoded one = Utf::DecodeOne(c.bytes);
    EXPECT_EQ(one.point, c.point) << c.bytes;
    EXPECT_EQ(one.length, c.length) << c.bytes;
    EXPECT_EQ(one.bad, c.bad) << c.bytes;
    EXPECT_EQ(one.cutShort, c.cutShort) << c.bytes;
  }
}

TEST(Utf, CodePointsFromOutside) {
  const std::pair<char32_t, std::u16string> cases[] = {
      {U'a', u"a"},
      {0xFFFF, std::u16string(1, char16_t(0xFFFF))},
      {0x1F600, u"\U0001F600"},
      {0xD800, u"\uFFFD"},
      {0xDFFF, u"\uFFFD"},
      {0x110000, u"\uFFFD"},
  };
  for (const auto& [point, units] : cases) {
    std::u16string out;
    Utf::AppendCodePoint(out, point);
    EXPECT_EQ(out, units) << std::hex << static_cast<unsigned>(point);
  }
}

} // namespace
