/*
 * Turns JSON values into C++ types without converting between kinds, and builds JSON objects for
 * the way back. StrictReader looks up a member and passes it with its path to a function in
 * decoding, which returns the value or throws ConfigurationDecodingError. Since the path grows at
 * each level, the message names the exact spot. ObjectWriter is the counterpart for writing.
 */
#include "Tessary/config/StrictDecoding.h"

#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/platform/TextForms.h"

namespace tessary {

namespace {

// "steps[0].title" and "expected a string, found null" join into "steps[0].title: expected a
// string, found null". At the root there is no path, and so no prefix.
QString describe(const QString &path, const QString &description)
{
    return path.isEmpty() ? description : path + QStringLiteral(": ") + description;
}

QString kindName(const JSONValue &value)
{
    switch (value.kind()) {
    case JSONValue::Kind::String: return QStringLiteral("a string");
    case JSONValue::Kind::Number: return QStringLiteral("a number");
    case JSONValue::Kind::Bool: return QStringLiteral("a boolean");
    case JSONValue::Kind::Object: return QStringLiteral("an object");
    case JSONValue::Kind::Array: return QStringLiteral("an array");
    case JSONValue::Kind::Null: return QStringLiteral("null");
    }
    // Not reached for the kinds listed above; it gives the function a result on every path.
    return {};
}

// Marked noreturn so that the readers below can dereference right after their check.
[[noreturn]] void typeMismatch(const JSONValue &value, const QString &path, const char *expected)
{
    decoding::fail(path, QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), kindName(value)));
}

} // namespace

// The base class is initialised before the members, so describe reads both strings before they are
// moved from. Moving them earlier would leave the message empty.
ConfigurationDecodingError::ConfigurationDecodingError(QString path, QString description)
    : std::runtime_error(describe(path, description).toStdString())
    , m_path(std::move(path))
    , m_description(std::move(description))
{
}

// Keeps the text exactly as given beside the parsed QUrl, because QUrl normalises parts of it.
std::optional<ConfigurationURL> ConfigurationURL::parse(const QString &text)
{
    QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return ConfigurationURL{text, std::move(url)};
}

QString ConfigurationURL::writtenScheme() const
{
    const qsizetype length = url.scheme().size();
    // The length test comes before at(), which must not go past the end. Without a colon right
    // after the scheme, the result is empty.
    if (length == 0 || text.size() <= length || text.at(length) != u':')
        return {};
    return text.left(length);
}

std::optional<ConfigurationURL> httpsAddress(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    auto url = ConfigurationURL::parse(*text);
    if (!url || url->writtenScheme() != u"https")
        return std::nullopt;
    return url;
}

namespace decoding {

QString memberPath(const QString &parent, QStringView key)
{
    return parent.isEmpty() ? key.toString() : parent + u'.' + key;
}

// Indexes count from 0, so the third element of "steps" is "steps[2]".
QString elementPath(const QString &parent, qsizetype index)
{
    return parent + u'[' + QString::number(index) + u']';
}

void fail(const QString &path, const QString &description)
{
    throw ConfigurationDecodingError(path, description);
}

QString readString(const JSONValue &value, const QString &path)
{
    auto text = value.asString();
    if (!text)
        typeMismatch(value, path, "a string");
    return *text;
}

bool readBool(const JSONValue &value, const QString &path)
{
    auto flag = value.asBool();
    if (!flag)
        typeMismatch(value, path, "a boolean");
    return *flag;
}

double readNumber(const JSONValue &value, const QString &path)
{
    auto number = value.asNumber();
    if (!number)
        typeMismatch(value, path, "a number");
    return *number;
}

// The number arrives as a double, which holds whole numbers exactly only up to 2^53. One that
// checkedInteger refuses throws, with the number in the message.
qint64 readInteger(const JSONValue &value, const QString &path)
{
    const double number = readNumber(value, path);
    auto integer = checkedInteger(number);
    if (!integer)
        fail(path, QStringLiteral("expected an integer, found %1").arg(plainNumberText(number)));
    return *integer;
}

ConfigurationURL readURL(const JSONValue &value, const QString &path)
{
    auto url = ConfigurationURL::parse(readString(value, path));
    if (!url)
        fail(path, QStringLiteral("not a valid URL"));
    return *url;
}

QUuid readUUID(const JSONValue &value, const QString &path)
{
    auto uuid = parseUUID(readString(value, path));
    if (!uuid)
        fail(path, QStringLiteral("not a valid UUID"));
    return *uuid;
}

// The first element that is not a string throws under its own path, for instance
// "requiredAnyOf[1]".
QStringList readStringArray(const JSONValue &value, const QString &path)
{
    const auto &elements = readArray(value, path);
    QStringList result;
    result.reserve(qsizetype(elements.size()));
    for (size_t index = 0; index < elements.size(); ++index)
        result.append(readString(elements[index], elementPath(path, qsizetype(index))));
    return result;
}

// Returns a reference into value, so value must outlive its use.
const JSONValue::Array &readArray(const JSONValue &value, const QString &path)
{
    const auto *array = value.asArray();
    if (!array)
        typeMismatch(value, path, "an array");
    return *array;
}

const JSONValue::Object &readObject(const JSONValue &value, const QString &path)
{
    const auto *object = value.asObject();
    if (!object)
        typeMismatch(value, path, "an object");
    return *object;
}

} // namespace decoding

