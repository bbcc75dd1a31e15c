#pragma once

#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/platform/async/SharedTask.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace tessary {

// The renewals of stored OAuth credentials, shared by the MCP clients that are given the same instance (every
// client of the program) and keyed by keychain account. Two clients of one provider that both find their token expiring run one refresh grant between them
// (servers that see a refresh token used twice may revoke the whole grant), a client still holding a credential
// that another one has renewed takes the renewed one without a grant of its own, and a credential that was renewed
// is never stored again over its successor. Main thread only. Tokens are kept only as digests.
class OAuthRenewals {
public:
    using Renew = std::function<QCoro::Task<MCPOAuthCredential>()>;

    // The newest credential renewed under `account` in this run, when `oauth` is one that a renewal replaced
    // (directly or through later renewals); none otherwise.
    [[nodiscard]] std::optional<MCPOAuthCredential> newerThan(const QString &account, const MCPOAuthCredential &oauth) const;
    // The renewal of `oauth` under `account`: the one under way when there is one, otherwise a new one made by
    // `renew`. It runs to its end whoever stops waiting for it; on success its credential becomes the newest.
    [[nodiscard]] SharedTask<MCPOAuthCredential> renewal(const QString &account, const MCPOAuthCredential &oauth, Renew renew);

    // Records that `newer` took the place of `older` under `account` without a renewal (a new sign-in).
    void noteReplaced(const QString &account, const MCPOAuthCredential &older, const MCPOAuthCredential &newer);

private:
    struct Entry {
        QSet<QByteArray> replaced;
        std::optional<MCPOAuthCredential> newest;
        SharedTask<MCPOAuthCredential> running;
        QByteArray runningFrom;
    };

    static QByteArray digest(const QString &accessToken);
    QCoro::Task<MCPOAuthCredential> run(QString account, QByteArray from, Renew renew);
    void record(const QString &account, const QByteArray &replaced, const MCPOAuthCredential &newest);

    QHash<QString, Entry> m_entries;
};

} // namespace tessary
