// What the parser reads out of passage bodies, links and whole documents.
#include "story/story_parser.hpp"

#include <deque>
#include <random>

#include <gtest/gtest.h>

#include "story_test_support.hpp"

namespace {

using namespace StoryTest;
using Orvanel::Story::ParseStory;
using Orvanel::Story::StoryProblem;

// One body and the single whole-number field to read from it. The pointer to member lets one table
// cover money, audience, subscribers, timer and diamonds; the other fields of the parsed record go
// unchecked in that case.
struct IntegerCase {
  std::u16string body;
  std::int32_t LevelType::*field;
  std::int32_t expected;
};

// The forms are tried in a fixed order, whatever their order in the body: " = ", " to ", "= ",
// "=". The first form found decides, even when its value is unusable. In "$money to 5" followed by
// "$money= 7" the word form is found first and yields no number, so money stays 0 and the 7 is
// never reached. A maintainer who lets a failed form fall through to the next one would break
// these cases.
TEST(StoryParserTest, IntegerValuesFollowTheFormsInOrder) {
  // The bounds are those of a signed 32-bit integer: 2147483648 is one too large and leaves 0,
  // while -2147483648 just fits. That lowest value is written as -2147483647 - 1 because C++ reads
  // a minus sign and a positive literal separately, and the literal alone would not fit in an int.
  const std::vector<IntegerCase> cases = {
      {u"(set: $money = -100)(set: $money to 5)", &LevelType::money, -100},
      {u"(set: $money to 5)(set: $money= 7)", &LevelType::money, 0},
      {u"(set: $money =-100)", &LevelType::money, 0},
      {u"(set: $money= 30 )", &LevelType::money, 30},
      {u"(set: $money=-100)", &LevelType::money, -100},
      {u"(set: $money= 7)(set: $money = 9)", &LevelType::money, 9}, // spaced is looked for first
      {u"(set: $money=1)(set: $money= 2)", &LevelType::money, 2},   // right-spaced before unspaced
      {u"(set: $money = 5", &LevelType::money, 0},                  // no ")" after the prefix
      {u"(set:$money=5)(SET: $money= 5)(set:  $money = 5)(set: $Money = 5)", &LevelType::money, 0},
      {u"(set: $money2 = 5)(set: $moneybag= 5)", &LevelType::money, 0},
      // Only the first occurrence of a prefix counts; its value runs to the nearest ")".
      {u"(set: $money = 5(set: $money = 6)", &LevelType::money, 0},
      // Values that are not whole numbers keep the default instead of failing the parse.
      {u"(set: $money = $money - 100)", &LevelType::money, 0},
      {u"(set: $money = \"5\")", &LevelType::money, 0},
      {u"(set: $money = 2147483648)", &LevelType::money, 0},
      {u"(set: $money = -2147483648)", &LevelType::money, -2147483647 - 1},
      {u"(set: $audience = 10)", &LevelType::audience, 10},
      {u"(set: $subscribers= -3)", &LevelType::subscribers, -3},
      {u"(set: $timer=4)", &LevelType::timer, 4},
      {u"(set: $diamonds = 1)", &LevelType::diamonds, 1},
      // The first type assignment leaves the working body, later reads still see the rest.
      {u"(set: $type = \"x\")(set: $diamonds = -2)", &LevelType::diamonds, -2},
      // A name that starts with "type" and stands first is taken out with the type prefix.
      {u"(set: $typeface= 3)(set: $timer= 8)", &LevelType::timer, 8},
  };
  // EXPECT lets the loop go on after a mismatch, and the body in the message tells which row
  // failed, since the rows share one source line.
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(ParseBody(c.body).*c.field, c.expected) << Utf8(c.body);
  }
}

// The expected value is compared exactly, without a tolerance. That works because the numbers in
// the table (2.5, 1000.5, -0.25 and so on) have exact binary forms; a new row with 0.1 would
// depend on rounding to the same float.
struct RatingCase {
  std::u16string body;
  float expected;
};

