/*
 * Converts recipes to and from JSON and loads and saves them as project files. Reading goes from
 * the opened file to size-limited bytes, then to a JSONValue, then through overloaded read()
 * functions that follow the field lists down into nested records; writing runs the other way
 * through write(). Both carry a Path along, so a failure at any depth can name its member.
 * Failures leave as EditRecipeError, and readProjectFile adds the file name where the message
 * makes use of it.
 */
#include "Tessary/editlab/recipe/EditRecipe.h"

#include "Tessary/editlab/recipe/EditRecipeError.h"
#include "Tessary/editlab/recipe/EditRecipeFields.h"
#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/mcp/JSONNumbers.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/OwnerOnlyFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessary {

namespace recipe_fields {

namespace {

// Where a value lies in the file, kept as a chain on the stack and turned into text only for an error:
// segments[2].transform.crop[1], tracks["audio.1"].muted.
struct Path {
    // Points at the caller's Path and does not own it, so a Path must not outlive the call it was
    // made for. Temporaries passed straight into read() or write() last until that call returns.
    const Path *parent = nullptr;
    const char *key = nullptr;
    const QString *mapKey = nullptr;
    // At most one of key, mapKey and index is set; -1 means no index, as 0 is a real one. The root
    // has none of them.
    qsizetype index = -1;

    [[nodiscard]] Path member(const char *name) const { return {this, name, nullptr, -1}; }
    [[nodiscard]] Path entry(const QString &name) const { return {this, nullptr, &name, -1}; }
    [[nodiscard]] Path element(qsizetype at) const { return {this, nullptr, nullptr, at}; }