// The reader keeps a pointer into value and copies nothing, so value must outlive it. m_object has
// to be initialised before m_path, since readObject still needs the path that is then moved away.
StrictReader::StrictReader(const JSONValue &value, QString path)
    : m_object(&decoding::readObject(value, path))
    , m_path(std::move(path))
{
}

// A null member counts as absent, which is why the optional getters treat both alike.
bool StrictReader::has(QStringView key) const
{
    const auto found = m_object->find(key.toString());
    return found != m_object->end() && !found->second.isNull();
}

// Missing and null fail with different messages, so a reader of the error can tell them apart.
const JSONValue &StrictReader::member(QStringView key) const
{
    const auto found = m_object->find(key.toString());
    if (found == m_object->end())
        decoding::fail(pathOf(key), QStringLiteral("required member is missing"));
    if (found->second.isNull())
        decoding::fail(pathOf(key), QStringLiteral("required member is null"));
    return found->second;
}

QString StrictReader::string(QStringView key) const { return decoding::readString(member(key), pathOf(key)); }
bool StrictReader::boolean(QStringView key) const { return decoding::readBool(member(key), pathOf(key)); }
double StrictReader::number(QStringView key) const { return decoding::readNumber(member(key), pathOf(key)); }
qint64 StrictReader::integer(QStringView key) const { return decoding::readInteger(member(key), pathOf(key)); }
ConfigurationURL StrictReader::url(QStringView key) const { return decoding::readURL(member(key), pathOf(key)); }
QUuid StrictReader::uuid(QStringView key) const { return decoding::readUUID(member(key), pathOf(key)); }

QStringList StrictReader::stringArray(QStringView key) const
{
    return decoding::readStringArray(member(key), pathOf(key));
}

std::map<QString, QString> StrictReader::stringMap(QStringView key) const
{
    return readMembers(member(key), pathOf(key), decoding::readString);
}

// Unlike member(), lets an explicit null through and fails only when the key is missing.
JSONValue StrictReader::value(QStringView key) const
{
    const auto found = m_object->find(key.toString());
    if (found == m_object->end())
        decoding::fail(pathOf(key), QStringLiteral("required member is missing"));
    return found->second;
}

// The nested reader points into the same document and carries the longer path, so its errors stay
// complete.
StrictReader StrictReader::reader(QStringView key) const { return StrictReader(member(key), pathOf(key)); }

// Optional refers to presence, not type: with "help": 5 the key is there, string() runs and
// throws.
std::optional<QString> StrictReader::optionalString(QStringView key) const
{
    return has(key) ? std::optional(string(key)) : std::nullopt;
}
std::optional<bool> StrictReader::optionalBoolean(QStringView key) const
{
    return has(key) ? std::optional(boolean(key)) : std::nullopt;
}
std::optional<double> StrictReader::optionalNumber(QStringView key) const
{
    return has(key) ? std::optional(number(key)) : std::nullopt;
}
std::optional<qint64> StrictReader::optionalInteger(QStringView key) const
{
    return has(key) ? std::optional(integer(key)) : std::nullopt;
}
std::optional<ConfigurationURL> StrictReader::optionalURL(QStringView key) const
{
    return has(key) ? std::optional(url(key)) : std::nullopt;
}
std::optional<QStringList> StrictReader::optionalStringArray(QStringView key) const
{
    return has(key) ? std::optional(stringArray(key)) : std::nullopt;
}
std::optional<std::map<QString, QString>> StrictReader::optionalStringMap(QStringView key) const
{
    return has(key) ? std::optional(stringMap(key)) : std::nullopt;
}
// Never yields a JSON null, as has() has already turned that into std::nullopt. Use value() where
// null matters.
std::optional<JSONValue> StrictReader::optionalValue(QStringView key) const
{
    return has(key) ? std::optional(member(key)) : std::nullopt;
}

// Setting a key twice keeps the last value. Returning the writer itself allows calls to be
// chained.
ObjectWriter &ObjectWriter::set(const QString &key, JSONValue value)
{
    m_object.insert_or_assign(key, std::move(value));
    return *this;
}

ObjectWriter &ObjectWriter::set(const QString &key, const QUuid &value)
{
    return set(key, JSONValue(uuidText(value)));
}

JSONValue ObjectWriter::stringArray(const QStringList &texts)
{
    JSONValue::Array array;
    array.reserve(size_t(texts.size()));
    for (const auto &text : texts)
        array.emplace_back(text);
    return JSONValue(std::move(array));
}

ObjectWriter &ObjectWriter::set(const QString &key, const QStringList &value)
{
    return set(key, stringArray(value));
}

// An empty map is written as an empty object; the key is not dropped.
ObjectWriter &ObjectWriter::set(const QString &key, const std::map<QString, QString> &value)
{
    JSONValue::Object object;
    for (const auto &[name, text] : value)
        object.emplace(name, JSONValue(text));
    return set(key, JSONValue(std::move(object)));
}

} // namespace tessary
