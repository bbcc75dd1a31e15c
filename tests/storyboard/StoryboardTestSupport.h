#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QUrl>

#include <optional>

namespace tessary::test {

// A JSON document written in a test.
inline JSONValue json(const char *text)
{
    return JSONValue::parse(QByteArrayView(text));
}

// The members of a JSON object written in a test.
inline JSONValue::Object jsonObject(const char *text)
{
    const JSONValue value = json(text);
    return value.asObject() ? *value.asObject() : JSONValue::Object{};
}

inline std::optional<QUrl> url(const char *text)
{
    return QUrl(QString::fromUtf8(text));
}

} // namespace tessary::test
