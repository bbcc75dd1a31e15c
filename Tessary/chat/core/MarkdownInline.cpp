// The inline styling of one block's text: our own small reader, so that nothing of an answer ever reaches a widget
// as markup. Code spans, links and escapes are read first, in one pass from left to right; the runs of "*", "_" and
// "~" between them are then paired as emphasis, strong emphasis and strikethrough by the usual delimiter rules
// (a run opens when it leans on the text after it, closes when it leans on the text before it; "_" not inside a
// word).
#include "Tessary/chat/core/MarkdownBlocks.h"

#include <QStringView>

namespace tessary::MarkdownBlocks {

namespace {

enum Style : unsigned { Strong = 1, Emphasis = 2, Strike = 4 };

struct Token {
    // Literal text, or (when delimiter is set) a run of delimiter characters not yet paired.
    QString text;
    QChar delimiter;
    qsizetype count = 0;
    bool canOpen = false;
    bool canClose = false;
    bool active = false;
    // Prebuilt runs (a code span or a link), styled further by the pairs around them.
    std::vector<InlineRun> runs;
    bool prebuilt = false;
    unsigned styles = 0;
};

bool isSpaceOrEdge(QChar c)
{
    return c.isNull() || c.isSpace();
}

bool isPunctuation(QChar c)
{
    return !c.isNull() && (c.isPunct() || c.isSymbol());
}

bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// The end of the code span that starts with the backtick run at `at` (its closing run of the same length), or -1.
qsizetype codeSpanEnd(QStringView text, qsizetype at, qsizetype ticks)
{
    qsizetype search = at + ticks;
    while (search < text.size()) {
        const qsizetype open = text.indexOf(u'`', search);
        if (open < 0)
            return -1;
        qsizetype run = open;
        while (run < text.size() && text[run] == u'`')
            ++run;
        if (run - open == ticks)
            return open;
        search = run;
    }
    return -1;
}

qsizetype backtickRun(QStringView text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && text[end] == u'`')
        ++end;
    return end - at;
}

// The index of the "]" that closes the "[" at `at`, skipping escapes and code spans; -1 when there is none.
qsizetype closingBracket(QStringView text, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\') {
            ++i;
        } else if (c == u'`') {
            const qsizetype ticks = backtickRun(text, i);
            const qsizetype end = codeSpanEnd(text, i, ticks);
            i = end < 0 ? i + ticks - 1 : end + ticks - 1;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

// The target of "(target)" or "(target "title")" at `at` (the "("); sets `end` after the ")".
std::optional<QString> linkTarget(QStringView text, qsizetype at, qsizetype &end)
{
    if (at >= text.size() || text[at] != u'(')
        return std::nullopt;
    qsizetype i = at + 1;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    QString target;
    if (i < text.size() && text[i] == u'<') {
        const qsizetype close = text.indexOf(u'>', i + 1);
        if (close < 0 || text.mid(i + 1, close - i - 1).contains(u'\n'))
            return std::nullopt;
        target = text.mid(i + 1, close - i - 1).toString();
        i = close + 1;
    } else {
        int depth = 0;
        const qsizetype start = i;
        for (; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isSpace())
                break;
            if (c == u'\\' && i + 1 < text.size() && isAsciiPunctuation(text[i + 1])) {
                target += text[++i];
                continue;
            }
            if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                if (depth == 0)
                    break;
                --depth;
            }
            target += c;
        }
        if (depth != 0 || (i == start && (i >= text.size() || text[i] != u')')))
            return std::nullopt;
    }
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
        const QChar quote = text[i];
        const qsizetype close = text.indexOf(quote, i + 1);
        if (close < 0)
            return std::nullopt;
        i = close + 1;
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
    }
    if (i >= text.size() || text[i] != u')')
        return std::nullopt;
    end = i + 1;
    return target;
}

std::optional<QUrl> openable(const QString &target)
{
    const QUrl url(target, QUrl::StrictMode);
    if (!isOpenableLink(url))
        return std::nullopt;
    return url;
}

void appendRun(std::vector<InlineRun> &runs, InlineRun run)
{
    if (run.text.isEmpty())
        return;
    if (!runs.empty()) {
        InlineRun &last = runs.back();
        if (last.strong == run.strong && last.emphasis == run.emphasis && last.code == run.code
            && last.strike == run.strike && last.link == run.link) {
            last.text += run.text;
            return;
        }
    }
    runs.push_back(std::move(run));
}

std::vector<InlineRun> readInline(QStringView text, int depth);

