#include "Tessary/mcp/MCPCallResult.h"

#include "Tessary/mcp/StrictBase64.h"

namespace tessary {

namespace {

const JSONValue::Array *contentItems(const JSONValue &payload)
{
    return payload["content"].asArray();
}

bool isScalar(const JSONValue &value)
{
    return value.isString() || value.isNumber() || value.isBool();
}

} // namespace

MCPCallResult MCPCallResult::fromPayload(JSONValue payload)
{
    const bool isError = payload["isError"].asBool().value_or(false);
    return {std::move(payload), isError};
}

std::optional<QString> MCPCallResult::itemText(const JSONValue &item)
{
    if (!item.isObject())
        return std::nullopt;
    if (item[u"type"].stringValue() == QLatin1String("text"))
        return item[u"text"].stringValue();
    // A link or resource item contributes its address.
    return item[u"uri"].stringValue();
}

QString MCPCallResult::text() const
{
    QStringList texts;
    if (const auto *items = contentItems(payload)) {
        texts.reserve(qsizetype(items->size()));
        for (const JSONValue &item : *items) {
            if (auto text = itemText(item))
                texts.append(std::move(*text));
        }
    }
    // A single text (the usual reply) is handed over as it is; joining would copy it.
    if (texts.size() == 1 && !texts.front().isEmpty())
        return texts.front();
    if (!texts.isEmpty())
        return texts.join(QLatin1Char('\n'));
    if (!media().empty())
        return QString();
    return payload.prettyJSONText();
}

std::vector<MCPCallResult::Media> MCPCallResult::media() const
{
    std::vector<Media> list;
    if (const auto *items = contentItems(payload)) {
        for (const JSONValue &item : *items) {
            if (auto media = Media::fromContentItem(item))
                list.push_back(std::move(*media));
        }
    }
    return list;
}

std::optional<MCPCallResult::Media> MCPCallResult::Media::fromContentItem(const JSONValue &item)
{
    if (!item.isObject())
        return std::nullopt;
    const JSONValue &source = item["resource"].isObject() ? item["resource"] : item;
    const QString itemType = item["type"].stringValue().value_or(QString());

    QString mimeType = source["mimeType"].stringValue().value_or(item["mimeType"].stringValue().value_or(QString()));
    const bool mediaType = mimeType.startsWith(QLatin1String("image/")) || mimeType.startsWith(QLatin1String("audio/"))
        || mimeType.startsWith(QLatin1String("video/"));
    if (!mediaType && itemType != QLatin1String("image") && itemType != QLatin1String("audio"))
        return std::nullopt;

    // "blob" counts only when "data" is absent or not a scalar; a "data" that does not decode is final.
    std::optional<QByteArray> data;
    const JSONValue &inline_ = isScalar(source["data"]) ? source["data"] : source["blob"];
    if (const auto encoded = inline_.stringValue())
        data = decodeStrictBase64(*encoded);

    std::optional<QUrl> url;
    if (const auto address = source["uri"].stringValue(); address && !address->isEmpty()) {
        const QUrl parsed(*address, QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        if (parsed.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
            url = parsed;
    }

    if (!data && !url)
        return std::nullopt;
    if (mimeType.isEmpty())
        mimeType = itemType == QLatin1String("audio") ? QStringLiteral("audio/mpeg") : QStringLiteral("image/png");
    return Media{mimeType, std::move(data), std::move(url)};
}

} // namespace tessary