    [[nodiscard]] QString text() const
    {
        // Builds the parents' text first, so the parts come out from the root down. For
        // segments[2].track the steps give "segments", "segments[2]" and "segments[2].track"; the
        // dot is left out only when nothing stands before the key.
        QString prefix = parent ? parent->text() : QString();
        if (key)
            return prefix.isEmpty() ? QString::fromLatin1(key) : prefix + QLatin1Char('.') + QLatin1String(key);
        if (mapKey)
            return prefix + QStringLiteral("[\"") + *mapKey + QStringLiteral("\"]");
        if (index >= 0)
            return prefix + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
        return prefix;
    }
};

// Never returns, so the readers can use the value right after their check without an else branch.
[[noreturn]] void fail(const Path &path, const char *problem)
{
    throw EditRecipeError::invalidMember(path.text(), QString::fromLatin1(problem));
}

// Tells the record reader and writer at compile time which members may be absent.
template<typename T>
struct IsOptional : std::false_type {};
template<typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Reading. Declared together first, so that each overload sees the others whatever it nests.
void read(const JSONValue &value, const Path &path, QString &out);
void read(const JSONValue &value, const Path &path, double &out);
void read(const JSONValue &value, const Path &path, qint64 &out);
void read(const JSONValue &value, const Path &path, bool &out);
template<typename T>
void read(const JSONValue &value, const Path &path, QList<T> &out);
template<typename T>
void read(const JSONValue &value, const Path &path, QMap<QString, T> &out);
// Limited to types with a field list, so that it does not compete with the overloads for plain
// values, lists and maps.
template<Recorded Record>
void read(const JSONValue &value, const Path &path, Record &out);

void read(const JSONValue &value, const Path &path, QString &out)
{
    if (!value.isString())
        fail(path, "expected a text");
    out = *value.asString();
}

void read(const JSONValue &value, const Path &path, double &out)
{
    if (!value.isNumber())
        fail(path, "expected a number");
    out = *value.asNumber();
    // A number beyond the range of doubles would open and then fail every save.
    if (!std::isfinite(out))
        fail(path, "the number is out of range");
}

void read(const JSONValue &value, const Path &path, qint64 &out)
{
    if (!value.isNumber())
        fail(path, "expected an integer");
    // JSON has one kind of number, so the conversion to an integer can fail even after the type
    // check; the error is then the same as for a wrong type.
    const auto integer = checkedInteger(*value.asNumber());
    if (!integer)
        fail(path, "expected an integer");
    out = *integer;
}

void read(const JSONValue &value, const Path &path, bool &out)
{
    if (!value.isBool())
        fail(path, "expected true or false");
    out = *value.asBool();
}

template<typename T>
void read(const JSONValue &value, const Path &path, QList<T> &out)
{
    const JSONValue::Array *array = value.asArray();
    if (!array)
        fail(path, "expected a list");
    // Whatever the target held, such as a default, is replaced and not added to.
    out.clear();
    out.reserve(qsizetype(array->size()));
    for (std::size_t i = 0; i < array->size(); ++i) {
        // Each element is built apart and appended only once it has been read in full. Its path
        // carries the index, so an error in the third one says [2].
        T element{};
        read((*array)[i], path.element(qsizetype(i)), element);
        out.append(std::move(element));
    }
}

template<typename T>
void read(const JSONValue &value, const Path &path, QMap<QString, T> &out)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        fail(path, "expected an object");
    out.clear();
    // The keys here are data, not field names, so every one is accepted and kept as it stands.
    for (const auto &[key, member] : *object) {
        T entry{};
        read(member, path.entry(key), entry);
        out.insert(key, std::move(entry));
    }
}

template<Recorded Record>
void read(const JSONValue &value, const Path &path, Record &out)
{
    const JSONValue::Object *object = value.asObject();
    if (!object)
        fail(path, "expected an object");
    // Only the record's own keys are looked up: unknown members are never visited, at any depth.
    forEachField<Record>([&](const auto &field) {
        auto &target = out.*(field.member);
        using Member = std::remove_reference_t<decltype(target)>;
        const Path memberPath = path.member(field.key);
        const auto found = object->find(QString::fromLatin1(field.key));
        // A key that is missing and a key set to null are the same for an optional member, but
        // give different errors for a required one.
        const bool absent = found == object->end() || found->second.isNull();
        if constexpr (IsOptional<Member>::value) {
            if (absent) {
                target.reset();
                return;
            }
            // Read into a fresh value first, so the optional is set only if the whole of it could
            // be read.
            typename Member::value_type inner{};
            read(found->second, memberPath, inner);
            target = std::move(inner);
        } else {
            // The end of the object is tested first, because found->second may be read only when
            // the key was found. Past this line `absent` can only mean null.
            if (found == object->end())
                fail(memberPath, "is missing");
            if (absent)
                fail(memberPath, "must not be null");
            read(found->second, memberPath, target);
        }
    });
}

// Writing. Declared together first, like the readers.
JSONValue write(const QString &value, const Path &path);
// Number overloads are kept apart by exact type, so a 64-bit integer is handed on as an integer
// without passing through a double.
JSONValue write(double value, const Path &path);
JSONValue write(qint64 value, const Path &path);
JSONValue write(bool value, const Path &path);
template<typename T>
JSONValue write(const QList<T> &value, const Path &path);
template<typename T>
JSONValue write(const QMap<QString, T> &value, const Path &path);
template<Recorded Record>
JSONValue write(const Record &value, const Path &path);

JSONValue write(const QString &value, const Path &)
{
    return JSONValue(value);
}

JSONValue write(double value, const Path &path)
{
    // JSON has no notation for NaN or infinity. Checking here, where the path is still known, lets
    // the error name the member.
    if (!std::isfinite(value))
        throw EditRecipeError::notFinite(path.text());
    return JSONValue(value);
}

JSONValue write(qint64 value, const Path &)
{
    return JSONValue(value);
}

JSONValue write(bool value, const Path &)
{
    return JSONValue(value);
}

template<typename T>
JSONValue write(const QList<T> &value, const Path &path)
{
    JSONValue::Array array;
    array.reserve(std::size_t(value.size()));
    for (qsizetype i = 0; i < value.size(); ++i)
        array.push_back(write(value.at(i), path.element(i)));
    return JSONValue(std::move(array));
}

template<typename T>
JSONValue write(const QMap<QString, T> &value, const Path &path)
{
    JSONValue::Object object;
    for (auto i = value.cbegin(); i != value.cend(); ++i)
        object.emplace(i.key(), write(i.value(), path.entry(i.key())));
    return JSONValue(std::move(object));
}

template<Recorded Record>
JSONValue write(const Record &value, const Path &path)
{
    JSONValue::Object object;
    forEachField<Record>([&](const auto &field) {
        const auto &member = value.*(field.member);
        using Member = std::remove_cvref_t<decltype(member)>;
        // Made for every field, though its text is built only if a write fails, so the cost is a
        // few pointers.
        const Path memberPath = path.member(field.key);
        // An absent value writes no key; a value equal to its default is written as set.
        if constexpr (IsOptional<Member>::value) {
            // Mirrors the reader, which resets an optional whose key is absent, so an unset member
            // comes back unset.
            if (member)
                object.emplace(QString::fromLatin1(field.key), write(*member, memberPath));
        } else {
            object.emplace(QString::fromLatin1(field.key), write(member, memberPath));
        }
    });
    return JSONValue(std::move(object));
}

} // namespace

} // namespace recipe_fields

namespace {

// Where a JSON reader stops in `bytes`: "line L, column C" (both from 1, the column in characters), or the start
// of an empty file; empty when Qt's reader takes what the strict one refused.
QString whereJSONReadingStops(QByteArrayView bytes)
{
    if (bytes.trimmed().isEmpty())
        return QStringLiteral("the start (the file is empty)");
    // A second parse, done only after the strict one has failed, to get an offset for the message.
    QJsonParseError error;
    (void)QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error == QJsonParseError::NoError)
        return {};
    // Kept within the bytes so that first() below never gets a length out of range.
    const qsizetype offset = std::clamp<qsizetype>(error.offset, 0, bytes.size());
    const QByteArrayView before = bytes.first(offset);
    // On the first line lastIndexOf gives -1, which makes the line start 0. For "{", a line break,
    // two spaces and "ab" with offset 6, the line starts at 2, the line is 2 and the column 4 + 1
    // = 5.
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const qsizetype line = before.count('\n') + 1;
    // Decoded before counting, so a letter such as é, two bytes in UTF-8, moves the column by one.
    const qsizetype column = QString::fromUtf8(before.sliced(lineStart)).size() + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

} // namespace