// Unlike the whole numbers, a right-spaced rating that cannot be read gets a second try with the
// unspaced prefix "$rating=". That prefix also matches inside "$rating= x", so whichever
// assignment stands first is the one retried: "= x" before "=4" fails twice and gives 0, "=4"
// before "= x" gives 4. The word form still ends the search, so "to 5" before "= 6" gives 0.
TEST(StoryParserTest, TheRatingIsADecimalWithAFallbackToTheUnspacedForm) {
  const std::vector<RatingCase> cases = {
      {u"(set: $rating= 2.5)", 2.5F},
      {u"(set: $rating = 2.5)", 2.5F},
      {u"(set: $rating= high)", 0.0F},
      {u"(set: $rating=3)", 3.0F},
      {u"(set: $rating = -0.25)", -0.25F},
      {u"(set: $rating = 1,000.5)", 1000.5F},
      {u"(set: $rating = 1e39)", 0.0F}, // not finite as a float
      {u"(set: $rating = 2,5)", 25.0F}, // "," groups digits in a story
      // The right-spaced value fails; the first unspaced prefix is the same assignment.
      {u"(set: $rating= x)(set: $rating=4)", 0.0F},
      {u"(set: $rating=4)(set: $rating= x)", 4.0F},
      {u"(set: $rating to 5)(set: $rating= 6)", 0.0F},
  };
  // A value that fails to read is expected as 0.0F, the same as an unset rating, so this check
  // alone cannot tell the two apart.
  for (const RatingCase& c : cases) {
    EXPECT_EQ(ParseBody(c.body).rating, c.expected) << Utf8(c.body);
  }
}

// One body and the text field to read from it, chosen by pointer to member as in the whole-number
// cases. An empty expected value means the assignment was not found or gave no text.
struct TextCase {
  std::u16string body;
  std::u16string LevelType::*field;
  std::u16string expected;
};

// Only the quotes go; blanks inside the parentheses stay, so "\"you\" )" gives "you" with one
// trailing blank. For type, a second assignment is read only when the first says screenplay:
// screenplay then office_pick gives office_pick, left then right gives left, and screenplay alone
// stays. The availableIf value follows its own rule: it needs the exact "rating= " wording and a
// closing parenthesis, and it keeps its quotes.
TEST(StoryParserTest, TextValuesAreUntrimmedWithEveryDoubleQuoteRemoved) {
  const std::vector<TextCase> cases = {
      {u"(set: $character = \"you\" )", &LevelType::character, u"you "},
      {u"(set: $background = \"o\"ffice\")", &LevelType::background, u"office"},
      {u"(set: $character to \"x\")", &LevelType::character, u""},
      {u"(set: $character=\"you\")", &LevelType::character, u"you"},
      {u"(set: $clothes = \"suit\")", &LevelType::clothes, u"suit"},
      {u"(set: $speaking_character= \"jordan_vance\")", &LevelType::speaking_character,
       u"jordan_vance"},
      {u"(set: $developer = \"dev_medium\")", &LevelType::developer, u"dev_medium"},
      {u"(set: $designer = designer)", &LevelType::designer, u"designer"},
      {u"(set: $product = \"product_expensive\")", &LevelType::product, u"product_expensive"},
      {u"(set: $office = \"office_medium\")", &LevelType::office, u"office_medium"},
      {u"(set: $assistant = \"assistant\")", &LevelType::assistant, u"assistant"},
      {u"(set: $lawyer = \"lawyer_medium\")", &LevelType::lawyer, u"lawyer_medium"},
      {u"(set: $character = \"J\u00F6rg \U0001F600\")", &LevelType::character,
       u"J\u00F6rg \U0001F600"},
      {u"(set: $type = screenplay)(set: $type = office_pick)", &LevelType::type, u"office_pick"},
      {u"(set: $type = screenplay)", &LevelType::type, u"screenplay"},
      {u"(set: $type = left)(set: $type = right)", &LevelType::type, u"left"},
      {u"(set: $type = \"screenplay\")(set: $type = \"office_pick\")", &LevelType::type,
       u"office_pick"},
      {u"Hi (set: $money= 5)(available if rating= 40) there", &LevelType::availableIf, u"40"},
      {u"(available if money= 5)", &LevelType::availableIf, u""},
      {u"(available if rating= 7", &LevelType::availableIf, u""},
      {u"(available if rating= \"7\")", &LevelType::availableIf, u"\"7\""}, // kept raw
  };
  // Both sides are turned into UTF-8 so that a mismatch prints as readable text.
  for (const TextCase& c : cases) {
    EXPECT_EQ(Utf8(ParseBody(c.body).*c.field), Utf8(c.expected)) << Utf8(c.body);
  }
}

