#pragma once

#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/document/EditLabMediaReaders.h"
#include "Tessary/editlab/document/EditStudioLive.h"
#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipePlacing.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessary::editlab {

class EditLabPreview;

// The one live object of an open Studio project: its recipe and file, what the Studio's views observe while it is
// open, and the one road by which the recipe changes (`edit`, gestures, undo and redo). GUI thread only; its
// debounced save and rebuild hold it weakly, so work pending for a closed document does nothing. A pending save is
// never lost: closing, replacing or destroying the document, or quitting the program, writes it at once.
class EditLabDocument final : public QObject {
    Q_OBJECT

public:
    using Change = std::function<void(EditRecipe &)>;

    // The undo history's capacity, the coalescing window and the gesture idle limit, the debounces.
    static constexpr qsizetype kHistoryCapacity = 200;
    static constexpr std::chrono::milliseconds kCoalescingWindow{1000};
    static constexpr std::chrono::milliseconds kSaveDelay{600};
    static constexpr std::chrono::milliseconds kRebuildDelay{250};

    // A document for `recipe` and its project file (empty for a project not saved yet). The first preview is built
    // at once.
    EditLabDocument(EditRecipe recipe, QString recipePath, EditLabEnvironment environment, QObject *parent = nullptr);
    // Writes a pending save.
    ~EditLabDocument() override;

    // Reads the project file at `path` and makes its document. The media the project needs are checked for
    // access against the project's folder; the project opens whether or not they can be read. Throws
    // EditRecipeError when the file cannot be read or is not a recipe.
    [[nodiscard]] static std::unique_ptr<EditLabDocument> open(const QString &path, EditLabEnvironment environment,
                                                               QObject *parent = nullptr);

    // ---- State, file and saving ----
    [[nodiscard]] const EditRecipe &recipe() const { return m_recipe; }
    [[nodiscard]] const EditLabEnvironment &environment() const { return m_environment; }
    // The project file; empty for a project not saved yet.
    [[nodiscard]] const QString &recipePath() const { return m_recipePath; }
    // Gives the project its file (a project saved for the first time); from then on every commit schedules a save.
    void setRecipePath(const QString &path);
    // The folder relative media paths resolve against: the project's folder, or the home folder without a file.
    [[nodiscard]] QString baseFolder() const;
    // Where the file of a recipe path lies (relative paths below `baseFolder`, "~/" in the home folder).
    [[nodiscard]] QString resolve(const QString &path) const;
    // The text under which a file enters the recipe: relative below `baseFolder`, else absolute.
    [[nodiscard]] QString recipePathFor(const QString &filePath) const;
    // Gives a project without a file its file in the Studio folder, named after `nameFrom`'s last component (else
    // "Studio project", with " 2", " 3"... on a clash), saves it at once and adds it to the recent projects.
    // Nothing when the project has a file or the person declines to choose the Studio folder.
    QCoro::Task<> ensureSaved(std::optional<QString> nameFrom);
    // "Untitled" without a file, else the file name without its last extension ("Trip.editlab").
    [[nodiscard]] QString projectName() const;
    // Writes the recipe to its file at once (nothing without a file); a failure goes to `failure`.
    void save();
    // Saves 0.6 s after the last request (nothing without a file).
    void scheduleSave();
    [[nodiscard]] bool hasPendingSave() const { return m_savePending; }
    // Rebuilds the preview, at once or 0.25 s after the last request.
    void scheduleRebuild(bool immediately);
    // The Studio closes the project (or hands its place to another document): a pending save is written now and
    // the pending rebuild dropped. The document stays usable.
    void close();

    // ---- Failure and jobs ----
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    void setFailure(const std::optional<QString> &failure);
    [[nodiscard]] const std::optional<QString> &processing() const { return m_processing; }
    void setProcessing(const std::optional<QString> &processing);
    [[nodiscard]] bool editTextRequest() const { return m_editTextRequest; }
    void setEditTextRequest(bool requested);