EditRecipe EditRecipe::fromJSON(const JSONValue &value)
{
    EditRecipe recipe;
    // Starts from an empty Path, so member paths begin at the top level. If a member is refused,
    // the exception leaves and the half-filled recipe is dropped.
    recipe_fields::read(value, recipe_fields::Path{}, recipe);
    return recipe;
}

EditRecipe EditRecipe::fromProjectFile(QByteArrayView bytes)
{
    // A file of exactly the limit is accepted. The test stands here too because bytes can come in
    // without readProjectFile, and it catches the extra byte which that function may read.
    if (bytes.size() > kLargestProjectFileBytes)
        throw EditRecipeError::tooLarge();
    JSONValue value;
    try {
        value = JSONValue::parse(bytes);
    } catch (const JSONDecodeError &) {
        throw EditRecipeError::notJSON(whereJSONReadingStops(bytes));
    }
    return fromJSON(value);
}

JSONValue EditRecipe::Overlay::toJSON() const
{
    // The path starts at the overlay itself, so an error names "start" and not
    // "overlays[0].start".
    return recipe_fields::write(*this, recipe_fields::Path{});
}

JSONValue EditRecipe::toJSON() const
{
    return recipe_fields::write(*this, recipe_fields::Path{});
}

QByteArray EditRecipe::projectFileBytes() const
{
    const JSONValue value = toJSON();
    try {
        return json::write(value, true);
    } catch (const JSONEncodeError &) {
        // toJSON refuses non-finite numbers first, naming the member; this only guards the writer's own check.
        throw EditRecipeError::notFinite(QString());
    }
}

EditRecipe EditRecipe::readProjectFile(const QString &path)
{
    // Opened without waiting and looked at before a byte is read: a FIFO or a device named as the project would
    // otherwise block the open or the read for good. Only a regular file (a link to one included) is read.
    const QByteArray local = QFile::encodeName(path);
    // O_NONBLOCK is what keeps the open of a FIFO from waiting for a writer. An empty path is not
    // opened at all and is reported below as a file that does not exist.
    const int descriptor = path.isEmpty() ? -1 : ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        throw EditRecipeError::fileNotRead(qt_error_string(path.isEmpty() ? ENOENT : errno));
    struct stat status {};
    // Asks the open descriptor, not the path, so the file that is checked is the very one that is
    // read, even if the name is given to another file in between.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw EditRecipeError::fileNotRead(QStringLiteral("it is not a regular file."));
    }
    // Non-blocking mode was needed only for the open, so the flag is taken off again and the
    // others kept. If the flags cannot be read, reading goes on with them as they are.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    QFile file;
    // On success the QFile owns the descriptor and closes it on every way out, exceptions
    // included. On failure it has not taken it over, so it is closed by hand.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw EditRecipeError::fileNotRead(file.errorString());
    }
    // Refused before reading: the size the file claims, then at most one byte more than the limit (a file that
    // grows while it is read is still caught).
    if (file.size() > kLargestProjectFileBytes)
        throw EditRecipeError::tooLarge();
    // If the file grew past the limit after the size check, this yields limit + 1 bytes and
    // fromProjectFile refuses them as too large.
    const QByteArray bytes = file.read(kLargestProjectFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw EditRecipeError::fileNotRead(file.errorString());
    try {
        return fromProjectFile(bytes);
    } catch (const EditRecipeError &error) {
        // Only these two cases word their message with a file name; the others, such as tooLarge,
        // go on unchanged.
        if (error.errorCase() != EditRecipeError::Case::notJSON
            && error.errorCase() != EditRecipeError::Case::invalidMember)
            throw;
        throw error.inFile(QFileInfo(path).fileName());
    }
}

void EditRecipe::writeProjectFile(const QString &path) const
{
    // Made in full before the disk is touched, so a recipe with a number that cannot be written
    // throws here and leaves the existing file alone.
    const QByteArray bytes = projectFileBytes();
    // The folder decides the access: in an owner-only folder the file is written owner-only too,
    // and elsewhere `asBefore` is asked for.
    const keptfiles::Access access = isOwnerOnlyFolder(QFileInfo(path).absolutePath()) ? keptfiles::Access::ownerOnly
                                                                                         : keptfiles::Access::asBefore;
    // A returned text means failure and becomes the detail of the error; an empty optional means
    // the file was replaced.
    if (const std::optional<QString> failure = keptfiles::replace(path, bytes, access))
        throw EditRecipeError::fileNotWritten(*failure);
}

} // namespace tessary
