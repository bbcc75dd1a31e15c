/*
 * Turns Markdown-like chat text into a flat list of blocks and tidies the entities and maths
 * notation found in such text. Text passes through decodeEntities, is split at line feeds and goes
 * line by line into a LineReader, which gathers open lines in a Parse and turns them into blocks
 * when something else begins. StreamedBlocks runs the same reader over a growing text, but keeps
 * the blocks of the settled beginning and reads only the rest again. The maths functions and
 * creationKind stand apart from parsing and are not called by it.
 */
#include "Tessary/chat/core/MarkdownBlocks.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace tessary::MarkdownBlocks {

namespace {

// White space without line breaks: tabs and the space separators.
bool isWhiteSpace(QChar c)
{
    // The category takes in more than the ASCII space: a no-break space (U+00A0), for instance
    // from "&#160;", is trimmed too.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Covers LF, VT, FF and CR (0x0A to 0x0D), NEL and the Unicode line and paragraph separators.
// Lines are split at LF alone, so the others can still stand inside a line.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Drops matching characters from both ends and leaves those in the middle. If everything matches,
// the first loop runs to the end, the second does nothing and the result is empty.
template<typename Predicate>
QString trimmedBy(const QString &text, Predicate drop)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && drop(text[start]))
        ++start;
    while (end > start && drop(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString trimWhiteSpace(const QString &text)
{
    return trimmedBy(text, isWhiteSpace);
}

QString trimLineBreaks(const QString &text)
{
    return trimmedBy(text, isLineBreak);
}

QString trimWhiteSpaceAndLineBreaks(const QString &text)
{
    return trimmedBy(text, [](QChar c) { return isWhiteSpace(c) || isLineBreak(c); });
}

// Gives two QChars (a surrogate pair) for a code point above U+FFFF, so the result's size is not
// always 1.
QString character(char32_t codePoint)
{
    return QString::fromUcs4(&codePoint, 1);
}

// What is being gathered, and the blocks finished so far. LineReader flushes before it adds to a
// different list, so at most one of the four lists holds lines at a time; the order of the checks
// in flush() relies on that to keep the blocks in text order.
struct Parse {
    std::vector<Block> blocks;
    QStringList paragraph;
    QStringList bullets;
    QStringList numbered;
    QStringList quote;

    // Closes whatever is open and empties all four lists; with nothing open it adds no block, so
    // it may be called before any new block.
    void flush()
    {
        if (!paragraph.isEmpty())
            blocks.push_back(Block::paragraph(paragraph.join(u'\n')));
        if (!bullets.isEmpty())
            blocks.push_back(Block::bullets(bullets));
        if (!numbered.isEmpty())
            blocks.push_back(Block::numbered(numbered));
        if (!quote.isEmpty()) {
            const QString text = trimWhiteSpaceAndLineBreaks(quote.join(u'\n'));
            // Cuts two characters from each end: "**Draw a cat**" has 14, so inner is the 10 of
            // "Draw a cat". It is only used once the size is known to be above 4, which rules out
            // "****". A further "**" inside, as in "**a** and **b**", means several bold runs, and
            // the quote stays a quote.
            const QString inner = text.mid(2, text.size() - 4);
            // A quote that is wholly bold is a prompt written as a quote.
            if (text.startsWith(QLatin1String("**")) && text.endsWith(QLatin1String("**")) && text.size() > 4
                && !inner.contains(QLatin1String("**")))
                blocks.push_back(Block::code(QString(), inner));
            else
                blocks.push_back(Block::quote(text));
        }
        paragraph.clear();
        bullets.clear();
        numbered.clear();
        quote.clear();
    }
};

// The three marks may be mixed, but a space between them is not accepted: "- - -" is no rule and
// goes on to bulletItem, which reads it as the item "- -".
bool isRule(const QString &trimmed)
{
    return trimmed.size() >= 3
        && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c == u'-' || c == u'*' || c == u'_'; });
}

// The heading a trimmed line starts, if any.
std::optional<Block> heading(const QString &trimmed)
{
    qsizetype level = 0;
    while (level < trimmed.size() && trimmed[level] == u'#')
        ++level;
    // The size check comes before the index, so a line of nothing but "#" is never read past its
    // end. "#tag" (no space) and seven or more "#" are not headings either.
    if (level == 0 || level > 6 || level >= trimmed.size() || trimmed[level] != u' ')
        return std::nullopt;
    const QString rest = trimWhiteSpace(trimmed.mid(level));
    if (rest.isEmpty())
        return std::nullopt;
    return Block::heading(int(level), rest);
}

// Captures the digits, with a leading "x" when they are hexadecimal; decodeEntities tells the two
// forms apart by that letter. The "x" must be lower case, so "&#X41;" does not match.
const QRegularExpression &numericEntity()
{
    static const QRegularExpression expression(QStringLiteral("&#(x[0-9A-Fa-f]+|[0-9]+);"));
    return expression;
}

} // namespace

