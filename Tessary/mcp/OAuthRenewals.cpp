/*
 * Keeps, for each account, the newest credential, the digests of the tokens it replaced and the
 * renewal last started. renewal() joins or starts a task, and run() passes its result to record(),
 * as noteReplaced() does for a replacement made elsewhere. newerThan() then answers from what was
 * recorded.
 */
#include "Tessary/mcp/OAuthRenewals.h"

#include <QCryptographicHash>

namespace tessary {

QByteArray OAuthRenewals::digest(const QString &accessToken)
{
    return QCryptographicHash::hash(accessToken.toUtf8(), QCryptographicHash::Sha256);
}

std::optional<MCPOAuthCredential> OAuthRenewals::newerThan(const QString &account, const MCPOAuthCredential &oauth) const
{
    const auto entry = m_entries.constFind(account);
    if (entry == m_entries.cend() || !entry->newest || !entry->replaced.contains(digest(oauth.accessToken)))
        return std::nullopt;
    return entry->newest;
}

SharedTask<MCPOAuthCredential> OAuthRenewals::renewal(const QString &account, const MCPOAuthCredential &oauth, Renew renew)
{
    Entry &entry = m_entries[account];
    const QByteArray from = digest(oauth.accessToken);
    // Joining needs the same starting token; a finished renewal is not reused, so asking again
    // starts another.
    if (entry.running.isValid() && !entry.running.isFinished() && entry.runningFrom == from)
        return entry.running;
    entry.runningFrom = from;
    entry.running = SharedTask<MCPOAuthCredential>::start(
        [this, account, from, renew = std::move(renew)] { return run(account, from, renew); });
    return entry.running;
}

// The account and digest are taken by value since the coroutine outlives the caller's references.
// If `renew` throws, nothing is recorded and the earlier newest credential stays.
QCoro::Task<MCPOAuthCredential> OAuthRenewals::run(QString account, QByteArray from, Renew renew)
{
    MCPOAuthCredential renewed = co_await renew();
    record(account, from, renewed);
    co_return renewed;
}

void OAuthRenewals::noteReplaced(const QString &account, const MCPOAuthCredential &older, const MCPOAuthCredential &newer)
{
    record(account, digest(older.accessToken), newer);
}

void OAuthRenewals::record(const QString &account, const QByteArray &replaced, const MCPOAuthCredential &newest)
{
    Entry &entry = m_entries[account];
    // Whatever was replaced before stays replaced: an older credential is older than the newest too.
    entry.replaced.insert(replaced);
    // After A to B and B to C, `replaced` holds A and B, and both lead to C. The newest token must
    // not be in the set, or newerThan() would offer its holder the same credential again; removing
    // after inserting also covers a renewal that returns an unchanged token.
    entry.replaced.remove(digest(newest.accessToken));
    entry.newest = newest;
}

} // namespace tessary
