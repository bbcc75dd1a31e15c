#pragma once

#include "Tessary/media/ClipInfo.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/scenecard/CutStripInteraction.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class ShellRequests;

// The clip as the cutter opened it: where it plays from (the local copy when it could be had, else the address) and
// what was read of it.
struct TrimClipLoad {
    QUrl source;
    mediacache::ClipInfo info;
};

// The player side the cutter drives. Main thread.
class TrimPlayback {
public:
    virtual ~TrimPlayback() = default;
    // The clip to play from, once it is known.
    virtual void setSource(const QUrl &source) = 0;
    // Pauses, returns to the whole clip and goes exactly to `seconds` (a source time).
    virtual void seek(double seconds) = 0;
    // An approximate seek while an edge is dragged (throttled by the player).
    virtual void scrub(double seconds) = 0;
    virtual void pause() = 0;
    // The kept windows changed: what plays is the whole clip again.
    virtual void windowsEdited() = 0;
};

// The clip cutter of one scene without its widgets: the cut model (made once the clip's length is known), the
// playhead, the selected range, the picked piece and edge, the commands of its buttons, keys and the Clip menu, the
// unsaved-changes guard and the save. Nothing reaches the server before the save. Main thread.
class TrimSheetModel final : public QObject {
    Q_OBJECT

public:
    struct Services {
        // The clip's local copy and what can be read of it (the fallback length when it cannot be read); off the
        // main thread, stopped by the token.
        std::function<QCoro::Task<TrimClipLoad>(QUrl clip, double fallbackDuration, CancellationToken token)> loadClip;
        // (the scene, its cuts as the cutter found them, the cuts to save) → none when stored, else the message; a
        // scene whose clip or stored cuts changed since is refused with nothing sent.
        std::function<QCoro::Task<std::optional<QString>>(StoryboardScene scene, std::vector<StoryboardCut> base,
            std::vector<StoryboardCut> cuts)> saveCuts;
        // The Clip menu's commands and the flag that enables them; none: no menu.
        QPointer<ShellRequests> requests;
        // The interface language's text of an English key (the configuration's tables, then the application's);
        // none: the application's tables alone.
        std::function<QString(const QString &english)> localized;

        [[nodiscard]] static Services of(AppModel &model);
    };

    // The playhead moves by this much with Shift and an arrow.
    static constexpr double kCoarseStep = 1;
    // Dropped pieces shorter than this get no chip.
    static constexpr double kShortestShownPiece = 0.1;
    static constexpr double kMinimumZoom = 1;
    static constexpr double kMaximumZoom = 6;
    // The length used when the clip's own cannot be read.
    static constexpr double kShortestClip = 0.5;

    TrimSheetModel(StoryboardScene scene, Services services, QObject *parent = nullptr);
    ~TrimSheetModel() override;

    // Not owned; none: the playhead moves without a player.
    void setPlayback(TrimPlayback *playback) { m_playback = playback; }

    // --- Lifecycle
    // On screen: the Clip menu follows it (its commands reach the cutter) until disappear().
    void appear();
    void disappear();
    [[nodiscard]] bool isShown() const { return m_shown; }
    // Reads the clip once: its length makes the cut model, its rate the frame step.
    QCoro::Task<> load();

    // --- State
    [[nodiscard]] const StoryboardScene &scene() const { return m_scene; }
    [[nodiscard]] const std::optional<SceneCutEditor> &editor() const { return m_strip.editor(); }
    [[nodiscard]] const std::vector<StoryboardCut> &saved() const { return m_scene.cuts; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] double playhead() const { return m_strip.cursor().value_or(0); }
    [[nodiscard]] double selectionFrom() const { return m_strip.from(); }
    [[nodiscard]] double selectionTo() const { return m_strip.to(); }
    [[nodiscard]] std::optional<CutEdgeRef> selectedEdge() const { return m_strip.selectedEdge(); }
    [[nodiscard]] std::optional<int> selectedPiece() const { return m_strip.selectedPiece(); }
    [[nodiscard]] double zoom() const { return m_zoom; }
    [[nodiscard]] double frameStep() const { return m_frameStep; }
    [[nodiscard]] bool confirmingDiscard() const { return m_confirmingDiscard; }
    [[nodiscard]] const QList<QImage> &thumbnails() const { return m_thumbnails; }
    // Where the clip plays from once it is loaded.
    [[nodiscard]] const std::optional<QUrl> &source() const { return m_source; }
    [[nodiscard]] const CutStripInteraction &strip() const { return m_strip; }

