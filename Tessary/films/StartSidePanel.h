#pragma once

#include "Tessary/films/FilmListSection.h"
#include "Tessary/ui/WindowMetrics.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace tessary {

class AppModel;
class WindowMetrics;

// The side rail of the main window: the creation tools section (made by its owner, which keeps its highlight) over
// the films block, always open, in a scroll area on the rail's surface. In a split view it fills its column;
// outside one it is 220 px wide (58 compact) with a thin line at its trailing edge. Main thread only.
class StartSidePanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 220;
    static constexpr int kCompactWidth = kCompactRailWidth;

    struct Options {
        std::optional<QString> selectedFilmID;
        bool inSplitView = true;
    };

    // Makes the tools section in its place with `makeToolsSection` (none, or none made, leaves the place empty): made
    // where it stays, it is not moved there afterwards (a walk of every widget below it).
    StartSidePanel(AppModel *model, WindowMetrics *metrics, const std::function<QWidget *(QWidget *parent)> &makeToolsSection,
        Options options, FilmListSection::Actions actions, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *toolsSection() const { return m_tools; }
    [[nodiscard]] FilmListSection *filmsSection() const { return m_films; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateWidth();

    QPointer<WindowMetrics> m_metrics;
    Options m_options;
    QScrollArea *m_scroll;
    QPointer<QWidget> m_tools;
    FilmListSection *m_films;
};

} // namespace tessary
