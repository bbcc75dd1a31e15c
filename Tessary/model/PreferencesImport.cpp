#include "Tessary/model/PreferencesImport.h"

#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcMigration, "tessary.migration")

namespace tessary {

namespace {

constexpr qint64 kMaximumAgeSeconds = 86'400;
constexpr qint64 kMaximumFileBytes = 256 * 1024;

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
                readable = false;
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
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            return std::nullopt;
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement())
            return std::nullopt;
        if (auto value = readValue(xml))
            entries.insert_or_assign(key, *value);
    }
    if (xml.hasError())
        return std::nullopt;
    return entries;
}

QStringList importPreferencesOnce(Defaults &target, const QString &folder, const QDateTime &now)
{
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(QLatin1String(kPreferencesImportFileName));
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    // Anything in Downloads may have been put there by a web page or another program: read only a plain file
    // of this user, and leave anything else alone.
    if (info.isSymLink() || !info.isFile() || info.ownerId() != ::getuid()) {
        qCWarning(lcMigration) << "preferences hand-over file ignored: not a regular file of this user";
        return {};
    }
    if (target.boolean(QLatin1String(kPreferencesImportedKey))) {
        removeFile(path);
        return {};
    }
    const QDateTime modified = info.lastModified();
    if (modified.isValid() && modified.secsTo(now) > kMaximumAgeSeconds) {
        removeFile(path);
        return {};
    }
    std::optional<std::map<QString, QVariant>> entries;
    if (info.size() <= kMaximumFileBytes) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            entries = readPreferencesPropertyList(file.readAll());
    }
    if (!entries) {
        removeFile(path);
        return {};
    }

    QStringList imported;
    for (const auto &[key, value] : *entries) {
        if (!importablePreferenceKeys().contains(key) || target.contains(key))
            continue;
        target.setValue(key, value);
        imported.append(key);
    }
    target.setValue(QLatin1String(kPreferencesImportedKey), true);
    target.sync();
    qCInfo(lcMigration, "imported %lld settings from the build without the sandbox (%lld offered)",
        qlonglong(imported.size()), qlonglong(entries->size()));
    removeFile(path);
    return imported;
}

} // namespace tessary