    // The normalised kept windows (empty for the whole clip).
    [[nodiscard]] std::vector<StoryboardCut> trimToSave() const { return m_strip.cutsToSave(); }
    // The trim to save differs from the cuts as stored (compared exactly as stored).
    [[nodiscard]] bool hasUnsavedChanges() const { return m_strip.hasUnsavedChange(); }
    [[nodiscard]] double keptLength() const;
    // The dropped pieces that get a chip, in time order.
    [[nodiscard]] std::vector<StoryboardCut> shownDroppedPieces() const;
    [[nodiscard]] bool showsSelection() const;
    [[nodiscard]] bool canRemove() const;
    [[nodiscard]] bool canUndo() const { return m_strip.canUndo(); }
    [[nodiscard]] bool canRedo() const { return m_strip.canRedo(); }
    [[nodiscard]] bool canReset() const { return editor() && !trimToSave().empty(); }
    [[nodiscard]] bool canSave() const { return !m_saving && editor() && hasUnsavedChanges(); }

    // "2.5 s": a time (at least 0) with one fraction digit.
    [[nodiscard]] static QString timeLabel(double seconds, const QLocale &locale);
    // "Kept 4.2 s of 6.0 s · 2 pieces".
    // The cutter's texts in the interface language (through the services' lookup).
    [[nodiscard]] QString localized(const char *english) const;
    [[nodiscard]] QString keptText(const QLocale &locale) const;
    // "Selected 1.0 s–2.5 s".
    [[nodiscard]] QString selectedText(const QLocale &locale) const;

    // --- Commands
    // One frame (or, coarse, one second) back or forward: the picked edge when there is one, else the playhead.
    void stepPlayhead(int direction, bool coarse);
    void splitAtPlayhead();
    void markIn();
    void markOut();
    // The picked piece, else a selected range of at least 0.2 s, leaves the film.
    void removePicked();
    void restorePiece(double start, double end);
    void undo();
    void redo();
    void reset();
    void setZoom(double zoom);
    // Goes exactly to a source time (held to the clip).
    void seek(double seconds);
    // The player's position, a source time; one that is not finite is ignored.
    void playheadReported(double seconds);
    // The pointer on the strip, in its coordinates: pressed at `startX`, now at `currentX`.
    void stripDragChanged(double startX, double currentX, double width);
    void stripDragEnded();
    [[nodiscard]] bool stripReachesEdge(double x, double width) const { return m_strip.reachesEdge(x, width); }

    // A failure of the player (the final cut could not be made), shown in the cutter's failure line.
    void setError(std::optional<QString> error);

    // Close, Cancel and Escape: with unsaved changes the discard question, else the cutter closes.
    void attemptClose();
    void discardChanges();
    void keepEditing();
    // Saves the trim; success closes the cutter, a failure stays with its message. One save at a time.
    QCoro::Task<> saveTrim();
    // Takes the Clip menu's split, mark in, mark out and remove piece; other commands stay posted.
    void handleMenuCommand();

Q_SIGNALS:
    void changed();
    void closeRequested();

private:
    // Runs one edit of the cut model; a new number of windows drops the picks.
    template<typename Edit>
    void edit(Edit &&change);

    StoryboardScene m_scene;
    Services m_services;
    TrimPlayback *m_playback = nullptr;
    CutStripInteraction m_strip;
    bool m_shown = false;
    bool m_loading = true;
    bool m_loadStarted = false;
    bool m_saving = false;
    bool m_confirmingDiscard = false;
    std::optional<QString> m_error;
    double m_zoom = kMinimumZoom;
    double m_frameStep = 1.0 / 24;
    QList<QImage> m_thumbnails;
    std::optional<QUrl> m_source;
    CancellationSource m_loadCancel;
};

} // namespace tessary