// The whole list is compared, so order, repeats and length count as well as the names.
struct InfoLinkCase {
  std::u16string body;
  std::vector<std::u16string> expected;
};

// How the assignment is spaced changes the outcome. With "= " successive assignments give
// successive links, and an identical second one adds nothing. With " = " or "=" a single
// assignment fills the list with ten copies of its link. The word form ends the search with an
// empty list, even when a right-spaced assignment follows.
TEST(StoryParserTest, InfoLinksAreExtractedInOrderUpToTen) {
  // Parentheses pick the constructor that takes a count and a value: ten strings, "a" in each.
  const std::vector<std::u16string> tenA(10, u"a");
  std::u16string eleven;
  std::vector<std::u16string> firstTen;
  // Builds eleven different links, n0 to n10, and expects n0 to n9. The names differ so that the
  // result shows which end the limit cuts: the eleventh link is dropped, not the first.
  for (int i = 0; i < 11; ++i) {
    const std::u16string name = u"n" + Orvanel::Platform::ToUtf16(std::to_string(i));
    eleven += u"(set: $info_link= \"" + name + u"\")";
    if (i < 10) {
      firstTen.push_back(name);
    }
  }
  const std::vector<InfoLinkCase> cases = {
      {u"(set: $info_link= \"a\")(set: $info_link= \"b\")", {u"a", u"b"}},
      {u"(set: $info_link= \"a\")(set: $info_link= \"a\")", {u"a"}},
      {u"(set: $info_link = \"a\")", tenA},
      {u"(set: $info_link=\"a\")", tenA},
      {u"(set: $info_link to \"x\")(set: $info_link= \"a\")", {}},
      {u"no links here", {}},
      {eleven, firstTen},
  };
  for (const InfoLinkCase& c : cases) {
    EXPECT_EQ(ParseBody(c.body).info_link, c.expected) << Utf8(c.body);
  }
}

// Parenthesised parts and [[...]] links are cut, and the blanks around them are neither merged nor
// trimmed: "Hi (…)(…) there" keeps two blanks. A line break at the end goes, while one at the
// start stays. The square brackets after an (if:) macro are ordinary text, so "[Yes]" remains.
TEST(StoryParserTest, TheDisplayTextHasNoMacrosAndNoLinkMarkup) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"Hi (set: $money= 5)(available if rating= 40) there", u"Hi  there"},
      {u"She smiled (finally).", u"She smiled ."},
      {u"(if: $x)[Yes]", u"[Yes]"},
      {u"(set: $money= 5)\nHello\n", u"\nHello"},
      {u"(set: $info_link= \"a\")Pick one [[Loft->Start]]\n", u"Pick one "},
      {u"caf\u00E9 \U0001F600 (x)", u"caf\u00E9 \U0001F600 "},
      // An aside is cut where it stands, though its text stands earlier in the words.
      {u"The way it works is that there are two basic objects, item(s).",
       u"The way it works is that there are two basic objects, item."},
      {u"(set: $type = \"a\")Type a (a) name", u"Type a  name"},
  };
  // The expected strings contain leading line breaks and trailing blanks on purpose; tidying them
  // would change what is tested.
  for (const auto& [body, expected] : cases) {
    EXPECT_EQ(Utf8(ParseBody(body).text), Utf8(expected)) << Utf8(body);
  }
}

