/*
 * Holds the editing state of the clip cutter and turns commands, strip drags and player reports
 * into changes of m_strip. load() reads the clip and fills the strip, and until editor() exists
 * most commands do nothing or touch just the cursor and range. Cuts made by command go through
 * edit(), which tells m_playback when the windows really differ. The playhead runs both ways:
 * seek() moves strip and player, while playheadReported() takes the player's position without
 * sending it back. Views redraw on changed(), and closing goes through closeRequested().
 */
#include "Tessary/storyboard/ui/scenedetail/TrimSheetModel.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/scenecard/SceneCardModel.h"
#include "Tessary/storyboard/ui/scenedetail/TrimClipLoading.h"
#include "Tessary/ui/ShellRequests.h"

#include "Tessary/config/AppLanguage.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

QString text(const char *english)
{
    return AppLanguage::localized(QString::fromUtf8(english));
}

} // namespace

TrimSheetModel::Services TrimSheetModel::Services::of(AppModel &model)
{
    Services services;
    services.loadClip = &loadTrimClip;
    // The callbacks hold the model weakly, since they can be called after it is gone; saving then
    // yields an error text and localizing gives back the English.
    const QPointer<AppModel> held(&model);
    services.saveCuts = [held](StoryboardScene scene, std::vector<StoryboardCut> base,
                            std::vector<StoryboardCut> cuts) -> QCoro::Task<std::optional<QString>> {
        if (!held)
            co_return std::optional<QString>(text("This storyboard server does not support clip trimming."));
        co_return co_await saveSceneCuts(std::move(scene), std::move(base), std::move(cuts), *held);
    };
    services.requests = ShellRequests::of(model);
    services.localized = [held](const QString &english) { return held ? held->localized(english) : english; };
    return services;
}

QString TrimSheetModel::localized(const char *english) const
{
    const QString key = QString::fromUtf8(english);
    return m_services.localized ? m_services.localized(key) : AppLanguage::localized(key);
}

TrimSheetModel::TrimSheetModel(StoryboardScene scene, Services services, QObject *parent)
    : QObject(parent)
    , m_scene(std::move(scene))
    , m_services(std::move(services))
{
    m_strip.setSnapsToCursor(true);
    m_strip.setCursor(m_scene.cuts.empty() ? 0 : m_scene.cuts.front().start);
    if (m_services.requests)
        connect(m_services.requests, &ShellRequests::menuCommandChanged, this, [this] {
            // A model that is not shown leaves the command untaken.
            if (m_shown)
                handleMenuCommand();
        });
}

TrimSheetModel::~TrimSheetModel()
{
    // Cancelled first, so a load still waiting stops at its next token check.
    m_loadCancel.cancel();
    disappear();
}

// --- Lifecycle

void TrimSheetModel::appear()
{
    if (m_shown)
        return;
    m_shown = true;
    if (m_services.requests)
        m_services.requests->setClipEditing(true);
}

void TrimSheetModel::disappear()
{
    // m_shown pairs each setClipEditing(true) with exactly one false, even when the destructor
    // follows an earlier disappear().
    if (!m_shown)
        return;
    m_shown = false;
    if (m_playback)
        m_playback->pause();
    if (m_services.requests)
        m_services.requests->setClipEditing(false);
}

