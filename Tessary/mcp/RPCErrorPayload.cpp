/*
 * Converts a JSON-RPC error object to and from its struct, with the member reader checking the
 * code and message on the way in.
 */
#include "Tessary/mcp/RPCErrorPayload.h"

#include "Tessary/mcp/JSONMembers.h"

namespace tessary {

RPCErrorPayload RPCErrorPayload::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "RPCErrorPayload");
    RPCErrorPayload payload;
    payload.code = reader.integer("code");
    payload.message = reader.string("message");
    if (const JSONValue *data = reader.optional("data"))
        payload.data = *data;
    return payload;
}

JSONValue RPCErrorPayload::toJSON() const
{
    JSONValue::Object object;
    object.emplace(QStringLiteral("code"), code);
    object.emplace(QStringLiteral("message"), message);
    // Absent data writes no member rather than a null, so reading the result back gives absent
    // data again.
    if (data)
        object.emplace(QStringLiteral("data"), *data);
    return object;
}

} // namespace tessary