// Numbers start at zero, texts empty, and pid without a value. The other tests rely on these
// defaults, because an assignment that cannot be read shows up only as a field that still holds
// its default.
TEST(StoryParserTest, APassageThatSetsNothingHasDefaults) {
  const LevelType level = ParseBody(u"Just prose.");
  EXPECT_EQ(level.money, 0);
  EXPECT_EQ(level.audience, 0);
  EXPECT_EQ(level.subscribers, 0);
  EXPECT_EQ(level.rating, 0.0F);
  EXPECT_EQ(level.timer, 0);
  EXPECT_EQ(level.diamonds, 0);
  EXPECT_TRUE(level.info_link.empty());
  EXPECT_FALSE(level.pid.has_value());
  // The loop goes over addresses, so the strings are checked in place without being copied. The
  // display text is left out because it is the one text this body does fill.
  for (const std::u16string* text :
       {&level.character, &level.clothes, &level.speaking_character, &level.background, &level.type,
        &level.availableIf, &level.developer, &level.designer, &level.product, &level.office,
        &level.assistant, &level.lawyer}) {
    EXPECT_TRUE(text->empty());
  }
  EXPECT_EQ(Utf8(level.text), "Just prose.");
}

// The label is what stands before the first bar of "name", and the target what stands after the
// first bar of "link". So "a|b|c" gives the label "a" and the target "b|c", and a value without a
// bar is taken whole.
TEST(StoryParserTest, LinksSplitAtTheFirstBar) {
  const std::string story = R"({"passages": [{"name": "P", "text": "", "links": [
      {"name": "Go on|Next", "link": "Go on|Next"},
      {"name": "a|b|c", "link": "a|b|c"},
      {"name": "Plain", "link": "Plain"},
      {"link": "NoLabel"},
      {"name": 5, "link": null},
      "not an object"]}]})";
  const auto parse = ParseStory(story, "links.json");
  ASSERT_TRUE(parse.table);
  // A reference into the table held by parse, so it is valid only as long as parse is.
  const auto& links = parse.table->at(0).links;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Go on", "Next"}, {"a", "b|c"}, {"Plain", "Plain"}, {"", "NoLabel"}, {"", ""}, {"", ""}};
  // Six entries must come back for six written. A missing label, a number, a null or a bare string
  // gives empty text but keeps its place, so positions still match the document. Stopping here on
  // a wrong count keeps the loop below inside both lists.
  ASSERT_EQ(links.size(), expected.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    EXPECT_EQ(Utf8(links[i].name), expected[i].first);
    EXPECT_EQ(Utf8(links[i].link), expected[i].second);
  }
}

// An entry that is incomplete, or not an object at all, still becomes a row, so the 42 is row 5
// and the rows before it keep their numbers. A name that is missing or not text is absent rather
// than empty, while text that is missing or not text reads as empty.
TEST(StoryParserTest, MissingMembersReadAsAbsentOrEmpty) {
  const std::string story = R"({"passages": [
      {"text": "no name"},
      {"name": "no text"},
      {"name": "number text", "text": 5},
      {"name": 7, "text": "number name"},
      {"name": "null links", "text": "", "links": null},
      42]})";
  // The last argument, true, asks for the problems to be collected; the tests that inspect
  // parse.problems pass it.
  const auto parse = ParseStory(story, "members.json", true);
  ASSERT_TRUE(parse.table);
  const auto& table = *parse.table;
  ASSERT_EQ(table.size(), 6U);
  EXPECT_FALSE(table[0].name.has_value());
  EXPECT_EQ(Utf8(table[0].text), "no name");
  EXPECT_EQ(Utf8(table[1].text), "");
  EXPECT_EQ(Utf8(table[2].text), "");
  EXPECT_FALSE(table[3].name.has_value());
  EXPECT_TRUE(table[4].links.empty());
  EXPECT_FALSE(table[5].name.has_value());
  // Only the kinds are gathered, in the order they were reported, so the comparison below checks
  // their order and that nothing else was raised.
  std::vector<StoryProblem::Kind> kinds;
  for (const StoryProblem& problem : parse.problems) {
    kinds.push_back(problem.kind);
  }
  // Only the name 7 and the bare 42 count as problems; a missing name, numeric text and null links
  // pass silently. The extra parentheses are needed because the macro would otherwise split its
  // arguments at the comma inside the braces.
  EXPECT_EQ(kinds, (std::vector{StoryProblem::Kind::NameNotText, StoryProblem::Kind::NotAnObject}));
}

