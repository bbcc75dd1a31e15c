#pragma once

#include "Tessary/generation/data/PendingGeneration.h"
#include "Tessary/ui/ShellRequests.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace tessary {

class AppModel;
class WindowMetrics;

// The destinations the create tools section lists before "My work" and "All tools": Home, Film, Storyboard and
// Chat, then the creation destinations whose kinds the service enables, in destination order.
[[nodiscard]] std::vector<AppTool> createToolsDestinations(const std::vector<CreationKind> &enabledKinds);
// The person's own single generations of a creation destination's kind still running (those made for a storyboard
// scene belong to the storyboard); 0 for any other destination.
[[nodiscard]] int runningCount(AppTool tool, const std::vector<PendingGeneration> &pendingGenerations);
// "Title · Ctrl+1", or the title alone for a destination without a shortcut.
[[nodiscard]] QString sidePanelToolTip(const QString &title, const std::optional<QString> &shortcutHint);

// One row of the side panel: a symbol and, unless compact, the title, a badge of running work and the shortcut.
// Clicking anywhere on it clicks the button.
class SidePanelRow final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 28;

    SidePanelRow(const QString &symbol, const QString &title, const std::optional<QString> &shortcutHint,
        QWidget *parent = nullptr);
    SidePanelRow(AppTool tool, const AppModel *model, QWidget *parent = nullptr);

    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] int running() const { return m_running; }
    void setRunning(int running);
    [[nodiscard]] bool isCompact() const { return m_compact; }
    void setCompact(bool compact);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QWidget *badge() const { return m_badge; }
    [[nodiscard]] QLabel *badgeCount() const { return m_badgeCount; }
    [[nodiscard]] QLabel *hintLabel() const { return m_hint; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    QString m_symbol;
    bool m_selected = false;
    bool m_compact = false;
    int m_running = 0;
    QLabel *m_glyph;
    QLabel *m_title;
    QWidget *m_badge;
    QLabel *m_badgeCount;
    QLabel *m_hint;
};

// A heading of the side panel: the title upper-cased with an optional trailing text; a thin line when compact.
class SidePanelHeading final : public QWidget {
    Q_OBJECT

public:
    explicit SidePanelHeading(const QString &title, const std::optional<QString> &trailing = std::nullopt,
        QWidget *parent = nullptr);

    [[nodiscard]] bool isCompact() const { return m_compact; }
    void setCompact(bool compact);
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QWidget *line() const { return m_line; }

private:
    bool m_compact = false;
    QWidget *m_full;
    QLabel *m_title;
    QWidget *m_line;
};

// The "Create" section of the side panel: a row per destination of createToolsDestinations, "My work", "All
// tools" and the Studio's row. Rows follow the configuration and the running generations; a click opens the row's
// destination (the Studio's row asks the shell for the Studio). Compact follows the window's rail class.
class CreateToolsSection final : public QWidget {
    Q_OBJECT

public:
    CreateToolsSection(AppModel *model, std::function<void(AppTool)> open, WindowMetrics *metrics,
        QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<AppTool> &selected() const { return m_selected; }
    void setSelected(std::optional<AppTool> tool);
    void setCompact(bool compact);

    [[nodiscard]] SidePanelHeading *heading() const { return m_heading; }
    // The rows in order, the Studio's row last.
    [[nodiscard]] std::vector<SidePanelRow *> rows() const;
    [[nodiscard]] SidePanelRow *row(AppTool tool) const;
    [[nodiscard]] SidePanelRow *studioRow() const { return m_studioRow; }

private:
    void rebuildRows();
    void updateBadges();

    QPointer<AppModel> m_model;
    std::function<void(AppTool)> m_open;
    std::optional<AppTool> m_selected;
    bool m_compact = false;
    SidePanelHeading *m_heading;
    QWidget *m_rowsBox;
    std::vector<std::pair<AppTool, SidePanelRow *>> m_rows;
    SidePanelRow *m_studioRow = nullptr;
};

} // namespace tessary
