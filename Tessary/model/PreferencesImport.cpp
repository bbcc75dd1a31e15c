/*
 * Takes over a few settings from a property list file left in a folder, at most once per target.
 * importPreferencesOnce() opens and checks the file, reads it up to a size cap and hands the bytes
 * to the XML reader; keys that are on the fixed list and new to the target are then stored. A
 * marker in the target records that an import completed. Except for a file that fails the
 * ownership and type checks, the file is deleted on the way out, whether it was used or not.
 */
#include "Tessary/model/PreferencesImport.h"

#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMigration, "tessary.migration")

namespace tessary {

namespace {

constexpr qint64 kMaximumAgeSeconds = 86'400;
constexpr qint64 kMaximumFileBytes = 256 * 1024;

// The reader's position tells the caller what happened on failure: a number that does not parse
// has been read to its end tag, while an unknown kind is still on its start tag.
std::optional<QVariant> readScalar(QXmlStreamReader &xml)
{
    const QStringView name = xml.name();
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool value = name == QLatin1String("true");
        xml.skipCurrentElement();
        return QVariant(value);
    }
    if (name == QLatin1String("string"))
        return QVariant(xml.readElementText());
    if (name == QLatin1String("integer")) {
        bool ok = false;
        const qlonglong value = xml.readElementText().trimmed().toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
    }
    if (name == QLatin1String("real")) {
        bool ok = false;
        const double value = xml.readElementText().trimmed().toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
    }
    return std::nullopt;
}

// Reads the value element the reader stands on; none for kinds that are not taken (the element is skipped).
std::optional<QVariant> readValue(QXmlStreamReader &xml)
{
    if (xml.name() == QLatin1String("array")) {
        QVariantList list;
        bool readable = true;
        while (xml.readNextStartElement()) {
            if (auto element = readScalar(xml))
                list.append(*element);
            else {
                // One unreadable element refuses the whole list, but the loop goes on so that the
                // reader still ends on the array's end tag.
                readable = false;
                // Skipping is right only from a start tag. After a bad integer such as "12x" the
                // reader is already on the end tag, and a skip from there would swallow the rest
                // of the array.
                if (!xml.isEndElement())
                    xml.skipCurrentElement();
            }
        }
        return readable ? std::optional<QVariant>(QVariant(list)) : std::nullopt;
    }
    if (auto scalar = readScalar(xml))
        return scalar;
    if (!xml.isEndElement())
        xml.skipCurrentElement();
    return std::nullopt;
}

void removeFile(const QString &path)
{
    QFile::remove(path);
}

} // namespace

const QStringList &importablePreferenceKeys()
{
    static const QStringList keys{
        QStringLiteral("AppleLanguages"),
        QStringLiteral("defaults.model.Image"),
        QStringLiteral("defaults.model.Music"),
        QStringLiteral("defaults.model.Speech"),
        QStringLiteral("defaults.model.Video"),
        QStringLiteral("library.favorites"),
        QStringLiteral("library.hidden"),
        QStringLiteral("notify.ready"),
    };
    return keys;
}

std::optional<std::map<QString, QVariant>> readPreferencesPropertyList(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dict"))
        return std::nullopt;
    std::map<QString, QVariant> entries;
    // Keys and values alternate, so each round reads two elements. A value of a kind not taken
    // drops just its key; a key given twice keeps the later readable value.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            return std::nullopt;
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement())
            return std::nullopt;
        if (auto value = readValue(xml))
            entries.insert_or_assign(key, *value);
    }
    // Text that breaks off also ends the loop above, just as the closing tag does. Only this check
    // tells them apart and keeps half a list from being returned.
    if (xml.hasError())
        return std::nullopt;
    return entries;
}

QStringList importPreferencesOnce(Defaults &target, const QString &folder, const QDateTime &now)
{
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(QLatin1String(kPreferencesImportFileName));
    // Anything in Downloads may have been put there by a web page or another program: open it once without
    // following a link, decide on what that open handle is (a plain file of this user), and read through the
    // same handle, so the file cannot be swapped between the check and the read.
    const QByteArray nativePath = QFile::encodeName(path);
    const int descriptor = ::open(nativePath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // A missing file is the usual case and stays silent; a link (ELOOP) or a file without read
        // permission is worth a line in the log.
        if (errno == ELOOP || errno == EACCES)
            qCWarning(lcMigration) << "preferences hand-over file ignored: not a readable regular file of this user";
        return {};
    }
    struct stat status {};
    const bool described = ::fstat(descriptor, &status) == 0;
    if (!described || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) {
        ::close(descriptor);
        qCWarning(lcMigration) << "preferences hand-over file ignored: not a regular file of this user";
        return {};
    }
    if (target.boolean(QLatin1String(kPreferencesImportedKey))) {
        ::close(descriptor);
        removeFile(path);
        return {};
    }
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec, Qt::UTC);
    // The age is taken from the open handle. A file modified exactly 86,400 seconds before `now`
    // is still taken, one second older is deleted.
    if (modified.secsTo(now) > kMaximumAgeSeconds) {
        ::close(descriptor);
        removeFile(path);
        return {};
    }
    // At most the cap and one byte more: a longer file is refused whatever its size said when it was checked.
    QByteArray bytes;
    bool readable = true;
    char buffer[16 * 1024];
    // With full reads, 16 rounds reach exactly 262,144 bytes and the loop runs once more: a count
    // of 0 then accepts the file, while further bytes push the size over the cap and it is refused
    // below.
    while (bytes.size() <= kMaximumFileBytes) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            readable = false;
            break;
        }
        if (count == 0)
            break;
        bytes.append(buffer, count);
    }
    ::close(descriptor);
    std::optional<std::map<QString, QVariant>> entries;
    if (readable && bytes.size() <= kMaximumFileBytes)
        entries = readPreferencesPropertyList(bytes);
    // The marker stays unset here, so a later, readable file can still be imported.
    if (!entries) {
        removeFile(path);
        return {};
    }

    QStringList imported;
    for (const auto &[key, value] : *entries) {
        // A value the target already holds wins over the file's.
        if (!importablePreferenceKeys().contains(key) || target.contains(key))
            continue;
        target.setValue(key, value);
        imported.append(key);
    }
    // Set even when no key was taken. Marker and values are synced before the file is deleted; a
    // run that stops in between finds the marker next time and just deletes the file.
    target.setValue(QLatin1String(kPreferencesImportedKey), true);
    target.sync();
    qCInfo(lcMigration, "imported %lld settings from the build without the sandbox (%lld offered)",
        qlonglong(imported.size()), qlonglong(entries->size()));
    removeFile(path);
    return imported;
}

} // namespace tessary
