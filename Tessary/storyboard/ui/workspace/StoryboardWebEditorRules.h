#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>

// The decisions of the web-style storyboard editor's small pieces (stage stepper, statistic pills, filmstrip),
// without a screen. Pure functions of their arguments (texts in the interface language in force); any thread.
namespace tessary {

// One production stage of the stepper. The list of cells is keyed by `id`, so ids are unique within one stepper.
struct StoryboardStage {
    QString id;
    QString title; // shown in every state and in the tooltips
    QString symbol; // a symbol name for the placing view; the stepper does not draw it
    QString progress; // a short status line under the current stage's title
    QString action; // the verb on the current stage's button and in a finished stage's tooltip

    bool operator==(const StoryboardStage &) const = default;
};

// A stage before the current one is done (it can be run again), the current one shows its action, later ones are
// locked.
enum class StepperCellState { done, current, locked };

// The state of the cell at `index` of `count` stages when `current` is in progress. Any `current` is accepted: below
// 0 every stage is locked, at or beyond `count` every stage is done.
[[nodiscard]] StepperCellState stepperCellState(int index, int current, int count);
// The colour of the connector drawn before the cell at `index`: none before the first cell; else white at 8 % before
// a locked cell, coral at 60 % before the current one and green at 60 % before a done one.
[[nodiscard]] std::optional<QColor> stepperConnectorColor(int index, int current, int count);
// The tooltip of a cell: "<title> · <action> again" when done, "<title> unlocks when the step before it is done"
// when locked, none for the current cell.
[[nodiscard]] QString stepperCellTooltip(const StoryboardStage &stage, StepperCellState state);
// The number on the current stage's badge: counted from 1.
[[nodiscard]] QString stepperBadgeText(int index);

// One of the three counters of a storyboard: its text and whether every scene has that kind of media.
struct StoryboardStatPill {
    QString text;
    bool finished = false;

    bool operator==(const StoryboardStatPill &) const = default;
};
// "N scenes" (never finished), "n/N images" and "n/N videos" (finished when there is at least one scene and the
// count reaches the number of scenes). Counts are shown as given, negative ones included.
[[nodiscard]] std::array<StoryboardStatPill, 3> storyboardStatPills(qint64 scenes, qint64 images, qint64 videos);

// Which step arrows of the filmstrip show: back after the first scene, forward before the last, and neither when the
// strip has nothing to scroll.
struct FilmstripArrows {
    bool back = false;
    bool forward = false;

    bool operator==(const FilmstripArrows &) const = default;
};
[[nodiscard]] FilmstripArrows filmstripArrows(int index, int count, bool scrollable);
// The scene an arrow steps to from `index` among `count` scenes, held to the scenes (back from beyond the last
// lands on the last). With no scenes the result lies outside them and nothing scrolls.
[[nodiscard]] int filmstripStep(int index, int count, bool forward);

} // namespace tessary
