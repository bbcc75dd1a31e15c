/*
 * Keeps items in a hash keyed by service and account, with one mutex guarding the items, the call
 * counters and the errors set to be thrown. That mutex is not recursive, so a method holding it
 * must not call another one that locks.
 */
#include "Tessary/auth/InMemoryKeychainBackend.h"

#include <QMutexLocker>

namespace tessary {

std::optional<QByteArray> InMemoryKeychainBackend::read(const QString &service, const QString &account)
{
    QMutexLocker locker(&m_lock);
    // Counted before the failure check, so refused reads show up in calls() as well.
    ++m_calls.reads;
    // Throws a copy, so the stored error goes on failing later reads.
    if (m_readFailure)
        throw *m_readFailure;
    const auto found = m_items.constFind({service, account});
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

void InMemoryKeychainBackend::write(const QString &service, const QString &account, const QByteArray &data)
{
    QMutexLocker locker(&m_lock);
    ++m_calls.writes;
    // A refused write leaves the stored item as it was.
    if (m_writeFailure)
        throw *m_writeFailure;
    m_items.insert({service, account}, data);
}

void InMemoryKeychainBackend::remove(const QString &service, const QString &account)
{
    QMutexLocker locker(&m_lock);
    ++m_calls.removes;
    if (m_removeFailure)
        throw *m_removeFailure;
    m_items.remove({service, account});
}

InMemoryKeychainBackend::Calls InMemoryKeychainBackend::calls() const
{
    QMutexLocker locker(&m_lock);
    return m_calls;
}

// Ignores m_readFailure, so the data can be inspected while reads are set to fail.
std::optional<QByteArray> InMemoryKeychainBackend::item(const QString &service, const QString &account) const
{
    QMutexLocker locker(&m_lock);
    const auto found = m_items.constFind({service, account});
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

int InMemoryKeychainBackend::itemCount() const
{
    QMutexLocker locker(&m_lock);
    return int(m_items.size());
}

// Ignores m_writeFailure and replaces an item already stored under the same key.
void InMemoryKeychainBackend::setItem(const QString &service, const QString &account, const QByteArray &data)
{
    QMutexLocker locker(&m_lock);
    m_items.insert({service, account}, data);
}

void InMemoryKeychainBackend::failReads(std::optional<KeychainError> error)
{
    QMutexLocker locker(&m_lock);
    m_readFailure = std::move(error);
}

void InMemoryKeychainBackend::failWrites(std::optional<KeychainError> error)
{
    QMutexLocker locker(&m_lock);
    m_writeFailure = std::move(error);
}

void InMemoryKeychainBackend::failRemoves(std::optional<KeychainError> error)
{
    QMutexLocker locker(&m_lock);
    m_removeFailure = std::move(error);
}

} // namespace tessary
