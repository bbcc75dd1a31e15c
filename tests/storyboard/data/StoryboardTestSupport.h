#pragma once

#include "Tessary/mcp/JSONValue.h"

#include "tests/support/TestSupport.h"

#include <QFile>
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

// A sample file of tests/storyboard/data/samples; empty when it cannot be read.
inline QByteArray readDataFile(const char *name)
{
    QFile file(sourcePath(QStringLiteral("tests/storyboard/data/samples/") + QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tessary::test
