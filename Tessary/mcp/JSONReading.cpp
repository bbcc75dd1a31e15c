#include "Tessary/mcp/JSONBackends.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <simdjson.h>

#include <string_view>
#include <unordered_map>

namespace tessary {

namespace json {

namespace {

QString textFrom(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Listings repeat the same member names thousands of times; one shared QString per name saves an allocation
// and a UTF-8 decoding for every repeat. The views point into the parser's buffer, valid for one parse.
class KeyCache {
public:
    QString key(std::string_view utf8)
    {
        if (utf8.size() > kLongestCachedKey)
            return textFrom(utf8);
        const auto found = m_keys.find(utf8);
        if (found != m_keys.end())
            return found->second;
        QString text = textFrom(utf8);
        if (m_keys.size() < kMostCachedKeys)
            m_keys.emplace(utf8, text);
        return text;
    }

private:
    static constexpr size_t kLongestCachedKey = 48;
    static constexpr size_t kMostCachedKeys = 4096;
    std::unordered_map<std::string_view, QString> m_keys;
};

JSONValue fromElement(simdjson::dom::element element, KeyCache &keys)
{
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::ARRAY: {
        const simdjson::dom::array source = element.get_array().value_unsafe();
        JSONValue::Array array;
        array.reserve(source.size());
        for (const simdjson::dom::element child : source)
            array.push_back(fromElement(child, keys));
        return JSONValue(std::move(array));
    }
    case Type::OBJECT: {
        const simdjson::dom::object source = element.get_object().value_unsafe();
        JSONValue::Object object;
        for (const simdjson::dom::key_value_pair member : source)
            // A repeated key: the last one wins. The hint makes members that arrive sorted cheap to insert.
            object.insert_or_assign(object.end(), keys.key(member.key), fromElement(member.value, keys));
        return JSONValue(std::move(object));
    }
    case Type::INT64:
        return JSONValue(double(element.get_int64().value_unsafe()));
    case Type::UINT64:
        return JSONValue(double(element.get_uint64().value_unsafe()));
    case Type::DOUBLE:
        return JSONValue(element.get_double().value_unsafe());
    case Type::STRING:
        return JSONValue(textFrom(element.get_string().value_unsafe()));
    case Type::BOOL:
        return JSONValue(element.get_bool().value_unsafe());
    case Type::NULL_VALUE:
        return JSONValue();
    }
    throw JSONDecodeError("Unsupported JSON value");
}

JSONValue fromQt(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return JSONValue();
    case QJsonValue::Bool:
        return JSONValue(value.toBool());
    case QJsonValue::Double:
        return JSONValue(value.toDouble());
    case QJsonValue::String:
        return JSONValue(value.toString());
    case QJsonValue::Array: {
        const QJsonArray source = value.toArray();
        JSONValue::Array array;
        array.reserve(size_t(source.size()));
        for (const QJsonValue &child : source)
            array.push_back(fromQt(child));
        return JSONValue(std::move(array));
    }
    case QJsonValue::Object: {
        const QJsonObject source = value.toObject();
        JSONValue::Object object;
        for (auto it = source.begin(); it != source.end(); ++it)
            object.emplace_hint(object.end(), it.key(), fromQt(it.value())); // Qt keeps keys sorted and unique
        return JSONValue(std::move(object));
    }
    case QJsonValue::Undefined:
        break;
    }
    throw JSONDecodeError("Unsupported JSON value");
}

} // namespace

JSONValue parseWithSimdjson(QByteArrayView utf8)
{
    // One parser per thread, kept: its buffers grow to the largest document seen and are reused, which costs far
    // less than allocating (and faulting in) fresh ones for every reply.
    thread_local simdjson::dom::parser parser;
    if (utf8.isEmpty()) // also keeps a null data pointer away from the parser's copy
        throw JSONDecodeError("The JSON text could not be read: the text is empty");
    simdjson::dom::element root;
    // The input is copied into a padded buffer: simdjson reads a little past the end of what it parses.
    const simdjson::error_code error = parser.parse(utf8.data(), size_t(utf8.size()), true).get(root);
    if (error == simdjson::NUMBER_ERROR) {
        // Integers beyond 64 bits are valid JSON that simdjson's DOM refuses; Qt reads them as doubles.
        return parseWithQtJson(utf8);
    }
    if (error)
        throw JSONDecodeError(std::string("The JSON text could not be read: ") + simdjson::error_message(error));
    KeyCache keys;
    return fromElement(root, keys);
}

JSONValue parseWithQtJson(QByteArrayView utf8)
{
    // QJsonDocument reads only objects and arrays at the top level; wrapping lets it read any value, and the
    // wrapper must then hold exactly one element ("1,2" would otherwise pass as two).
    QByteArray wrapped;
    wrapped.reserve(utf8.size() + 2);
    wrapped.append('[').append(utf8).append(']');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError)
        throw JSONDecodeError("The JSON text could not be read: " + error.errorString().toStdString());
    const QJsonArray array = document.array();
    if (array.size() != 1)
        throw JSONDecodeError("The JSON text could not be read: expected one value");
    return fromQt(array.first());
}

} // namespace json

JSONValue JSONValue::parse(QByteArrayView utf8)
{
    return json::parseWithSimdjson(utf8);
}

std::optional<JSONValue> JSONValue::tryParse(QByteArrayView utf8)
{
    try {
        return parse(utf8);
    } catch (const JSONDecodeError &) {
        return std::nullopt;
    }
}

} // namespace tessary
