/*
 * Reads typed members out of one JSON object and turns each mismatch into a JSONDecodeError. The
 * typed readers fetch their member through required or optional, check its kind and report through
 * fail, which does not return; that is why they can dereference right after a check. Readers for
 * UUIDs and URLs first read a string and then parse it.
 */
#include "Tessary/mcp/JSONMembers.h"

#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/platform/TextForms.h"

namespace tessary::json {

// Only pointers are kept: the value and the text of `what` must both outlive the reader.
MemberReader::MemberReader(const JSONValue &value, const char *what) : m_object(value.asObject()), m_what(what)
{
    if (!m_object)
        throw JSONDecodeError(std::string(what) + ": expected a JSON object");
}

// The message reads, for instance, MCPProvider: member "id" is missing.
void MemberReader::fail(const char *key, const char *problem) const
{
    throw JSONDecodeError(std::string(m_what) + ": member \"" + key + "\" " + problem);
}

// A member that is present but null is returned as it is; the typed readers then refuse it for its
// kind, so null is reported as "is not a string" rather than "is missing".
const JSONValue &MemberReader::required(const char *key) const
{
    const auto found = m_object->find(QString::fromLatin1(key));
    if (found == m_object->end())
        fail(key, "is missing");
    return found->second;
}

const JSONValue *MemberReader::optional(const char *key) const
{
    const auto found = m_object->find(QString::fromLatin1(key));
    if (found == m_object->end() || found->second.isNull())
        return nullptr;
    return &found->second;
}

QString MemberReader::string(const char *key) const
{
    const JSONValue &value = required(key);
    if (!value.isString())
        fail(key, "is not a string");
    return *value.asString();
}

std::optional<QString> MemberReader::optionalString(const char *key) const
{
    const JSONValue *value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isString())
        fail(key, "is not a string");
    return value->asString();
}

bool MemberReader::boolean(const char *key) const
{
    const JSONValue &value = required(key);
    if (!value.isBool())
        fail(key, "is not a boolean");
    return *value.asBool();
}

// An absent member and a written false stay distinct: test the optional itself before its value.
std::optional<bool> MemberReader::optionalBoolean(const char *key) const
{
    const JSONValue *value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isBool())
        fail(key, "is not a boolean");
    return value->asBool();
}

std::optional<double> MemberReader::optionalNumber(const char *key) const
{
    const JSONValue *value = optional(key);
    if (!value)
        return std::nullopt;
    if (!value->isNumber())
        fail(key, "is not a number");
    return value->asNumber();
}

qint64 MemberReader::integer(const char *key) const
{
    const JSONValue &value = required(key);
    const auto number = value.asNumber();
    if (!number)
        fail(key, "is not a number");
    // 3.0 is read as 3, while 3.5 and 1e300 are both refused as "is not an integer", the latter
    // for lying beyond 2^53.
    const auto integer = checkedInteger(*number);
    if (!integer)
        fail(key, "is not an integer");
    return *integer;
}

QUuid MemberReader::uuid(const char *key) const
{
    const auto uuid = parseUUID(string(key));
    if (!uuid)
        fail(key, "is not a UUID");
    return *uuid;
}

QUrl MemberReader::url(const char *key) const
{
    const auto url = parseURL(string(key));
    if (!url)
        fail(key, "is not a URL");
    return *url;
}

// Only a missing or null member counts as absent. An empty string is present, fails in parseURL
// and throws.
std::optional<QUrl> MemberReader::optionalURL(const char *key) const
{
    const auto text = optionalString(key);
    if (!text)
        return std::nullopt;
    const auto url = parseURL(*text);
    if (!url)
        fail(key, "is not a URL");
    return url;
}

std::optional<QStringList> MemberReader::optionalStringList(const char *key) const
{
    const JSONValue *value = optional(key);
    if (!value)
        return std::nullopt;
    const auto *array = value->asArray();
    if (!array)
        fail(key, "is not an array");
    QStringList list;
    list.reserve(qsizetype(array->size()));
    // One element of another kind, null included, refuses the whole list. An empty array gives an
    // empty list, not an absent one.
    for (const JSONValue &element : *array) {
        if (!element.isString())
            fail(key, "holds an element that is not a string");
        list.append(*element.asString());
    }
    return list;
}

std::optional<QUrl> parseURL(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Strict mode refuses malformed text instead of repairing it as QUrl's tolerant default would.
    // No scheme is demanded, so a relative reference such as "docs/page" passes.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString urlText(const QUrl &url)
{
    // Percent-encoding everything that needs it keeps the text ASCII and readable again by the
    // strict parseURL; a space in a path is written as %20.
    return url.toString(QUrl::FullyEncoded);
}

} // namespace tessary::json