    // ---- Selection and clipboard ----
    [[nodiscard]] const EditLabSelection &selection() const { return m_selection; }
    // Stores the selection; unless a selection operation is extending it, empties `also`.
    void setSelection(const EditLabSelection &selection);
    // The further selected items; iterated in the set's own order.
    [[nodiscard]] const QSet<EditLabSelection> &also() const { return m_also; }
    [[nodiscard]] bool isSelected(const EditLabSelection &selection) const;
    [[nodiscard]] bool isValid(const EditLabSelection &selection) const;
    // Resets a primary selection that names nothing to the project.
    void clampSelection();
    // The shift- or command-click on an item.
    void extendSelection(const EditLabSelection &item);
    // Selects a group: the first item is the selection, the rest go to `also`; an empty list selects the project.
    void selectItems(const QList<EditLabSelection> &items);
    [[nodiscard]] const std::optional<EditLabClipboard> &clipboard() const { return m_clipboard; }
    void setClipboard(const std::optional<EditLabClipboard> &clipboard);

    [[nodiscard]] EditStudioCanvasLive &canvasLive() const { return *m_canvasLive; }
    [[nodiscard]] EditStudioTrimLive &trimLive() const { return *m_trimLive; }

    // ---- The edit transaction ----
    // Applies `change` to a copy of the recipe. An unchanged copy is dropped without a trace; inside a gesture the
    // change is live; otherwise it is committed as an undo step, coalesced with the previous commit when `key` is
    // set, equal to the previous key, and the previous commit was at most 1.0 s ago.
    void edit(const std::optional<QString> &key, const Change &change);
    void edit(const Change &change) { edit(std::nullopt, change); }
    // The same with one value handed to the change.
    template<typename Value, typename WithValue>
    void edit(const std::optional<QString> &key, const Value &value, WithValue change)
    {
        edit(key, Change([&](EditRecipe &recipe) { change(recipe, value); }));
    }
    // Opens a gesture unless one is open. A quiet gesture publishes only the canvas tick while it lasts.
    void beginGesture(bool quiet);
    // Closes the open gesture and commits it as one undo step (none when it changed nothing).
    void endGesture();
    [[nodiscard]] bool inGesture() const { return m_inGesture; }
    [[nodiscard]] bool gestureQuiet() const { return m_gestureQuiet; }
    void undo();
    void redo();
    [[nodiscard]] bool canUndo() const { return m_canUndo; }
    [[nodiscard]] bool canRedo() const { return m_canRedo; }
    [[nodiscard]] qsizetype historySize() const { return m_history.size(); }
    [[nodiscard]] qsizetype futureSize() const { return m_future.size(); }

    // ---- Named changes: one undo step each, under the coalescing key their callers use (ops:: has the rules) ----
    void removeSegment(qsizetype index);
    void removeLayer(qsizetype index);
    void removeOverlay(qsizetype index);
    void removeCue(qsizetype index);
    void removeEffect(qsizetype index);
    void removeAdjustment(qsizetype index);
    void moveSegment(qsizetype from, qsizetype to);
    void duplicateSegment(qsizetype index);
    void trimSegment(qsizetype index, bool start, double sourceTime);
    void trimCue(qsizetype index, bool start, double sourceTime, double timelineTime);
    void moveItem(qsizetype index, double time, std::optional<qint64> track, EditLabSelection::Kind kind);
    void setKeyframe(const EditRecipe::Keyframe &keyframe, bool remove, double localTime, double tolerance,
                     const EditLabSelection &item);
    // Key "placed-<index>".
    void placeOverlay(qsizetype index, double x, double y);
    // Key "duck".
    void setDuckUnder(double value, qsizetype segment);
    void applySpeedToAllClips(double speed);
    void toggleMarker(double time);
    void clearMarkers();
    // Key "adj-dur".
    void setAdjustmentDuration(double value, qsizetype index);
    void setCaptionsLinked(bool linked);
    // Keys "m-gain", "m-duck", "m-in", "m-out".
    void setMusicGain(double value);
    void setMusicDuck(double value);
    void setMusicFadeIn(double value);
    void setMusicFadeOut(double value);
    void removeMusic();
    void setOutputSize(qint64 width, qint64 height);
    void setOutputFrameRate(qint64 fps);
    void setLoudnessTarget(double target);
    void editFilmLook(const std::optional<QString> &key, const std::function<void(EditRecipe::Look &)> &change);
    void resetFilmLook();
    void removeFilmLUT();
    void restoreSourceClip(const QString &path, double duration, qsizetype segment);
    void adoptReversedClip(const QString &path, double duration, qsizetype segment, const EditRecipe::Segment &source);
    void appendCue(const QString &path, const QString &role, double time, qint64 track);
    // The recipe paths of the files (`recipePathFor`), in order, each once.
    void addMediaPaths(const QList<QString> &files);
    void appendOverlay(const EditRecipe::Overlay &overlay);
    void appendEffect(const QString &kind, double time, qint64 track);
    void appendAdjustment(const std::optional<QString> &name, const EditRecipe::Look &look, double time,
                          qint64 track);
    // Key "transition-<index>".
    void applyTransition(qsizetype index, const std::optional<QString> &kind, std::optional<double> duration);
    void pasteSegment(const EditRecipe::Segment &segment, qsizetype index);
    void pasteLayer(const EditRecipe::Layer &layer);
    void pasteOverlay(const EditRecipe::Overlay &overlay);
    void pasteCue(const EditRecipe::AudioCue &cue);
    void pasteEffect(const EditRecipe::Effect &effect);
    void pasteAdjustment(const EditRecipe::Adjustment &adjustment);

