#pragma once

#include "Tessary/storychat/StoryChatValues.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessary {

class AppModel;
class FilmBusyIndicator;
class FilmRowButton;
class FilmShell;
class FilmsLoadFailure;
class StoryChatLists;
class WindowMetrics;

// The "Films" heading: the word, the number of loaded films and, for a block that collapses, the chevron of its
// state. Compact, a thin line only.
class FilmsHeading final : public QAbstractButton {
    Q_OBJECT

public:
    explicit FilmsHeading(QWidget *parent = nullptr);

    void setCount(int count);
    [[nodiscard]] int count() const { return m_count; }
    // None hides the chevron (a block that is always open).
    void setChevron(std::optional<bool> expanded);
    [[nodiscard]] const std::optional<bool> &chevron() const { return m_expanded; }
    void setCompact(bool compact);
    [[nodiscard]] bool isCompact() const { return m_compact; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count = 0;
    std::optional<bool> m_expanded;
    bool m_compact = false;
};

// The "Films" block: a heading with the number of loaded films, at most five films (those hidden left out) with
// their status dots, "Show hidden films" and a last row that asks for the picker of every film. The story-chat
// workspace shows it collapsible (its state kept in the films shell); the side panel always open. While the first
// page loads a spinner stands in for the rows. A film row hands its film to `open`; nothing here opens anything.
// Compact follows the window's rail class. Main thread only.
class FilmListSection final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::optional<QString> selectedID;
        bool alwaysOpen = false;
    };
    struct Actions {
        std::function<void(const StoryChatConversation &film)> open;
        std::function<void()> browse;
    };

    FilmListSection(AppModel *model, WindowMetrics *metrics, Options options, Actions actions,
        QWidget *parent = nullptr);

    [[nodiscard]] FilmsHeading *heading() const { return m_heading; }
    // The film rows in order.
    [[nodiscard]] const std::vector<FilmRowButton *> &rows() const { return m_rows; }
    [[nodiscard]] QPushButton *showHiddenButton() const { return m_showHidden; }
    [[nodiscard]] FilmRowButton *browseRow() const { return m_browse; }
    [[nodiscard]] FilmBusyIndicator *loadingIndicator() const { return m_loading; }
    // Shown in place of the rows while the first page of films could not be read.
    [[nodiscard]] FilmsLoadFailure *loadFailure() const { return m_failure; }
    [[nodiscard]] bool isCompact() const { return m_compact; }
    void setSelectedID(std::optional<QString> id);

    // Hides a film from every films block ("Hide from this list").
    void hideFilm(const QString &filmID);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void retranslate();
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] QString text(const char *key) const;

    QPointer<AppModel> m_model;
    QPointer<StoryChatLists> m_lists;
    QPointer<FilmShell> m_shell;
    QPointer<WindowMetrics> m_metrics;
    Options m_options;
    Actions m_actions;
    bool m_compact = false;
    FilmsHeading *m_heading;
    QWidget *m_body;
    QVBoxLayout *m_rowsLayout;
    QWidget *m_loadingRow;
    FilmBusyIndicator *m_loading;
    FilmsLoadFailure *m_failure;
    std::vector<FilmRowButton *> m_rows;
    QPushButton *m_showHidden;
    FilmRowButton *m_browse;
};

} // namespace tessary
