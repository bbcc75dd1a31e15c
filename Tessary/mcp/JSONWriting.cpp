/*
 * Turns a JSONValue tree into UTF-8 JSON text. The compact, indented and ordered forms share one
 * recursive walk, Writer::value(), and differ only in the flags, member orders and colon handed to
 * a fresh Writer. Its text gathers in one growing buffer that take() hands out at the end. A
 * number that is not finite ends a strict write with JSONEncodeError; the two functions that give
 * indented QString text catch this and write again with such numbers spelled out. A separate path
 * converts the tree to Qt's own JSON types and lets Qt write it.
 */
#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/mcp/JSONInOrder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace tessary {

namespace json {

namespace {

// Serves one document: value() for the root, then take(). The map of orders and the colon text are
// borrowed, so both must outlive the Writer.
class Writer {
public:
    Writer(bool pretty, bool debugNonFinite, const std::map<QString, QStringList> *orders = nullptr,
        const char *prettyColon = " : ")
        : m_pretty(pretty), m_debugNonFinite(debugNonFinite), m_orders(orders), m_prettyColon(prettyColon)
    {
    }

    // Calls itself for members and elements. `depth` sets the indentation only; `place` is the
    // path from the root, such as "/items/1" for the second element of "items", and is the key
    // looked up in m_orders. The root's place is the empty string.
    void value(const JSONValue &value, int depth, const QString &place = QString())
    {
        switch (value.kind()) {
        case JSONValue::Kind::String:
            string(*value.asString());
            return;
        case JSONValue::Kind::Number:
            number(*value.asNumber());
            return;
        case JSONValue::Kind::Bool:
            put(*value.asBool() ? "true" : "false");
            return;
        case JSONValue::Kind::Null:
            put("null");
            return;
        case JSONValue::Kind::Object: {
            const auto &object = *value.asObject();
            if (object.empty()) {
                put("{}");
                return;
            }
            put('{');
            bool first = true;
            // Both loops below write through this lambda and share `first`, so the comma stays
            // right when the given order ends and the remaining members begin.
            const auto member = [&](const QString &key, const JSONValue &inner) {
                if (!first)
                    put(',');
                first = false;
                newline(depth + 1);
                string(key);
                put(m_pretty ? m_prettyColon : ":");
                // The path is built only when there are orders to look up, which spares a plain
                // write one string per member.
                this->value(inner, depth + 1, m_orders ? place + u'/' + key : QString());
            };
            // The members in the order given for this place, where one is; std::map keeps the others sorted,
            // which the indented form promises.
            QStringList written;
            if (m_orders) {
                if (const auto given = m_orders->find(place); given != m_orders->end()) {
                    // With members a, b and c and the given order c, x, c, a, this loop writes c
                    // and a: x is not in the object and the second c is already in `written`. The
                    // loop after it adds b. So each member is written exactly once, whatever the
                    // given list holds.
                    for (const QString &key : given->second) {
                        const auto found = object.find(key);
                        if (found != object.end() && !written.contains(key)) {
                            written << key;
                            member(key, found->second);
                        }
                    }
                }
            }
            for (const auto &[key, inner] : object) {
                if (!written.contains(key))
                    member(key, inner);
            }
            // The closing brace goes back to the object's own depth. Empty objects have returned
            // above, so they stay "{}" on one line even in the indented form.
            newline(depth);
            put('}');
            return;
        }
        case JSONValue::Kind::Array: {
            const auto &array = *value.asArray();
            if (array.empty()) {
                put("[]");
                return;
            }
            put('[');
            bool first = true;
            qsizetype index = 0;
            for (const auto &element : array) {
                if (!first)
                    put(',');
                first = false;
                newline(depth + 1);
                // Elements take their index as the path step, counted from 0, so objects inside an
                // array can each have an order of their own.
                this->value(element, depth + 1, m_orders ? place + u'/' + QString::number(index) : QString());
                ++index;
            }
            newline(depth);
            put(']');
            return;
        }
        }
    }

    QByteArray take()
    {
        // The buffer is as long as its capacity until here; the resize cuts off the unwritten
        // tail. The Writer must not be used afterwards, since m_data, m_size and m_capacity still
        // describe the buffer that has left.
        m_out.resize(m_size);
        return std::move(m_out);
    }

private:
    void newline(int depth)
    {
        if (!m_pretty)
            return;
        put('\n');
        for (int i = 0; i < depth * 2; ++i)
            put(' ');
    }

    void number(double number)
    {
        // JSON has no form for these values, and to_chars would write them as words without
        // complaint, so they must be caught before it.
        if (!std::isfinite(number)) {
            if (!m_debugNonFinite)
                throw JSONEncodeError("A number that is not finite cannot be written as JSON");
            put(std::isnan(number) ? "nan" : (number > 0 ? "inf" : "-inf"));
            return;
        }
        // The longest results fit: a double in shortest form takes at most 24 characters, a long
        // long 20, so the error code needs no check. The bound 9.2e18 lies just under the largest
        // long long (about 9.223e18), beyond which the cast would be undefined. 1e19 therefore
        // takes the other branch and comes out as "1e+19"; minus zero is written as 0.
        char buffer[32];
        std::to_chars_result result;
        // Integral values are written without a fraction (5, not 5.0); the rest in the shortest form that reads
        // back as the same double.
        if (std::trunc(number) == number && std::fabs(number) < 9.2e18)
            result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number));
        else
            result = std::to_chars(buffer, buffer + sizeof buffer, number);
        put(buffer, qsizetype(result.ptr - buffer));
    }

