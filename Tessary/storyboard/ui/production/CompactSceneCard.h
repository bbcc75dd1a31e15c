#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/production/CastStep.h"
#include "Tessary/storyboard/ui/production/CompactSceneCardRules.h"
#include "Tessary/storyboard/ui/production/SceneToolbox.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"
#include "Tessary/storyboard/ui/scenecard/SceneInlineCuts.h"
#include "Tessary/storyboard/ui/scenecard/SceneVideoCardRules.h"
#include "Tessary/storyboard/ui/scenedetail/LazyClipTools.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;

namespace tessary {

class AppModel;
class CachedImageView;
class ClipPoster;
class PosterPlaceholder;
class SceneCardActionRow;
class SceneCardControls;
class SceneCardSidebar;
class SceneFreeAction;
class SceneKeyframeToggle;
class TessaryButton;

// A short text on a capsule of its own colour: the text in `color`, the capsule the same colour at `fillOpacity`.
class SceneCapsule final : public QWidget {
    Q_OBJECT

public:
    SceneCapsule(QFont font, QMargins padding, qreal fillOpacity, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return m_text; }
    void setColor(const QColor &color);
    [[nodiscard]] const QColor &color() const { return m_color; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont m_font;
    QMargins m_padding;
    qreal m_fillOpacity;
    QString m_text;
    QColor m_color;
};

// The scene's two-digit number in a 38 × 38 rounded square of the raised-surface colour.
class SceneNumberBadge final : public QLabel {
    Q_OBJECT

public:
    explicit SceneNumberBadge(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "Open scene" over a poster's corner: white text and symbol on a capsule of black at 75 %.
class PosterOverlayButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit PosterOverlayButton(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    [[nodiscard]] bool hitButton(const QPoint &position) const override;
};

// What the full card draws over its poster: the badge at the bottom left, the kept bar along the top (a clip's cut
// windows over its length), and whether a tap on the clip opens the trimmer instead of the scene.
struct PosterMarks {
    std::optional<SceneCardBadge> badge;
    bool keptBar = false;
    std::vector<StoryboardCut> cuts;
    qint64 duration = 0;
    std::optional<double> clipDuration;
    bool trimLayer = false;
    bool operator==(const PosterMarks &) const = default;
};

// A scene's poster at the film's aspect ratio, at most 300 high: the clip's poster frame, the frame picture or the
// placeholder, on black in a rounded rectangle, with "Open scene" at its bottom-left corner. A click elsewhere on it
// previews the scene's media.
class ScenePoster final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaximumHeight = 300;

    explicit ScenePoster(QWidget *parent = nullptr);

    void setContent(const PosterContent &content, double aspectRatio);
    [[nodiscard]] const PosterContent &content() const { return m_content; }
    void setPreview(std::function<void()> preview) { m_preview = std::move(preview); }
    [[nodiscard]] PosterOverlayButton *openButton() const { return m_open; }
    // The full card's marks; a tap on the trim layer calls `trim`.
    void setMarks(PosterMarks marks, std::function<void()> trim);
    [[nodiscard]] const PosterMarks &marks() const { return m_marks; }
    // The layer over a trimmable clip, none without one.
    [[nodiscard]] QAbstractButton *trimLayer() const { return m_trim; }
    // The widget that shows the content now (a clip poster, a picture or the placeholder).
    [[nodiscard]] QWidget *contentWidget() const { return m_shown; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void place();

    PosterContent m_content;
    double m_aspectRatio = 16.0 / 9.0;
    std::function<void()> m_preview;
    ClipPoster *m_clip = nullptr;
    CachedImageView *m_picture = nullptr;
    PosterPlaceholder *m_placeholder = nullptr;
    QWidget *m_shown = nullptr;
    PosterOverlayButton *m_open;
    PosterMarks m_marks;
    QWidget *m_marksLayer = nullptr;
    QAbstractButton *m_trim = nullptr;
    std::function<void()> m_trimAction;
};

// One scene of the Frames and Video steps as a card: the number badge, title and status capsules; the
// poster with the scene's sidebar beside it (wide) or under it (narrow); the clip's cut strip on the Video and Export
// steps; the step's action; and, when the next scene already has a clip, the offer to make it a continuation of this
// one. The clip tools carry the scene's actions (the step's action row off the Video step). Kept per scene id by the list and updated in place; data equal to what it shows changes nothing.
// With a card input and card actions (the Frames and Video steps) it is the full scene card: the status of the
// scene as that step sees it, the failure, the poster's badge, kept bar and trim layer, "Open scene" and "Watch"
// under it, the action row with its "⋯" menu in place of the clip tools and the continuation offer, and while the
// scene is open its editor under a line; a border while the inspector shows it.
class CompactSceneCard final : public StepCardGround {
    Q_OBJECT

public:
    struct Data {
        StoryboardScene scene;
        QString stage; // "frames", "videos" or "export"
        // What the clip tools read of the model for this scene, and where the pricing pass stands.
        SceneToolInputs tools;
        PricingProgress pricing;
        // The poster and the sidebar stand side by side.
        bool wide = true;
        double aspectRatio = 16.0 / 9.0;
        // The "In film" capsule's text; none hides it.
        std::optional<QString> keptText;
        // The inline cut strip shows (a clip on the Video or Export step, with clip trimming on the server).
        bool showsCutStrip = false;
        // The scene's index in the storyboard while the next scene has a clip; none: no offer.
        std::optional<qsizetype> continuationIndex;
        // The offer's button works: this scene has a clip and the server edits scenes.
        bool canMakeContinuation = false;
        // The settings pills under the header show with the step's card context; none hides them.
        std::optional<SceneCardContext> controls;
        // The sidebar's references when the host has them (none: not loaded yet), and whether the film's batch load
        // of them runs.
        std::optional<std::vector<StoryboardReferenceCard>> references;
        bool referencesLoading = false;
        // The full card's input (none: the compact card) and the clip's measured length.
        std::optional<SceneCardInput> card;
        std::optional<double> clipDuration;
        // The scene's narration row stands under the card (the Video step, for a scene that has one).
        bool narrationLane = false;
        bool operator==(const Data &) const = default;
    };
    struct Actions {
        // The clip tools' buttons, menu entries and paid storyboard.
        SceneToolbox::Actions tools;
        std::function<void(const StoryboardScene &scene)> open;
        // A click on the poster; none: the poster does nothing.
        std::function<void(const StoryboardScene &scene)> preview;
        // The offer's button, with the index the offer was made for.
        std::function<void(qsizetype index)> makeContinuation;
        // The cut strip's services for a scene, and where it reports the clip's length.
        std::function<SceneInlineCuts::Hooks(const StoryboardScene &scene)> cutHooks;
        std::function<void(const StoryboardScene &scene, double seconds)> recordDuration;
        // The clip tools of a shot scene, made while its "Clip tools" section is open; none: no section.
        std::function<QWidget *(const StoryboardScene &scene, QWidget *parent)> clipTools;
        // The pills' patch of one scene field (its failure text, none on success) and the keyframe switch's change.
        std::function<QCoro::Task<std::optional<QString>>(StoryboardScene scene, JSONValue::Object fields)> patch;
        std::function<QCoro::Task<>(StoryboardScene scene, bool useKeyframe, SceneFreeAction &operation)> setKeyframe;
        // Every callback of the scene's card (the full sidebar's, the action row's, the editor); none: the compact
        // card with the short sidebar.
        std::function<SceneCardActions(const StoryboardScene &scene)> cardActions;
        // The scene's narration row, made when the data first asks for it.
        std::function<QWidget *(const StoryboardScene &scene, QWidget *parent)> narrationLane;
    };

    CompactSceneCard(AppModel *model, Data data, Actions actions, QWidget *parent = nullptr);

    // Shows `data`; returns whether anything changed.
    bool setData(Data data);
    [[nodiscard]] const Data &data() const { return m_data; }

    [[nodiscard]] QLabel *numberLabel() const { return m_number; }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] SceneCapsule *statusCapsule() const { return m_status; }
    [[nodiscard]] SceneCapsule *keptCapsule() const { return m_kept; }
    [[nodiscard]] ScenePoster *poster() const { return m_poster; }
    [[nodiscard]] QWidget *sidebar() const { return m_sidebar; }
    [[nodiscard]] SceneInlineCuts *cutStrip() const { return m_cuts; }
    // The sidebar's "Clip tools" section of a shot scene, else none.
    [[nodiscard]] LazyClipTools *clipToolsSection() const { return m_clipTools; }
    [[nodiscard]] SceneToolbox *toolbox() const { return m_tools; }
    // The step's generate button: the frame button of the row off the Video step, the clip cell on it; on the full
    // card the action row's frame or shoot button (none while the row offers neither).
    [[nodiscard]] TessaryButton *generateButton() const;
    [[nodiscard]] QAbstractButton *openButton() const;
    [[nodiscard]] QWidget *continuationRow() const { return m_continuation; }
    [[nodiscard]] TessaryButton *continuationButton() const { return m_continue; }
    // The settings pills (none while the data has no controls) and, on the Frames step, the keyframe switch.
    [[nodiscard]] SceneCardControls *controls() const { return m_controls; }
    [[nodiscard]] SceneKeyframeToggle *keyframeToggle() const { return m_keyframe; }
    // The full sidebar (cast, places and props, sound) while the data has controls and the actions serve it.
    [[nodiscard]] SceneCardSidebar *fullSidebar() const { return m_fullSidebar; }
    // The full card's parts: none on the compact card.
    [[nodiscard]] bool isFull() const;
    [[nodiscard]] SceneCardActionRow *actionRow() const { return m_actionRow; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    // Why the file chosen for the card's upload was not taken, under its failure.
    [[nodiscard]] QLabel *uploadRefusalLabel() const { return m_uploadRefusal; }
    [[nodiscard]] QLabel *windowsLine() const { return m_windows; }
    [[nodiscard]] TessaryButton *watchButton() const { return m_watch; }
    // The open scene's editor, none while the scene is closed.
    [[nodiscard]] QWidget *editor() const { return m_editor; }
    // The scene's narration row, none while the card shows none.
    [[nodiscard]] QWidget *narrationLane() const { return m_lane; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void syncFull();
    void syncNarrationLane();
    void syncCutStrip();
    void syncClipTools();
    void syncControls();
    [[nodiscard]] QString text(const char *english) const;

    QPointer<AppModel> m_model;
    Data m_data;
    Actions m_actions;
    SceneNumberBadge *m_number;
    QLabel *m_title;
    SceneCapsule *m_status;
    SceneCapsule *m_kept;
    QBoxLayout *m_media;
    ScenePoster *m_poster;
    QWidget *m_sidebar;
    QLabel *m_sidebarCast;
    QLabel *m_sidebarLength;
    QVBoxLayout *m_cutSlot;
    SceneInlineCuts *m_cuts = nullptr;
    LazyClipTools *m_clipTools = nullptr;
    // The clip and cuts the strip was made for.
    std::optional<std::pair<std::optional<QUrl>, std::vector<StoryboardCut>>> m_cutsFor;
    SceneToolbox *m_tools;
    QWidget *m_continuation;
    QLabel *m_continuationText;
    TessaryButton *m_continue;
    QVBoxLayout *m_controlsSlot;
    SceneCardControls *m_controls = nullptr;
    QVBoxLayout *m_keyframeSlot;
    SceneKeyframeToggle *m_keyframe = nullptr;
    SceneCardSidebar *m_fullSidebar = nullptr;
    // The card's callbacks, asked of the actions once per data.
    SceneCardActions m_cardActions;
    QLabel *m_failure;
    QLabel *m_uploadRefusal;
    QWidget *m_pictureFoot;
    QLabel *m_windows;
    TessaryButton *m_openScene;
    TessaryButton *m_watch;
    QVBoxLayout *m_rowSlot;
    SceneCardActionRow *m_actionRow = nullptr;
    QFrame *m_editorLine;
    QVBoxLayout *m_editorSlot;
    QWidget *m_editor = nullptr;
    QVBoxLayout *m_laneSlot;
    QWidget *m_lane = nullptr;
};

} // namespace tessary