// Splits the text into tokens: literal text, delimiter runs, and prebuilt code spans and links.
std::vector<Token> tokenize(QStringView text, int depth)
{
    std::vector<Token> tokens;
    QString literal;
    const auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        Token token;
        token.text = std::move(literal);
        tokens.push_back(std::move(token));
        literal.clear();
    };
    const auto addPrebuilt = [&](std::vector<InlineRun> runs) {
        flushLiteral();
        Token token;
        token.prebuilt = true;
        token.runs = std::move(runs);
        tokens.push_back(std::move(token));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (isAsciiPunctuation(next)) {
                literal += next;
                ++i;
                continue;
            }
            if (next == u'\n') {
                // A hard line break: the line feed stays, the backslash goes.
                literal += next;
                ++i;
                continue;
            }
            literal += c;
            continue;
        }
        if (c == u'`') {
            const qsizetype ticks = backtickRun(text, i);
            const qsizetype end = codeSpanEnd(text, i, ticks);
            if (end < 0) {
                literal += text.mid(i, ticks);
                i += ticks - 1;
                continue;
            }
            QString content = text.mid(i + ticks, end - i - ticks).toString();
            if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ')
                && !content.trimmed().isEmpty())
                content = content.mid(1, content.size() - 2);
            InlineRun run;
            run.text = content;
            run.code = true;
            addPrebuilt({std::move(run)});
            i = end + ticks - 1;
            continue;
        }
        if (c == u'[' && depth < 4) {
            const qsizetype close = closingBracket(text, i);
            qsizetype end = 0;
            const std::optional<QString> target = close > i ? linkTarget(text, close + 1, end) : std::nullopt;
            if (target) {
                std::vector<InlineRun> runs = readInline(text.mid(i + 1, close - i - 1), depth + 1);
                // Only a target that may be opened makes a link; the text of any other stays plain text.
                if (const std::optional<QUrl> url = openable(*target)) {
                    for (InlineRun &run : runs)
                        run.link = url;
                }
                addPrebuilt(std::move(runs));
                i = end - 1;
                continue;
            }
        }
        if (c == u'<') {
            const qsizetype close = text.indexOf(u'>', i + 1);
            if (close > i + 1) {
                const QString inside = text.mid(i + 1, close - i - 1).toString();
                if (!inside.contains(u' ') && !inside.contains(u'\n')) {
                    if (const std::optional<QUrl> url = openable(inside)) {
                        InlineRun run;
                        run.text = inside;
                        run.link = url;
                        addPrebuilt({std::move(run)});
                        i = close;
                        continue;
                    }
                }
            }
        }
        if (c == u'*' || c == u'_' || c == u'~') {
            qsizetype end = i;
            while (end < text.size() && text[end] == c)
                ++end;
            const qsizetype count = end - i;
            if (c == u'~' && count != 2) {
                literal += text.mid(i, count);
                i = end - 1;
                continue;
            }
            const QChar before = i > 0 ? text[i - 1] : QChar();
            const QChar after = end < text.size() ? text[end] : QChar();
            const bool leftFlanking = !isSpaceOrEdge(after)
                && (!isPunctuation(after) || isSpaceOrEdge(before) || isPunctuation(before));
            const bool rightFlanking = !isSpaceOrEdge(before)
                && (!isPunctuation(before) || isSpaceOrEdge(after) || isPunctuation(after));
            flushLiteral();
            Token token;
            token.text = text.mid(i, count).toString();
            token.delimiter = c;
            token.count = count;
            token.active = true;
            if (c == u'_') {
                token.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
                token.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
            } else {
                token.canOpen = leftFlanking;
                token.canClose = rightFlanking;
            }
            tokens.push_back(std::move(token));
            i = end - 1;
            continue;
        }
        literal += c;
    }
    flushLiteral();
    return tokens;
}

// Pairs the delimiter runs: each closer, from left to right, with the nearest opener of the same character before it.
void pairDelimiters(std::vector<Token> &tokens)
{
    for (size_t closer = 0; closer < tokens.size(); ++closer) {
        while (tokens[closer].active && tokens[closer].canClose && tokens[closer].count > 0) {
            Token &close = tokens[closer];
            std::optional<size_t> found;
            for (size_t opener = closer; opener-- > 0;) {
                const Token &open = tokens[opener];
                if (open.active && open.canOpen && open.count > 0 && open.delimiter == close.delimiter) {
                    found = opener;
                    break;
                }
            }
            if (!found)
                break;
            Token &open = tokens[*found];
            qsizetype used = 0;
            unsigned style = 0;
            if (close.delimiter == u'~') {
                used = 2;
                style = Strike;
            } else if (open.count >= 2 && close.count >= 2) {
                used = 2;
                style = Strong;
            } else {
                used = 1;
                style = Emphasis;
            }
            for (size_t inside = *found + 1; inside < closer; ++inside) {
                tokens[inside].styles |= style;
                // A run left open inside a pair can no longer pair across its edge.
                if (tokens[inside].delimiter != QChar())
                    tokens[inside].active = false;
            }
            open.count -= used;
            close.count -= used;
            if (open.count == 0)
                open.active = false;
        }
    }
}

std::vector<InlineRun> readInline(QStringView text, int depth)
{
    std::vector<Token> tokens = tokenize(text, depth);
    pairDelimiters(tokens);
    std::vector<InlineRun> runs;
    for (const Token &token : tokens) {
        const auto styled = [&token](InlineRun run) {
            run.strong = run.strong || (token.styles & Strong);
            run.emphasis = run.emphasis || (token.styles & Emphasis);
            run.strike = run.strike || (token.styles & Strike);
            return run;
        };
        if (token.prebuilt) {
            for (const InlineRun &run : token.runs)
                appendRun(runs, styled(run));
        } else if (token.delimiter != QChar()) {
            // What the pairing left of a run is text.
            InlineRun run;
            run.text = QString(token.count, token.delimiter);
            appendRun(runs, styled(std::move(run)));
        } else {
            InlineRun run;
            run.text = token.text;
            appendRun(runs, styled(std::move(run)));
        }
    }
    return runs;
}

} // namespace

bool isOpenableLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

std::vector<InlineRun> inlineRuns(const QString &text)
{
    const QString cleaned = cleanMath(text);
    return readInline(cleaned, 0);
}

} // namespace tessary::MarkdownBlocks
