#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <cstddef>
#include <string_view>

// The parsers and writers behind JSONValue, reachable one by one so that the benchmark can compare them.
// Everything else uses JSONValue::parse and JSONValue::serialized, except writers of indented files (the local
// stores, edit recipes), which use write().
namespace tessary::json {

// simdjson's DOM parser (runtime-selected SIMD kernel). Integers too long for 64 bits, which simdjson refuses, are
// read as the nearest double; every other number follows JSON strictly. Throws JSONDecodeError.
JSONValue parseWithSimdjson(QByteArrayView utf8);
// The capacity (in bytes of JSON text) of the parser the calling thread keeps between reads. Reads of large
// documents take a parser from the LargeParserPool instead, which keeps it only for a while.
std::size_t keptParserCapacity();
// Whether `token` (a run of number characters) is a JSON integer too long for 64 bits, which simdjson refuses.
bool isLongInteger(std::string_view token);
// Qt's JSON parser; a scalar document is read by wrapping it in an array. Throws JSONDecodeError.
JSONValue parseWithQtJson(QByteArrayView utf8);

// Our own writer (compact, or indented with sorted members). Non-finite numbers throw JSONEncodeError unless
// `debugNonFinite` is set, in which case they are written as nan / inf / -inf (not JSON; for debug text only).
QByteArray write(const JSONValue &value, bool pretty, bool debugNonFinite = false);
// The same text produced through QJsonDocument (objects and arrays only), for comparison.
QByteArray writeWithQtJson(const JSONValue &value);

} // namespace tessary::json
