#pragma once

#include "Tessary/config/CreationKind.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

// A chat model's answer, light Markdown with HTML entities and bits of LaTeX, read into a flat list of display
// blocks, and the inline text of one block read into styled runs. Line based and flat: blocks never nest, and every
// line that is no other kind of block is paragraph text. Pure text processing; nothing here fails or throws.
namespace tessary::MarkdownBlocks {

struct Block {
    enum class Kind { heading, paragraph, bullets, numbered, quote, code, rule };
    Kind kind = Kind::paragraph;
    int level = 0;       // heading: 1 to 6
    QString text;        // heading, paragraph, quote: the text; code: the code text
    QStringList items;   // bullets, numbered: the items in order (the source's numbers are not kept)
    QString language;    // code: the language tag, possibly empty

    friend bool operator==(const Block &, const Block &) = default;

    [[nodiscard]] static Block heading(int level, QString text);
    [[nodiscard]] static Block paragraph(QString text);
    [[nodiscard]] static Block bullets(QStringList items);
    [[nodiscard]] static Block numbered(QStringList items);
    [[nodiscard]] static Block quote(QString text);
    [[nodiscard]] static Block code(QString language, QString text);
    [[nodiscard]] static Block rule();
};

// The blocks of a whole answer, in reading order.
[[nodiscard]] std::vector<Block> parse(const QString &source);

// The blocks of an answer that grows at its end as it streams in: each read gives what parse() gives for the whole
// text, but reads again only from the last line after which every block was complete (a blank line, a heading, a
// rule, a closed fence). A text that is not the last one grown is read whole.
class StreamedBlocks final {
public:
    const std::vector<Block> &read(const QString &source);
    [[nodiscard]] const std::vector<Block> &blocks() const { return m_blocks; }

private:
    QString m_source;
    // The length of m_source whose blocks are settled, and those blocks.
    qsizetype m_restLength = 0;
    std::vector<Block> m_settled;
    std::vector<Block> m_blocks;
};

// The nine named entities, then decimal and hexadecimal ones ("&#...;", "&#x...;"; one that names a surrogate, a value
// beyond U+10FFFF or beyond 32 bits is removed), then "&amp;" last, so "&amp;lt;" gives "&lt;".
[[nodiscard]] QString decodeEntities(QString text);
// The item of a trimmed line that starts with "- ", "* ", "• " or "+ "; "** x**" at its start becomes "**x**".
[[nodiscard]] std::optional<QString> bulletItem(const QString &trimmed);
// The item of a trimmed line that starts with one to three numeric characters and ". " or ") ".
[[nodiscard]] std::optional<QString> numberedItem(const QString &trimmed);

// The LaTeX-ish clean-up of an inline text: "$...$" pairs with a command or a script become plain text; without a
// "$", bare commands of the table are replaced.
[[nodiscard]] QString cleanMath(const QString &text);
// The inner part of one "$...$" pair as plain text: text commands unwrapped, symbols from the table (unknown names
// lose their backslash), digit scripts as super- and subscripts, braces dropped, trimmed.
[[nodiscard]] QString cleanMathBody(QString body);
// Backslash commands named in the table replaced; any other left as written.
[[nodiscard]] QString replaceCommands(const QString &text);
// LaTeX command names (without the backslash) and the text each stands for.
[[nodiscard]] const std::map<QString, QString> &commandSymbols();

// The creation kind a code block's language tag names (compared in lower case): image, video or music; none for any
// other tag, the empty one included. No tag names speech.
[[nodiscard]] std::optional<CreationKind> creationKind(const QString &language);

// One stretch of inline text with its styles.
struct InlineRun {
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strike = false;
    // Set only for a link that may be opened (http, https, mailto); a link of any other scheme is plain text.
    std::optional<QUrl> link;

    friend bool operator==(const InlineRun &, const InlineRun &) = default;
};

// Whether a link target may be opened from an answer: http and https with a host, or mailto.
[[nodiscard]] bool isOpenableLink(const QUrl &url);

// The inline text of a heading, paragraph, quote or list item, cleaned of math and read for strong and plain
// emphasis ("**", "__", "*", "_"), code spans, links ("[text](target)" and "<https://...>"), strikethrough ("~~"),
// backslash escapes and hard line breaks (a backslash at the end of a line). Line feeds stay line breaks; anything
// else, raw HTML included, is text as written. Adjacent runs of the same style are merged.
[[nodiscard]] std::vector<InlineRun> inlineRuns(const QString &text);

} // namespace tessary::MarkdownBlocks
