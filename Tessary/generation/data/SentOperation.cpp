/*
 * Reads and writes the record that ties an operation id to the request it was sent for, and makes
 * the digest by which two requests are compared.
 */
#include "Tessary/generation/data/SentOperation.h"

#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoredRecordReading.h"

#include <QCryptographicHash>

namespace tessary {

SentOperation SentOperation::decode(const JSONValue &value)
{
    const json::MemberReader reader(value, "SentOperation");
    SentOperation sent;
    sent.operationID = reader.string("operationID");
    // Empty text has the right type but would identify no operation, so it is refused like a
    // missing member; the digest below is held to the same rule.
    if (sent.operationID.isEmpty())
        reader.fail("operationID", "is empty");
    sent.requestDigest = reader.string("requestDigest");
    if (sent.requestDigest.isEmpty())
        reader.fail("requestDigest", "is empty");
    sent.sentAt = json::referenceDate(reader, "sentAt");
    return sent;
}

JSONValue SentOperation::toJSON() const
{
    return JSONValue(JSONValue::Object{
        {QStringLiteral("operationID"), operationID},
        {QStringLiteral("requestDigest"), requestDigest},
        {QStringLiteral("sentAt"), referenceSeconds(sentAt)},
    });
}

QString sentRequestDigest(const QString &toolName, const JSONValue::Object &arguments)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(toolName.toUtf8());
    // A name cannot hold a NUL: the tool and the arguments never run into each other.
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(JSONValue(arguments).serialized());
    // The 32 bytes of the hash become 64 ASCII digits, so the Latin-1 reading loses nothing.
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace tessary
