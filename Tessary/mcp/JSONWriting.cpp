#include "Tessary/mcp/JSONBackends.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <cmath>
#include <string>

namespace tessary {

namespace json {

namespace {

class Writer {
public:
    Writer(bool pretty, bool debugNonFinite) : m_pretty(pretty), m_debugNonFinite(debugNonFinite) {}

    void value(const JSONValue &value, int depth)
    {
        switch (value.kind()) {
        case JSONValue::Kind::String:
            string(*value.asString());
            return;
        case JSONValue::Kind::Number:
            number(*value.asNumber());
            return;
        case JSONValue::Kind::Bool:
            m_out += *value.asBool() ? "true" : "false";
            return;
        case JSONValue::Kind::Null:
            m_out += "null";
            return;
        case JSONValue::Kind::Object: {
            const auto &object = *value.asObject();
            if (object.empty()) {
                m_out += "{}";
                return;
            }
            m_out += '{';
            bool first = true;
            // std::map keeps members sorted, which the indented form promises.
            for (const auto &[key, member] : object) {
                if (!first)
                    m_out += ',';
                first = false;
                newline(depth + 1);
                string(key);
                m_out += m_pretty ? " : " : ":";
                this->value(member, depth + 1);
            }
            newline(depth);
            m_out += '}';
            return;
        }
        case JSONValue::Kind::Array: {
            const auto &array = *value.asArray();
            if (array.empty()) {
                m_out += "[]";
                return;
            }
            m_out += '[';
            bool first = true;
            for (const auto &element : array) {
                if (!first)
                    m_out += ',';
                first = false;
                newline(depth + 1);
                this->value(element, depth + 1);
            }
            newline(depth);
            m_out += ']';
            return;
        }
        }
    }

    std::string take() { return std::move(m_out); }

private:
    void newline(int depth)
    {
        if (!m_pretty)
            return;
        m_out += '\n';
        m_out.append(size_t(depth) * 2, ' ');
    }

    void number(double number)
    {
        if (!std::isfinite(number)) {
            if (!m_debugNonFinite)
                throw JSONEncodeError("A number that is not finite cannot be written as JSON");
            m_out += std::isnan(number) ? "nan" : (number > 0 ? "inf" : "-inf");
            return;
        }
        char buffer[32];
        std::to_chars_result result;
        // Integral values are written without a fraction (5, not 5.0); the rest in the shortest form that reads
        // back as the same double.
        if (std::trunc(number) == number && std::fabs(number) < 9.2e18)
            result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number));
        else
            result = std::to_chars(buffer, buffer + sizeof buffer, number);
        m_out.append(buffer, size_t(result.ptr - buffer));
    }

    void string(const QString &text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        m_out += '"';
        const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char32_t unit = units[i];
            if (unit < 0x80) {
                switch (unit) {
                case '"': m_out += "\\\""; break;
                case '\\': m_out += "\\\\"; break;
                case '\n': m_out += "\\n"; break;
                case '\r': m_out += "\\r"; break;
                case '\t': m_out += "\\t"; break;
                case '\b': m_out += "\\b"; break;
                case '\f': m_out += "\\f"; break;
                default:
                    if (unit < 0x20) {
                        const char escape[] = {'\\', 'u', '0', '0', hex[unit >> 4], hex[unit & 0xf]};
                        m_out.append(escape, sizeof escape);
                    } else {
                        m_out += char(unit); // "/" stays unescaped
                    }
                }
                continue;
            }
            char32_t code = unit;
            if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
                code = QChar::surrogateToUcs4(char16_t(unit), units[i + 1]);
                ++i;
            } else if (QChar::isSurrogate(unit)) {
                code = 0xFFFD; // a lone surrogate has no UTF-8 form
            }
            utf8(code);
        }
        m_out += '"';
    }

    void utf8(char32_t code)
    {
        if (code < 0x800) {
            m_out += char(0xC0 | (code >> 6));
            m_out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            m_out += char(0xE0 | (code >> 12));
            m_out += char(0x80 | ((code >> 6) & 0x3F));
            m_out += char(0x80 | (code & 0x3F));
        } else {
            m_out += char(0xF0 | (code >> 18));
            m_out += char(0x80 | ((code >> 12) & 0x3F));
            m_out += char(0x80 | ((code >> 6) & 0x3F));
            m_out += char(0x80 | (code & 0x3F));
        }
    }

    std::string m_out;
    bool m_pretty;
    bool m_debugNonFinite;
};

QJsonValue toQt(const JSONValue &value)
{
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return *value.asString();
    case JSONValue::Kind::Number:
        if (!std::isfinite(*value.asNumber()))
            throw JSONEncodeError("A number that is not finite cannot be written as JSON");
        return *value.asNumber();
    case JSONValue::Kind::Bool:
        return *value.asBool();
    case JSONValue::Kind::Null:
        return QJsonValue::Null;
    case JSONValue::Kind::Object: {
        QJsonObject object;
        for (const auto &[key, member] : *value.asObject())
            object.insert(key, toQt(member));
        return object;
    }
    case JSONValue::Kind::Array: {
        QJsonArray array;
        for (const auto &element : *value.asArray())
            array.append(toQt(element));
        return array;
    }
    }
    return {};
}

} // namespace

QByteArray write(const JSONValue &value, bool pretty, bool debugNonFinite)
{
    Writer writer(pretty, debugNonFinite);
    writer.value(value, 0);
    const std::string text = writer.take();
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray writeWithQtJson(const JSONValue &value)
{
    const QJsonValue converted = toQt(value);
    if (converted.isObject())
        return QJsonDocument(converted.toObject()).toJson(QJsonDocument::Compact);
    if (converted.isArray())
        return QJsonDocument(converted.toArray()).toJson(QJsonDocument::Compact);
    throw JSONEncodeError("Qt's writer takes only objects and arrays at the top level");
}

} // namespace json

QByteArray JSONValue::serialized() const
{
    return json::write(*this, false);
}

QString JSONValue::prettyJSONText() const
{
    try {
        return QString::fromUtf8(json::write(*this, true));
    } catch (const JSONEncodeError &) {
        return QString::fromUtf8(json::write(*this, true, true));
    }
}

} // namespace tessary
