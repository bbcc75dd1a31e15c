/*
 * Searches JSON replies recursively for text under a set of key names. Both public searches
 * lower-case the keys once and recurse through searchMembers, differing in two callbacks: one
 * reads a matching member, the other descends into a member. The credential search takes scalars
 * and walks arrays, while the error search gathers the strings below a match through
 * collectStrings.
 */
#include "Tessary/auth/ProviderReplySearch.h"

#include <QSet>

#include <functional>

namespace tessary {

namespace {

QSet<QString> lowercasedKeys(const QStringList &keys)
{
    QSet<QString> set;
    for (const QString &key : keys)
        set.insert(key.toLower());
    return set;
}

// Through an object, depth first: what `read` gives for the first member named by one of `keys` (in lower case) that
// it reads, else what `deeper` finds first below the members.
std::optional<QString> searchMembers(const JSONValue::Object &object, const QSet<QString> &keys,
    const std::function<std::optional<QString>(const JSONValue &member)> &read,
    const std::function<std::optional<QString>(const JSONValue &member)> &deeper)
{
    // A match at this level wins over a nested one, even if it comes later: for "token",
    // {"a":{"token":"x"},"token":"y"} gives "y". Among several matches the object's own order
    // decides, not the order of the configured keys, which the set does not keep.
    for (const auto &[name, member] : object) {
        if (!keys.contains(name.toLower()))
            continue;
        if (auto text = read(member))
            return text;
    }
    // Members that matched but could not be read are searched here too, so for a credential
    // {"token":{"token":"x"}} gives "x".
    for (const auto &[name, member] : object) {
        if (auto found = deeper(member))
            return found;
    }
    return std::nullopt;
}

std::optional<QString> searchCredential(const JSONValue &value, const QSet<QString> &keys)
{
    if (const auto *array = value.asArray()) {
        for (const JSONValue &element : *array) {
            if (auto found = searchCredential(element, keys))
                return found;
        }
        return std::nullopt;
    }
    const auto *object = value.asObject();
    // A scalar counts only as a named member: {"token":["x"]} gives nothing, while
    // {"token":[{"token":"x"}]} gives "x".
    if (!object)
        return std::nullopt;
    // A string, number or truth value is the credential (its plain text).
    return searchMembers(*object, keys, [](const JSONValue &member) { return member.plainText(); },
        [&keys](const JSONValue &member) { return searchCredential(member, keys); });
}

void appendStrings(const JSONValue &value, QStringList &strings)
{
    if (const auto text = value.asString()) {
        strings.append(*text);
    } else if (const auto *array = value.asArray()) {
        for (const JSONValue &element : *array)
            appendStrings(element, strings);
    } else if (const auto *object = value.asObject()) {
        for (const auto &[name, member] : *object)
            appendStrings(member, strings);
    }
}

std::optional<QString> searchErrorMessage(const JSONValue &value, const QSet<QString> &keys)
{
    const auto *object = value.asObject();
    // Arrays end the descent at every level: {"errors":[{"message":"x"}]} gives nothing for
    // "message", but "x" for "errors", where collectStrings reads the array.
    if (!object)
        return std::nullopt;
    return searchMembers(*object, keys,
        [](const JSONValue &member) -> std::optional<QString> {
            const QStringList strings = collectStrings(member);
            if (strings.isEmpty())
                return std::nullopt;
            return strings.join(QStringLiteral(", "));
        },
        [&keys](const JSONValue &member) { return searchErrorMessage(member, keys); });
}

} // namespace

std::optional<QString> findCredential(const JSONValue &value, const QStringList &keys)
{
    return searchCredential(value, lowercasedKeys(keys));
}

std::optional<QString> findErrorMessage(const JSONValue &value, const QStringList &keys)
{
    return searchErrorMessage(value, lowercasedKeys(keys));
}

QStringList collectStrings(const JSONValue &value)
{
    QStringList strings;
    appendStrings(value, strings);
    return strings;
}

} // namespace tessary
