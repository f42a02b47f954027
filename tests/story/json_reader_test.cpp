// The JSON reader behind the story loader: missing members, iteration, error positions.
#include "platform/json.hpp"

#include <utility>

#include <gtest/gtest.h>

namespace {

using Orvanel::Platform::Json::Document;
using Orvanel::Platform::Json::Kind;
using Orvanel::Platform::Json::Node;
using Orvanel::Platform::Json::ParseError;

TEST(JsonReaderTest, MembersArraysAndStrings) {
  ParseError error;
  const auto document = Document::Parse(
      std::string(R"({"a": [1, "two", {"k": "v"}], "s": "x\ny", "n": null})"), error);
  ASSERT_TRUE(document) << error.Describe();
  const Node root = document->Root();
  EXPECT_EQ(root.kind(), Kind::Object);
  EXPECT_EQ(root.Size(), 3U);
  EXPECT_EQ(root.Member("s").String(), "x\ny");
  EXPECT_EQ(root.Member("n").kind(), Kind::Null);
  EXPECT_TRUE(root.Member("missing").IsMissing());
  EXPECT_TRUE(root.Member("s").Member("deeper").IsMissing());
  std::vector<Kind> kinds;
  for (const Node element : root.Member("a")) {
    kinds.push_back(element.kind());
  }
  EXPECT_EQ(kinds, (std::vector{Kind::Number, Kind::String, Kind::Object}));
  EXPECT_EQ(root.Member("a").Size(), 3U);
  int count = 0;
  for ([[maybe_unused]] const Node element : root.Member("missing")) {
    ++count;
  }
  for ([[maybe_unused]] const Node element : root.Member("s")) {
    ++count;
  }
  EXPECT_EQ(count, 0); // a missing or non-array node iterates as an empty array
}

struct BrokenCase {
  std::string text;
  std::size_t line;
  std::size_t column;
};

TEST(JsonReaderTest, ErrorsCarryLineAndColumn) {
  const std::vector<BrokenCase> cases = {
      {"{\"a\": 1,,}", 1, 9},
      {"{\n  \"a\": tru\n}", 2, 11},   // where the literal turned out wrong
      {"{\"caf\xC3\xA9\": x}", 1, 10}, // columns count characters
      {"[1, 2", 1, 6},
      // The fast reader's own limits, where the slower one would read on.
      {"{\"pid\": 1,\n \"x\": 1e999}", 2, 11},
      {std::string(1025, '[') + std::string(1025, ']'), 1, 1025},
  };
  for (const BrokenCase& c : cases) {
    ParseError error;
    EXPECT_FALSE(Document::Parse(c.text, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text << ": " << error.Describe();
    EXPECT_EQ(error.column, c.column) << c.text << ": " << error.Describe();
    EXPECT_NE(error.Describe().find("invalid JSON at line"), std::string::npos);
  }
}

// A Twine export may carry numbers of any size in members the game never reads.
TEST(JsonReaderTest, IntegersOfAnySizeAreAccepted) {
  const std::string text = R"({"passages": [{"name": "Start", "pid": 123456789012345678901234567890,
    "size": -98765432109876543210, "ok": 18446744073709551615, "text": "12345678901234567890"}]})";
  ParseError error;
  auto document = Document::Parse(text, error);
  ASSERT_TRUE(document) << error.Describe();
  Node passage = *document->Root().Member("passages").begin();
  EXPECT_EQ(passage.Member("name").String(), "Start");
  EXPECT_EQ(passage.Member("pid").kind(), Kind::Number);
  EXPECT_EQ(passage.Member("text").String(), "12345678901234567890") << "strings stay as they are";
}

TEST(JsonReaderTest, TextWithAndWithoutSpareRoomReadsTheSame) {
  std::string padded = R"({"passages": []})";
  padded.reserve(padded.size() + Orvanel::Platform::Json::Padding);
  const std::string tight(padded.data(), padded.size());
  for (const std::string* text : {&std::as_const(padded), &tight}) {
    ParseError error;
    const auto document = Document::Parse(*text, error);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->Root().Member("passages").IsArray());
  }
  ParseError error;
  EXPECT_TRUE(Document::Parse(std::string_view(R"({"x": 1})"), error));
}

// Documents share one reader per thread; a second live document must not disturb the first.
TEST(JsonReaderTest, TwoDocumentsLiveTogether) {
  ParseError error;
  const auto first = Document::Parse(std::string(R"({"v": "first"})"), error);
  const auto second = Document::Parse(std::string(R"({"v": "second"})"), error);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Root().Member("v").String(), "first");
  EXPECT_EQ(second->Root().Member("v").String(), "second");
}

} // namespace
