#pragma once

#include "Tessary/films/FilmBoardRules.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tessary {

class AppModel;
class FilmBoard;
class StepSummaryBar;
class TessaryButton;

// Cards in as many columns of at least `minimumColumnWidth` as the width holds, each column as wide as the others,
// cells aligned to the top. The cards are laid out again when the number of columns changes.
class AdaptiveCardGrid final : public QWidget {
    Q_OBJECT

public:
    AdaptiveCardGrid(int minimumColumnWidth, int spacing, QWidget *parent = nullptr);

    // Replaces the cards (the old ones are deleted; the grid takes the new ones over).
    void setCards(const QList<QWidget *> &cards);
    [[nodiscard]] const QList<QWidget *> &cards() const { return m_cards; }
    [[nodiscard]] int columns() const { return m_columns; }
    // The number of columns `width` holds.
    [[nodiscard]] static int columnsFor(int width, int minimumColumnWidth, int spacing);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int columns);

    int m_minimumColumnWidth;
    int m_spacing;
    int m_columns = 0;
    QGridLayout *m_grid;
    QList<QWidget *> m_cards;
};

// One world on the board: its name and whether the film is linked to it, its description, the linked world's
// number of entries, and "Link this world" while the film has no world.
class FilmWorldCard final : public QFrame {
    Q_OBJECT

public:
    FilmWorldCard(const FilmWorld &world, QWidget *parent = nullptr);

    [[nodiscard]] const FilmWorld &world() const { return m_world; }
    [[nodiscard]] bool isLinked() const { return m_linked; }
    [[nodiscard]] QLabel *statusLabel() const { return m_status; }
    [[nodiscard]] QLabel *countLabel() const { return m_count; }
    [[nodiscard]] TessaryButton *linkButton() const { return m_link; }

    // `linked`: this is the film's world; `entries`: the count shown on it; `offersLink`: the film has no world;
    // `busy`: an action runs. `text` looks the English texts up.
    void present(bool linked, qsizetype entries, bool offersLink, bool busy, const std::function<QString(const char *)> &text);

signals:
    void linkRequested(const tessary::FilmWorld &world);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FilmWorld m_world;
    bool m_linked = false;
    QLabel *m_name;
    QLabel *m_status;
    QLabel *m_description;
    QLabel *m_count;
    TessaryButton *m_link;
};

// One entry of the linked world: its picture in a square, its name with a lock when locked, its kind and its
// description.
class FilmWorldEntityCard final : public QFrame {
    Q_OBJECT

public:
    FilmWorldEntityCard(const FilmWorldEntity &entity, QWidget *parent = nullptr);

    [[nodiscard]] const FilmWorldEntity &entity() const { return m_entity; }
    [[nodiscard]] QWidget *picture() const { return m_picture; }
    [[nodiscard]] QLabel *lockLabel() const { return m_lock; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FilmWorldEntity m_entity;
    QWidget *m_picture;
    QLabel *m_lock;
};

// The film's world board: the step bar with the linked world and its number of entries (Refresh in its menu), the
// failure line, a spinner during the first load, then the account's worlds (the linked one first) and either the
// linked world's entries or the row that creates a new world. It owns its FilmBoard and starts it when first shown.
class FilmBoardView final : public QWidget {
    Q_OBJECT

public:
    FilmBoardView(AppModel &model, QString storyboardID, QWidget *parent = nullptr);

    [[nodiscard]] FilmBoard &board() const { return *m_board; }
    [[nodiscard]] StepSummaryBar *bar() const { return m_bar; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QWidget *progress() const { return m_progress; }
    [[nodiscard]] QList<FilmWorldCard *> worldCards() const;
    [[nodiscard]] QList<FilmWorldEntityCard *> entityCards() const;
    [[nodiscard]] QLabel *noWorldsLabel() const { return m_noWorlds; }
    [[nodiscard]] QWidget *entriesBlock() const { return m_entries; }
    [[nodiscard]] QLabel *entriesHeading() const { return m_entriesHeading; }
    [[nodiscard]] QLabel *noEntriesLabel() const { return m_noEntries; }
    [[nodiscard]] QWidget *newWorldRow() const { return m_newWorldRow; }
    [[nodiscard]] QLineEdit *newWorldField() const { return m_newWorldName; }
    [[nodiscard]] TessaryButton *createWorldButton() const { return m_create; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    [[nodiscard]] QString text(const char *english) const;
    void redraw();
    void restyle();

    QPointer<AppModel> m_model;
    FilmBoard *m_board;
    QScrollArea *m_scroll;
    StepSummaryBar *m_bar;
    QLabel *m_failure;
    QWidget *m_progress;
    QWidget *m_worldsBlock;
    AdaptiveCardGrid *m_worldGrid;
    QLabel *m_noWorlds;
    QWidget *m_entries;
    QLabel *m_entriesHeading;
    AdaptiveCardGrid *m_entityGrid;
    QLabel *m_noEntries;
    QWidget *m_newWorldRow;
    QLineEdit *m_newWorldName;
    TessaryButton *m_create;
    // What the grids show now, so that a redraw that changes nothing keeps the cards.
    std::vector<FilmWorld> m_shownWorlds;
    std::vector<FilmWorldEntity> m_shownEntities;
};

} // namespace tessary
