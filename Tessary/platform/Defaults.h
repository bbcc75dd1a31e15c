#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace tessary {

// The user defaults: small choices and state under dotted keys ("tessary.providers", "notify.ready").
// One instance is injected into whatever needs it; tests give each case a store of its own.
class Defaults {
public:
    virtual ~Defaults() = default;

    [[nodiscard]] virtual QVariant value(const QString &key, const QVariant &fallback = {}) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    [[nodiscard]] virtual bool contains(const QString &key) const = 0;
    [[nodiscard]] virtual QStringList keys() const = 0;
    // Writes pending changes to permanent storage; false when they could not be written.
    virtual bool sync() = 0;
    // While held, what is set or removed is read back at once but written to storage only when the last hold is let
    // go, together and off the calling thread (the program's start holds its writes until its first frame is
    // painted); sync() waits for that write. A store that is not written anywhere ignores both.
    virtual void holdWrites() {}
    virtual void releaseWrites() {}

    [[nodiscard]] QString string(const QString &key) const { return value(key).toString(); }
    [[nodiscard]] bool boolean(const QString &key, bool fallback = false) const { return value(key, fallback).toBool(); }
    [[nodiscard]] QByteArray data(const QString &key) const { return value(key).toByteArray(); }
};

// Defaults kept in an INI file through QSettings. Keys may hold any text (receipt keys carry server ids): "%", "/"
// and "\\", which QSettings would read as group separators, are stored percent-escaped, so different keys never
// meet; keys without them are stored as written.
class SettingsDefaults final : public Defaults {
public:
    // The standard store of the program: `<config>/<bundle id>/defaults.ini`. The folder is made (or narrowed
    // to) 0700 and the file kept 0600 after every write.
    SettingsDefaults();
    // A store in the given file (tests use a temporary one).
    explicit SettingsDefaults(const QString &filePath);
    ~SettingsDefaults() override;

    [[nodiscard]] QVariant value(const QString &key, const QVariant &fallback = {}) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    [[nodiscard]] bool contains(const QString &key) const override;
    [[nodiscard]] QStringList keys() const override;
    // Waits for a write of the held changes still under way; what it could not write is written here.
    bool sync() override;
    // The hold's end hands what was held to the store's writer thread, which writes it into the file (merged into
    // what the file holds then, atomically, owner-only). What is set or removed while that write is under way
    // follows it to the file, in order, the same way. What was held, and what the writer still has, is written
    // before the store goes.
    void holdWrites() override;
    void releaseWrites() override;

    [[nodiscard]] QString filePath() const;

private:
    struct Writes;

    [[nodiscard]] std::optional<QVariant> current(const QString &stored) const;
    void change(const QString &stored, std::optional<QVariant> value);
    void startWriting();
    [[nodiscard]] bool writing() const;
    void takeUnwritten();
    void writeOwnerOnly();

    std::unique_ptr<QSettings> m_settings;
    // The changes the settings object has not been given, and the writer that takes them to the file.
    std::unique_ptr<Writes> m_writes;
    int m_holds = 0;
};

// Defaults held in memory only.
class MemoryDefaults final : public Defaults {
public:
    [[nodiscard]] QVariant value(const QString &key, const QVariant &fallback = {}) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    [[nodiscard]] bool contains(const QString &key) const override;
    [[nodiscard]] QStringList keys() const override;
    bool sync() override { return true; }

private:
    QVariantMap m_values;
};

} // namespace tessary
