#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

namespace tessary {

class StoryboardCosmicLoader;
class StoryboardMotion;
class TessaryButton;

// --- What the progress of a script being written shows, without a screen

// Whether a film of this status (any case) is still having its script written: "creating", "writing",
// "generating", "generating_scenes", "queued" or "pending".
[[nodiscard]] bool isScriptBeingWritten(const QString &status);
// Whether writing the script failed: no scene and the status (any case) "error" or "failed".
[[nodiscard]] bool isScriptFailed(const QString &status, std::size_t sceneCount);

// A count of scenes read from outside data: a whole number from 0 up, else none (a fraction, a negative number,
// text or anything else is no count).
[[nodiscard]] std::optional<int> scriptSceneCount(const JSONValue &value);

struct ScriptProgressLook {
    enum class Indicator { dots, bar };
    // No scene written yet: the headline says the writing has begun.
    bool started = false;
    // The headline's two numbers ("Generating scenes <written>/<total>…") once started.
    int written = 0;
    int total = 0;
    Indicator indicator = Indicator::dots;
    // The bar's value and total (bar only).
    int barValue = 0;
    int barTotal = 0;
    // The outline is built once a scene is written; the scenes are being written from then on.
    bool outlineDone = false;

    bool operator==(const ScriptProgressLook &) const = default;
};

// The look for `written` scenes of `expected` (none: the service did not say). A count below 0 is taken as none
// written, an expected count below 1 as unsaid: dots, never a bar.
[[nodiscard]] ScriptProgressLook scriptProgressLook(int written, std::optional<int> expected);
// "AI is writing your script…" or "Generating scenes <written>/<total>…", in the interface language.
[[nodiscard]] QString scriptProgressHeadline(const ScriptProgressLook &look);
// How far dot `index` of the bouncing dots is lifted at `t` (seconds): 6 × max(0, sin(4t − 0.6 index)) px.
[[nodiscard]] double bouncingDotLift(double t, int index);

// Five dots that rise and fall one after another: the indicator while no count of scenes is known.
class BouncingDots final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDots = 5;
    static constexpr int kDot = 8;
    static constexpr int kSpacing = 6;

    explicit BouncingDots(QColor colour, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] const QColor &colour() const { return m_colour; }
    [[nodiscard]] const StoryboardMotion &motion() const { return *m_motion; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    StoryboardMotion *m_motion;
};

// The screen shown while the service writes a film's script: the loader, a headline with the count of scenes
// written, dots or a bar, the film's title in quotes, the two steps and a note that the work goes on on the
// server. With a failure, the failure card alone (and "Try again" when a retry is given). Holds no state of its
// own: setInputs redraws it from what it is given.
class StoryboardScriptProgress final : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        QString title;
        int written = 0;
        std::optional<int> expected;
        std::optional<QString> failure;
        std::function<void()> retry;
    };

    explicit StoryboardScriptProgress(Inputs inputs, QWidget *parent = nullptr);

    void setInputs(Inputs inputs);
    [[nodiscard]] const Inputs &inputs() const { return m_inputs; }
    [[nodiscard]] ScriptProgressLook look() const;

    // The parts on screen, for tests and the gallery (each none or hidden when not shown).
    [[nodiscard]] QWidget *progressPanel() const { return m_progress; }
    [[nodiscard]] QWidget *failureCard() const { return m_failure; }
    [[nodiscard]] StoryboardCosmicLoader *loader() const { return m_loader; }
    [[nodiscard]] QLabel *headline() const { return m_headline; }
    [[nodiscard]] BouncingDots *dots() const { return m_dots; }
    [[nodiscard]] QProgressBar *bar() const { return m_bar; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *outlineStep() const { return m_outlineStep; }
    [[nodiscard]] QLabel *scenesStep() const { return m_scenesStep; }
    [[nodiscard]] QLabel *failureText() const { return m_failureText; }
    [[nodiscard]] TessaryButton *retryButton() const { return m_retry; }

private:
    void build();
    void redraw();

    Inputs m_inputs;
    QWidget *m_progress = nullptr;
    QWidget *m_failure = nullptr;
    StoryboardCosmicLoader *m_loader = nullptr;
    QLabel *m_headline = nullptr;
    BouncingDots *m_dots = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_outlineSymbol = nullptr;
    QLabel *m_outlineStep = nullptr;
    QLabel *m_scenesSymbol = nullptr;
    QLabel *m_scenesStep = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_failureTitle = nullptr;
    QLabel *m_failureText = nullptr;
    TessaryButton *m_retry = nullptr;
};

} // namespace tessary
