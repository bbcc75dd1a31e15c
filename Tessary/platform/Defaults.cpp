#include "Tessary/platform/Defaults.h"

#include "Tessary/platform/AppInfo.h"
#include "Tessary/platform/KeptFiles.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUuid>

#include <atomic>
#include <cstdio>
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

// Changes by stored key: the value set, or none for a key removed.
using Changes = QMap<QString, std::optional<QVariant>>;

// Writes `changes` into the settings file at `path`, merged into what the file holds by then, as QSettings writes
// its own: under the lock file QSettings takes for every write of that file, so that this write and theirs (of
// this process or another) never cross. The settings are read and written through a copy beside the file, which
// is then renamed over it: a QSettings over the file's own path would share this process's settings of that file
// in memory, and every read of them would wait for as long as the disk takes to write.
bool writeChanges(const QString &path, const Changes &changes)
{
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.lock()) {
        qCWarning(lcApp) << "the settings file" << QFileInfo(path).fileName() << "could not be locked for a write";
        return false;
    }
    const keptfiles::ReadResult stored = keptfiles::read(path, kLargestDefaultsFileBytes);
    if (stored.outcome == keptfiles::ReadResult::Outcome::unreadable) {
        qCWarning(lcApp) << "the settings file" << QFileInfo(path).fileName() << "was unreadable:" << stored.failure;
        return false;
    }
    const QString copy = path + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".writing");
    bool written = false;
    {
        // Synced to disk by the settings' own write below.
        QFile file(copy);
        written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile)
            && file.write(stored.bytes) == stored.bytes.size();
    }
    if (written) {
        QSettings settings(copy, QSettings::IniFormat);
        for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
            if (change.value())
                settings.setValue(change.key(), *change.value());
            else
                settings.remove(change.key());
        }
        settings.sync();
        written = settings.status() == QSettings::NoError;
    }
    if (written) {
        applyOwnerOnly(copy);
        written = std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0;
    }
    if (!written) {
        qCWarning(lcApp) << "the settings file" << QFileInfo(path).fileName() << "could not be written";
        QFile::remove(copy);
    }
    return written;
}

} // namespace

SettingsDefaults::SettingsDefaults()
    : SettingsDefaults(standardDefaultsPath())
{
}

struct SettingsDefaults::Writes {
    // Read before the settings object. Each is in the file once the last write started has ended well (every write
    // takes all of them); the settings object is given them before it next writes.
    Changes unwritten;
    // One thread: the writes reach the file in the order they were started.
    QThreadPool writer;
    struct Outcome {
        std::atomic<bool> ended = false;
        bool written = false;
    };
    std::shared_ptr<Outcome> last;

    Writes() { writer.setMaxThreadCount(1); }
};

SettingsDefaults::SettingsDefaults(const QString &filePath)
    : m_writes(std::make_unique<Writes>())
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
    if (!m_writes->unwritten.isEmpty())
        (void)sync();
}

void SettingsDefaults::holdWrites()
{
    ++m_holds;
}

void SettingsDefaults::releaseWrites()
{
    if (m_holds == 0 || --m_holds > 0)
        return;
    if (!m_writes->unwritten.isEmpty())
        startWriting();
}

void SettingsDefaults::startWriting()
{
    auto outcome = std::make_shared<Writes::Outcome>();
    m_writes->last = outcome;
    m_writes->writer.start([path = m_settings->fileName(), changes = m_writes->unwritten, outcome] {
        outcome->written = writeChanges(path, changes);
        outcome->ended.store(true, std::memory_order_release);
    });
}

bool SettingsDefaults::writing() const
{
    return m_writes->last && !m_writes->last->ended.load(std::memory_order_acquire);
}

void SettingsDefaults::takeUnwritten()
{
    const Changes changes = std::exchange(m_writes->unwritten, {});
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        if (change.value())
            m_settings->setValue(change.key(), *change.value());
        else
            m_settings->remove(change.key());
    }
}

std::optional<QVariant> SettingsDefaults::current(const QString &stored) const
{
    if (const auto change = m_writes->unwritten.constFind(stored); change != m_writes->unwritten.cend())
        return change.value();
    if (!m_settings->contains(stored))
        return std::nullopt;
    return m_settings->value(stored);
}

QVariant SettingsDefaults::value(const QString &key, const QVariant &fallback) const
{
    const QString stored = storedKey(key);
    if (const auto change = m_writes->unwritten.constFind(stored); change != m_writes->unwritten.cend())
        return change.value().value_or(fallback);
    return m_settings->value(stored, fallback);
}

void SettingsDefaults::setValue(const QString &key, const QVariant &value)
{
    const QString stored = storedKey(key);
    // What is kept already is not written again: each write replaces the file and waits for the disk, and the
    // start sets several values to what they were.
    if (const std::optional<QVariant> now = current(stored); now && *now == value)
        return;
    change(stored, value);
}

void SettingsDefaults::remove(const QString &key)
{
    const QString stored = storedKey(key);
    if (!current(stored))
        return;
    change(stored, std::nullopt);
}

void SettingsDefaults::change(const QString &stored, std::optional<QVariant> value)
{
    // Held, or behind a write still under way: the change joins the unwritten ones and follows them to the file.
    if (m_holds > 0 || writing()) {
        m_writes->unwritten.insert(stored, std::move(value));
        if (m_holds == 0)
            startWriting();
        return;
    }
    // The writer is done: the settings object takes what it wrote (or failed to write) and writes it with this.
    takeUnwritten();
    if (value)
        m_settings->setValue(stored, *value);
    else
        m_settings->remove(stored);
    writeOwnerOnly();
}

void SettingsDefaults::writeOwnerOnly()
{
    // Written at once rather than on a later turn, so the new file (a fresh replacement each time) is narrowed
    // before anything else can open it by its name for long.
    m_settings->sync();
    applyOwnerOnly(m_settings->fileName());
}

bool SettingsDefaults::contains(const QString &key) const
{
    const QString stored = storedKey(key);
    if (const auto change = m_writes->unwritten.constFind(stored); change != m_writes->unwritten.cend())
        return change.value().has_value();
    return m_settings->contains(stored);
}

QStringList SettingsDefaults::keys() const
{
    QStringList stored = m_settings->allKeys();
    for (auto change = m_writes->unwritten.cbegin(); change != m_writes->unwritten.cend(); ++change) {
        if (!change.value())
            stored.removeAll(change.key());
        else if (!stored.contains(change.key()))
            stored.append(change.key());
    }
    for (QString &key : stored)
        key = readKey(key);
    return stored;
}

bool SettingsDefaults::sync()
{
    // Nothing is written while held.
    if (m_holds > 0)
        return m_settings->status() == QSettings::NoError;
    if (!m_writes->unwritten.isEmpty()) {
        m_writes->writer.waitForDone();
        if (m_writes->last && m_writes->last->written)
            return m_settings->status() == QSettings::NoError;
        // What the writer could not write is written here, where its outcome is reported.
        takeUnwritten();
    }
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