// Repeated names are neither merged nor rejected. Both passages called A keep their rows, and a
// lookup by name finds the earlier one, so the later one can be reached by index only.
TEST(StoryParserTest, PassagesKeepDocumentOrderIncludingRepeatedNames) {
  const auto parse = ParseStory(
      StoryJson({{u"A", u"first", {}}, {u"B", u"", {}}, {u"A", u"second", {}}}), "order.json");
  ASSERT_TRUE(parse.table);
  ASSERT_EQ(parse.table->size(), 3U);
  EXPECT_EQ(Utf8(parse.table->at(0).text), "first");
  EXPECT_EQ(Utf8(parse.table->at(2).text), "second");
  EXPECT_EQ(Utf8(parse.table->Find(u"A")->text), "first");
}

// The passage count is checked only for documents that load; in the failing rows it is a filler.
struct DocumentCase {
  std::string text;
  std::string errorPart; // empty: the document loads
  std::size_t passages;
};

// A byte order mark and leading blank lines are accepted, and so is an object without "passages".
// Empty input, broken syntax, a byte that is not valid UTF-8 and a wrong outer type each leave no
// table and give an error instead. A published page gets a message of its own rather than a JSON
// syntax error.
TEST(StoryParserTest, DocumentsThatAreNotStoriesGiveOneErrorNamingTheFile) {
  const std::vector<DocumentCase> cases = {
      {R"({"passages": []})", "", 0},
      {R"({"other": 1})", "", 0}, // no passages: an empty table
      {"\xEF\xBB\xBF{\"passages\": [{\"name\": \"S\"}]}", "", 1},
      {"\n\n  {\"passages\": [{\"name\": \"S\"}]}", "", 1},
      {"", "story.json: invalid JSON", 0},
      {"{\"passages\": [\n  {\"name\": \"S\",, }\n]}", "story.json: invalid JSON at line 2, column",
       0},
      {"[1, 2]", "story.json: the document is not a JSON object", 0},
      {R"({"passages": "none"})", "story.json: \"passages\" is not a JSON array", 0},
      {"<html><body></body></html>", "published HTML story", 0},
      {"{\"passages\": [{\"name\": \"\xFF\"}]}", "story.json: invalid JSON", 0},
  };
  for (const DocumentCase& c : cases) {
    // The name given here is the one the messages must begin with, which is how an author with
    // several files knows which one failed.
    const auto parse = ParseStory(c.text, "story.json");
    if (c.errorPart.empty()) {
      ASSERT_TRUE(parse.table) << parse.error;
      EXPECT_EQ(parse.table->size(), c.passages);
    } else {
      EXPECT_FALSE(parse.table);
      // Only a part of the message is looked for. The syntax error row stops at the word "column",
      // so it fixes the line but leaves the exact column open.
      EXPECT_NE(parse.error.find(c.errorPart), std::string::npos) << parse.error;
    }
  }
}

TEST(StoryParserTest, NamesAndTextKeepEveryCharacter) {
  const auto parse = ParseStory(
      R"json({"passages": [{"name": "Caf\u00e9 \ud83d\ude00", "text": "Line\none \u00ad(x)"}]})json",
      "unicode.json");
  ASSERT_TRUE(parse.table);
  EXPECT_EQ(*parse.table->at(0).name, u"Caf\u00E9 \U0001F600");
  EXPECT_EQ(parse.table->at(0).text, u"Line\none \u00AD");
}

// The variable is given without its dollar sign, and is empty when the problem belongs to no
// assignment. The value is the text as the author wrote it, quotes included.
struct ProblemCase {
  std::u16string body;
  StoryProblem::Kind kind;
  std::string variable;
  std::u16string value;
};

