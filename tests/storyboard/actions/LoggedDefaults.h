#pragma once

// Defaults that write every save and sync into a call log shared with the scripted tools, so a test sees a receipt
// stored before the request it protects; the sync can be told to fail.
#include "Tessary/platform/Defaults.h"

#include <QStringList>

namespace tessary::test {

class LoggedDefaults final : public Defaults {
public:
    explicit LoggedDefaults(QStringList &log) : m_log(log) {}
    QVariant value(const QString &key, const QVariant &fallback) const override { return m_store.value(key, fallback); }
    void setValue(const QString &key, const QVariant &value) override
    {
        m_log.append(QStringLiteral("save ") + QString::fromUtf8(value.toByteArray()));
        m_store.setValue(key, value);
    }
    void remove(const QString &key) override { m_store.remove(key); }
    bool contains(const QString &key) const override { return m_store.contains(key); }
    QStringList keys() const override { return m_store.keys(); }
    bool sync() override
    {
        m_log.append(QStringLiteral("sync"));
        return !failSync;
    }
    bool failSync = false;

private:
    QStringList &m_log;
    MemoryDefaults m_store;
};

} // namespace tessary::test
