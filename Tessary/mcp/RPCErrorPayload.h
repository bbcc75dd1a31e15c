#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace tessary {

// The error object of a JSON-RPC reply.
struct RPCErrorPayload {
    qint64 code = 0;
    QString message;
    std::optional<JSONValue> data;

    bool operator==(const RPCErrorPayload &) const = default;
    friend size_t qHash(const RPCErrorPayload &payload, size_t seed = 0)
    {
        return qHashMulti(seed, payload.code, payload.message, payload.data.value_or(JSONValue()),
                          payload.data.has_value());
    }

    // "code" must be an integer and "message" a string; a null "data" reads as absent. Throws JSONDecodeError.
    static RPCErrorPayload fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

} // namespace tessary