// Each of these bodies must raise exactly one problem. "$money to 5" is reported as a word form
// and not also as an unread value. An unclosed parenthesis is reported with everything from it to
// the end of the body, so the later, properly closed $money assignment is part of the quoted
// value.
TEST(StoryParserTest, ProblemsAreNotedForTheAuthorTool) {
  using Kind = StoryProblem::Kind;
  const std::vector<ProblemCase> cases = {
      {u"(set: $money = $money - 100)", Kind::UnreadValue, "money", u"$money - 100"},
      {u"(set: $diamonds = \"5\")", Kind::UnreadValue, "diamonds", u"\"5\""},
      {u"(set: $rating = 1e39)", Kind::UnreadValue, "rating", u"1e39"},
      {u"(set: $rating= high)", Kind::UnreadValue, "rating", u"high"},
      {u"(set: $money to 5)", Kind::WordForm, "money", u"5"},
      {u"(set: $office =\"office\")", Kind::BlankBeforeEquals, "office", u"\"office\""},
      {u"(set: $info_link = \"a\")", Kind::RepeatedInfoLink, "info_link", u"\"a\""},
      {u"Hello (world\n(set: $money = 5)", Kind::UnclosedParenthesis, "",
       u"(world\n(set: $money = 5)"},
  };
  for (const ProblemCase& c : cases) {
    const auto parse = ParseStory(StoryJson({{u"P", c.body, {}}}), "p.json", true);
    // Stops the test on a wrong count, because the lines below read element 0.
    ASSERT_EQ(parse.problems.size(), 1U) << Utf8(c.body);
    EXPECT_EQ(parse.problems[0].kind, c.kind) << Utf8(c.body);
    EXPECT_EQ(parse.problems[0].variable, c.variable);
    EXPECT_EQ(Utf8(parse.problems[0].value), Utf8(c.value));
  }
  // Harmless writings raise nothing.
  const auto clean = ParseStory(
      StoryJson({{u"P", u"(set: $money = 5)(set: $x to 3)(if: $a)[b] (aside) [[Go]]", {}}}),
      "p.json", true);
  // The word form passes here on $x, although the same form on $money is reported above.
  EXPECT_TRUE(clean.problems.empty());
}

// Bodies put together from every macro form, prose with parentheses, quotes and links: the quick
// parser must read exactly what the step-by-step procedure reads.
class BodyGenerator {
public:
  // The bodies depend on the seed alone, so in the same build a failing body comes back on the
  // next run and can be studied.
  explicit BodyGenerator(unsigned seed) : random(seed) {}

  // Joins 0 to 11 pieces with nothing between them, so an empty body is possible and neighbouring
  // pieces can form new constructs: "[[" followed later by "]]" makes a link, and an unclosed
  // macro swallows whatever follows up to the next ")".
  std::u16string Next() {
    std::u16string body;
    const int pieces = static_cast<int>(random() % 12);
    for (int i = 0; i < pieces; ++i) {
      body += Piece();
    }
    return body;
  }

private:
  // The list must not be empty, since its size is the divisor.
  std::u16string Pick(const std::vector<std::u16string>& options) {
    return options[random() % options.size()];
  }

  // About a third of the pieces are prose and the rest are (set:) macros, of which about one in
  // eight lacks its closing parenthesis. The lists are static, so they are built once and not for
  // each piece.
  std::u16string Piece() {
    // The last three names, type2, mone and info_link2, are near misses: they begin like a real
    // variable or are cut short, which exercises the matching of prefixes.
    static const std::vector<std::u16string> names = {u"money",
                                                      u"audience",
                                                      u"rating",
                                                      u"subscribers",
                                                      u"character",
                                                      u"clothes",
                                                      u"speaking_character",
                                                      u"background",
                                                      u"type",
                                                      u"info_link",
                                                      u"timer",
                                                      u"developer",
                                                      u"designer",
                                                      u"product",
                                                      u"office",
                                                      u"assistant",
                                                      u"lawyer",
                                                      u"diamonds",
                                                      u"type2",
                                                      u"mone",
                                                      u"info_link2"};
    static const std::vector<std::u16string> operators = {u" = ", u" to ", u"= ", u"=",
                                                          u" =",  u"  = ", u" ="};
    // Besides readable values these hold the awkward ones: nothing at all, a quote in the middle,
    // a digit group, an exponent, an expression, and characters outside ASCII and outside a single
    // UTF-16 unit.
    static const std::vector<std::u16string> values = {
        u"5",         u"-100",       u" 30 ",           u"2.5",
        u"\"you\"",   u"screenplay", u"\"screenplay\"", u"office_pick",
        u"\"a\"",     u"\"b\"",      u"$money - 1",     u"",
        u"high",      u"1,000.5",    u"\"o\"ffice\"",   u"1e3",
        u"caf\u00E9", u"\U0001F600"};
    // Single parentheses, brackets and quotes stand here next to whole macros, so that generated
    // bodies are often unbalanced. The bare "(set: $" can run into the next piece and make a
    // broken assignment.
    static const std::vector<std::u16string> prose = {u"Hello ",
                                                      u"\n",
                                                      u"She smiled (finally). ",
                                                      u"(if: $x)[Yes]",
                                                      u"(",
                                                      u")",
                                                      u"[[Go->Next]]",
                                                      u"[[",
                                                      u"]]",
                                                      u" = 5",
                                                      u"screenplay",
                                                      u"\"",
                                                      u"(available if rating= 40)",
                                                      u"(available if money= 5)",
                                                      u"(set: $",
                                                      u"caf\u00E9 ",
                                                      u"\U0001F600"};
    if (random() % 3 == 0) {
      return Pick(prose);
    }
    const bool closed = random() % 8 != 0;
    return u"(set: $" + Pick(names) + Pick(operators) + Pick(values) + (closed ? u")" : u"");
  }

