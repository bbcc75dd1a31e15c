#pragma once

// Tabs without a page for the browser's rules: a load goes into the tab's own history at once, back and forward
// move within it, and every operation is counted.

#include "Tessary/browser/BrowserTab.h"

#include <QPointer>

#include <vector>

namespace tessary::test {

class FakeTab final : public BrowserTab {
public:
    explicit FakeTab(bool forModel) : BrowserTab(forModel) {}

    void load(const QUrl &url) override
    {
        history.resize(size_t(position + 1));
        history.push_back(url);
        position = qsizetype(history.size()) - 1;
        loads.push_back(url);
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

    // The page starts or ends loading.
    void setLoading(bool loading)
    {
        m_loading = loading;
        show();
    }

    std::vector<QUrl> history;
    qsizetype position = -1;
    std::vector<QUrl> loads;
    int stops = 0;

private:
    void show()
    {
        const QUrl shown = position >= 0 ? history[size_t(position)] : QUrl();
        setPageState(shown, shown.host(), m_loading, position > 0, position + 1 < qsizetype(history.size()));
    }

    bool m_loading = false;
};

class FakeTabFactory final : public TabFactory {
public:
    std::unique_ptr<BrowserTab> makeTab(TabKind kind) override
    {
        auto tab = std::make_unique<FakeTab>(kind == TabKind::models);
        made.emplace_back(tab.get());
        return tab;
    }

    // Every tab made, in order (empty once deleted).
    std::vector<QPointer<BrowserTab>> made;
};

inline FakeTab *fake(BrowserTab *tab)
{
    return static_cast<FakeTab *>(tab);
}

} // namespace tessary::test
