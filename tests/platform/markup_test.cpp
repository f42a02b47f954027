// Prose markup read as styled runs, and the words it shows.
#include "platform/markup.hpp"

#include <gtest/gtest.h>

#include "platform/text.hpp"

namespace {

using Orvanel::Platform::ReadMarkup;
using Orvanel::Platform::ShownText;
using Orvanel::Platform::StyledRun;

// Each run as its style letters (b, i, u, h1-h3) and its text in brackets; a rule as "--".
std::string Describe(const std::vector<StyledRun>& runs) {
  std::string out;
  for (const StyledRun& run : runs) {
    if (run.rule) {
      out += "--";
      continue;
    }
    std::string style;
    style += run.style.bold ? "b" : "";
    style += run.style.italic ? "i" : "";
    style += run.style.underline ? "u" : "";
    style += run.style.heading > 0 ? "h" + std::to_string(run.style.heading) : "";
    out += style + "[" + Orvanel::Platform::ToUtf8(run.text) + "]";
  }
  return out;
}

struct MarkupCase {
  std::u16string text;
  std::string runs;
};

TEST(MarkupTest, ElementsBecomeStyledRuns) {
  const std::vector<MarkupCase> cases = {
      {u"plain words", "[plain words]"},
      {u"", ""},
      {u"a <b>bold</b> and <strong>strong</strong>", "[a ]b[bold][ and ]b[strong]"},
      {u"<i>it</i> <em>em</em> <u>under</u>", "i[it][ ]i[em][ ]u[under]"},
      {u"''bold'' and //italic//", "b[bold][ and ]i[italic]"},
      // Nested, and closed in the wrong order: each style ends with its own closing tag.
      {u"<b>b <i>bi</b> i</i>", "b[b ]bi[bi]i[ i]"},
      {u"<b><b>twice</b> still</b> not", "b[twice still][ not]"},
      {u"''bold //both// bold''", "b[bold ]bi[both]b[ bold]"},
      // Unclosed: a tag holds to the end; a Twine mark without its partner is shown.
      {u"<b>to the end", "b[to the end]"},
      {u"it''s fine", "[it''s fine]"},
      {u"see https://example.org/a//b", "[see https://example.org/a//b]"},
      {u"a </b>stray close", "[a stray close]"},
      // Breaks.
      {u"one<br>two<br/>three", "[one\ntwo\nthree]"},
      {u"<p>first</p><p>second</p>", "[first\n\nsecond\n\n]"},
      {u"intro<h2>Title</h2>text", "[intro\n]bh2[Title\n][text]"},
      {u"<center><h1>Big</h1></center>", "bh1[Big\n]"},
      {u"above<hr>below", "[above\n]--[\nbelow]"},
      // Tags that are not styling go; script and style go with their inner text.
      {u"<span class=\"x\">kept</span> <a href='y'>link</a>", "[kept link]"},
      {u"a<script>alert('<b>')</script>b<STYLE>p{}</STYLE>c", "[abc]"},
      {u"cut <script>never closed", "[cut ]"},
      {u"x<!-- note <b> -->y", "[xy]"},
      // Not tags.
      {u"1 < 2 and 3 > 2", "[1 < 2 and 3 > 2]"},
      {u"a <b never closed", "[a <b never closed]"},
      {u"<unknown>words</unknown>", "[words]"},
      // Entities.
      {u"&lt;b&gt; &amp; &quot;q&quot;&nbsp;x", "[<b> & \"q\"\u00A0x]"},
      {u"caf&eacute; &#233; &#xE9; &#x1F600; &#0;", "[caf\u00E9 \u00E9 \u00E9 \U0001F600 \uFFFD]"},
      {u"&unknown; & alone &#xZZ;", "[&unknown; & alone &#xZZ;]"},
  };
  for (const MarkupCase& c : cases) {
    EXPECT_EQ(Describe(ReadMarkup(c.text)), c.runs) << Orvanel::Platform::ToUtf8(c.text);
  }
}

TEST(MarkupTest, ShownTextIsTheWordsWithoutTags) {
  EXPECT_EQ(ShownText(u"<center><h2>Introduction</h2></center>Hello &amp; <b>welcome</b>"),
            u"Introduction\nHello & welcome");
  EXPECT_EQ(ShownText(u"above<hr>below"), u"above\n\nbelow");
  // Text without markup is shown as it is, line feeds and all.
  const std::u16string plain = u"\nThe office smells of paint.\n\nOne click (no way back).";
  EXPECT_EQ(ShownText(plain), plain);
}

} // namespace
