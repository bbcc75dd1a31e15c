#include "Tessary/model/StoreFiles.h"

#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/platform/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace tessary {

LocalStoreError::LocalStoreError(Case which, QString description)
    : std::runtime_error(description.toStdString())
    , m_case(which)
    , m_description(std::move(description))
{
}

QString LocalStoreError::message() const
{
    return m_description;
}

namespace storefiles {


void writeBytes(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw LocalStoreError(LocalStoreError::Case::unwritable, file.errorString());
    // Narrowed before any byte is written, so the data is never readable by others even for a moment.
    if (ownerOnly)
        file.setPermissions(kOwnerOnlyFile);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw LocalStoreError(LocalStoreError::Case::unwritable, reason);
    }
    if (!file.commit())
        throw LocalStoreError(LocalStoreError::Case::unwritable, file.errorString());
    if (ownerOnly)
        QFile::setPermissions(path, kOwnerOnlyFile);
}

void writeJSON(const QString &path, const JSONValue &value, bool ownerOnly)
{
    QByteArray bytes;
    try {
        // The writer refuses what JSON cannot hold (NaN, infinities) before anything touches the file.
        bytes = json::write(value, true);
    } catch (const JSONEncodeError &error) {
        throw LocalStoreError(LocalStoreError::Case::unwritable, QString::fromUtf8(error.what()));
    }
    writeBytes(path, bytes, ownerOnly);
}

std::optional<QByteArray> readBytes(const QString &path, qsizetype room)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LocalStoreError(LocalStoreError::Case::unreadable, file.errorString());
    // Read into an allocation of the file's size and the room, and one byte more, so that a file that has not
    // changed since its size was taken is read with no copy; one that grows (or a pipe, of no size) grows it.
    QByteArray bytes;
    bytes.reserve(qsizetype(std::max<qint64>(file.size(), 0)) + room + 1);
    for (;;) {
        if (bytes.capacity() - bytes.size() <= room)
            bytes.reserve(bytes.size() * 2 + room + 4096);
        const qsizetype start = bytes.size();
        const qsizetype free = bytes.capacity() - start - room;
        bytes.resize(start + free);
        const qint64 read = file.read(bytes.data() + start, free);
        bytes.resize(start + qsizetype(std::max<qint64>(read, 0)));
        if (read < 0)
            throw LocalStoreError(LocalStoreError::Case::unreadable, file.errorString());
        if (read == 0)
            break;
    }
    return bytes;
}

std::optional<JSONValue> readJSON(const QString &path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    try {
        return JSONValue::parse(*bytes);
    } catch (const JSONDecodeError &error) {
        throw LocalStoreError(LocalStoreError::Case::undecodable,
            QStringLiteral("The data is not valid JSON (%1).").arg(QString::fromUtf8(error.what())));
    }
}


std::optional<QString> moveAside(const QString &path, const QDateTime &now)
{
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int attempt = 2; QFileInfo::exists(target); ++attempt)
        target = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(attempt);
    if (!QFile::rename(path, target)) {
        qCWarning(lcModel) << "could not move the unreadable file" << QFileInfo(path).fileName() << "aside";
        return std::nullopt;
    }
    qCWarning(lcModel) << "moved the unreadable file" << QFileInfo(path).fileName() << "to" << QFileInfo(target).fileName();
    return target;
}

} // namespace storefiles

} // namespace tessary
