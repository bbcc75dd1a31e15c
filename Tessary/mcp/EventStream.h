#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace tessary {

// Reads an event-stream reply of an MCP server: every `data:` line holds one whole JSON-RPC message, and
// the last one is the reply to the request (earlier ones are progress notices). Lines break only at CR, LF
// and CRLF: U+2028, U+2029 and NEL may stand raw inside JSON strings and must not cut a message in two.
// Gives the last usable data value as UTF-8 bytes, or none when the stream holds no usable data line
// (only empty values or "[DONE]").
[[nodiscard]] std::optional<QByteArray> lastEventStreamData(QByteArrayView body);

} // namespace tessary