// Like the factories below, sets the kind and just the fields that kind uses. The level comes
// unchecked from the caller; heading() above passes 1 to 6.
Block Block::heading(int level, QString text)
{
    Block block;
    block.kind = Kind::heading;
    block.level = level;
    block.text = std::move(text);
    return block;
}

Block Block::paragraph(QString text)
{
    Block block;
    block.kind = Kind::paragraph;
    block.text = std::move(text);
    return block;
}

Block Block::bullets(QStringList items)
{
    Block block;
    block.kind = Kind::bullets;
    block.items = std::move(items);
    return block;
}

Block Block::numbered(QStringList items)
{
    Block block;
    block.kind = Kind::numbered;
    block.items = std::move(items);
    return block;
}

Block Block::quote(QString text)
{
    Block block;
    block.kind = Kind::quote;
    block.text = std::move(text);
    return block;
}

Block Block::code(QString language, QString text)
{
    Block block;
    block.kind = Kind::code;
    block.language = std::move(language);
    block.text = std::move(text);
    return block;
}

Block Block::rule()
{
    Block block;
    block.kind = Kind::rule;
    return block;
}

namespace {

// The line reader behind parse(): fed the decoded lines in order, it keeps what is open (a paragraph, list or quote
// being gathered, a fence) and the blocks finished so far.
class LineReader final {
public:
    // The order of the tests decides what a line is. The fence comes first because inside one
    // nothing else may be interpreted; the rule comes before the bullets; the indented
    // continuation comes after the item tests, so an indented "- x" starts an item of its own in
    // the same flat list.
    void feed(const QString &line)
    {
        const QString trimmed = trimWhiteSpace(line);
        if (trimmed.startsWith(QLatin1String("```"))) {
            if (!m_code) {
                // Text gathered before the fence must become its block now, or it would end up
                // after the code. It also means that nothing is being gathered while m_code is
                // set.
                m_parse.flush();
                m_code = OpenCode{trimWhiteSpace(trimmed.mid(3)), {}};
            } else {
                // Any line that starts with three backticks closes the fence, and what follows
                // them on that line is dropped. Empty lines at the start and end of the code are
                // trimmed away.
                m_parse.blocks.push_back(Block::code(m_code->language, trimLineBreaks(m_code->lines.join(u'\n'))));
                m_code.reset();
            }
            return;
        }
        if (m_code) {
            // The line as fed, not the trimmed one, so that the code keeps its indentation.
            m_code->lines.append(line);
            return;
        }
        // An empty line ends a list or quote as well as a paragraph, so items on both sides of it
        // land in two separate blocks.
        if (trimmed.isEmpty()) {
            m_parse.flush();
            return;
        }
        if (isRule(trimmed)) {
            m_parse.flush();
            m_parse.blocks.push_back(Block::rule());
            return;
        }
        if (trimmed.startsWith(u'#')) {
            // A "#" line that is no heading falls through and normally ends up as paragraph text.
            if (std::optional<Block> found = heading(trimmed)) {
                m_parse.flush();
                m_parse.blocks.push_back(std::move(*found));
                return;
            }
        }
        if (std::optional<QString> item = bulletItem(trimmed)) {
            // Flushes only when something other than bullets is open; flushing each time would
            // make every item a list of its own.
            if (!m_parse.paragraph.isEmpty() || !m_parse.numbered.isEmpty() || !m_parse.quote.isEmpty())
                m_parse.flush();
            m_parse.bullets.append(*item);
            return;
        }
        if (std::optional<QString> item = numberedItem(trimmed)) {
            if (!m_parse.paragraph.isEmpty() || !m_parse.bullets.isEmpty() || !m_parse.quote.isEmpty())
                m_parse.flush();
            m_parse.numbered.append(*item);
            return;
        }
        if (trimmed.startsWith(u'>')) {
            if (!m_parse.paragraph.isEmpty() || !m_parse.bullets.isEmpty() || !m_parse.numbered.isEmpty())
                m_parse.flush();
            // A bare ">" adds an empty line, which keeps the quote open and separates its parts.
            m_parse.quote.append(trimWhiteSpace(trimmed.mid(1)));
            return;
        }
        // Tests the untrimmed line, since the indentation is gone from `trimmed`. After "- a", the
        // line "  b" makes the item "a b"; with no list open, an indented line is ordinary text.
        if (line.startsWith(QLatin1String("  "))) {
            if (!m_parse.bullets.isEmpty()) {
                m_parse.bullets.last() += u' ' + trimmed;
                return;
            }
            if (!m_parse.numbered.isEmpty()) {
                m_parse.numbered.last() += u' ' + trimmed;
                return;
            }
        }
        // A line without indentation after a list or quote ends it and starts a paragraph.
        if (!m_parse.bullets.isEmpty() || !m_parse.numbered.isEmpty() || !m_parse.quote.isEmpty())
            m_parse.flush();
        m_parse.paragraph.append(trimmed);
    }

