#include "Tessary/platform/Defaults.h"

#include "Tessary/platform/AppInfo.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace tessary {

namespace {

QString standardDefaultsPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(AppInfo::current().bundleId + QStringLiteral("/defaults.ini"));
}

} // namespace

SettingsDefaults::SettingsDefaults()
    : SettingsDefaults(standardDefaultsPath())
{
}

SettingsDefaults::SettingsDefaults(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

SettingsDefaults::~SettingsDefaults() = default;

QVariant SettingsDefaults::value(const QString &key, const QVariant &fallback) const
{
    return m_settings->value(key, fallback);
}

void SettingsDefaults::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
}

void SettingsDefaults::remove(const QString &key)
{
    m_settings->remove(key);
}

bool SettingsDefaults::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QStringList SettingsDefaults::keys() const
{
    return m_settings->allKeys();
}

void SettingsDefaults::sync()
{
    m_settings->sync();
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
