#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QObject>
#include <QString>

namespace tessary::editlab {

// The preview players as the document drives them: a timeline built from a recipe, a live frame plan that can take
// a fresh recipe's per-frame parts in place, and the playhead. The renderer's preview stands behind it; tests give
// a fake, and a program without a preview engine gives the inert one below. GUI thread only.
class EditLabPreview : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Builds the preview timeline of `recipe` (relative media paths resolved against `baseFolder`) and installs it;
    // a recipe without segments empties the preview. Reports through the signals; failures through `failed`.
    virtual void rebuild(const EditRecipe &recipe, const QString &baseFolder) = 0;
    // Swaps the live frame plan's per-frame parts for those of `recipe`, keeping the timeline. False when there is
    // no live plan or no built timeline: nothing was adopted and the caller rebuilds instead.
    [[nodiscard]] virtual bool adoptPlan(const EditRecipe &recipe) = 0;
    // Draws the frame at the playhead anew when paused; nothing while playing.
    virtual void redrawPausedFrame() = 0;
    // Moves the active player to `seconds`, accepting a frame up to `tolerance` seconds either side. A seek with a
    // tolerance (a scrub) that arrives while another is in flight waits, replacing the one waiting before it.
    virtual void seek(double seconds, double tolerance) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;

signals:
    // The active player's time in seconds (0 when not finite).
    void timeChanged(double seconds);
    // Whether the active player plays.
    void playingChanged(bool playing);
    // The preview's status line ("Building preview…", empty when ready).
    void statusChanged(const QString &status);
    // A timeline was built (true) or the preview was emptied (false).
    void timelineBuilt(bool hasTimeline);
    // A build ended without a timeline (its failure is the status line); the previous timeline, if any, plays on.
    void buildFailed();
    // A build or playback error, shown as it stands.
    void failed(const QString &message);
};

// The preview of a program that has no preview engine: it builds nothing and has no live plan, so every change
// that would swap a plan asks for a rebuild instead.
class InertEditLabPreview final : public EditLabPreview {
    Q_OBJECT

public:
    using EditLabPreview::EditLabPreview;

    void rebuild(const EditRecipe &, const QString &) override {}
    [[nodiscard]] bool adoptPlan(const EditRecipe &) override { return false; }
    void redrawPausedFrame() override {}
    void seek(double, double) override {}
    void play() override {}
    void pause() override {}
};

} // namespace tessary::editlab
