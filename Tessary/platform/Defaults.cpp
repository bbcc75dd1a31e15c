#include "Tessary/platform/Defaults.h"

#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/OwnerOnlyFiles.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <utility>

namespace tessary {

namespace {

QString standardDefaultsPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(AppInfo::current().bundleId + QStringLiteral("/defaults.ini"));
}

QString storedKey(const QString &key)
{
    QString stored = key;
    stored.replace(u'%', QStringLiteral("%25")).replace(u'/', QStringLiteral("%2F")).replace(u'\\', QStringLiteral("%5C"));
    return stored;
}

QString readKey(const QString &stored)
{
    // One pass, so that an escaped "%" never joins the characters after it into another escape.
    QString key;
    key.reserve(stored.size());
    for (qsizetype at = 0; at < stored.size(); ++at) {
        const QStringView rest = QStringView(stored).mid(at, 3);
        if (rest == u"%25" || rest == u"%2F" || rest == u"%5C") {
            key.append(rest == u"%25" ? u'%' : rest == u"%2F" ? u'/' : u'\\');
            at += 2;
        } else {
            key.append(stored.at(at));
        }
    }
    return key;
}

// Far above what the settings hold (the provider list included).
constexpr qint64 kLargestDefaultsFileBytes = qint64(4) * 1024 * 1024;

// QSettings opens and reads whatever is at its path, and its save writes through a link: a FIFO there would block
// the start, a link to a device would be read without end, and the save would replace the link's target. Anything
// but a regular file of a sensible size is moved aside before QSettings sees the path, and the settings start
// empty.
void setAsideWhatIsNotASettingsFile(const QString &path)
{
    const keptfiles::ReadResult read = keptfiles::read(path, kLargestDefaultsFileBytes);
    if (read.outcome != keptfiles::ReadResult::Outcome::unreadable)
        return;
    const std::optional<QString> aside =
        keptfiles::moveAside(path, keptfiles::setAsideStamp(QDateTime::currentDateTimeUtc()));
    qCWarning(lcApp) << "the settings file" << QFileInfo(path).fileName() << "was unreadable:" << read.failure
                     << "moved to" << aside.value_or(QStringLiteral("(nowhere)"));
}

// Swallows the update QSettings posts to itself after a change (on which it would write the file) while the store's
// writes are held; the hold's end writes instead.
class HeldUpdates final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return held && event->type() == QEvent::UpdateRequest ? true : QObject::eventFilter(watched, event);
    }
    bool held = false;
};

} // namespace

SettingsDefaults::SettingsDefaults()
    : SettingsDefaults(standardDefaultsPath())
{
}

SettingsDefaults::SettingsDefaults(const QString &filePath)
{
    // The store holds the provider list, whose custom header values may be keys: its folder is the person's
    // alone and so is the file. Earlier builds left both readable to others; that is repaired here, at start.
    const QString folder = QFileInfo(filePath).absolutePath();
    if (QFileInfo(folder).isDir())
        QFile::setPermissions(folder, kOwnerOnlyFolder);
    else
        makeOwnerOnlyFolder(folder);
    setAsideWhatIsNotASettingsFile(filePath);
    applyOwnerOnly(filePath);
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

SettingsDefaults::~SettingsDefaults()
{
    if (m_holds > 0) {
        m_holds = 1;
        releaseWrites();
    }
}

void SettingsDefaults::holdWrites()
{
    if (m_holds++ > 0)
        return;
    if (!m_heldUpdates) {
        auto filter = std::make_unique<HeldUpdates>();
        m_settings->installEventFilter(filter.get());
        m_heldUpdates = std::move(filter);
    }
    static_cast<HeldUpdates *>(m_heldUpdates.get())->held = true;
}

void SettingsDefaults::releaseWrites()
{
    if (m_holds == 0 || --m_holds > 0)
        return;
    static_cast<HeldUpdates *>(m_heldUpdates.get())->held = false;
    if (std::exchange(m_writeHeld, false))
        writeOwnerOnly();
}

QVariant SettingsDefaults::value(const QString &key, const QVariant &fallback) const
{
    return m_settings->value(storedKey(key), fallback);
}

void SettingsDefaults::setValue(const QString &key, const QVariant &value)
{
    const QString stored = storedKey(key);
    // What is kept already is not written again: each write replaces the file and waits for the disk, and the
    // start sets several values to what they were.
    if (m_settings->contains(stored) && m_settings->value(stored) == value)
        return;
    m_settings->setValue(stored, value);
    writeOwnerOnly();
}

void SettingsDefaults::remove(const QString &key)
{
    const QString stored = storedKey(key);
    if (!m_settings->contains(stored))
        return;
    m_settings->remove(stored);
    writeOwnerOnly();
}

void SettingsDefaults::writeOwnerOnly()
{
    if (m_holds > 0) {
        m_writeHeld = true;
        return;
    }
    // Written at once rather than on a later turn, so the new file (a fresh replacement each time) is narrowed
    // before anything else can open it by its name for long.
    m_settings->sync();
    applyOwnerOnly(m_settings->fileName());
}

bool SettingsDefaults::contains(const QString &key) const
{
    return m_settings->contains(storedKey(key));
}

QStringList SettingsDefaults::keys() const
{
    QStringList keys = m_settings->allKeys();
    for (QString &key : keys)
        key = readKey(key);
    return keys;
}

bool SettingsDefaults::sync()
{
    writeOwnerOnly();
    return m_settings->status() == QSettings::NoError;
}

QString SettingsDefaults::filePath() const
{
    return m_settings->fileName();
}

QVariant MemoryDefaults::value(const QString &key, const QVariant &fallback) const
{
    return m_values.value(key, fallback);
}

void MemoryDefaults::setValue(const QString &key, const QVariant &value)
{
    m_values.insert(key, value);
}

void MemoryDefaults::remove(const QString &key)
{
    m_values.remove(key);
}

bool MemoryDefaults::contains(const QString &key) const
{
    return m_values.contains(key);
}

QStringList MemoryDefaults::keys() const
{
    return m_values.keys();
}

} // namespace tessary
