/*
 * Reads a tool call's JSON payload and derives from it what can be shown or passed on: a list of
 * parts, plain text, media, and the structured content as a readable list or as JSON.
 * contentParts() classifies the content items, parts() works the structured content into that
 * list, and failureText() draws on parts(). text() and media() go through the items on their own.
 * Results are worked out from the payload at each call. The member orders come from the raw reply,
 * because a parsed object keeps its members sorted.
 */
#include "Tessary/mcp/MCPCallResult.h"

#include "Tessary/mcp/JSONInOrder.h"
#include "Tessary/mcp/JSONPullReader.h"

#include "Tessary/mcp/StrictBase64.h"

namespace tessary {

namespace {

// The result points into the payload and is valid only as long as that is; callers take null to
// mean that there are no items.
const JSONValue::Array *contentItems(const JSONValue &payload)
{
    return payload["content"].asArray();
}

bool isScalar(const JSONValue &value)
{
    return value.isString() || value.isNumber() || value.isBool();
}

// Adds one line per scalar and a heading line per nested object or array, whose contents follow
// two spaces deeper. {"ok":true,"tags":[false,null]} gives "ok: yes", "tags:", "  - no" and "  -
// none". An empty container leaves only its heading, or nothing at the root.
void appendReadable(const JSONValue &value, int depth, QStringList &lines, const QString &place,
    const std::map<QString, QStringList> &orders)
{
    const QString indent(depth * 2, u' ');
    // An empty optional means a container, which needs lines of its own; it is not the same as an
    // empty text.
    const auto scalar = [](const JSONValue &each) -> std::optional<QString> {
        if (each.isObject() || each.isArray())
            return std::nullopt;
        if (each.isNull())
            return QStringLiteral("none");
        if (const auto flag = each.asBool())
            return *flag ? QStringLiteral("yes") : QStringLiteral("no");
        return each.plainText().value_or(QString());
    };
    if (const auto *object = value.asObject()) {
        // The members in the order the server wrote them where it is known, any others after them by name.
        for (const QString &name : membersInOrder(*object, orders, place)) {
            // at() relies on membersInOrder() returning only names that the object has.
            const JSONValue &member = object->at(name);
            if (const auto text = scalar(member)) {
                lines << indent + name + u": " + *text;
            } else {
                lines << indent + name + u':';
                // The path must be spelled as it was when the orders were collected, or the lookup
                // finds none and the members fall back to sorting by name.
                appendReadable(member, depth + 1, lines, place + u'/' + name, orders);
            }
        }
    } else if (const auto *array = value.asArray()) {
        qsizetype index = 0;
        for (const JSONValue &element : *array) {
            if (const auto text = scalar(element)) {
                lines << indent + u"- " + *text;
            } else {
                lines << indent + u'-';
                appendReadable(element, depth + 1, lines, place + u'/' + QString::number(index), orders);
            }
            ++index;
        }
    } else if (const auto text = scalar(value)) {
        lines << indent + *text;
    }
}

// The name a resource's address gives a file: its last path segment, else none.
QString resourceName(const QString &address)
{
    const QUrl url(address);
    const QString last = url.path().section(u'/', -1);
    // A server's own scheme often names the file where a host would be ("parcel://manifest.pdf").
    if (last.isEmpty() && url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return url.host();
    return last;
}

} // namespace

QString MCPCallResult::readableList(const JSONValue &value, const std::map<QString, QStringList> &memberOrders)
{
    QStringList lines;
    appendReadable(value, 0, lines, QString(), memberOrders);
    return lines.join(u'\n');
}

std::map<QString, QStringList> MCPCallResult::writtenMemberOrders(const QByteArray &reply)
{
    std::map<QString, QStringList> orders;
    // A failed read discards the orders gathered up to that point, so the caller gets either the
    // full set or an empty map.
    if (!json::readResultMember(reply, "structuredContent",
            [&](json::PullReader::Value &structured) { json::collectWrittenMemberOrders(structured, QString(), orders); }))
        return {};
    return orders;
}

std::vector<MCPCallResult::Part> MCPCallResult::contentParts() const
{
    std::vector<Part> list;
    const auto *items = contentItems(payload);
    if (items) {
        for (const JSONValue &item : *items) {
            if (!item.isObject())
                continue;
            Part part;
            // Media is tried first, so an embedded resource with an image type becomes a media
            // part and not a file.
            if (auto media = Media::fromContentItem(item)) {
                part.kind = Part::Kind::media;
                part.media = std::move(media);
                list.push_back(std::move(part));
                continue;
            }
            const QString type = item[u"type"].stringValue().value_or(QString());
            const JSONValue &resource = item[u"resource"];
            if (type == QLatin1String("text")) {
                part.text = item[u"text"].stringValue().value_or(QString());
            } else if (type == QLatin1String("resource") && resource.isObject()) {
                part.address = resource[u"uri"].stringValue().value_or(QString());
                // A blob that does not decode counts as absent, and the resource may still end up
                // as a link below.
                const std::optional<QByteArray> blob = resource[u"blob"].isString()
                    ? decodeStrictBase64(*resource[u"blob"].stringValue())
                    : std::nullopt;
                // Text wins over a blob when a resource has both, and isString() admits no other
                // kind of value, though an empty string does count.
                if (const auto text = resource[u"text"].stringValue(); text && resource[u"text"].isString()) {
                    part.text = *text;
                } else if (blob) {
                    part.kind = Part::Kind::file;
                    part.data = *blob;
                    part.mimeType = resource[u"mimeType"].stringValue().value_or(QString());
                    // For a file, `text` holds the name to show; it is empty when the address
                    // yields none.
                    part.text = resourceName(part.address);
                } else if (!part.address.isEmpty()) {
                    part.kind = Part::Kind::link;
                    part.text = part.address;
                } else {
                    // With no text, no usable blob and no address there is nothing to show, so the
                    // item leaves no part.
                    continue;
                }
            } else if (const auto address = item[u"uri"].stringValue(); address && !address->isEmpty()) {
                part.kind = Part::Kind::link;
                part.address = *address;
                // The title is the name meant for people; the name is the link's identifier.
                part.text = *address;
                // The first of the two that is not blank replaces the address set above, so a
                // title of spaces gives way to the name.
                for (const char16_t *key : {u"title", u"name"}) {
                    if (const auto named = item[QStringView(key)].stringValue(); named && !named->trimmed().isEmpty()) {
                        part.text = *named;
                        break;
                    }
                }
            } else {
                continue;
            }
            list.push_back(std::move(part));
        }
    }
    return list;
}

bool MCPCallResult::isStructuredContentText(const QString &text) const
{
    const JSONValue &structured = payload[u"structuredContent"];
    if (!structured.isObject() && !structured.isArray())
        return false;
    // Comparing parsed values makes spacing and member order irrelevant: {"a":1,"b":2} matches the
    // same object written over several lines. Text that does not parse is simply no match.
    const auto parsed = JSONValue::tryParse(text.toUtf8());
    return parsed && *parsed == structured;
}

std::optional<QString> MCPCallResult::structuredJSON() const
{
    const JSONValue &structured = payload[u"structuredContent"];
    if (!structured.isObject() && !structured.isArray())
        return std::nullopt;
    try {
        return QString::fromUtf8(compactJSONInOrder(structured, memberOrders));
    } catch (const JSONEncodeError &) {
        // A number that is not finite has no JSON form; the caller then gets nothing rather than
        // text that would not parse.
        return std::nullopt;
    }
}

std::vector<MCPCallResult::Part> MCPCallResult::parts() const
{
    std::vector<Part> list = contentParts();
    const JSONValue &structured = payload[u"structuredContent"];
    if (!structured.isObject() && !structured.isArray())
        return list;
    // The structured content is shown once: in place of the first text that carries it, else after everything else.
    const QString readable = readableList(structured, memberOrders);
    std::vector<Part> shown;
    shown.reserve(list.size() + 1);
    // Set once a text part has been replaced by the readable list. For "hi", the structured JSON,
    // an image and the same JSON again, the result is "hi", the list and the image: the repeat is
    // dropped and nothing is appended.
    bool carried = false;
    for (Part &part : list) {
        if (part.kind == Part::Kind::text && isStructuredContentText(part.text)) {
            if (carried)
                continue;
            part.text = readable;
            carried = true;
        }
        shown.push_back(std::move(part));
    }
    if (!carried)
        shown.push_back(Part{Part::Kind::text, readable, std::nullopt, {}, {}, {}});
    return shown;
}

QString MCPCallResult::failureText() const
{
    QStringList said;
    // Going through parts() means that structured content counts as a message too. Links, files
    // and media do not; if no text is left, text() supplies the fallback.
    for (const Part &part : parts()) {
        if (part.kind == Part::Kind::text && !part.text.trimmed().isEmpty())
            said << part.text.trimmed();
    }
    return said.isEmpty() ? text() : said.join(u'\n');
}

MCPCallResult MCPCallResult::fromPayload(JSONValue payload)
{
    // Must be read before the payload is moved from in the next statement. A missing or
    // non-boolean flag counts as success.
    const bool isError = payload["isError"].asBool().value_or(false);
    return {std::move(payload), isError};
}

std::optional<QString> MCPCallResult::itemText(const JSONValue &item)
{
    if (!item.isObject())
        return std::nullopt;
    // A text item without a text gives an empty optional, not its address, so text() passes over
    // it.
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
    // Also reached by a single empty text, which yields an empty string and not the payload's
    // JSON.
    if (!texts.isEmpty())
        return texts.join(QLatin1Char('\n'));
    // A reply of media alone has no text. Without this check the whole payload, encoded data
    // included, would be returned as its text.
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
    // An embedded resource holds the data, type and address itself; other items carry them
    // directly. Both names refer into `item`, so nothing is copied.
    const JSONValue &source = item["resource"].isObject() ? item["resource"] : item;
    const QString itemType = item["type"].stringValue().value_or(QString());

    QString mimeType = source["mimeType"].stringValue().value_or(item["mimeType"].stringValue().value_or(QString()));
    const bool mediaType = mimeType.startsWith(QLatin1String("image/")) || mimeType.startsWith(QLatin1String("audio/"))
        || mimeType.startsWith(QLatin1String("video/"));
    // Either the MIME type or the item's own type is enough. Video is recognised by MIME type
    // only.
    if (!mediaType && itemType != QLatin1String("image") && itemType != QLatin1String("audio"))
        return std::nullopt;

    // "blob" counts only when "data" is absent or not a scalar; a "data" that does not decode is final.
    std::optional<QByteArray> data;
    const JSONValue &inline_ = isScalar(source["data"]) ? source["data"] : source["blob"];
    if (const auto encoded = inline_.stringValue())
        data = decodeStrictBase64(*encoded);

    std::optional<QUrl> url;
    // Only web addresses are kept. An item with another scheme is still media if its data decoded.
    if (const auto address = source["uri"].stringValue(); address && !address->isEmpty()) {
        const QUrl parsed(*address, QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        if (parsed.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
            url = parsed;
    }

    if (!data && !url)
        return std::nullopt;
    // An empty type gets this far only for items typed image or audio, so these two defaults cover
    // every case.
    if (mimeType.isEmpty())
        mimeType = itemType == QLatin1String("audio") ? QStringLiteral("audio/mpeg") : QStringLiteral("image/png");
    return Media{mimeType, std::move(data), std::move(url)};
}

} // namespace tessary
