#include "Tessary/mcp/EventStream.h"

#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <limits>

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

// The usable data value of a line, or none for any other line.
std::optional<QByteArray> dataValue(QByteArrayView line)
{
    if (!line.startsWith("data:"))
        return std::nullopt;
    const QString text = QString::fromUtf8(line.sliced(5));
    const QStringView value = trimmedSpacesAndTabs(text);
    if (value.isEmpty() || value == u"[DONE]")
        return std::nullopt;
    return value.toUtf8();
}

// The value of a field line "name:value" with the one space after the colon dropped, or none for other lines.
std::optional<QByteArrayView> fieldValue(QByteArrayView line, QByteArrayView name)
{
    if (line.size() <= name.size() || !line.startsWith(name) || line[name.size()] != ':')
        return std::nullopt;
    QByteArrayView value = line.sliced(name.size() + 1);
    if (value.startsWith(' '))
        value = value.sliced(1);
    return value;
}

bool isServerMessage(const QByteArray &value)
{
    // Parsing every value would cost a second full parse of large replies; only a value naming "method" can be one.
    if (!value.contains("\"method\""))
        return false;
    const auto json = JSONValue::tryParse(value);
    return json && json->isObject() && json->find(u"method") != nullptr;
}

std::optional<qint64> wholeMilliseconds(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 12)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

void EventStreamReader::append(QByteArrayView bytes)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (m_skipLineFeed) {
            m_skipLineFeed = false;
            if (c == '\n') {
                start = i + 1;
                continue;
            }
        }
        if (c != '\n' && c != '\r')
            continue;
        if (m_pending.isEmpty()) {
            takeLine(bytes.sliced(start, i - start));
        } else {
            m_pending.append(bytes.sliced(start, i - start));
            takeLine(m_pending);
            m_pending.clear();
        }
        m_skipLineFeed = c == '\r';
        start = i + 1;
    }
    m_pending.append(bytes.sliced(start));
}

void EventStreamReader::finish()
{
    if (!m_pending.isEmpty()) {
        // A last line without its break is taken only when it is a whole message: anything else stopped in the
        // middle of what the server was writing.
        const auto value = dataValue(m_pending);
        if (value && JSONValue::tryParse(*value))
            takeLine(m_pending);
        else
            m_endedInsideEvent = true;
    }
    if (m_inEvent)
        m_endedInsideEvent = true;
    m_pending.clear();
    m_skipLineFeed = false;
}

void EventStreamReader::takeLine(QByteArrayView line)
{
    // A blank line ends an event; a comment belongs to none.
    if (line.isEmpty()) {
        m_inEvent = false;
        return;
    }
    if (!line.startsWith(':'))
        m_inEvent = true;
    if (auto value = dataValue(line)) {
        m_hasData = true;
        if (!isServerMessage(*value))
            m_reply = std::move(*value);
        else
            m_serverMessages.push_back(std::move(*value));
        return;
    }
    if (const auto id = fieldValue(line, "id")) {
        // An id holding NUL is ignored, as event-stream readers do.
        if (!id->contains('\0'))
            m_lastEventID = id->isEmpty() ? std::nullopt : std::optional<QByteArray>(id->toByteArray());
        return;
    }
    if (const auto retry = fieldValue(line, "retry")) {
        if (const auto milliseconds = wholeMilliseconds(*retry))
            m_retryMilliseconds = milliseconds;
    }
}

} // namespace tessary
