#pragma once

#include "Tessary/browser/PrivateNetwork.h"
#include "Tessary/platform/async/Completion.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QUrl>

#include <memory>
#include <vector>

namespace tessary {

// Keeps the model's tab off this computer and its local network, request by request. Addresses and local names are
// judged by their text; a name is reachable only once its lookup found public addresses only (a failed or empty
// lookup refuses the requests that waited for it and is not kept: the next request looks the name up again). A
// request to a name not yet looked up is refused at once and its lookup started, so the engine's request thread never
// waits. What a name resolved to is kept for the guard's life (the tab's). Main thread only.
//
// The engine resolves a name again itself: a name that answers differently between the two lookups (rebinding)
// is not caught; nothing in the engine lets a profile filter its connections by address.
class PrivateNetworkGuard final : public QObject {
    Q_OBJECT

public:
    enum class Standing { unjudged, pending, reachable, refused };

    explicit PrivateNetworkGuard(std::shared_ptr<const PrivateNetworkPolicy> policy, QObject *parent = nullptr);
    // Callers still waiting for a lookup are told the host is not reachable.
    ~PrivateNetworkGuard() override;

    [[nodiscard]] const PrivateNetworkPolicy &policy() const { return *m_policy; }
    [[nodiscard]] const std::shared_ptr<const PrivateNetworkPolicy> &sharedPolicy() const { return m_policy; }

    // How the host of a web address stands now, without starting anything: an address or a private name is judged
    // at once (reachable or refused).
    [[nodiscard]] Standing standing(const QUrl &url) const;
    // Whether a request may go out: data, blob and about addresses without a host do; http, https, ws and wss to
    // a reachable host do; everything else is refused, and an unjudged name's lookup is started.
    bool admits(const QUrl &url);
    // Waits for the lookup of the host of `url` (starting it when needed); true when the host is reachable.
    QCoro::Task<bool> clear(QUrl url);

signals:
    // A name's lookup ended.
    void hostJudged(const QString &host, bool reachable);

private:
    void lookUp(const QString &host);

    std::shared_ptr<const PrivateNetworkPolicy> m_policy;
    QHash<QString, Standing> m_names;
    QHash<QString, std::vector<Completion<bool>>> m_waiting;
};

} // namespace tessary
