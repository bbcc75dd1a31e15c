#pragma once

#include "Tessary/editlab/recipe/EditLabSelection.h"

#include <QImage>
#include <QObject>
#include <QUuid>

#include <optional>

namespace tessary::editlab {

// The redraw counter of quiet gestures: the canvas overlay watches this object, not the document, so a quiet drag
// redraws the canvas and nothing else.
class EditStudioCanvasLive final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] qint64 tick() const { return m_tick; }
    void advance();

signals:
    void tickChanged(qint64 tick);

private:
    qint64 m_tick = 0;
};

// The live state of an edge trim on the timeline. The timeline's views write the state and the scroll nudges; the
// frame grabber writes the edge picture, only while a trim is in progress.
class EditStudioTrimLive final : public QObject {
    Q_OBJECT

public:
    struct State {
        EditLabSelection selection;
        double start = 0;
        double length = 0;
        double sourceStart = 0;
        double shiftAfter = 0;
        double shiftBefore = 0;
        std::optional<qint64> index;

        // Numbers compare numerically: a NaN equals nothing.
        bool operator==(const State &other) const = default;
    };

    // A request to scroll the timeline; the identifier makes two equal nudges two requests.
    struct ScrollNudge {
        QUuid id;
        double points = 0;

        bool operator==(const ScrollNudge &other) const = default;
    };

    using QObject::QObject;

    [[nodiscard]] const std::optional<State> &state() const { return m_state; }
    void setState(const std::optional<State> &state);
    [[nodiscard]] const QImage &edgeFrame() const { return m_edgeFrame; }
    // Taken only while a trim is in progress: a picture that arrives after the trim ended is dropped.
    void setEdgeFrame(const QImage &frame);
    [[nodiscard]] const std::optional<ScrollNudge> &scrollNudge() const { return m_scrollNudge; }
    void nudge(double points);

signals:
    void stateChanged();
    void edgeFrameChanged();
    void scrollNudged();

private:
    std::optional<State> m_state;
    QImage m_edgeFrame;
    std::optional<ScrollNudge> m_scrollNudge;
};

} // namespace tessary::editlab