    // Nothing is open: every block fed so far is finished, and what follows reads as if it began the text.
    [[nodiscard]] bool atRest() const
    {
        return !m_code && m_parse.paragraph.isEmpty() && m_parse.bullets.isEmpty() && m_parse.numbered.isEmpty()
            && m_parse.quote.isEmpty();
    }
    // The reference is to the reader's own vector: feed() may add to it and finish() moves it out,
    // so copy what is needed before that.
    [[nodiscard]] const std::vector<Block> &finished() const { return m_parse.blocks; }

    // The blocks once the text has ended.
    std::vector<Block> finish()
    {
        // A fence left open keeps its lines as written.
        if (m_code)
            m_parse.blocks.push_back(Block::code(m_code->language, m_code->lines.join(u'\n')));
        m_code.reset();
        // An open fence and gathered lines never occur together, so pushing the code before this
        // flush cannot change the order.
        m_parse.flush();
        // Moves the blocks out, so the reader is used up after this call.
        return std::move(m_parse.blocks);
    }

private:
    struct OpenCode {
        QString language;
        QStringList lines;
    };
    Parse m_parse;
    std::optional<OpenCode> m_code;
};

} // namespace

std::vector<Block> parse(const QString &source)
{
    // Decoding comes before splitting, so "&#10;" starts a new line and an encoded "&gt;" at the
    // start of a line makes a quote. Code inside fences is decoded as well.
    LineReader reader;
    for (const QString &line : decodeEntities(source).split(u'\n'))
        reader.feed(line);
    return reader.finish();
}

