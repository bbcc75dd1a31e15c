#pragma once

#include "Tessary/storyboard/data/StoryboardProject.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QPushButton;
class QScrollArea;

namespace tessary {
class Clock;
}

namespace tessary::editstudio {

class StudioFilms;
class StudioOpenCard;

// "Your films" on the Studio's start screen: the person's films that have shot clips, as poster cards in one
// scrolling line (chevrons page by four when there are more than four) or, after "Show all", in a grid. A card asks
// for its film to be opened; while the start screen opens a film every card and its "Open" item are disabled. Shows
// nothing while signed out or without a storyboard workspace. Loads the list when shown if it is empty, or when a film
// lacks its picture. Main thread.
class EditStudioFilmRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kReservedHeight = 196;
    static constexpr int kCardWidth = 180;

    EditStudioFilmRow(StudioFilms &films, std::shared_ptr<Clock> clock, QWidget *parent = nullptr);

    [[nodiscard]] bool isOpening() const { return m_opening; }
    void setOpening(bool opening);
    [[nodiscard]] bool showsAll() const { return m_showAll; }
    void setShowAll(bool showAll);
    [[nodiscard]] int first() const { return m_first; }
    // The chevrons: the line scrolls so that the film at `first` moved by `step` sits at its left edge.
    void page(int step);

    [[nodiscard]] const std::vector<StoryboardProject> &films() const { return m_films; }
    [[nodiscard]] QList<StudioOpenCard *> cards() const { return m_cards; }
    [[nodiscard]] QPushButton *previousButton() const { return m_previous; }
    [[nodiscard]] QPushButton *nextButton() const { return m_next; }

signals:
    void editRequested(const tessary::StoryboardProject &film);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void placeChevrons();
    StudioOpenCard *makeCard(const StoryboardProject &film);

    QPointer<StudioFilms> m_source;
    std::shared_ptr<Clock> m_clock;
    std::vector<StoryboardProject> m_films;
    bool m_opening = false;
    bool m_showAll = false;
    int m_first = 0;
    QWidget *m_loading;
    QWidget *m_header;
    QPushButton *m_showAllButton;
    QScrollArea *m_line;
    QWidget *m_lineCards;
    QWidget *m_grid;
    QPushButton *m_previous;
    QPushButton *m_next;
    QList<StudioOpenCard *> m_cards;
};

} // namespace tessary::editstudio
