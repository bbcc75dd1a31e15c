/*
 * Moves the stores' data between memory and disk through keptfiles and turns the failures it meets
 * there into LocalStoreError, whose case tells reading, decoding and writing apart. The JSON
 * functions sit on the byte functions: writeJSON encodes first and hands the result to writeBytes,
 * readJSON parses what readBytes returned. A missing file comes back as an empty optional and not
 * as an error, so a caller can tell a first start from a damaged store.
 */
#include "Tessary/model/StoreFiles.h"

#include "Tessary/mcp/JSONBackends.h"
#include "Tessary/platform/Logging.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace tessary {

// The base class is built first, so the text is copied for what() before the last initialiser
// moves it into the member.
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

QString LocalStoreError::personMessage() const
{
    if (m_case != Case::unwritable)
        return m_description;
    // The files' writer names a refusal by the system's text of its error number.
    const auto named = [this](std::initializer_list<int> errors) {
        // The whole description must equal the system's text for one of the numbers. With ENOSPC's
        // text the first test below succeeds; a description with anything added to that text
        // matches none of them and reaches the last return.
        return std::any_of(errors.begin(), errors.end(),
            [this](int error) { return m_description == qt_error_string(error); });
    };
    if (named({ENOSPC, EDQUOT}))
        return QStringLiteral("the disk is full");
    if (named({EROFS}))
        return QStringLiteral("the disk is read-only");
    if (named({EACCES, EPERM}))
        return QStringLiteral("the data folder may not be written to");
    if (named({EFBIG, EIO, EISDIR, ENOTDIR, ENOENT, EEXIST, EBADF, EBUSY, EMFILE, ENFILE, ENAMETOOLONG, ELOOP, EXDEV}))
        return QStringLiteral("the disk refused the save");
    // Not the disk's refusal (content JSON cannot hold): said as it is.
    return m_description;
}

namespace storefiles {


void writeBytes(const QString &path, const QByteArray &bytes, bool ownerOnly, keptfiles::Check check)
{
    if (const std::optional<QString> failure = keptfiles::replace(path, bytes,
            ownerOnly ? keptfiles::Access::ownerOnly : keptfiles::Access::asBefore, check)) {
        throw LocalStoreError(LocalStoreError::Case::unwritable, *failure);
    }
}

void writeJSON(const QString &path, const JSONValue &value, bool ownerOnly, keptfiles::Check check)
{
    QByteArray bytes;
    try {
        // The writer refuses what JSON cannot hold (NaN, infinities) before anything touches the file.
        bytes = json::write(value, true);
    } catch (const JSONEncodeError &error) {
        // Rethrown as unwritable, so a caller handles one exception type whether encoding or
        // writing failed.
        throw LocalStoreError(LocalStoreError::Case::unwritable, QString::fromUtf8(error.what()));
    }
    writeBytes(path, bytes, ownerOnly, check);
}

std::optional<QByteArray> readBytes(const QString &path, qint64 limit, qsizetype room)
{
    keptfiles::ReadResult result = keptfiles::read(path, limit, room);
    switch (result.outcome) {
    case keptfiles::ReadResult::Outcome::missing:
        return std::nullopt;
    case keptfiles::ReadResult::Outcome::unreadable:
        throw LocalStoreError(LocalStoreError::Case::unreadable, result.failure);
    case keptfiles::ReadResult::Outcome::read:
        break;
    }
    // The bytes are a member of the result and would be copied here without the explicit move.
    return std::move(result.bytes);
}

std::optional<JSONValue> readJSON(const QString &path, qint64 limit)
{
    // Only a missing file gives none: an empty one still holds a value and goes to the parser.
    const std::optional<QByteArray> bytes = readBytes(path, limit);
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
    const std::optional<QString> target =
        keptfiles::moveAside(path, keptfiles::setAsideStamp(now));
    // A failed move is logged and reported by the empty return, not thrown. The log lines name the
    // files without their folder.
    if (!target) {
        qCWarning(lcModel) << "could not move the unreadable file" << QFileInfo(path).fileName() << "aside";
        return std::nullopt;
    }
    qCWarning(lcModel) << "moved the unreadable file" << QFileInfo(path).fileName() << "to" << QFileInfo(*target).fileName();
    return target;
}

} // namespace storefiles

} // namespace tessary
