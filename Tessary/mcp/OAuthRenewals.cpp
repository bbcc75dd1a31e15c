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
    if (entry.running.isValid() && !entry.running.isFinished() && entry.runningFrom == from)
        return entry.running;
    entry.runningFrom = from;
    entry.running = SharedTask<MCPOAuthCredential>::start(
        [this, account, from, renew = std::move(renew)] { return run(account, from, renew); });
    return entry.running;
}

QCoro::Task<MCPOAuthCredential> OAuthRenewals::run(QString account, QByteArray from, Renew renew)
{
    MCPOAuthCredential renewed = co_await renew();
    Entry &entry = m_entries[account];
    // Whatever was replaced before stays replaced: an older credential is older than the newest too.
    entry.replaced.insert(from);
    entry.replaced.remove(digest(renewed.accessToken));
    entry.newest = renewed;
    co_return renewed;
}

} // namespace tessary