  // Each draw advances this state, so adding or removing a draw or a list entry changes the bodies
  // that a seed stands for.
  std::mt19937 random;
};

// Compares the fields that come from the body. Name, links and pid are not looked at, so a caller
// that cares about them must check them itself. A body field added to LevelType needs a line here,
// or a difference in it goes unnoticed. EXPECT is used so that one run lists every differing field
// of a record.
void ExpectSameRecord(const LevelType& quick, const LevelType& literal,
                      const std::u16string& body) {
  const std::string context = "body: " + Utf8(body);
  EXPECT_EQ(Utf8(quick.text), Utf8(literal.text)) << context;
  EXPECT_EQ(Utf8(quick.character), Utf8(literal.character)) << context;
  EXPECT_EQ(Utf8(quick.clothes), Utf8(literal.clothes)) << context;
  EXPECT_EQ(Utf8(quick.speaking_character), Utf8(literal.speaking_character)) << context;
  EXPECT_EQ(quick.audience, literal.audience) << context;
  EXPECT_EQ(quick.subscribers, literal.subscribers) << context;
  // Exact equality is meant: both readings must arrive at the same float, not merely a near one.
  EXPECT_EQ(quick.rating, literal.rating) << context;
  EXPECT_EQ(quick.money, literal.money) << context;
  EXPECT_EQ(quick.info_link, literal.info_link) << context;
  EXPECT_EQ(Utf8(quick.background), Utf8(literal.background)) << context;
  EXPECT_EQ(Utf8(quick.type), Utf8(literal.type)) << context;
  EXPECT_EQ(quick.timer, literal.timer) << context;
  EXPECT_EQ(Utf8(quick.availableIf), Utf8(literal.availableIf)) << context;
  EXPECT_EQ(Utf8(quick.developer), Utf8(literal.developer)) << context;
  EXPECT_EQ(Utf8(quick.designer), Utf8(literal.designer)) << context;
  EXPECT_EQ(Utf8(quick.product), Utf8(literal.product)) << context;
  EXPECT_EQ(Utf8(quick.office), Utf8(literal.office)) << context;
  EXPECT_EQ(Utf8(quick.assistant), Utf8(literal.assistant)) << context;
  EXPECT_EQ(Utf8(quick.lawyer), Utf8(literal.lawyer)) << context;
  EXPECT_EQ(quick.diamonds, literal.diamonds) << context;
}

// The parser takes 5000 bodies as a single document, while the literal procedure reads them one at
// a time. The two are matched by index, so it does no harm that the passages share the name P.
TEST(StoryParserTest, ReadsWhatTheLiteralProcedureReadsOnGeneratedBodies) {
  BodyGenerator generator(7);
  std::vector<PassageInput> passages;
  passages.reserve(5000);
  for (int i = 0; i < 5000; ++i) {
    passages.push_back({u"P", generator.Next(), {}});
  }
  const auto parse = ParseStory(StoryJson(passages), "generated.json");
  ASSERT_TRUE(parse.table) << parse.error;
  // Equal sizes make index i mean the same passage on both sides.
  ASSERT_EQ(parse.table->size(), passages.size());
  for (std::size_t i = 0; i < passages.size(); ++i) {
    ExpectSameRecord(parse.table->at(i), LiteralPassage::Read(passages[i].text), passages[i].text);
    // The comparisons do not stop the test by themselves. Leaving after the first bad body keeps
    // one mistake from printing thousands of similar failures.
    if (testing::Test::HasFailure()) {
      break;
    }
  }
}

} // namespace

