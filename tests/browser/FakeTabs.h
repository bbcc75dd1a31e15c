#pragma once

// Tabs without a page for the browser's rules: a load goes into the tab's own history at once, back and forward
// move within it, and every operation is counted; a script gives the text a test sets, a picture is the test's. A load asks the tab's navigation rules only when the test sets
// `decides`. And a resolver of the names a test gives.

#include "Tessary/browser/BrowserTab.h"

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <vector>

namespace tessary::test {

class FakeTab final : public BrowserTab {
public:
    explicit FakeTab(bool forModel) : BrowserTab(forModel) {}

    void load(const QUrl &url) override
    {
        loads.push_back(url);
        if (decides && !navigationRequested(url, true))
            return;
        if (beginsLate) {
            m_late = url;
            return;
        }
        history.resize(size_t(position + 1));
        history.push_back(url);
        position = qsizetype(history.size()) - 1;
        show();
    }
    void stopLoading() override { ++stops; }
    void goBack() override
    {
        if (position > 0) {
            --position;
            show();
        }
    }
    void goForward() override
    {
        if (position + 1 < qsizetype(history.size())) {
            ++position;
            show();
        }
    }
    void reload() override {}
    QCoro::Task<std::optional<QString>> runIsolatedScript(QString script) override
    {
        scripts << script;
        // A copy: a co_return of a member would move it away.
        co_return std::optional<QString>(pageText);
    }
    [[nodiscard]] QImage snapshot() const override { return picture; }

    // A load asked with beginsLate set begins now: the page shows its address, loading.
    void begin()
    {
        history.resize(size_t(position + 1));
        history.push_back(m_late);
        position = qsizetype(history.size()) - 1;
        m_loading = true;
        show();
    }

    // The page starts or ends loading.
    void setLoading(bool loading)
    {
        m_loading = loading;
        show();
    }

    std::vector<QUrl> history;
    qsizetype position = -1;
    // Every address asked to load, shown or not.
    std::vector<QUrl> loads;
    int stops = 0;
    // A load asks the tab's navigation rules first, as a page does, and shows nothing when they cancel it.
    bool decides = false;
    // A load shows nothing until begin(), as an engine that starts its load a while after it was asked.
    bool beginsLate = false;
    // What a script run in the page gives (none: the page cannot run it), the scripts run, the page's picture.
    std::optional<QString> pageText;
    QStringList scripts;
    QImage picture;

private:
    void show()
    {
        const QUrl shown = position >= 0 ? history[size_t(position)] : QUrl();
        setPageState(shown, shown.host(), m_loading, position > 0, position + 1 < qsizetype(history.size()));
    }

    bool m_loading = false;
    QUrl m_late;
};

class FakeTabFactory final : public TabFactory {
public:
    std::unique_ptr<BrowserTab> makeTab(TabKind kind) override
    {
        auto tab = std::make_unique<FakeTab>(kind == TabKind::models);
        if (kind == TabKind::models && policy)
            tab->setNetworkGuard(new PrivateNetworkGuard(policy, tab.get()));
        made.emplace_back(tab.get());
        return tab;
    }

    std::shared_ptr<const PrivateNetworkPolicy> networkPolicy() const override
    {
        return policy ? policy : TabFactory::networkPolicy();
    }

    // With a policy the model's tabs get a network guard under it.
    std::shared_ptr<const PrivateNetworkPolicy> policy;

    // Every tab made, in order (empty once deleted).
    std::vector<QPointer<BrowserTab>> made;
};

// Answers lookups from its table (a name not in it: the lookup fails) on a later turn, or when released while
// holding; every name asked is logged.
class FakeResolver final : public HostResolver {
public:
    void lookUp(const QString &host, QObject *context, std::function<void(QList<QHostAddress>)> done) override
    {
        asked << host;
        QPointer<QObject> receiver(context);
        const bool fails = failures.value(host) > 0;
        if (fails)
            --failures[host];
        auto answer = [this, receiver, host, fails, done = std::move(done)] {
            if (receiver)
                done(fails ? QList<QHostAddress>{} : addresses.value(host));
        };
        if (holding)
            held.push_back(std::move(answer));
        else
            QTimer::singleShot(0, context, std::move(answer));
    }

    // Answers every held lookup.
    void release()
    {
        auto answers = std::move(held);
        held.clear();
        for (auto &answer : answers)
            answer();
    }

    QHash<QString, QList<QHostAddress>> addresses;
    // How many of the next lookups of a name fail (answer no address).
    QHash<QString, int> failures;
    QStringList asked;
    bool holding = false;
    std::vector<std::function<void()>> held;
};

inline FakeTab *fake(BrowserTab *tab)
{
    return static_cast<FakeTab *>(tab);
}

} // namespace tessary::test
