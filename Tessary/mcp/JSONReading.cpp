#include "Tessary/mcp/JSONBackends.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <simdjson.h>

namespace tessary {

namespace json {

namespace {

// Documents above this size get a parser of their own, so that one huge reply does not leave its buffers
// allocated for the life of the thread.
constexpr size_t kRetainedParserCapacity = 8 * 1024 * 1024;

QString textFrom(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

JSONValue fromElement(simdjson::dom::element element)
{
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::ARRAY: {
        const simdjson::dom::array source = element.get_array().value_unsafe();
        JSONValue::Array array;
        array.reserve(source.size());
        for (const simdjson::dom::element child : source)
            array.push_back(fromElement(child));
        return JSONValue(std::move(array));
    }
    case Type::OBJECT: {
        const simdjson::dom::object source = element.get_object().value_unsafe();
        JSONValue::Object object;
        for (const simdjson::dom::key_value_pair member : source)
            object.insert_or_assign(textFrom(member.key), fromElement(member.value)); // a repeated key: last wins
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
    thread_local simdjson::dom::parser retained;
    std::unique_ptr<simdjson::dom::parser> own;
    simdjson::dom::parser *parser = &retained;
    if (size_t(utf8.size()) > kRetainedParserCapacity) {
        own = std::make_unique<simdjson::dom::parser>();
        parser = own.get();
    }
    simdjson::dom::element root;
    // The input is copied into a padded buffer: simdjson reads a little past the end of what it parses.
    const simdjson::error_code error = parser->parse(utf8.data(), size_t(utf8.size()), true).get(root);
    if (error == simdjson::NUMBER_ERROR) {
        // Integers beyond 64 bits are valid JSON that simdjson's DOM refuses; Qt reads them as doubles.
        return parseWithQtJson(utf8);
    }
    if (error)
        throw JSONDecodeError(std::string("The JSON text could not be read: ") + simdjson::error_message(error));
    return fromElement(root);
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
