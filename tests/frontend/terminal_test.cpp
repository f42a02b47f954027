// The terminal front end: the visible tree as text, keys from terminal bytes, and the front end
// itself over pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/assets.hpp"
#include "platform/engine.hpp"
#include "platform/focus.hpp"
#include "platform/terminal/key_decoder.hpp"
#include "platform/terminal/terminal_front_end.hpp"
#include "platform/terminal/text_screen.hpp"
#include "platform/ui.hpp"

namespace Orvanel::Platform::Terminal {
namespace {

// Takes a rectangle measured from the canvas's top left corner with y growing downwards. Anchors
// and pivot both sit at the top left, and y changes sign because anchored positions grow upwards:
// y 1200 becomes -1200.
void PlaceAt(Object& o, Rect r) {
  auto& t = o.rectTransform();
  t.SetAnchors({0, 1}, {0, 1});
  t.pivot = {0, 1};
  t.sizeDelta = {r.width, r.height};
  t.anchoredPosition = {r.x, -r.y};
}

// The engine creates the label and the caller gets a reference, so a test can go on to change its
// colour, style or text after placing it.
Label& AddLabel(Engine& engine, std::u16string text, Rect r) {
  auto& label = engine.Create<Label>();
  label.text = std::move(text);
  PlaceAt(label, r);
  return label;
}

// The caption is a child label stretched over the button, so it takes its place from the button's
// rectangle. A key of 0 means no shortcut, and the screen then prints the caption itself in
// brackets, as in "[Ask the bank]".
Button& AddButton(Engine& engine, std::u16string caption, char32_t key, Rect r) {
  auto& button = engine.Create<Button>();
  button.shortcut = key == 0 ? Key::None : KeyOf(key);
  PlaceAt(button, r);
  auto& label = button.AddChild<Label>();
  label.text = std::move(caption);
  label.rectTransform().Stretch();
  return button;
}

class TextScreenTest : public ::testing::Test {
protected:
  // Layout runs first because the text screen works from the places of the objects, which tests
  // set just before calling this. The 1080 units that tests use as the canvas width make 27 units
  // a column at the default 40 columns.
  std::string Screen(int columns = 40) {
    engine.Layout();
    return Joined(TextScreen(engine, columns));
  }
  Engine engine;
};

// The objects are created out of order on purpose: the output must follow their y, so the garage
// at 1100 comes before the loft at 1200. The buttons touch and print without blank lines, while
// the gaps between the labels give one.
TEST_F(TextScreenTest, LabelsTopToBottomAndButtonsWithTheirKeys) {
  AddButton(engine, u"Rent the loft", U'2', {0, 1200, 1080, 100});
  AddLabel(engine, u"Day one.", {0, 100, 1080, 100});
  AddButton(engine, u"Rent the garage", U'1', {0, 1100, 1080, 100});
  AddLabel(engine, u"Where will the studio live?", {0, 300, 1080, 100});
  AddButton(engine, u"Ask the bank", 0, {0, 1300, 1080, 100});
  EXPECT_EQ(Screen(), "Day one.\n"
                      "\n"
                      "Where will the studio live?\n"
                      "\n"
                      "[1] Rent the garage\n"
                      "[2] Rent the loft\n"
                      "[Ask the bank]\n");
}

// At 27 units a column, x 60 falls at column 2 and x 450 at column 17 (16.7 rounded). The value's
// 570 units hold 21 columns, exactly "Canal district, third", and its further lines start at
// column 17 again.
TEST_F(TextScreenTest, ATablesValuesWrapInTheirOwnColumn) {
  AddLabel(engine, u"Rent", {60, 100, 380, 60});
  AddLabel(engine, u"2,500 up front", {450, 100, 570, 60});
  AddLabel(engine, u"Location", {60, 200, 380, 60});
  AddLabel(engine, u"Canal district, third floor of an old print works", {450, 200, 570, 60});
  EXPECT_EQ(Screen(), "  Rent           2,500 up front\n"
                      "\n"
                      "  Location       Canal district, third\n"
                      "                 floor of an old print\n"
                      "                 works\n");
}

// One label or button for each way of being hidden, beside a visible one. What is hidden must
// leave no text and no extra blank line behind.
TEST_F(TextScreenTest, ShowsOnlyWhatAPlayerCanSee) {
  AddLabel(engine, u"Visible", {0, 100, 1080, 100});
  AddLabel(engine, u"Inactive", {0, 200, 1080, 100}).SetActive(false);
  // Starts at x 1100, past the right edge at 1080.
  AddLabel(engine, u"Off the canvas", {1100, 300, 500, 100});
  AddLabel(engine, u"Transparent", {0, 400, 1080, 100}).color = Colors::Clear;
  auto& shrunk = AddLabel(engine, u"Scaled to nothing", {0, 500, 1080, 100});
  shrunk.rectTransform().scale = 0;
  // A button that can't be pressed stays on the screen, with "-" in place of its key 3.
  AddButton(engine, u"Unavailable", U'3', {0, 1000, 1080, 100}).interactable = false;
  // A panel over the lower half hides what lies beneath it, and not its own contents.
  AddLabel(engine, u"Under the panel", {0, 1500, 1080, 100});
  AddButton(engine, u"Under the panel too", U'4', {0, 1600, 1080, 100});
  // The panel spans y 1400 to 1920 and is created after the label at 1500 and the button at 1600,
  // so it lies over both.
  auto& panel = engine.Create<Image>();
  panel.raycastTarget = true;
  PlaceAt(panel, {0, 1400, 1080, 520});
  auto& onPanel = panel.AddChild<Label>();
  onPanel.text = u"On the panel";
  // Anchored to both top corners of the panel, so a width delta of 0 means the panel's full width;
  // the height is a fixed 100.
  onPanel.rectTransform().SetAnchors({0, 1}, {1, 1});
  onPanel.rectTransform().pivot = {0.5F, 1};
  onPanel.rectTransform().sizeDelta = {0, 100};
  EXPECT_EQ(Screen(), "Visible\n"
                      "\n"
                      "[-] Unavailable\n"
                      "\n"
                      "On the panel\n");
}

// The line break inside the first text must survive the wrapping, so "Then it said maybe." starts
// a line of its own.
TEST_F(TextScreenTest, WrapsToTheColumnsAndStripsControlCharacters) {
  AddLabel(engine, u"The bank said no, politely, twice.\nThen it said maybe.", {0, 0, 1080, 50});
  // Two terminal escape sequences, a bell and the one-character control U+009B. The control
  // characters go and the printable rest stays as harmless text, which is 20 characters long and
  // just fits the 20 columns.
  AddLabel(engine, u"\x1B[2JRed\x1B]0;title\x07 alert\u009B", {0, 100, 1080, 50});
  // The "[1] " takes 4 of the 20 columns. The caption wraps in the remaining 16, and its later
  // lines are indented by 4 to stand under its first word.
  AddButton(engine, u"A choice with a caption long enough to wrap", U'1', {0, 200, 1080, 50});
  EXPECT_EQ(Screen(20), "The bank said no,\n"
                        "politely, twice.\n"
                        "Then it said maybe.\n"
                        "\n"
                        "[2JRed]0;title alert\n"
                        "\n"
                        "[1] A choice with a\n"
                        "    caption long\n"
                        "    enough to wrap\n");
}

TEST_F(TextScreenTest, ItemsSideBySideShareALineInTheirPlaces) {
  // A bar: centred captions over values that start at their cells' left edges, the two rows
  // close enough to print without a blank line between them.
  for (auto [text, x] : {std::pair{u"ONE", 0}, {u"TWO", 360}, {u"THREE", 720}}) {
    AddLabel(engine, text, {static_cast<float>(x), 0, 360, 40}).align = TextAlign::Center;
  }
  // The cells start at x 0, 360 and 720, which are columns 0, 13 and 27 after rounding. The
  // captions end at y 40 and the values start at 50, too small a gap for a blank line.
  for (auto [text, x] : {std::pair{u"1", 0}, {u"22", 360}, {u"333", 720}}) {
    AddLabel(engine, text, {static_cast<float>(x), 50, 360, 60});
  }
  // Two buttons on one row, a little out of line with each other.
  AddButton(engine, u"No", U'b', {540, 320, 540, 100});
  // Created second and 20 units higher, yet their heights overlap, so the two buttons count as one
  // row and are ordered by x. The key 'a' is shown as a capital.
  AddButton(engine, u"Yes", U'a', {0, 300, 540, 100});
  // A row too wide to keep its places: joined and wrapped.
  AddLabel(engine, u"A long caption on the left side", {0, 600, 540, 50});
  // This would start at column 20, but the text on its left is 31 characters long. The two are
  // therefore joined with three spaces and wrapped as one text at 40 columns.
  AddLabel(engine, u"and another long one on the right", {540, 600, 540, 50});
  EXPECT_EQ(Screen(), "      ONE          TWO         THREE\n"
                      "1            22            333\n"
                      "\n"
                      "       [A] Yes             [B] No\n"
                      "\n"
                      "A long caption on the left side   and\n"
                      "another long one on the right\n");
}

// The red becomes terminal colour 31 and the light blue 36; bold adds 1, so both together give
// "1;36". The near-white prose has too little hue to be coloured and gets no escapes at all.
TEST_F(TextScreenTest, StrongHuesAndBoldKeepTheirLookInColourAndThePlacesStay) {
  auto& rating = AddLabel(engine, u"16.5", {0, 0, 1080, 100});
  rating.color = {220, 40, 40, 255}; // the rating's red
  auto& plate = AddLabel(engine, u"You", {0, 200, 1080, 100});
  plate.bold = true;
  auto& prose = AddLabel(engine, u"Plain prose.", {0, 400, 1080, 100});
  prose.color = {236, 236, 242, 255};
  auto& diamonds = AddLabel(engine, u"10", {0, 600, 1080, 100});
  diamonds.color = {120, 214, 255, 255};
  diamonds.bold = true;
  engine.Layout();
  EXPECT_EQ(Joined(TextScreen(engine, 40, true)), "\x1b[31m16.5\x1b[0m\n\n"
                                                  "\x1b[1mYou\x1b[0m\n\n"
                                                  "Plain prose.\n\n"
                                                  "\x1b[1;36m10\x1b[0m\n");
  EXPECT_EQ(Screen(), "16.5\n\nYou\n\nPlain prose.\n\n10\n") << "no colour unless asked";
}

TEST_F(TextScreenTest, StyledProseIsBoldItalicAndUnderlinedAcrossItsWrappedLines) {
  // Mixes tags, the // form of italics, an entity, a script and a rule. The script's content must
  // not show, "&amp;" must come out as "&", and the heading and the rule must stand on lines of
  // their own.
  auto& prose = AddLabel(engine,
                         u"<h2>Title</h2>A <b>bold run of words</b> then //slanted// and "
                         u"<u>under</u>&amp;<script>x()</script><hr>end",
                         {0, 0, 1080, 400});
  prose.markup = true;
  engine.Layout();
  // Codes 22, 23 and 24 turn off bold, italic and underline. The string stops before the closing
  // "m" so that a style can be appended: off + ";1m" switches to bold, and off + "m" goes back to
  // plain text.
  const std::string off = "\x1b[22;23;24";
  const std::string bold = off + ";1m";
  // Styled lines end with a full reset, so a style that runs over a wrap has to be switched on
  // again at the start of the next line. That is why "words" has its own bold prefix.
  const std::string end = "\x1b[0m\n";
  EXPECT_EQ(Joined(TextScreen(engine, 16, true)),
            bold + "Title" + end +                                                // the heading
                bold + off + "mA " + bold + "bold run of" + end +                 // bold goes on
                bold + "words" + off + "m then" + end +                           // past the wrap
                off + "m" + off + ";3mslanted" + off + "m and" + end +            // italic
                off + "m" + off + ";4munder" + off + "m&" + end +                 // underline
                off + "m\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500" + end + // the rule
                off + "mend" + end);
  // Without colour the same words and lines, and no escapes.
  EXPECT_EQ(Screen(16), "Title\nA bold run of\nwords then\nslanted and\nunder&\n"
                        "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\nend\n");
}

// Widths are counted in terminal columns, not bytes or code points: a Chinese character or an
// emoji takes two, a combining accent none.
TEST(WrapToColumns, CountsWideCharactersAndBreaksLongWords) {
  struct Case {
    std::string text;
    int columns;
    std::vector<std::string> lines;
  };
  // Empty text gives one empty line rather than none, and leading blanks are kept. Two Chinese
  // characters fill 4 of 5 columns and a third would need 6, so the line breaks there. The emoji
  // with " ok" needs 2 + 1 + 2 = 5 columns: it fits in 5 and wraps in 4.
  const std::vector<Case> cases{
      {"", 10, {""}},
      {"short", 10, {"short"}},
      {"  indented line", 20, {"  indented line"}},
      {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
      {"\u4E2D\u6587\u4E2D\u6587", 5, {"\u4E2D\u6587", "\u4E2D\u6587"}},
      {"\U0001F600 ok", 5, {"\U0001F600 ok"}},
      {"\U0001F600 ok", 4, {"\U0001F600", "ok"}},
      {"e\u0301t\u00E9 done", 4, {"e\u0301t\u00E9", "done"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapToColumns(c.text, c.columns), c.lines) << c.text;
  }
}

TEST(KeyDecoder, TurnsTerminalBytesIntoKeys) {
  struct Case {
    // Each string stands for the bytes of one read. Several strings test that a sequence cut
    // between reads is still put together.
    std::vector<std::string> reads;
    std::vector<Key> keys;
  };
  // Letters are folded to lower case, also outside ASCII, and "\r\n" counts as a single Enter. An
  // escape byte alone is the Escape key, but "\x1B[" waits for the next read. Bytes that can't be
  // UTF-8 are skipped without losing the "x" after them.
  const std::vector<Case> cases{
      {{"1"}, {KeyOf(U'1')}},
      {{"aB"}, {KeyOf(U'a'), KeyOf(U'b')}},
      {{"\r"}, {Key::Enter}},
      {{"\n"}, {Key::Enter}},
      {{"\r\n"}, {Key::Enter}},
      {{"\x1B"}, {Key::Escape}},
      {{"\x1B[A\x1B[B\x1B[C\x1B[D"}, {Key::Up, Key::Down, Key::Right, Key::Left}},
      {{"\x1BOA"}, {Key::Up}},
      {{"\x1B[15~"}, {}}, // F5: not a game key
      {{"\x1B[5~\x1B[6~"}, {Key::PageUp, Key::PageDown}},
      {{"\x1B[", "A"}, {Key::Up}},
      {{"\x7F\x08\t"}, {Key::Backspace, Key::Backspace, Key::Tab}},
      {{"\xC3\xA9\xC3\x89"}, {KeyOf(U'\u00E9'), KeyOf(U'\u00E9')}},
      {{"\xC3", "\xA9"}, {KeyOf(U'\u00E9')}},
      {{"\xF0\x9F\x98", "\x80"}, {KeyOf(U'\U0001F600')}},
      {{"\xFF\x80x"}, {KeyOf(U'x')}},
      {{"\x01\x02"}, {}},
  };
  for (const Case& c : cases) {
    // A new decoder for each case, because it keeps unfinished sequences between calls and one
    // case could otherwise spill into the next.
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (const auto& read : c.reads) {
      auto result = decoder.Feed(read);
      keys.insert(keys.end(), result.keys.begin(), result.keys.end());
      EXPECT_FALSE(result.endOfInput);
    }
    EXPECT_EQ(keys, c.keys) << c.reads.front();
  }
  // The byte 4 is reported as the end of input and not as a key.
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.Feed("\x04").endOfInput) << "Ctrl-D";
}

// The front end over pipes: not a terminal, so plain text out and no raw mode.
class TerminalFrontEndTest : public ::testing::Test {
protected:
  // The test holds the far ends of both pipes: it types into input[1] and reads the screen from
  // output[0]. The reading end doesn't block, so Drain can stop once the pipe is empty.
  void SetUp() override {
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(output), 0);
    ::fcntl(output[0], F_SETFL, O_NONBLOCK);
    front = std::make_unique<TerminalFrontEnd>(TerminalOptions{input[0], output[1], 40});
  }
  // The front end goes first, while its descriptors are still open. A descriptor of -1 was never
  // opened, or was already closed by the test itself.
  void TearDown() override {
    front.reset();
    for (int fd : {input[0], input[1], output[0], output[1]}) {
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  // Takes everything written since the last call, so a test sees just the output of the frames in
  // between. The loop ends when read returns -1 on an empty pipe, or 0 once the writing end is
  // closed.
  std::string Drain() {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(output[0], buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(input[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Input comes before the step and the step before the drawing, so a key typed before a frame
  // already shows its effect in that frame's output.
  void Frame() {
    front->PollInput(engine);
    engine.Step();
    front->Render(engine);
  }

  int input[2]{-1, -1};
  int output[2]{-1, -1};
  Engine engine;
  std::unique_ptr<TerminalFrontEnd> front;
};

TEST_F(TerminalFrontEndTest, RedrawsOnlyWhenTheTextChangesAndTurnsKeysIntoClicks) {
  auto& status = AddLabel(engine, u"Waiting", {0, 0, 1080, 100});
  auto& button = AddButton(engine, u"Go", U'g', {0, 500, 1080, 100});
  button.AddClickHandler([&] { status.text = u"Gone"; });
  Frame();
  // Here a redraw ends with one more line break than the text itself, which leaves a blank line
  // between successive screens.
  EXPECT_EQ(Drain(), "Waiting\n\n[G] Go\n\n");
  Frame();
  EXPECT_EQ(Drain(), "") << "nothing changed, nothing written";
  // The shortcut was given as a small 'g'; the capital must press it too.
  Type("G");
  Frame();
  EXPECT_EQ(Drain(), "Gone\n\n[G] Go\n\n");
  EXPECT_FALSE(engine.QuitRequested());
}

TEST_F(TerminalFrontEndTest, AScreenTallerThanTheTerminalIsMarkedWhereItIsCutAndScrolls) {
  // Replaces the fixture's front end with one of 40 columns and 6 rows on the same pipes.
  front = std::make_unique<TerminalFrontEnd>(
      TerminalOptions{input[0], output[1], 40, true, "Orvanel", 6});
  for (int i = 0; i < 8; ++i) {
    AddButton(engine, u"Choice " + ToUtf16(std::to_string(i + 1)), static_cast<char32_t>(U'1' + i),
              {0, 400 + 120.0F * static_cast<float>(i), 1080, 100});
  }
  AddLabel(engine, u"Eight doors.", {0, 100, 1080, 100});
  Frame();
  // With its blank line the text has 10 lines and without it 9. The mark takes one of the 6 rows,
  // so 5 lines show and 4 remain below.
  EXPECT_EQ(Drain(), "Eight doors.\n[1] Choice 1\n[2] Choice 2\n[3] Choice 3\n[4] Choice 4\n"
                     "v 4 more lines below (>)\n\n")
      << "blank lines go first, then a window with a mark";
  // Moves the window down by 3 lines. Marks now stand at both ends, which leaves 4 rows of text: 3
  // lines above, 4 shown and 2 below make the 9.
  Type(">");
  Frame();
  EXPECT_EQ(Drain(), "^ 3 more lines above (<)\n[3] Choice 3\n[4] Choice 4\n[5] Choice 5\n"
                     "[6] Choice 6\nv 2 more lines below (>)\n\n");
  Type(">>>");
  Frame();
  EXPECT_EQ(Drain(), "^ 4 more lines above (<)\n[4] Choice 4\n[5] Choice 5\n[6] Choice 6\n"
                     "[7] Choice 7\n[8] Choice 8\n\n")
      << "the last window, no further";
  Type("8"); // the keys of what is cut work all along
  Type("<<<");
  Frame();
  // The first 13 characters are "Eight doors." and its line break: the window is back at the top,
  // with no mark above it.
  EXPECT_EQ(Drain().substr(0, 13), "Eight doors.\n");
}

TEST_F(TerminalFrontEndTest, TheTitleWhileNothingElseShowsAndEnterPressesAPanelsOnlyButton) {
  Frame();
  EXPECT_EQ(Drain(), "Orvanel\n\n");
  int pressed = 0;
  // Without a shortcut, Enter is the one key that the test can press this button with.
  auto& ok = AddButton(engine, u"OK", 0, {0, 500, 1080, 100});
  ok.AddClickHandler([&] { ++pressed; });
  // A frame runs before the key is typed, so that the new button has been through a step and is on
  // the screen when Enter arrives.
  Frame();
  Type("\n");
  Frame();
  EXPECT_EQ(pressed, 1);
  AddButton(engine, u"Cancel", 0, {0, 700, 1080, 100});
  Frame();
  Type("\n");
  Frame();
  EXPECT_EQ(pressed, 1) << "two buttons: Enter is the game's key";
}

TEST_F(TerminalFrontEndTest, ANewSceneIsNamedForAFewSeconds) {
  // A picture with nothing but a key, which is enough here because the terminal names a scene by
  // its key.
  auto picture = [](std::string key) {
    auto p = std::make_shared<Picture>();
    p->key = std::move(key);
    return std::shared_ptr<const Picture>(p);
  };
  AddLabel(engine, u"Day one.", {0, 0, 1080, 100});
  auto& scene = engine.Create<Image>();
  // The scene covers the whole canvas and is created after the label, but as a backdrop it does
  // not hide it.
  scene.backdrop = true;
  scene.sprite = picture("start_apartment");
  PlaceAt(scene, {0, 0, 1080, 1920});
  Frame();
  EXPECT_EQ(Drain(), "Day one.\n\n") << "the first scene is not announced";
  // A different key counts as a new scene. Its name is printed between tildes with the underscore
  // turned into a blank.
  scene.sprite = picture("office_expensive");
  Frame();
  EXPECT_EQ(Drain(), "Day one.\n\n~ office expensive ~\n\n");
  // These 180 frames outlast the announcement. Nothing is drained meanwhile, so the check below
  // also proves that there was just one redraw: the one that takes the name away.
  for (int i = 0; i < 60 * 3; ++i) {
    Frame();
  }
  EXPECT_EQ(Drain(), "Day one.\n\n");
}

// Closing the only writing end makes the front end's next read report the end of the pipe, which
// has to end the game as Ctrl-D does.
TEST_F(TerminalFrontEndTest, TheEndOfInputEndsTheGame) {
  ::close(input[1]);
  // Keeps TearDown from closing the same number twice, by when it could belong to another
  // descriptor.
  input[1] = -1;
  Frame();
  EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(TerminalFrontEndTest, ItsScreenshotIsTheText) {
  AddLabel(engine, u"Saved", {0, 0, 1080, 100});
  // No frame runs in this test, so the label has to be laid out by hand before the screenshot is
  // taken.
  engine.Layout();
  auto file = std::filesystem::temp_directory_path() /
              ("orvanel-terminal-shot-" + std::to_string(::getpid()) + ".txt");
  ASSERT_TRUE(front->Screenshot(engine, file));
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file holds the screen's text alone, without the extra line break that follows a redraw on
  // the pipe.
  EXPECT_EQ(text, "Saved\n");
  std::filesystem::remove(file);
}

} // namespace
} // namespace Orvanel::Platform::Terminal

namespace Orvanel::Platform::Terminal {
namespace {

// For a screen reader following the terminal: the passage before any button (a top bar's moves
// below the choices), and the keyboard focus marked on its button.
TEST_F(TextScreenTest, ThePassageComesBeforeEveryButtonAndTheFocusIsMarked) {
  AddLabel(engine, u"MONEY", {0, 20, 300, 40});
  // At y 100 the menu stands above the passage in the layout. It must still be printed last, after
  // the choices and a blank line.
  AddButton(engine, u"Menu", U'm', {800, 100, 280, 60});
  AddLabel(engine, u"You", {0, 300, 1080, 60});
  AddLabel(engine, u"Rain on the window.", {0, 400, 1080, 60});
  auto& sleep = AddButton(engine, u"Sleep", U'1', {0, 1200, 1080, 100});
  AddButton(engine, u"Call Ines", U'2', {0, 1300, 1080, 100});
  engine.Layout();
  // The focus adds "> " before the button's key; the other buttons get no mark and no indentation.
  engine.Focus().Set(sleep);
  EXPECT_EQ(Screen(), "MONEY\n"
                      "\n"
                      "You\n"
                      "\n"
                      "Rain on the window.\n"
                      "\n"
                      "> [1] Sleep\n"
                      "[2] Call Ines\n"
                      "\n"
                      "[M] Menu\n");
}

// On a terminal a redraw writes only the lines that changed, in place: the rest is not said
// again.
TEST(TerminalRedraw, OnlyTheLinesThatChangedAreWrittenAgain) {
  int master = -1;
  int slave = -1;
  // A pseudo-terminal instead of a pipe: the front end writes to the slave side as to a real
  // terminal, and the test reads the result from the master side.
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  Engine engine;
  auto& status = AddLabel(engine, u"Waiting", {0, 0, 1080, 100});
  AddLabel(engine, u"A long passage that stays.", {0, 300, 1080, 100});
  std::string written;
  auto drain = [&] {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  };
  {
    // The front end lives in its own block, so it is gone before the descriptors are closed. The
    // second drain comes before that end, so whatever it may write on closing is not part of the
    // checked text.
    TerminalFrontEnd front(TerminalOptions{input[0], slave, 40, false});
    engine.Step();
    front.Render(engine);
    // Reading the first screen here also empties the terminal's buffer, so the next drain returns
    // the second redraw alone.
    std::string first = drain();
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos) << "the first screen is drawn whole";
    EXPECT_NE(first.find("A long passage that stays."), std::string::npos);
    status.text = u"Gone";
    engine.Step();
    front.Render(engine);
    written = drain();
  }
  EXPECT_EQ(written.find("\x1b[2J"), std::string::npos) << written;
  // The cursor goes to row 1, column 1 and the line is erased before the new text is written.
  // Without the erasing, "Gone" over "Waiting" would read "Goneing".
  EXPECT_NE(written.find("\x1b[1;1H\x1b[2KGone"), std::string::npos) << written;
  EXPECT_EQ(written.find("A long passage"), std::string::npos) << "not said again";
  for (int fd : {master, slave, input[0], input[1]}) {
    ::close(fd);
  }
}

} // namespace
} // namespace Orvanel::Platform::Terminal