QCoro::Task<> TrimSheetModel::load()
{
    if (m_loadStarted)
        co_return;
    // Set before the first wait, so a second call made while the clip is being read returns at
    // once.
    m_loadStarted = true;
    if (!m_scene.videoURL || !m_services.loadClip) {
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    // A clip whose length cannot be read is taken to be as long as the scene, or as its last stored cut.
    double fallback = double(m_scene.duration);
    // A scene of 4 s with a last cut ending at 6.5 s gives 6.5; a scene of 0 s without cuts gives
    // 0.5. Cut ends that are not finite are passed over.
    double lastEnd = 0.5;
    for (const StoryboardCut &cut : m_scene.cuts)
        lastEnd = std::max(lastEnd, std::isfinite(cut.end) ? cut.end : 0.0);
    fallback = std::max(fallback, m_scene.cuts.empty() ? 0.5 : lastEnd);
    const QPointer<TrimSheetModel> self(this);
    const CancellationToken token = m_loadCancel.token();
    TrimClipLoad clip = co_await m_services.loadClip(*m_scene.videoURL, fallback, token);
    // The model may have been destroyed during the wait, so self is tested before any member is
    // touched.
    if (!self || token.isCancelled())
        co_return;
    m_source = clip.source;
    if (m_playback)
        m_playback->setSource(clip.source);
    const double duration = std::isfinite(clip.info.duration) ? std::max(clip.info.duration, kShortestClip) : fallback;
    m_strip.load(duration, m_scene.cuts);
    const double rate = clip.info.frameRate;
    // One frame in seconds: 25 frames per second gives steps of 0.04 s. Rates that are not finite,
    // or are 1 or less, use the fallback rate.
    m_frameStep = 1.0 / (std::isfinite(rate) && rate > 1 ? rate : mediacache::kFallbackFrameRate);
    m_thumbnails = std::move(clip.info.thumbnails);
    m_loading = false;
    // This must follow m_strip.load(), because seek() clamps to the editor's duration, and
    // m_loading is already false because seek() emits changed() itself.
    seek(m_scene.cuts.empty() ? 0 : m_scene.cuts.front().start);
    Q_EMIT changed();
}

// --- State

double TrimSheetModel::keptLength() const
{
    double kept = 0;
    if (editor()) {
        // Windows 0–2 and 5–6.5 add up to 3.5 s; a window that ends before it starts counts as
        // zero.
        for (const StoryboardCut &window : editor()->windows())
            kept += std::max(window.end - window.start, 0.0);
    }
    return kept;
}

std::vector<StoryboardCut> TrimSheetModel::shownDroppedPieces() const
{
    std::vector<StoryboardCut> shown;
    if (!editor())
        return shown;
    for (const StoryboardCut &piece : SceneCutEditor::droppedPieces(editor()->windows(), editor()->duration())) {
        // Shorter gaps are just left out of this list; they stay dropped from the cut.
        if (piece.end - piece.start >= kShortestShownPiece)
            shown.push_back(piece);
    }
    return shown;
}

bool TrimSheetModel::showsSelection() const
{
    return selectionTo() - selectionFrom() >= cutstrip::kShortestRemovedRange;
}

bool TrimSheetModel::canRemove() const
{
    return editor() && (selectedPiece().has_value() || showsSelection());
}

QString TrimSheetModel::timeLabel(double seconds, const QLocale &locale)
{
    const double shown = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    return locale.toString(shown, 'f', 1) + QStringLiteral(" s");
}

QString TrimSheetModel::keptText(const QLocale &locale) const
{
    const double duration = editor() ? editor()->duration() : 0;
    const auto pieces = qint64(editor() ? editor()->windows().size() : 0);
    return localized("Kept %1 s of %2 s · %3 pieces")
        .arg(locale.toString(keptLength(), 'f', 1), locale.toString(duration, 'f', 1))
        .arg(pieces);
}

QString TrimSheetModel::selectedText(const QLocale &locale) const
{
    return localized("Selected %1–%2").arg(timeLabel(selectionFrom(), locale), timeLabel(selectionTo(), locale));
}

// --- Commands

template<typename Edit>
void TrimSheetModel::edit(Edit &&change)
{
    const size_t before = editor() ? editor()->windows().size() : 0;
    // A copy, because change() alters the windows in place and the comparison below needs the old
    // ones.
    const std::optional<SceneCutEditor::Windows> was =
        editor() ? std::optional<SceneCutEditor::Windows>(editor()->windows()) : std::nullopt;
    change();
    // A split, a removal or an undo that changes the number of pieces drops the picks. When the
    // number stays the same, as when an edge is nudged, the pick survives and the next step can
    // move the same edge again.
    if (editor() && editor()->windows().size() != before)
        m_strip.clearPicks();
    if (m_playback && editor() && was && *was != editor()->windows())
        m_playback->windowsEdited();
    Q_EMIT changed();
}

void TrimSheetModel::stepPlayhead(int direction, bool coarse)
{
    if (!editor())
        return;
    const double delta = (direction < 0 ? -1.0 : 1.0) * (coarse ? kCoarseStep : m_frameStep);
    // With an edge picked, the step moves the edge instead of the playhead, which then follows to
    // where moveEdge() says the edge landed. If the edge did not move, the playhead stays too.
    if (const std::optional<CutEdgeRef> edge = selectedEdge()) {
        if (const std::optional<double> at = editor()->time(*edge)) {
            std::optional<double> moved;
            edit([&] { moved = m_strip.moveEdge(*edge, *at + delta); });
            if (moved)
                seek(*moved);
            return;
        }
    }
    seek(std::clamp(playhead() + delta, 0.0, editor()->duration()));
}

void TrimSheetModel::splitAtPlayhead()
{
    edit([this] { m_strip.splitAtCursor(); });
}

void TrimSheetModel::markIn()
{
    // With 2–5 selected, a playhead at 3 gives 3–5; a playhead at 7 lies past the end, so the
    // range collapses to 7–7 rather than turning round.
    const double to = std::max(selectionTo(), playhead());
    m_strip.setRange(playhead(), to);
    Q_EMIT changed();
}

void TrimSheetModel::markOut()
{
    // The mirror of markIn(): with 2–5 selected, a playhead at 4 gives 2–4 and one at 1 gives 1–1.
    const double from = std::min(selectionFrom(), playhead());
    m_strip.setRange(from, playhead());
    Q_EMIT changed();
}

void TrimSheetModel::removePicked()
{
    // Without an editor there is nothing to cut, so the picks are cleared and a visible range is
    // collapsed onto its start.
    if (!editor()) {
        m_strip.clearPicks();
        if (showsSelection())
            m_strip.setRange(selectionFrom(), selectionFrom());
        Q_EMIT changed();
        return;
    }
    edit([this] { m_strip.removePiece(); });
}

void TrimSheetModel::restorePiece(double start, double end)
{
    edit([&] { m_strip.restore(start, end); });
}

void TrimSheetModel::undo()
{
    edit([this] { m_strip.undo(); });
}

void TrimSheetModel::redo()
{
    edit([this] { m_strip.redo(); });
}

void TrimSheetModel::reset()
{
    edit([this] { m_strip.reset(); });
}

void TrimSheetModel::setZoom(double zoom)
{
    // NaN and infinities fall back to the smallest zoom, as std::clamp would let NaN through.
    const double held = std::isfinite(zoom) ? std::clamp(zoom, kMinimumZoom, kMaximumZoom) : kMinimumZoom;
    if (held == m_zoom)
        return;
    m_zoom = held;
    Q_EMIT changed();
}

void TrimSheetModel::seek(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    // Before the clip is loaded there is no known end, so just the lower bound is held.
    const double held = editor() ? std::clamp(seconds, 0.0, editor()->duration()) : std::max(seconds, 0.0);
    m_strip.setCursor(held);
    if (m_playback)
        m_playback->seek(held);
    Q_EMIT changed();
}

void TrimSheetModel::playheadReported(double seconds)
{
    if (!std::isfinite(seconds) || seconds == playhead())
        return;
    // Sets the cursor directly rather than through seek(), which would send the player back to the
    // position it has just reported.
    m_strip.setCursor(std::max(seconds, 0.0));
    Q_EMIT changed();
}

void TrimSheetModel::stripDragChanged(double startX, double currentX, double width)
{
    if (!editor())
        return;
    m_strip.dragChanged(startX, currentX, width);
    // A dragged edge changes the windows without passing through edit(), so the player is told
    // here on each move and shown the picture at the edge.
    if (const std::optional<double> dragged = m_strip.draggedTime()) {
        if (m_playback) {
            m_playback->windowsEdited();
            m_playback->scrub(*dragged);
        }
    } else if (std::abs(currentX - startX) < cutstrip::kClickTravel && m_strip.cursor()) {
        // A click: the playhead goes where it was pressed.
        seek(*m_strip.cursor());
        return;
    }
    Q_EMIT changed();
}

void TrimSheetModel::stripDragEnded()
{
    // Read before dragEnded(), so the final position does not depend on what the strip keeps once
    // the drag is over.
    const std::optional<double> dragged = m_strip.draggedTime();
    m_strip.dragEnded();
    if (dragged) {
        seek(*dragged);
        return;
    }
    Q_EMIT changed();
}

void TrimSheetModel::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT changed();
}