namespace {

// Another story format hands the parser raw passages; each must read as its JSON passage does,
// names, links and the author tool's findings included.
TEST(StoryParserTest, RawPassagesReadAsTheirJsonPassages) {
  using Orvanel::Story::BuildLevelTable;
  using Orvanel::Story::RawLink;
  using Orvanel::Story::RawPassage;
  // A seed other than the 7 used above, so this test runs over different bodies.
  BodyGenerator generator(11);
  std::vector<PassageInput> inputs;
  for (int i = 0; i < 400; ++i) {
    std::optional<std::u16string> name;
    // Passages 3, 10, 17 and so on get no name, which must stay absent on both routes instead of
    // turning into an empty one.
    if (i % 7 != 3) {
      // Numbers are taken modulo 50, so names repeat: passages 2 and 102 are both P2. This brings
      // repeated names into the lookup at the end.
      name = u"P" + Orvanel::Platform::ToUtf16(std::to_string(i % 50));
    }
    std::vector<LinkInput> links;
    links.reserve(3);
    // A passage gets 0 to 3 links. The second has a bar in its label and the third a bar in its
    // target, so the splitting at the bar is compared as well.
    for (int k = 0; k < i % 4; ++k) {
      links.push_back({k == 1 ? u"Go|Label" : u"Go", k == 2 ? u"x|P1" : u"P2"});
    }
    inputs.push_back({name, generator.Next(), links});
  }
  std::deque<std::string> utf8; // what the raw passages' views point into; never moved
  std::vector<RawPassage> raws;
  for (const PassageInput& input : inputs) {
    RawPassage raw;
    if (input.name) {
      // The raw name is a view of the string just stored in the deque. A view of the temporary
      // that Utf8 returns would dangle at the end of the statement.
      raw.name = utf8.emplace_back(Utf8(*input.name));
    }
    raw.text = utf8.emplace_back(Utf8(input.text));
    for (const LinkInput& link : input.links) {
      const std::string_view caption = utf8.emplace_back(Utf8(link.name));
      // Adding the target leaves the caption's view valid, because a deque does not move its
      // elements when it grows at the end. A vector could move them, and short strings keep their
      // bytes inside the object that would move.
      raw.links.push_back(RawLink{.name = caption, .link = utf8.emplace_back(Utf8(link.link))});
    }
    raws.push_back(raw);
  }
  const auto json = ParseStory(StoryJson(inputs), "generated.json", true);
  ASSERT_TRUE(json.table) << json.error;
  std::vector<StoryProblem> problems;
  // Builds the table straight from the raw passages, with no JSON in between, and collects the
  // problems as the call above does with true.
  const auto table = BuildLevelTable(raws, &problems);
  ASSERT_EQ(table->size(), json.table->size());
  for (std::size_t i = 0; i < table->size(); ++i) {
    const LevelType& raw = table->at(i);
    const LevelType& fromJson = json.table->at(i);
    ExpectSameRecord(raw, fromJson, inputs[i].text);
    EXPECT_EQ(raw.name, fromJson.name);
    ASSERT_EQ(raw.links.size(), fromJson.links.size());
    for (std::size_t k = 0; k < raw.links.size(); ++k) {
      EXPECT_EQ(Utf8(raw.links[k].name), Utf8(fromJson.links[k].name));
      EXPECT_EQ(Utf8(raw.links[k].link), Utf8(fromJson.links[k].link));
    }
  }
  // The findings must agree in number and order, since they are compared pair by pair.
  ASSERT_EQ(problems.size(), json.problems.size());
  for (std::size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].passage, json.problems[i].passage);
    EXPECT_EQ(problems[i].kind, json.problems[i].kind);
    EXPECT_EQ(Utf8(problems[i].value), Utf8(json.problems[i].value));
  }
  // P2 belongs to more than one passage, so this also checks that both tables settle a repeated
  // name alike.
  EXPECT_EQ(Utf8(table->Find(u"P2")->text), Utf8(json.table->Find(u"P2")->text));
}

} // namespace
