#pragma once

#include "Tessary/app/ViewCatalog.h"

#include <QMainWindow>

namespace tessary {

class RootView;

// A main window ("main"): 1440 × 900 by default (a smaller screen's free area, frame included, at most), at least
// 680 × 600, with the desktop's own decorations. Each one
// has its own content and metrics, so two main windows keep separate state. Ctrl+Q asks the shell to quit. Closing
// the window asks the Studio in front about a project that would be lost first.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    // Without actions (a window on its own, in tests) the window only shows its content.
    explicit MainWindow(AppModel *model = nullptr, const RootActions *actions = nullptr, QWidget *parent = nullptr);

    static constexpr QSize kDefaultSize{1440, 900};
    static constexpr QSize kMinimumSize{680, 600};

    [[nodiscard]] WindowMetrics &metrics();
    [[nodiscard]] RootView &root() const { return *m_root; }
    // The window's own Ctrl+Q, which the menu bar's File menu shows.
    [[nodiscard]] QAction *quitAction() const { return m_quitAction; }
    // The detail shown (a destination's raw value, "home", "films" for the film start) and the window's content.
    [[nodiscard]] const QString &screen() const;
    [[nodiscard]] QWidget *content() const { return centralWidget(); }
    // Opens a destination by its raw value; an unknown one changes nothing.
    void showScreen(const QString &screen);

    // Shows a one-line status at the foot of the window (connection state until the root view has its own place).
    void setStatusText(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // A Studio project that would be lost is asked about first: the window closes once the answer lets it go.
    void closeEvent(QCloseEvent *event) override;

private:
    // The default size within the free area of the screen the window opens on.
    [[nodiscard]] QSize openingSize() const;

    AppModel *m_model;
    RootActions m_actions;
    RootView *m_root;
    QAction *m_quitAction = nullptr;
    bool m_placed = false;
};

} // namespace tessary