void TrimSheetModel::attemptClose()
{
    if (hasUnsavedChanges()) {
        // The close now waits for an answer: discardChanges() goes on with it, keepEditing() drops
        // it.
        m_confirmingDiscard = true;
        Q_EMIT changed();
        return;
    }
    Q_EMIT closeRequested();
}

void TrimSheetModel::discardChanges()
{
    m_confirmingDiscard = false;
    Q_EMIT closeRequested();
}

void TrimSheetModel::keepEditing()
{
    m_confirmingDiscard = false;
    Q_EMIT changed();
}

QCoro::Task<> TrimSheetModel::saveTrim()
{
    // m_saving also turns away a second save while the first is still running.
    if (!editor() || m_saving || !m_services.saveCuts)
        co_return;
    m_saving = true;
    m_error.reset();
    if (m_playback)
        m_playback->pause();
    Q_EMIT changed();
    const QPointer<TrimSheetModel> self(this);
    const std::optional<QString> failure = co_await m_services.saveCuts(m_scene, m_scene.cuts, trimToSave());
    // The sheet can be closed while the save runs, so nothing of the model is used until self is
    // checked.
    if (!self)
        co_return;
    m_saving = false;
    m_error = failure;
    Q_EMIT changed();
    // A failed save keeps the sheet open, with the cuts intact and the message in m_error.
    if (!failure)
        Q_EMIT closeRequested();
}

void TrimSheetModel::handleMenuCommand()
{
    ShellRequests *requests = m_services.requests;
    if (!requests)
        return;
    // The first command taken ends the chain, so one call carries out at most one edit.
    if (requests->take(AppCommand::splitClip))
        splitAtPlayhead();
    else if (requests->take(AppCommand::markIn))
        markIn();
    else if (requests->take(AppCommand::markOut))
        markOut();
    else if (requests->take(AppCommand::removePiece))
        removePicked();
}

} // namespace tessary
