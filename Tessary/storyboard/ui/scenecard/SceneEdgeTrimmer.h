#pragma once

#include "Tessary/media/FilmstripCache.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/ui/scenecard/EdgeTrimmerRules.h"
#include "Tessary/storyboard/ui/scenecard/TrimPlayhead.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace tessary {

class SceneEdgeTrimmer;

// A trimmer handle: painted by the strip, focusable so Left and Right nudge its edge; the pointer passes to the strip.
class EdgeTrimmerHandle final : public QWidget {
    Q_OBJECT

public:
    EdgeTrimmerHandle(EdgeTrimmerModel::Edge edge, QWidget *parent);
    [[nodiscard]] EdgeTrimmerModel::Edge edge() const { return m_edge; }

Q_SIGNALS:
    void nudged(int steps);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    EdgeTrimmerModel::Edge m_edge;
};

// The trimmer's filmstrip with the dimmed removed parts, the playhead bar, the window outline and the handles.
class EdgeTrimmerStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 44;

    EdgeTrimmerStrip(SceneEdgeTrimmer &trimmer, QWidget *parent);
    void setFrames(QList<QImage> frames);
    [[nodiscard]] EdgeTrimmerHandle *startHandle() const { return m_start; }
    [[nodiscard]] EdgeTrimmerHandle *endHandle() const { return m_end; }
    void placeHandles();

    [[nodiscard]] QSize sizeHint() const override { return {320, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SceneEdgeTrimmer &m_trimmer;
    QList<QImage> m_frames;
    EdgeTrimmerHandle *m_start;
    EdgeTrimmerHandle *m_end;
    std::optional<double> m_pressX;
};

// Cuts the head and tail off one scene's clip with two handles on a 14-frame filmstrip, saving the one kept window
// (or no cut for the whole clip) after each drag, reset or run of nudges; saves of the scene run one at a time.
// A clip with several saved windows is shown read-only with an "Edit cuts" link.
class SceneEdgeTrimmer final : public QWidget {
    Q_OBJECT

public:
    struct Hooks {
        std::function<QCoro::Task<std::optional<FilmstripCache::Strip>>(QUrl url, int count)> loadStrip;
        // Stores the kept window (none: the whole clip); true when it was stored.
        TrimSaveQueue::Save save;
        std::function<void()> editCuts;
        // What the delayed save of nudges waits on.
        Sleeper *sleeper = nullptr;
    };

    static constexpr std::chrono::milliseconds kNudgeSaveDelay{600};

    SceneEdgeTrimmer(QUrl url, std::vector<StoryboardCut> cuts, TrimPlayhead *playhead, Hooks hooks,
        QWidget *parent = nullptr);
    ~SceneEdgeTrimmer() override;

    QCoro::Task<> loadStrip();
    // The saved cuts changed from outside.
    void setCuts(std::vector<StoryboardCut> cuts);

    [[nodiscard]] EdgeTrimmerModel &model() { return m_model; }
    [[nodiscard]] const EdgeTrimmerModel &model() const { return m_model; }
    [[nodiscard]] TrimSaveQueue &saves() { return *m_saves; }
    [[nodiscard]] EdgeTrimmerStrip *strip() const { return m_strip; }
    [[nodiscard]] TrimPlayhead *playhead() const { return m_playhead; }
    [[nodiscard]] QLabel *startLabel() const { return m_startLabel; }
    [[nodiscard]] QLabel *keptLabel() const { return m_keptLabel; }
    [[nodiscard]] QLabel *endLabel() const { return m_endLabel; }
    [[nodiscard]] QPushButton *editCutsButton() const { return m_editCuts; }
    [[nodiscard]] QToolButton *resetButton() const { return m_reset; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }

    // Strip gestures in strip coordinates.
    void dragChanged(double startX, double currentX);
    void dragEnded();
    void nudge(EdgeTrimmerModel::Edge edge, int steps);
    void commit(std::optional<StoryboardCut> cut);

    void retranslate();

private:
    void refresh();
    void updateWindow();
    QCoro::Task<> saveAfterNudges(CancellationToken token);

    QUrl m_url;
    QPointer<TrimPlayhead> m_playhead;
    Hooks m_hooks;
    EdgeTrimmerModel m_model;
    TrimSaveQueue *m_saves;
    std::optional<CancellationSource> m_pendingSave;
    int m_loadGeneration = 0;

    EdgeTrimmerStrip *m_strip = nullptr;
    QLabel *m_startLabel = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_keptLabel = nullptr;
    QPushButton *m_editCuts = nullptr;
    QToolButton *m_reset = nullptr;
    QLabel *m_endLabel = nullptr;
    QLabel *m_failure = nullptr;
};

} // namespace tessary