    // ---- Commands that add media and items ----
    // They take file paths, keep access to the files, put them into the recipe under their recipe paths and read
    // their facts; each selects what it added. Unusable input is ignored without a message.
    // Every media path the project uses, each once.
    [[nodiscard]] QList<QString> mediaFiles() const;
    // Adds the movies, sounds and stills among `files` to the media list; a project without a file is first given
    // one named after the first file's folder (and the files are added even when that is declined).
    QCoro::Task<> importMedia(QList<QString> files);
    void removeFromMedia(const QString &path);
    // One media file by kind: a sound to a free sound lane ("sfx"), a still or anything meant for an upper track
    // to a layer, a clip to the main track where the drop time falls among the clips' middles. Without a time, at
    // the playhead.
    QCoro::Task<> dropFiles(QString path, std::optional<double> time, bool upper, std::optional<qint64> track);
    // A picture or clip on an upper track: the given track, else the first free one from track 1.
    void addLayers(const QString &file, std::optional<qint64> track, double time);
    // The movies among `files` on the main track at `index` (at the end without one or past the end); a project
    // without a file is first given one.
    QCoro::Task<> insertClips(QList<QString> files, std::optional<qsizetype> index);
    void insertClipSegments(const QList<QString> &files, std::optional<qsizetype> index);
    void setMusic(const QString &file);
    // A title (or a copy of a styled one) at the frame of `time`, on the first free title track from `track`.
    void addText(const std::optional<EditRecipe::Overlay> &style, const QString &text, std::optional<qint64> track,
                 double time);
    void addEffect(const QString &kind, std::optional<qint64> track, double time);
    void addAdjustment(const std::optional<QString> &name, const EditRecipe::Look &look, std::optional<qint64> track,
                       double time);
    // Nothing unless a segment follows `index`; selects the transition, also after clearing it.
    void setTransition(qsizetype index, const std::optional<QString> &kind, std::optional<double> duration);
    // The transition shown (none: nothing happens) on every cut.
    void applyTransitionToAllCuts(const std::optional<EditRecipe::Transition> &transition);
    // The cut nearest to the playhead.
    [[nodiscard]] std::optional<qsizetype> nearestCut() const;
    void toggleTrackLocked(const QString &laneKey);
    void toggleTrackHidden(const QString &laneKey);
    void toggleTrackMuted(const QString &laneKey);
    [[nodiscard]] double layerLength(const EditRecipe::Layer &layer) const;
    [[nodiscard]] double cueLength(const EditRecipe::AudioCue &cue) const;
    // A sound on the given lane, else the first free one at `time` (3 s assumed while its length is unknown).
    void addSound(const QString &file, std::optional<qint64> lane, const QString &role, double time);
    // How far the items above the main track reach.
    [[nodiscard]] double contentEnd() const;

