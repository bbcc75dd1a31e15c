#include "Tessary/auth/ProviderReplySearch.h"

#include <QSet>

namespace tessary {

namespace {

QSet<QString> lowercasedKeys(const QStringList &keys)
{
    QSet<QString> set;
    for (const QString &key : keys)
        set.insert(key.toLower());
    return set;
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
    if (!object)
        return std::nullopt;
    for (const auto &[name, member] : *object) {
        if (!keys.contains(name.toLower()))
            continue;
        if (member.isString() || member.isNumber() || member.isBool())
            return member.plainText();
    }
    for (const auto &[name, member] : *object) {
        if (auto found = searchCredential(member, keys))
            return found;
    }
    return std::nullopt;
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
    if (!object)
        return std::nullopt;
    for (const auto &[name, member] : *object) {
        if (!keys.contains(name.toLower()))
            continue;
        const QStringList strings = collectStrings(member);
        if (!strings.isEmpty())
            return strings.join(QStringLiteral(", "));
    }
    for (const auto &[name, member] : *object) {
        if (auto found = searchErrorMessage(member, keys))
            return found;
    }
    return std::nullopt;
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
