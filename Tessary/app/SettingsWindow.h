#pragma once

#include "Tessary/app/ViewCatalog.h"

#include <QWidget>

class QTabWidget;

namespace tessary {

// The settings window: 660 × 560, fixed, with one tab per settings place of the catalogue (General, Account,
// Spending, Notifications, Defaults, Connections). The selected tab follows the model's `settingsTab` both ways:
// setting it selects that tab, also while the window is open, and choosing a tab writes it.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    SettingsWindow(AppModel *model, const RootActions &actions, QWidget *parent = nullptr);

    static constexpr QSize kSize{660, 560};

    // Makes every tab's view anew, so each starts from its own initial state; the window does this each time it
    // is opened.
    void rebuildTabs();
    [[nodiscard]] QTabWidget &tabs() const { return *m_tabs; }
    // The tag of the selected tab.
    [[nodiscard]] QString currentTag() const;

private:
    void selectTag(const QString &tag);

    AppModel *m_model;
    const RootActions &m_actions;
    WindowMetrics m_metrics;
    QTabWidget *m_tabs;
};

} // namespace tessary