    // ---- Splits, trims, detach and removal (no coalescing key: each call is its own step) ----
    void splitSegment(const EditRecipe::Segment &segment, qsizetype index, double sourceTime);
    void splitLayer(const EditRecipe::Layer &layer, qsizetype index, double offset, double time);
    void splitOverlay(const EditRecipe::Overlay &overlay, qsizetype index, double time);
    void splitCue(const EditRecipe::AudioCue &cue, qsizetype index, double sourceTime, double time);
    void splitEffect(const EditRecipe::Effect &effect, qsizetype index, double time);
    void splitAdjustment(const EditRecipe::Adjustment &adjustment, qsizetype index, double time);
    void trimLayer(const EditRecipe::Layer &layer, bool start, qsizetype index, double offset, double time);
    void trimOverlay(bool start, qsizetype index, const EditRecipe::Overlay &overlay, double time);
    void trimEffect(bool start, qsizetype index, double time, double at, double duration);
    void trimAdjustment(bool start, qsizetype index, const EditRecipe::Adjustment &adjustment, double time);
    void detachSound(qsizetype index, const EditRecipe::Segment &segment, qint64 track, double time);
    void insertSegment(const std::optional<QString> &key, const EditRecipe::Segment &segment, qsizetype index);
    // Runs a removal routine on the recipe as one step.
    void removeItems(const Change &removal);

    // ---- Commands on the selection and the playhead ----
    // Several selected items go in one step (the last clip stays); one item by its kind (a transition is cleared
    // and stays selected). The project is selected afterwards.
    void deleteSelection();
    // The primary selection into the document's own clipboard; transitions, the music and the project are not
    // copied.
    void copySelection();
    // The clipboard's item at `time` (the playhead without one): a clip after the selected clip or among the clips'
    // middles, layers, titles and sounds on a free lane, captions, effects and adjustments on their own track.
    void paste(std::optional<double> time);
    // The selected item when the playhead lies more than 0.05 s inside it, else the clip under the playhead.
    [[nodiscard]] std::optional<EditLabSelection> splitTarget() const;
    // Splits the split target at the playhead and selects the second half.
    void splitAtPlayhead();
    // Cuts the split target's part before (`start`) or after the playhead.
    void trimToPlayhead(bool start);
    void reorderSegment(qsizetype from, qsizetype to);
    // Moves the playhead to `seconds` (within 0...totalDuration; not a number is 0) and seeks the preview exactly.
    void seek(double seconds);
    [[nodiscard]] const std::optional<double> &scrubPending() const { return m_scrubPending; }
    void setScrubPending(std::optional<double> seconds) { m_scrubPending = seconds; }
    // The clip's sound onto the first free sound lane under it, the clip muted; the new sound is selected.
    void extractAudio(qsizetype segment);

    // ---- Media facts and placements ----
    [[nodiscard]] const QHash<QString, double> &sourceDurations() const { return m_sourceDurations; }
    [[nodiscard]] const QHash<QString, QList<EditLabThumbnail>> &thumbnails() const { return m_thumbnails; }
    [[nodiscard]] const QHash<QString, QList<float>> &waveforms() const { return m_waveforms; }
    // Makes sure the length, thumbnails and levels of a recipe path's file are known or being read: placeholders
    // at once, each fact read once for the document's life (a failed read keeps its placeholder); a still gets its
    // fixed length on every call and is never opened to measure it.
    void readMedia(const QString &path);
    // Stores a file's length (by recipe path) and retries missing placements.
    void setSourceDuration(const QString &path, double seconds);
    [[nodiscard]] const QList<EditRecipe::Placement> &placements() const { return m_placements; }
    [[nodiscard]] double totalDuration() const { return m_totalDuration; }
    // Lays out the main track anew; while a clip's length is unknown the previous layout stays.
    void refreshPlacements();

    // ---- Trim edge frames ----
    // Shows the picture of a clip (by recipe path) at a source time in `trimLive().edgeFrame()` while a trim is in
    // progress, one grab at a time: a request during a grab waits, replacing the one waiting before it. Only movie
    // files are served; the tolerance is one frame of the output rate.
    void showEdgeFrame(const QString &path, double seconds);
    [[nodiscard]] bool edgeBusy() const { return m_edgeBusy; }