    void string(const QString &text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        put('"');
        const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char32_t unit = units[i];
            // One-byte characters are settled here, including those that JSON requires to be
            // escaped; utf8() only ever sees 0x80 and above.
            if (unit < 0x80) {
                switch (unit) {
                case '"': put("\\\""); break;
                case '\\': put("\\\\"); break;
                case '\n': put("\\n"); break;
                case '\r': put("\\r"); break;
                case '\t': put("\\t"); break;
                case '\b': put("\\b"); break;
                case '\f': put("\\f"); break;
                default:
                    if (unit < 0x20) {
                        const char escape[] = {'\\', 'u', '0', '0', hex[unit >> 4], hex[unit & 0xf]};
                        put(escape, sizeof escape);
                    } else {
                        put(char(unit)); // "/" stays unescaped
                    }
                }
                continue;
            }
            char32_t code = unit;
            // The bound on i + 1 comes first so that a high surrogate at the end of the text reads
            // nothing past it. A pair such as D83D DE00 becomes the one code point 1F600, and the
            // extra ++i skips its second half.
            if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
                code = QChar::surrogateToUcs4(char16_t(unit), units[i + 1]);
                ++i;
            } else if (QChar::isSurrogate(unit)) {
                code = 0xFFFD; // a lone surrogate has no UTF-8 form
            }
            utf8(code);
        }
        put('"');
    }

    // Six bits go into each trailing byte and the rest into the lead byte: U+00E9 becomes C3 A9,
    // U+20AC becomes E2 82 AC, U+1F600 becomes F0 9F 98 80. Code points under 0x80 must not come
    // here, as they would get two bytes.
    void utf8(char32_t code)
    {
        if (code < 0x800) {
            put(char(0xC0 | (code >> 6)));
            put(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            put(char(0xE0 | (code >> 12)));
            put(char(0x80 | ((code >> 6) & 0x3F)));
            put(char(0x80 | (code & 0x3F)));
        } else {
            put(char(0xF0 | (code >> 18)));
            put(char(0x80 | ((code >> 12) & 0x3F)));
            put(char(0x80 | ((code >> 6) & 0x3F)));
            put(char(0x80 | (code & 0x3F)));
        }
    }

    // The text grows in a QByteArray written through a raw pointer: as fast as a std::string, but it grows in
    // place (a large body is not copied at each doubling) and is handed out as it is, so writing a 50 MB upload
    // holds one copy of its text rather than two.
    void put(char c)
    {
        if (m_size == m_capacity)
            grow(1);
        m_data[m_size++] = c;
    }
    void put(const char *text, qsizetype count)
    {
        if (m_size + count > m_capacity)
            grow(count);
        std::memcpy(m_data + m_size, text, size_t(count));
        m_size += count;
    }
    void put(const char *text) { put(text, qsizetype(std::strlen(text))); }
    void grow(qsizetype needed)
    {
        // Doubling keeps the number of reallocations low, and the second term covers a piece
        // larger than that: with 250 of 256 bytes used and 300 needed, the capacity becomes 550,
        // not 512.
        m_capacity = std::max({m_capacity * 2, m_size + needed, qsizetype(256)});
        m_out.resize(m_capacity);
        // The resize may move the bytes, so the pointer must be fetched again before anything is
        // written.
        m_data = m_out.data();
    }

    // Its size equals m_capacity while writing; m_size alone tells how much of it is text.
    QByteArray m_out;
    char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    bool m_pretty;
    bool m_debugNonFinite;
    // Null when no orders were given; objects then come out in the map's sorted order.
    const std::map<QString, QStringList> *m_orders;
    const char *m_prettyColon;
};

QJsonValue toQt(const JSONValue &value)
{
    switch (value.kind()) {
    case JSONValue::Kind::String:
        return *value.asString();
    case JSONValue::Kind::Number:
        // Checked here because Qt would write such a number as null without an error.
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
    return writer.take();
}

namespace {

QByteArray writeInOrder(const JSONValue &value, const std::map<QString, QStringList> &memberOrders, bool pretty,
    bool debugNonFinite, const char *colon = " : ")
{
    Writer writer(pretty, debugNonFinite, &memberOrders, colon);
    writer.value(value, 0);
    return writer.take();
}

} // namespace

QByteArray writeWithQtJson(const JSONValue &value)
{
    // The whole tree is converted before its top level is checked, so a number that is not finite
    // is reported first, even where the root is a scalar.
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
    // The second attempt starts from the root with a new Writer; nothing of the failed one is
    // kept. Its result may hold nan or inf, so it is meant for reading and may not parse as JSON.
    try {
        return QString::fromUtf8(json::write(*this, true));
    } catch (const JSONEncodeError &) {
        return QString::fromUtf8(json::write(*this, true, true));
    }
}

QString prettyJSONInOrder(const JSONValue &value, const std::map<QString, QStringList> &memberOrders,
    MemberColon colon)
{
    const char *between = colon == MemberColon::spaced ? " : " : ": ";
    try {
        return QString::fromUtf8(json::writeInOrder(value, memberOrders, true, false, between));
    } catch (const JSONEncodeError &) {
        return QString::fromUtf8(json::writeInOrder(value, memberOrders, true, true, between));
    }
}

QByteArray compactJSONInOrder(const JSONValue &value, const std::map<QString, QStringList> &memberOrders)
{
    // There is no second attempt here: the text stays valid JSON or JSONEncodeError reaches the
    // caller.
    return json::writeInOrder(value, memberOrders, false, false);
}

} // namespace tessary
