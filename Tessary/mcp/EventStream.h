#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <utility>
#include <vector>

namespace tessary {

// Reads an event-stream reply of an MCP server, whole or piece by piece as it arrives. Every `data:` line holds
// one whole JSON-RPC message; lines are never joined. Lines break only at CR, LF and CRLF: U+2028, U+2029 and
// NEL may stand raw inside JSON strings and must not cut a message in two. Invalid UTF-8 is replaced, as a
// lenient reader of the whole body would. Besides the messages it keeps the two fields that let a client pick
// up a stream that ended early: the last event id and the reconnection delay the server asked for.
class EventStreamReader {
public:
    // Reads more of the stream; a line is taken once its break has arrived.
    void append(QByteArrayView bytes);
    // The stream has ended: a last line without a break is taken as well.
    void finish();

    // The reply to the request: the last usable data value that is not a message of the server's own (a
    // notification or a request, which name a "method"), as UTF-8 bytes. Values that are empty or "[DONE]" are
    // passed over; a value that is not JSON counts as the reply, for the caller to refuse.
    [[nodiscard]] const std::optional<QByteArray> &reply() const { return m_reply; }
    // The messages of the server's own (progress notices and the like) read since the last call, in order.
    [[nodiscard]] std::vector<QByteArray> takeServerMessages() { return std::exchange(m_serverMessages, {}); }
    // Whether the stream held any usable data value at all (a reply or a message of the server's own).
    [[nodiscard]] bool hasData() const { return m_hasData; }
    // The value of the last `id:` field (raw bytes, one leading space dropped); none when there was none or
    // the last one was empty.
    [[nodiscard]] const std::optional<QByteArray> &lastEventID() const { return m_lastEventID; }
    // After finish(): the stream ended inside an event, in the middle of a line (other than a data line holding a
    // whole message) or before the blank line that ends an event. A stream cut short ends so; a whole one ends
    // between events.
    [[nodiscard]] bool endedInsideEvent() const { return m_endedInsideEvent; }
    // The last `retry:` field that was a whole number of milliseconds.
    [[nodiscard]] std::optional<qint64> retryMilliseconds() const { return m_retryMilliseconds; }

private:
    void takeLine(QByteArrayView line);

    QByteArray m_pending;
    bool m_skipLineFeed = false;
    bool m_hasData = false;
    bool m_inEvent = false;
    bool m_endedInsideEvent = false;
    std::optional<QByteArray> m_reply;
    std::vector<QByteArray> m_serverMessages;
    std::optional<QByteArray> m_lastEventID;
    std::optional<qint64> m_retryMilliseconds;
};

} // namespace tessary
