#include "Tessary/mcp/EventStream.h"

#include <QString>

namespace tessary {

namespace {

// Spaces and tabs only: other white space may belong to the value.
QStringView trimmedSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

std::optional<QByteArray> lastEventStreamData(QByteArrayView body)
{
    // Invalid UTF-8 sequences become U+FFFD, as a lenient reader of the whole body would.
    const QString text = QString::fromUtf8(body);
    const QStringView all(text);
    std::optional<QStringView> last;

    qsizetype lineStart = 0;
    const qsizetype size = all.size();
    auto consider = [&](qsizetype lineEnd) {
        const QStringView line = all.mid(lineStart, lineEnd - lineStart);
        if (!line.startsWith(u"data:"))
            return;
        const QStringView value = trimmedSpacesAndTabs(line.mid(5));
        if (value.isEmpty() || value == u"[DONE]")
            return;
        last = value;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = all[i];
        if (c != u'\n' && c != u'\r')
            continue;
        consider(i);
        if (c == u'\r' && i + 1 < size && all[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < size)
        consider(size);

    if (!last)
        return std::nullopt;
    return last->toUtf8();
}

} // namespace tessary
