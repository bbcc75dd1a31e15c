// Answers read into blocks (the flat, line-based grammar), entities, the math clean-up and bare commands, the kind of
// a code block's tag, and the inline reader: nesting, code spans, escapes, raw HTML as text and which links open.
#include "Tessary/chat/core/MarkdownBlocks.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::MarkdownBlocks;
using Blocks = std::vector<Block>;

namespace {

// Gives one bracketed group per block: kind as its number, level, quoted language, quoted text,
// then the items joined by a bar, so two bullets end in {one|two}. It only feeds failure messages;
// the comparison itself is made on the blocks.
std::string describe(const Blocks &blocks)
{
    std::string text;
    for (const Block &block : blocks) {
        // Text goes in unescaped, so a line feed inside a block breaks the printed line too.
        text += "[" + std::to_string(int(block.kind)) + " " + std::to_string(block.level) + " '"
            + block.language.toStdString() + "' '" + block.text.toStdString() + "' {"
            + block.items.join(u'|').toStdString() + "}] ";
    }
    return text;
}

// Sets the text alone and leaves the flags and link at their defaults. The builders in the
// InlineRuns test start from this and switch on one more property.
InlineRun plain(const char *text)
{
    return InlineRun{QString::fromUtf8(text)};
}

} // namespace

// Each row must match in full: the number of blocks, their order and their content. A heading
// needs one to six hashes, a space and some text; a tab in place of the space leaves a paragraph,
// and closing hashes stay in the title.
TEST(MarkdownBlocks, BlockTable)
{
    struct Case {
        const char *source;
        // An empty list means that no block comes out at all, not one empty paragraph.
        Blocks expected;
    };
    // Some rows hinge on small differences. A closed fence loses the blank lines at its edges,
    // while an open one keeps everything after its first line. A closing fence may carry further
    // words, which are dropped. An ampersand decoded from &#38; can start another entity, so
    // &#38;#65; ends as A, but &amp;lt; stops at &lt;. Number 55296 is a surrogate (0xD800) and
    // vanishes, as do numbers above 1114111 (0x10FFFF), the last valid code point.
    const std::vector<Case> cases{
        {"", {}},
        {"\n  \n\t\n", {}},
        // Headings.
        {"#Title", {Block::paragraph("#Title")}},
        {"####### Seven", {Block::paragraph("####### Seven")}},
        {"# ", {Block::paragraph("#")}},
        {"## Title ##", {Block::heading(2, "Title ##")}},
        {"#\tTab", {Block::paragraph("#\tTab")}},
        {"###### Six", {Block::heading(6, "Six")}},
        // Rules.
        {"---\n***\n___\n-*_", {Block::rule(), Block::rule(), Block::rule(), Block::rule()}},
        {"--", {Block::paragraph("--")}},
        {"- - -", {Block::bullets({"- -"})}},
        // Lists: renumbered, flat, continued by two spaces.
        {"1. a\n3. b", {Block::numbered({"a", "b"})}},
        {"1000. x\n1.5 kg", {Block::paragraph("1000. x\n1.5 kg")}},
        {"2) y", {Block::numbered({"y"})}},
        {"- a\n  more", {Block::bullets({"a more"})}},
        {"- a\nmore", {Block::bullets({"a"}), Block::paragraph("more")}},
        {"- a\n\tmore", {Block::bullets({"a"}), Block::paragraph("more")}},
        {"1. a\n  more\n  - sub", {Block::numbered({"a more"}), Block::bullets({"sub"})}},
        {"* one\n+ two\n\u2022 three", {Block::bullets({"one", "two", "three"})}},
        {"- ** Step one:** mix", {Block::bullets({"**Step one:** mix"})}},
        {"text\n- item\n> said", {Block::paragraph("text"), Block::bullets({"item"}), Block::quote("said")}},
        // Quotes: a wholly bold one is a prompt.
        {"> **Write a poem about rain**", {Block::code("", "Write a poem about rain")}},
        {"> **a** and **b**", {Block::quote("**a** and **b**")}},
        {"> one\n>\n> two", {Block::quote("one\n\ntwo")}},
        {"> ****", {Block::quote("****")}},
        // Fences.
        {"```image\n\n  a red fox\n\n```", {Block::code("image", "  a red fox")}},
        {"```\n\nopen\n\n", {Block::code("", "\nopen\n\n")}},
        {"```\n  indented\n```python\nafter", {Block::code("", "  indented"), Block::paragraph("after")}},
        {"para\n```video\nclip\n``` trailing words", {Block::paragraph("para"), Block::code("video", "clip")}},
        // Entities, decoded before anything is read.
        {"&amp;lt; &#x1F600; &#55296;x &#99999999999;y &#X41;",
            {Block::paragraph(QStringLiteral("&lt; ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" x y &#X41;"))}},
        {"&gt; quoted", {Block::quote("quoted")}},
        {"&#38;#65; &nbsp;&mdash;&hellip;", {Block::paragraph(QStringLiteral("A  \u2014\u2026"))}},
        {"&#x110000;&#1114111;", {Block::paragraph(QString::fromUcs4(U"\U0010FFFF"))}},
        // A carriage return is not white space: the line is not blank.
        {"a\r\n\r\nb", {Block::paragraph("a\r\n\r\nb")}},
    };
    for (const Case &c : cases) {
        const Blocks parsed = parse(QString::fromUtf8(c.source));
        // A mismatch is recorded and the loop goes on, so one run shows every row that differs.
        EXPECT_EQ(parsed, c.expected) << "source: " << c.source << "\n got: " << describe(parsed)
                                      << "\n want: " << describe(c.expected);
    }
}

// Paired dollars are removed and the math between them is rewritten. Commands are also replaced in
// text without dollars, but a single unpaired dollar leaves the text as it was, as the row with
// Costs shows.
TEST(MarkdownBlocks, MathAndCommands)
{
    // A raised or lowered mark becomes a Unicode character only for a single unbraced digit: x^2
    // gives x², while x^{2} loses its braces and stays x^2. An unknown command between dollars
    // loses its backslash and braces, so \frac{a}{b} reads fracab; outside dollars \nabla keeps
    // its backslash.
    const std::vector<std::pair<const char *, const char *>> cases{
        {"Area: $x^2$", "Area: x\u00B2"},
        {"$x^{2}$", "x^2"},
        {"$a_1 + b_{10}$", "a\u2081 + b_10"},
        {"$\\text{speed} = 5 \\times 2$", "speed = 5 \u00D7 2"},
        {"$\\frac{a}{b}$", "fracab"},
        {"Prices $5 and $10", "Prices $5 and $10"},
        {"Costs $5 \\times 2", "Costs $5 \\times 2"},
        {"A \\to B", "A \u2192 B"},
        {"\\nabla and \\Delta", "\\nabla and \u0394"},
        {"$\\text{\\text{deep}}$", "deep"},
        {"$50\\% \\alpha^9$", "50% \u03B1\u2079"},
        {"$x^$ and $_y$", "x^ and _y"},
        {"no math here", "no math here"},
    };
    for (const auto &[source, expected] : cases)
        EXPECT_EQ(cleanMath(QString::fromUtf8(source)), QString::fromUtf8(expected)) << source;
    // Pins the size of the symbol table, so adding or removing a command means changing this
    // number as well.
    EXPECT_EQ(commandSymbols().size(), 46u);
    // This step alone leaves \% untouched, although cleanMath turns it into a percent sign between
    // dollars. The two spacing commands become two spaces and one.
    EXPECT_EQ(replaceCommands(QStringLiteral("\\qquad|\\quad|\\%")), QStringLiteral("  | |\\%"));
}

// Capitals don't matter, but the tag is not trimmed: "image " with a trailing space has no kind.
// Ordinary languages such as bash, and the empty tag, give nullopt.
TEST(MarkdownBlocks, KindOfALanguageTag)
{
    const std::vector<std::pair<const char *, std::optional<CreationKind>>> cases{{"IMG", CreationKind::image},
        {"photo", CreationKind::image}, {"Clip", CreationKind::video}, {"film", CreationKind::video},
        {"audio", CreationKind::music}, {"song", CreationKind::music}, {"speech", std::nullopt},
        {"bash", std::nullopt}, {"", std::nullopt}, {"image ", std::nullopt}};
    for (const auto &[tag, kind] : cases)
        EXPECT_EQ(creationKind(QString::fromLatin1(tag)), kind) << tag;
}

// Runs are compared as a flat list, so neighbouring pieces with the same style must arrive joined:
// two refused links with plain words between them make the one run "run and file".
TEST(MarkdownBlocks, InlineRuns)
{
    const auto strong = [](const char *text) {
        InlineRun run = plain(text);
        run.strong = true;
        return run;
    };
    // Nesting is expressed by flags on one run, not by runs inside runs. Italic within bold
    // therefore needs both flags, which alsoStrong adds.
    const auto emphasis = [](const char *text, bool alsoStrong = false) {
        InlineRun run = plain(text);
        run.emphasis = true;
        run.strong = alsoStrong;
        return run;
    };
    const auto code = [](const char *text) {
        InlineRun run = plain(text);
        run.code = true;
        return run;
    };
    const auto struck = [](const char *text) {
        InlineRun run = plain(text);
        run.strike = true;
        return run;
    };
    // Expects the parsed address without a title; the title in the first link row must not show up
    // anywhere.
    const auto link = [](const char *text, const char *target) {
        InlineRun run = plain(text);
        run.link = QUrl(QString::fromLatin1(target));
        return run;
    };
    using Runs = std::vector<InlineRun>;
    // A refused bracketed link keeps only its label, while a refused address in angle brackets
    // stays as typed, brackets included. The target of the javascript row holds its own pair of
    // parentheses, and no stray one may remain in the text. Double backticks let a single one
    // stand inside the code, and one space at each end is stripped.
    const std::vector<std::pair<const char *, Runs>> cases{
        {"plain text", {plain("plain text")}},
        {"**bold *and italic* here**", {strong("bold "), emphasis("and italic", true), strong(" here")}},
        {"***both***", {emphasis("both", true)}},
        {"__strong__ and _em_", {strong("strong"), plain(" and "), emphasis("em")}},
        {"snake_case_name stays", {plain("snake_case_name stays")}},
        {"`a *star* inside` code", {code("a *star* inside"), plain(" code")}},
        {"`` a ` b ``", {code("a ` b")}},
        {"`open only", {plain("`open only")}},
        {"\\*not em\\* and \\\\", {plain("*not em* and \\")}},
        {"line\\\nbreak\nand soft", {plain("line\nbreak\nand soft")}},
        {"~~gone~~ ~one~", {struck("gone"), plain(" ~one~")}},
        {"<b>x</b> & <i>", {plain("<b>x</b> & <i>")}},
        {"2 * 3 * 4", {plain("2 * 3 * 4")}},
        {"**unclosed", {plain("**unclosed")}},
        {"[site](https://example.com/a?b=1 \"title\")", {link("site", "https://example.com/a?b=1")}},
        {"[**bold** link](http://example.com)", {[&] {
             // A styled label splits into several runs, and each of them carries the full target.
             InlineRun run = link("bold", "http://example.com");
             run.strong = true;
             return run;
         }(), link(" link", "http://example.com")}},
        {"[mail](mailto:a@example.com)", {link("mail", "mailto:a@example.com")}},
        {"[run](javascript:alert(1)) and [file](file:///etc/passwd)", {plain("run and file")}},
        {"[no host](https:///path)", {plain("no host")}},
        {"<https://example.com/x> <javascript:x>", {link("https://example.com/x", "https://example.com/x"),
             plain(" <javascript:x>")}},
        {"[not a link] (https://x.y)", {plain("[not a link] (https://x.y)")}},
        {"$x^2$ **and** \\to", {plain("x\u00B2 "), strong("and"), plain(" \\to")}},
    };
    for (const auto &[source, expected] : cases) {
        const Runs runs = inlineRuns(QString::fromUtf8(source));
        std::string got;
        for (const InlineRun &run : runs) {
            // Marks a run with S, E, C or X for strong, emphasis, code or strike, and adds the
            // arrow and address only when a link is set.
            got += "[" + run.text.toStdString() + (run.strong ? " S" : "") + (run.emphasis ? " E" : "")
                + (run.code ? " C" : "") + (run.strike ? " X" : "")
                + (run.link ? " -> " + run.link->toString().toStdString() : "") + "]";
        }
        EXPECT_EQ(runs, expected) << source << " gave " << got;
    }
}

// An answer read as it streams in, one character more each time, gives what reading each text whole gives: across
// fences (one spelt with entities), entities that decode to line feeds, list continuations, quotes, a wholly bold
// quote, headings, rules and carriage returns. A text that is not the last one grown is read whole.
TEST(MarkdownBlocks, AStreamedAnswerReadsAsTheWholeTextAtEveryLength)
{
    // Cutting this text anywhere can leave half an entity, half a fence or a carriage return
    // without its line feed, and the next character may change how the last line reads: "--" is a
    // paragraph, a third dash makes it a rule.
    const QString answer = QStringLiteral(
        "# Title\n\nFirst paragraph\nstill first &amp; more\n\n- one\n- two\n  continued\n1. first\n2) second\n"
        "> quoted\n> still\n\n> **A bold prompt**\n\n---\n```image\nA harbour\n\nat dawn\n```\n"
        "&#96;&#96;&#96;music\nlyrics &#10;\n\n&#96;&#96;&#96;\nafter&#10;&#10;split by entities\r\n\r\n"
        "## Second\ntext right after a heading\n```\nan open fence\n\n");
    // One reader serves the whole loop, because its earlier reads are what is under test; a new
    // one at each length would never see a text grow.
    StreamedBlocks streamed;
    // Runs from the empty text up to and including the full answer.
    for (qsizetype length = 0; length <= answer.size(); ++length) {
        const QString text = answer.left(length);
        // Stops at the first length that differs, which is the one that points to the cause.
        ASSERT_EQ(streamed.read(text), parse(text)) << "at length " << length;
    }
    // Pieces of several characters, then an edit in the middle (a text that did not grow from the last).
    StreamedBlocks pieces;
    for (qsizetype length = 0; length <= answer.size(); length += 13)
        ASSERT_EQ(pieces.read(answer.left(length)), parse(answer.left(length))) << "at length " << length;
    QString edited = answer;
    // The edit lies near the start, right after the title, and turns a paragraph into a list item,
    // so the line "still first" no longer belongs to the block before it.
    edited.replace(QStringLiteral("First paragraph"), QStringLiteral("- now a list"));
    EXPECT_EQ(pieces.read(edited), parse(edited));
    // Now the text is shorter than the last one read and departs from it after the title, so no
    // block from the edited answer may linger.
    EXPECT_EQ(pieces.read(answer.left(20)), parse(answer.left(20)));
}