    // ---- Preview ----
    [[nodiscard]] EditLabPreview &preview() const { return *m_preview; }
    [[nodiscard]] double currentTime() const { return m_currentTime; }
    [[nodiscard]] bool isPlaying() const { return m_isPlaying; }
    [[nodiscard]] const QString &previewStatus() const { return m_previewStatus; }
    [[nodiscard]] bool hasPreviewTimeline() const { return m_hasPreviewTimeline; }

signals:
    // The recipe was replaced (not sent for the live changes of a quiet gesture).
    void recipeChanged();
    // The project file changed.
    void fileChanged();
    // `selection` or `also`.
    void selectionChanged();
    void clipboardChanged();
    // `canUndo` or `canRedo`.
    void historyChanged();
    // `sourceDurations`, `placements`, `totalDuration`, `thumbnails` or `waveforms`.
    void mediaFactsChanged();
    // The playhead, playing, the status line or the built timeline.
    void previewChanged();
    // `processing` or the text-inspector request.
    void jobsChanged();
    void failureChanged();

private:
    // Keeps access to files the person chose (nothing without a folder context).
    void rememberAccess(const QList<QString> &files);
    // Keeps access to files about to be added and gives a project without a file its file, named after the
    // first one's folder (the files are added whether or not that is declined).
    QCoro::Task<> giveFileForMedia(QList<QString> files);
    [[nodiscard]] MediaLengths mediaLengths() const;
    // Where an item other than a segment lies on the timeline: its start and end.
    [[nodiscard]] std::pair<double, double> timelineSpan(const EditLabClipboard &item) const;
    void commitLive(EditRecipe changed);
    void commit(const std::optional<QString> &key, EditRecipe changed);
    void didChangeRecipe(const EditRecipe &old, bool immediately);
    void stepHistory(QList<EditRecipe> &source, QList<EditRecipe> &target);
    void pushHistory(EditRecipe recipe);
    void replaceRecipe(EditRecipe recipe, bool notify);
    void refreshUndoFlags();
    void rebuildPreview();
    void flushPendingSave();
    // The background reads of `readMedia`; each holds the document weakly and its readers strongly.
    static QCoro::Task<> fetchDuration(QPointer<EditLabDocument> document,
                                       std::shared_ptr<EditLabMediaReaders> readers, QString path, QString file);
    static QCoro::Task<> fetchThumbnails(QPointer<EditLabDocument> document,
                                         std::shared_ptr<EditLabMediaReaders> readers, QString path, QString file);
    static QCoro::Task<> fetchWaveform(QPointer<EditLabDocument> document,
                                       std::shared_ptr<EditLabMediaReaders> readers, QString path, QString file);
    static QCoro::Task<> fetchEdgeFrame(QPointer<EditLabDocument> document,
                                        std::shared_ptr<EditLabMediaReaders> readers, QString file, double seconds,
                                        double tolerance);
    void connectPreview();
    [[nodiscard]] std::chrono::steady_clock::time_point now() const;

    EditLabEnvironment m_environment;
    EditRecipe m_recipe;
    QString m_recipePath;

    bool m_gestureQuiet = true;
    bool m_inGesture = false;
    std::optional<EditRecipe> m_gestureStart;
    std::optional<std::chrono::steady_clock::time_point> m_lastGestureEdit;
    QList<EditRecipe> m_history;
    QList<EditRecipe> m_future;
    std::optional<QString> m_lastCoalesceKey;
    std::optional<std::chrono::steady_clock::time_point> m_lastEditAt;
    bool m_canUndo = false;
    bool m_canRedo = false;

    EditLabSelection m_selection = EditLabSelection::project();
    QSet<EditLabSelection> m_also;
    bool m_extendingSelection = false;
    std::optional<EditLabClipboard> m_clipboard;
    EditStudioCanvasLive *m_canvasLive = nullptr;
    EditStudioTrimLive *m_trimLive = nullptr;

    std::optional<QString> m_processing;
    std::optional<QString> m_failure;
    bool m_editTextRequest = false;

    QHash<QString, double> m_sourceDurations;
    QHash<QString, QList<EditLabThumbnail>> m_thumbnails;
    QHash<QString, QList<float>> m_waveforms;
    QList<EditRecipe::Placement> m_placements;
    double m_totalDuration = 0;

    bool m_edgeBusy = false;
    // The newest edge-frame request that arrived during a grab: recipe path and source time.
    std::optional<std::pair<QString, double>> m_edgeNext;

    std::unique_ptr<EditLabPreview> m_preview;
    double m_currentTime = 0;
    std::optional<double> m_scrubPending;
    bool m_isPlaying = false;
    QString m_previewStatus;
    bool m_hasPreviewTimeline = false;

    bool m_savePending = false;
    TaskSlot m_saveTask;
    TaskSlot m_rebuildTask;
};

} // namespace tessary::editlab
