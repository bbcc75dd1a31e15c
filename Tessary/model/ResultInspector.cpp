#include "Tessary/model/ResultInspector.h"

#include "Tessary/config/RoutingConfiguration.h"

namespace tessary {

namespace {

constexpr int kDeepestTextSearch = 5;
// How deep the inspector follows nested objects and embedded JSON texts; deeper structures are not results.
constexpr int kDeepestInspection = 12;

std::optional<QString> scalarText(const JSONValue &value)
{
    if (value.isString() || value.isNumber() || value.isBool())
        return value.plainText();
    return std::nullopt;
}

bool containsKey(const QStringList &keys, const QString &key)
{
    return keys.contains(key, Qt::CaseInsensitive);
}

// Visits every (key, value) member below `value`, embedded JSON texts included, in document order.
template<typename Visitor>
void visitMembers(const JSONValue &value, const Visitor &visit, int depth)
{
    if (depth > kDeepestInspection)
        return;
    if (const auto *object = value.asObject()) {
        for (const auto &[key, member] : *object) {
            visit(key, member);
            visitMembers(member, visit, depth + 1);
        }
    } else if (const auto *array = value.asArray()) {
        for (const auto &element : *array)
            visitMembers(element, visit, depth + 1);
    } else if (const auto text = value.asString()) {
        const QString trimmed = text->trimmed();
        if (trimmed.startsWith(u'{') || trimmed.startsWith(u'[')) {
            if (const auto embedded = JSONValue::tryParse(trimmed.toUtf8()))
                visitMembers(*embedded, visit, depth + 1);
        }
    }
}

} // namespace

QString readableResultText(const JSONValue &payload)
{
    const auto *content = payload["content"].asArray();
    if (content) {
        QStringList texts;
        bool anyItem = false;
        for (const auto &item : *content) {
            anyItem = true;
            if (item["type"].asString() == QStringLiteral("text")) {
                if (const auto text = item["text"].asString())
                    texts.append(*text);
            }
        }
        if (!texts.isEmpty())
            return texts.join(u'\n');
        if (anyItem)
            return QString();
    }
    return QString::fromUtf8(payload.serialized());
}

ResultInspector::ResultInspector(JSONValue payload, QString fallbackText, const ResultParsingConfiguration &results,
    const MediaConfiguration &media)
    : m_payload(std::move(payload))
    , m_fallbackText(std::move(fallbackText))
    , m_mediaURLKeys(results.mediaURLKeys)
    , m_allowedSchemes(media.allowedSchemes)
{
}

std::vector<QUrl> ResultInspector::mediaURLs() const
{
    std::vector<QUrl> urls;
    const auto take = [&](const JSONValue &value) {
        const auto text = value.asString();
        if (!text)
            return;
        const QUrl url(text->trimmed(), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() || !m_allowedSchemes.contains(url.scheme(), Qt::CaseInsensitive))
            return;
        if (std::find(urls.begin(), urls.end(), url) == urls.end())
            urls.push_back(url);
    };
    const auto visit = [&](const QString &key, const JSONValue &member) {
        if (!containsKey(m_mediaURLKeys, key))
            return;
        if (const auto *array = member.asArray()) {
            for (const auto &element : *array)
                take(element);
        } else {
            take(member);
        }
    };
    visitMembers(m_payload, visit, 0);
    if (urls.empty() && !m_fallbackText.isEmpty()) {
        if (const auto embedded = JSONValue::tryParse(m_fallbackText.trimmed().toUtf8()))
            visitMembers(*embedded, visit, 0);
    }
    return urls;
}

QStringList ResultInspector::values(const QStringList &keys) const
{
    QStringList found;
    visitMembers(m_payload, [&](const QString &key, const JSONValue &member) {
        if (!containsKey(keys, key))
            return;
        if (const auto text = scalarText(member); text && !text->isEmpty())
            found.append(*text);
    }, 0);
    return found;
}

std::optional<QString> ResultInspector::firstValue(const QStringList &keys) const
{
    const QStringList found = values(keys);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found.front());
}

std::optional<QString> findTextValue(const JSONValue &value, const QString &key, int depth)
{
    if (depth > kDeepestTextSearch)
        return std::nullopt;
    if (const auto *object = value.asObject()) {
        if (const auto *member = value.find(key)) {
            if (const auto text = scalarText(*member); text && !text->isEmpty())
                return text;
        }
        for (const auto &[name, member] : *object) {
            if (auto found = findTextValue(member, key, depth + 1))
                return found;
        }
        return std::nullopt;
    }
    if (const auto *array = value.asArray()) {
        for (const auto &element : *array) {
            if (auto found = findTextValue(element, key, depth + 1))
                return found;
        }
        return std::nullopt;
    }
    const auto text = scalarText(value);
    if (!text || !text->contains(u'"' + key + u'"'))
        return std::nullopt;
    const auto embedded = JSONValue::tryParse(text->toUtf8());
    return embedded ? findTextValue(*embedded, key, depth + 1) : std::nullopt;
}

std::optional<QString> findMediaID(const JSONValue &payload)
{
    return findTextValue(payload, QStringLiteral("media_id"));
}

} // namespace tessary