// Entities never hold a line feed, so the text decodes line by line as it does whole; the lines after the last one
// that left the reader at rest are all that is read again.
const std::vector<Block> &StreamedBlocks::read(const QString &source)
{
    // m_restLength is the length of the beginning whose blocks stand in m_settled. They can be
    // kept only while the new text starts with that same beginning; if it was shortened or changed
    // there, everything is read afresh.
    if (m_restLength > source.size() || QStringView(source).left(m_restLength) != QStringView(m_source).left(m_restLength)) {
        m_restLength = 0;
        m_settled.clear();
    }
    LineReader reader;
    qsizetype rest = m_restLength;
    std::size_t settledInTail = 0;
    qsizetype start = m_restLength;
    for (;;) {
        const qsizetype end = source.indexOf(u'\n', start);
        const QString raw = source.mid(start, end < 0 ? -1 : end - start);
        // One raw line may decode to several, because a numeric entity can produce a line feed;
        // the inner split feeds them just as parse() would.
        for (const QString &line : decodeEntities(raw).split(u'\n'))
            reader.feed(line);
        // The last line has no line feed yet and may still grow, so the loop ends before it could
        // be counted as settled.
        if (end < 0)
            break;
        start = end + 1;
        // For "A\n\nB", the reader is at rest after the empty line: rest becomes 3 and
        // settledInTail 1. If the text then grows to "A\n\nBc", only "Bc" is read again.
        if (reader.atRest()) {
            rest = start;
            settledInTail = reader.finished().size();
        }
    }
    const std::vector<Block> &finished = reader.finished();
    // Copied before finish(), which moves the blocks out of the vector that `finished` refers to.
    std::vector<Block> newlySettled(finished.begin(), finished.begin() + std::ptrdiff_t(settledInTail));
    std::vector<Block> tail = reader.finish();
    // Uses m_settled as it was before this call, because the tail already contains the newly
    // settled blocks; extending m_settled first would show them twice. The returned m_blocks is
    // overwritten by the next call.
    m_blocks = m_settled;
    m_blocks.insert(m_blocks.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
    m_settled.insert(m_settled.end(), std::make_move_iterator(newlySettled.begin()),
        std::make_move_iterator(newlySettled.end()));
    m_restLength = rest;
    m_source = source;
    return m_blocks;
}

QString decodeEntities(QString text)
{
    static const std::array<std::pair<QLatin1String, QString>, 9> named{{
        {QLatin1String("&gt;"), QStringLiteral(">")},
        {QLatin1String("&lt;"), QStringLiteral("<")},
        {QLatin1String("&quot;"), QStringLiteral("\"")},
        {QLatin1String("&#39;"), QStringLiteral("'")},
        {QLatin1String("&apos;"), QStringLiteral("'")},
        {QLatin1String("&nbsp;"), QStringLiteral(" ")},
        {QLatin1String("&mdash;"), QString(QChar(0x2014))},
        {QLatin1String("&ndash;"), QString(QChar(0x2013))},
        {QLatin1String("&hellip;"), QString(QChar(0x2026))},
    }};
    // "&amp;" is missing from this table on purpose of order: it is replaced last, so that
    // "&amp;lt;" gives the text "&lt;" and is not decoded a second time to "<".
    for (const auto &[entity, replacement] : named)
        text.replace(entity, replacement);

    // Each pass takes the first numeric entity. A replacement may complete an entity that begins at the last "&"
    // before it (an entity holds one "&"), so the search goes on from there.
    qsizetype from = 0;
    // Ends because each pass shortens the text: an entity has at least four characters and its
    // replacement at most two. "&#38;#65;" first becomes "&#65;" and, as the search resumes at
    // that "&", then "A".
    for (;;) {
        const QRegularExpressionMatch match = numericEntity().match(text, from);
        if (!match.hasMatch())
            break;
        const QString body = match.captured(1);
        bool ok = false;
        const uint value = body.startsWith(u'x') ? body.mid(1).toUInt(&ok, 16) : body.toUInt(&ok, 10);
        // A number too large for uint, a surrogate (0xD800 to 0xDFFF) or a value above 0x10FFFF is
        // no character; such an entity is removed.
        const bool usable = ok && !(value >= 0xD800 && value <= 0xDFFF) && value <= 0x10FFFF;
        text.replace(match.capturedStart(), match.capturedLength(), usable ? character(char32_t(value)) : QString());
        const qsizetype at = match.capturedStart();
        // When an entity at the very end is removed, `at` equals the new size, so it is clamped to
        // the last character; an empty text has none and is handled apart.
        const qsizetype ampersand = text.isEmpty() ? -1 : text.lastIndexOf(u'&', std::min(at, text.size() - 1));
        from = ampersand >= 0 ? std::min(ampersand, at) : at;
    }

    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

std::optional<QString> bulletItem(const QString &trimmed)
{
    // Each marker includes its space, so a line that begins with bold text ("**Note**") is not
    // taken for a "*" bullet.
    static const std::array<QString, 4> markers{
        QStringLiteral("- "), QStringLiteral("* "), QString(QChar(0x2022)) + u' ', QStringLiteral("+ ")};
    for (const QString &marker : markers) {
        if (!trimmed.startsWith(marker))
            continue;
        QString item = trimmed.mid(marker.size());
        // Repairs bold text with a stray space after its opening marks: "- ** Title:** text" gives
        // "**Title:** text".
        if (item.startsWith(QLatin1String("** "))) {
            QString rest = item.mid(3);
            qsizetype start = 0;
            qsizetype end = rest.size();
            while (start < end && rest[start] == u' ')
                ++start;
            while (end > start && rest[end - 1] == u' ')
                --end;
            item = QStringLiteral("**") + rest.mid(start, end - start);
        }
        return item;
    }
    return std::nullopt;
}

// Accepts one to three number characters followed by ". " or ") " and returns what follows: "12)
// Eggs" gives "Eggs". The number itself is not kept. "2024. " has four and stays ordinary text.
std::optional<QString> numberedItem(const QString &trimmed)
{
    qsizetype at = 0;
    int characters = 0;
    while (at < trimmed.size()) {
        char32_t codePoint = trimmed[at].unicode();
        qsizetype width = 1;
        // A character outside the BMP takes two QChars; it is joined here so that it is classified
        // whole and counts once toward the limit of three.
        if (trimmed[at].isHighSurrogate() && at + 1 < trimmed.size() && trimmed[at + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(trimmed[at], trimmed[at + 1]);
            width = 2;
        }
        if (!QChar::isNumber(codePoint))
            break;
        at += width;
        ++characters;
    }
    if (characters < 1 || characters > 3)
        return std::nullopt;
    const QStringView rest = QStringView(trimmed).mid(at);
    if (!rest.startsWith(QLatin1String(". ")) && !rest.startsWith(QLatin1String(") ")))
        return std::nullopt;
    return rest.mid(2).toString();
}

// Keys are command names without the backslash and are case-sensitive: "delta" and "Delta" give
// different letters.
const std::map<QString, QString> &commandSymbols()
{
    // Built once, on first use (a function-local static is initialised once even when two threads reach it).
    static const std::map<QString, QString> table = [] {
        const std::pair<const char *, char16_t> symbols[] = {{"rightarrow", 0x2192}, {"to", 0x2192},
            {"leftarrow", 0x2190}, {"Rightarrow", 0x21D2}, {"Leftarrow", 0x21D0}, {"leftrightarrow", 0x2194},
            {"uparrow", 0x2191}, {"downarrow", 0x2193}, {"times", 0x00D7}, {"cdot", 0x00B7}, {"div", 0x00F7},
            {"pm", 0x00B1}, {"approx", 0x2248}, {"neq", 0x2260}, {"ne", 0x2260}, {"le", 0x2264}, {"leq", 0x2264},
            {"ge", 0x2265}, {"geq", 0x2265}, {"infty", 0x221E}, {"degree", 0x00B0}, {"circ", 0x00B0},
            {"alpha", 0x03B1}, {"beta", 0x03B2}, {"gamma", 0x03B3}, {"delta", 0x03B4}, {"Delta", 0x0394},
            {"pi", 0x03C0}, {"sigma", 0x03C3}, {"Sigma", 0x03A3}, {"mu", 0x03BC}, {"lambda", 0x03BB},
            {"theta", 0x03B8}, {"omega", 0x03C9}, {"Omega", 0x03A9}, {"sum", 0x2211}, {"sqrt", 0x221A},
            {"ldots", 0x2026}, {"dots", 0x2026}, {"checkmark", 0x2713}, {"star", 0x2605}};
        std::map<QString, QString> built;
        for (const auto &[name, symbol] : symbols)
            built.emplace(QString::fromLatin1(name), QString(QChar(symbol)));
        // These escaped signs are found through cleanMathBody; the pattern in replaceCommands
        // takes letters only.
        built.emplace(QStringLiteral("%"), QStringLiteral("%"));
        built.emplace(QStringLiteral("$"), QStringLiteral("$"));
        built.emplace(QStringLiteral("&"), QStringLiteral("&"));
        built.emplace(QStringLiteral("quad"), QStringLiteral(" "));
        built.emplace(QStringLiteral("qquad"), QStringLiteral("  "));
        return built;
    }();
    return table;
}

QString cleanMath(const QString &text)
{
    if (text.contains(u'$')) {
        // A pair must close on the same line with 1 to 80 characters between. Prices can match
        // too: in "$5 and $10" the inner text is "5 and ", which has no backslash, "^" or "_", so
        // it is put back unchanged with its dollar signs.
        static const QRegularExpression pair(QStringLiteral("\\$([^$\\n]{1,80})\\$"));
        QString result;
        qsizetype last = 0;
        for (auto matches = pair.globalMatch(text); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            result += QStringView(text).mid(last, match.capturedStart() - last);
            const QString inner = match.captured(1);
            if (inner.contains(u'\\') || inner.contains(u'^') || inner.contains(u'_'))
                result += cleanMathBody(inner);
            else
                result += match.captured(0);
            last = match.capturedEnd();
        }
        result += QStringView(text).mid(last);
        return result;
    }
    // Reached only by text without any "$"; where there is one, commands outside the pairs stay as
    // written.
    if (text.contains(u'\\'))
        return replaceCommands(text);
    return text;
}

QString cleanMathBody(QString body)
{
    static const QRegularExpression textCommand(
        QStringLiteral("\\\\(text|mathrm|textbf|mathbf|operatorname)\\{([^}]*)\\}"));
    // Searches again from the start after each replacement, which unwraps nested commands:
    // "\text{\mathrm{a}}" becomes "\mathrm{a}" and then "a". Each round removes a command name and
    // its braces, so the loop ends.
    for (QRegularExpressionMatch match = textCommand.match(body); match.hasMatch(); match = textCommand.match(body))
        body.replace(match.capturedStart(), match.capturedLength(), match.captured(2));

    // A replacement never holds a backslash, so one pass from left to right takes every symbol.
    static const QRegularExpression symbol(QStringLiteral("\\\\[A-Za-z]+|\\\\[%$&]"));
    QString replaced;
    qsizetype last = 0;
    for (auto matches = symbol.globalMatch(body); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        replaced += QStringView(body).mid(last, match.capturedStart() - last);
        const QString name = match.captured(0).mid(1);
        const auto found = commandSymbols().find(name);
        // An unknown command loses its backslash but keeps its name: "\sin x" gives "sin x".
        replaced += found == commandSymbols().end() ? name : found->second;
        last = match.capturedEnd();
    }
    replaced += QStringView(body).mid(last);

    // The superscripts need a table because 1, 2 and 3 lie apart from the others in Unicode; the
    // subscripts run on from U+2080 and are computed.
    static const std::array<char16_t, 10> superscripts{
        0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074, 0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
    QString scripted;
    scripted.reserve(replaced.size());
    for (qsizetype at = 0; at < replaced.size(); ++at) {
        const QChar c = replaced[at];
        // The mark and the digit right after it become one character, so "x^2" gives "x²" and
        // "H_2O" gives "H₂O"; the extra step skips the digit. Braces are dropped wherever they
        // stand.
        if ((c == u'^' || c == u'_') && at + 1 < replaced.size() && replaced[at + 1] >= u'0' && replaced[at + 1] <= u'9') {
            const int digit = replaced[at + 1].unicode() - u'0';
            scripted += QChar(c == u'^' ? superscripts[size_t(digit)] : char16_t(0x2080 + digit));
            ++at;
        } else if (c != u'{' && c != u'}') {
            scripted += c;
        }
    }
    return trimWhiteSpace(scripted);
}

QString replaceCommands(const QString &text)
{
    static const QRegularExpression command(QStringLiteral("\\\\([A-Za-z]+)"));
    QString result;
    qsizetype last = 0;
    for (auto matches = command.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const auto found = commandSymbols().find(match.captured(1));
        // Unlike cleanMathBody, keeps an unknown command with its backslash, since this text is
        // not marked as maths and may hold a path such as "C:\new".
        result += found == commandSymbols().end() ? match.captured(0) : found->second;
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// Compares the whole tag without regard to case: "Image" is an image, while "image prompt" matches
// nothing and gives none.
std::optional<CreationKind> creationKind(const QString &language)
{
    const QString tag = language.toLower();
    for (const char *name : {"image", "picture", "photo", "img"}) {
        if (tag == QLatin1String(name))
            return CreationKind::image;
    }
    for (const char *name : {"video", "clip", "film"}) {
        if (tag == QLatin1String(name))
            return CreationKind::video;
    }
    for (const char *name : {"music", "song", "sound", "audio"}) {
        if (tag == QLatin1String(name))
            return CreationKind::music;
    }
    return std::nullopt;
}

} // namespace tessary::MarkdownBlocks
