#pragma once

#include "Tessary/editlab/document/EditLabEnvironment.h"
#include "Tessary/editlab/document/EditLabMediaReaders.h"
#include "Tessary/editlab/document/EditLabRecovery.h"
#include "Tessary/editlab/document/EditStudioLive.h"
#include "Tessary/editlab/recipe/EditLabCanvas.h"
#include "Tessary/editlab/recipe/EditLabCaptions.h"
#include "Tessary/editlab/recipe/EditLabSelection.h"
#include "Tessary/editlab/recipe/EditRecipePlacing.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/recipe/EditRecipeInspector.h"
#include "Tessary/editlab/recipe/EditRecipeTransforms.h"
#include "Tessary/editlab/recipe/EditStudioFilm.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QSet>
#include <QSizeF>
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
    static constexpr std::chrono::milliseconds kSaveRetryDelay{5000};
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
    // Gives the project its file (a project saved for the first time, or saved elsewhere); from then on every commit
    // schedules a save. A file in another folder (the first one among them) rewrites every path the recipe holds (and
    // its undo history) to name the same files from the new folder: relative inside it, else as stored ("~/…" and
    // absolute paths outside stay), in one change that is no undo step; the media facts follow their files.
    void setRecipePath(const QString &path);
    // The folder relative media paths resolve against: the project's folder, or the home folder without a file.
    [[nodiscard]] QString baseFolder() const;
    // Where the file of a recipe path lies (relative paths below `baseFolder`, "~/" in the home folder).
    [[nodiscard]] QString resolve(const QString &path) const;
    // The text under which a file enters the recipe: relative below `baseFolder`, else absolute; always absolute
    // while the project has no file.
    [[nodiscard]] QString recipePathFor(const QString &filePath) const;
    // Gives a project without a file its file in the Studio folder, named after `nameFrom`'s last component (else
    // "Studio project", with " 2", " 3"... on a clash), saves it at once and adds it to the recent projects.
    // Nothing when the project has a file or the person declines to choose the Studio folder.
    QCoro::Task<> ensureSaved(std::optional<QString> nameFrom);
    // The project's file could not be written (its folder is full or gone): the person picks another file, and the
    // project moves there (`saveAs`). True when it was written there; false when the panel was cancelled or the
    // file could not be written either (the failure says why).
    QCoro::Task<bool> saveElsewhere();
    // Moves the project to `path` and writes it there at once, listing it among the recent projects when it was
    // written. True when it was.
    bool saveAs(const QString &path);
    // Without asking (the Studio goes where no question can wait): a project whose edits are not on disk is kept.
    // One with a file that could not be written keeps them in a recovery copy in the program's own folder
    // (EditLabRecovery.h), offered when it is opened next; only where that folder refuses it too is the project kept
    // as below under its own name with "(kept when the program was closed)". A project without a file is kept under
    // the next free "Untitled" name in the Studio folder when one is set, else in the program's kept-projects folder,
    // whichever takes it first, and added to the recent projects, so that the start screen lists it at the next
    // start. True when the edits are on disk after.
    bool keepWithoutAsking();
    // The person chose not to keep the edits: a pending save is dropped, so nothing more is written (nor kept of
    // recovered edits that were taken and not yet saved).
    void discardUnsavedEdits();
    // Run once a project's file was opened into this document (by `open`, and by a film's opening): every media file
    // is read as the Import reads it (readMedia), and the edits kept for the file when the program last ended
    // without saving them are found (recoveredEdits), with room kept in the program's folder for the next ones.
    void openedFromFile();
    // The edits kept for this project when the program last ended without saving them, found as it was opened; none
    // once the person took them or let them go.
    [[nodiscard]] const std::optional<RecoveredEdits> &recoveredEdits() const { return m_recovered; }
    // Takes the recovered edits as one undo step over the project as its file holds it, and saves at once; the
    // recovery copy goes once the project's file holds them (while it refuses them the copy stays, and is
    // replaced by the next one kept).
    void takeRecoveredEdits();
    // Lets the recovered edits go: their copy is removed, the project stays as its file holds it.
    void letRecoveredEditsGo();
    // "Untitled" without a file, else the file name without its last extension ("Trip.editlab").
    [[nodiscard]] QString projectName() const;
    // Writes the recipe to its file at once (nothing without a file); a failure goes to `failure`.
    void save();
    // Saves 0.6 s (or `delay`) after the last request (nothing without a file).
    void scheduleSave(std::chrono::milliseconds delay = kSaveDelay);
    [[nodiscard]] bool hasPendingSave() const { return m_savePending; }
    // Writes a pending save (a failed one among them) at once; nothing when none is pending.
    void flushPendingSave();
    // Writes the project at once when its file does not hold it: a save is pending (a failed one among them), or the
    // file went meanwhile. A file that holds the project is not written again.
    void saveIfNeeded();
    // Why the last save of the project file failed (a full disk...); none once a save went through. A failed save
    // stays pending and is tried again every kSaveRetryDelay until one goes through. Announced by failureChanged.
    [[nodiscard]] const std::optional<QString> &saveFailure() const { return m_saveFailure; }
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
    // their facts; each selects what it added. Unusable input is left out (the import says why: `importRefusals`).
    // Every media path the project uses, each once.
    [[nodiscard]] QList<QString> mediaFiles() const;
    // Adds the movies, sounds and stills among `files` to the media list; a project without a file is first given
    // one named after the first file's folder (and the files are added even when that is declined). The others are
    // said in `importRefusals`. The files it added, in order.
    QCoro::Task<QList<QString>> importMedia(QList<QString> files);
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
    // The playhead follows a drag: the preview seeks within two frames of the output rate, one seek at a time.
    void scrub(double seconds);
    // Pauses and moves the playhead by whole frames of the output rate.
    void step(qint64 frames);
    // Plays or pauses; playing within 0.05 s of the end (or past it) starts again from 0.
    void togglePlayback();
    [[nodiscard]] const std::optional<double> &scrubPending() const { return m_scrubPending; }
    void setScrubPending(std::optional<double> seconds) { m_scrubPending = seconds; }
    // The clip's sound onto the first free sound lane under it, the clip muted; the new sound is selected.
    void extractAudio(qsizetype segment);

    // ---- Transforms and caption styles ----
    // One set of placement values for a segment, layer or title (ops::setTransform has the storage rules).
    void setTransform(const std::optional<QString> &key, const EditRecipe::Keyframe &value,
                      std::optional<double> localTime, qint64 fps, const EditLabSelection &item, bool keyframed);
    void editSegmentTransform(const std::optional<QString> &key, qsizetype index, const ops::TransformChange &change);
    void editLayerTransform(const std::optional<QString> &key, qsizetype index, const ops::TransformChange &change);
    // The title's change; with `linked` its style reaches the other captions when captions are linked.
    void editOverlay(const std::optional<QString> &key, qsizetype index, const ops::OverlayChange &change,
                     bool linked);
    void replaceCaptions(const std::optional<QString> &key, const QList<EditLabCaptions::Line> &lines,
                         const std::optional<EditRecipe::Overlay> &style);
    // "Apply this style to all captions": `style` is the title at `index` as the inspector read it.
    void applyStyleToAllCaptions(const std::optional<QString> &key, qsizetype index, const EditRecipe::Overlay &style);

    // ---- The inspector's operations (ops:: has the rules; the value rules the controls apply are there too) ----
    void setSegmentLook(const EditRecipe::Look &look, qsizetype index);
    void setLayerLook(const EditRecipe::Look &look, qsizetype index);
    // A swatch's text.
    void setBackground(const QString &hex);
    // The colour well's colour; key "bg".
    void setBackgroundColor(const RGBAColor &color);
    // The inspector's keys are "gain", "fadein" and "fadeout".
    void setSound(const std::optional<QString> &key, const QString &name, std::optional<double> value,
                  const EditLabSelection &item);
    void setMuted(bool on, const EditLabSelection &item);
    void setSpeech(bool on, const EditLabSelection &item);
    // Key "speed".
    void setSpeed(std::optional<double> value, const EditLabSelection &item);
    void setAnimation(const std::optional<EditRecipe::Animation> &animation, const QString &slot,
                      const EditLabSelection &item);
    void applyAnimationToAll(const std::optional<EditRecipe::Animation> &animation, const QString &slot,
                             const EditLabSelection &item);
    // Keys "st-size", "st-col", "st-rot", "st-op", "st-dur".
    void setStickerSize(double size, bool symbol, qsizetype index);
    void setOverlayColor(const RGBAColor &color, qsizetype index);
    void setOverlayRotation(double degrees, qsizetype index);
    void setOverlayOpacity(double opacity, qsizetype index);
    void setOverlayDuration(double seconds, qsizetype index);
    // Keys "fx-i", "fx-d".
    void setEffectIntensity(double intensity, qsizetype index);
    void setEffectDuration(double seconds, qsizetype index);
    void setEffectKind(const QString &kind, qsizetype index);
    // The effect covers the film as it is laid out now.
    void stretchEffectOverFilm(qsizetype index);
    // Key "adj-name".
    void renameAdjustment(const std::optional<QString> &name, qsizetype index);
    // The look controls' keys are "look-<label>", "look-light", "look-color", "look-fx" and "look-style".
    void editLook(const EditLabSelection &item, const std::optional<QString> &key, const ops::LookChange &change);
    void applyLookToAllClips(const std::optional<EditRecipe::Look> &look);
    void applyLookPresetToSegment(const EditLabLook::Preset &preset, qsizetype index);
    void applyLookPresetToLayer(const EditLabLook::Preset &preset, qsizetype index);
    void applyLookPresetToAdjustment(const EditLabLook::Preset &preset, qsizetype index);
    // The layer starts at the playhead, exactly.
    void moveLayerToPlayhead(qsizetype index);
    // The timeline's pending change of a drag, called inside the loud gesture the timeline opens around it.
    void editRecipe(const Change &change) { edit(change); }

    // ---- The canvas ----
    // Where items lie on the player's canvas at the playhead, the item under a point, and the three canvas
    // gestures. The canvas opens a quiet gesture around a drag or pinch, so each is one undo step; outside a gesture
    // repeated calls coalesce by their keys ("canvas-move-layer(2)").
    using CanvasBox = editlab::CanvasBox;
    // Seconds of the playhead inside the segment, layer or title; none when it lies outside.
    [[nodiscard]] std::optional<double> localTime(const EditLabSelection &item) const;
    [[nodiscard]] QList<EditRecipe::Keyframe> keyframes(const EditLabSelection &item) const;
    // The item's placement at the playhead, its keyframes applied.
    [[nodiscard]] EditRecipe::Keyframe liveTransform(const EditLabSelection &item) const;
    [[nodiscard]] QPointF selectionCentre() const;
    // The size of the title's picture in canvas fractions; measured once per measuring key for the document's life.
    [[nodiscard]] QSizeF textSize(const EditRecipe::Overlay &overlay) const;
    // The box of a picture file (its aspect from its first thumbnail, the canvas's without one).
    [[nodiscard]] CanvasBox pictureFrame(const QString &path, const std::optional<EditRecipe::Transform> &transform,
                                         bool fillWhenUnset) const;
    [[nodiscard]] std::optional<CanvasBox> selectionFrame() const;
    // Titles from the top (captions first), then layers from the top, then the clip under the playhead.
    [[nodiscard]] std::optional<EditLabSelection> hitTest(double x, double y) const;
    // The selected item's new centre, in canvas fractions.
    void canvasMove(double x, double y);
    // The selected item's new scale; for a title without keyframes relative to its size when the pinch began.
    void canvasScale(double scale);
    // The pinch ended: the next pinch measures from the title's size then.
    void endCanvasScale() { m_canvasScaleBase.reset(); }
    [[nodiscard]] const std::optional<double> &canvasScaleBase() const { return m_canvasScaleBase; }
    void canvasRotate(double angle);
    // Removes the item's keyframe at the playhead, or adds one holding its placement there.
    void toggleKeyframe(const EditLabSelection &item);

    // ---- The film the project was opened from ----
    // The film bridge's send functions: each returns how many scenes are in step (trims) or were moved (narration)
    // and never throws. A document without `sendCuts` is not linked to a film.
    using SendCuts = std::function<QCoro::Task<qint64>(QList<EditStudioFilm::SceneCuts>)>;
    using SendNarration = std::function<QCoro::Task<qint64>(QList<EditStudioFilm::NarrationMove>)>;
    using CutConflicts = QMap<QString, QList<QList<double>>>;
    [[nodiscard]] const std::optional<QString> &filmTitle() const { return m_filmTitle; }
    void setFilmTitle(const std::optional<QString> &title) { m_filmTitle = title; }
    void setSendCuts(SendCuts send) { m_sendCuts = std::move(send); }
    void setSendNarration(SendNarration send) { m_sendNarration = std::move(send); }
    [[nodiscard]] bool isLinkedToFilm() const { return bool(m_sendCuts); }
    [[nodiscard]] bool sendingCuts() const { return m_sendingCuts; }
    [[nodiscard]] const QString &cutsStatus() const { return m_cutsStatus; }
    [[nodiscard]] const CutConflicts &cutConflicts() const { return m_cutConflicts; }
    [[nodiscard]] const QMap<QString, double> &narrationConflicts() const { return m_narrationConflicts; }
    // The bridge's finding on opening: scenes whose trims or narration position differ on the film.
    void setFilmConflicts(const CutConflicts &cuts, const QMap<QString, double> &narration);
    // Sends the trims of every scene, then the narration positions that fit their scenes, and records what the
    // film holds afterwards (no undo step). One send at a time; nothing when not linked. The send finishes and
    // records even when the project is closed meanwhile.
    QCoro::Task<> sendCutsToFilm();
    // The bridge's progress while a send runs (1-based index).
    void syncProgressText(qint64 index, qint64 total, bool narration);
    [[nodiscard]] EditStudioFilm::NarrationPlan narrationPlan() const;
    // "Take the film's": the film's trims (one step), then its narration positions (another step).
    void takeFilmVersion();
    void takeFilmNarration();
    // "Keep mine": the film's values recorded as synced, nothing moved; one step.
    void keepMyVersion();

    // ---- Media jobs: freeze frames, reversed clips, voiceover takes ----
    // Holds the frame under the playhead for 3 s: the still is written into "Freeze frames" under a name no other
    // file has, the clip is split where the playhead stood when the command began and the still goes between the
    // halves (after the clip when the playhead is near one of its ends), in two undo steps. An edit of that clip
    // while its frame is read stops the command with a message.
    QCoro::Task<> freezeFrame();
    // Switches the clip to its reversed copy in "Reversed" (written once for each state of its file, and only a
    // complete copy reused) or back to the clip it was reversed from. One media job at a time; stills, a project
    // without a file and a clip whose length is not known yet are not reversed.
    QCoro::Task<> reverseSegment(qsizetype index);
    // The reversal's progress, from any thread: "Reversing 42%" while the job runs.
    void reportReverseProgress(double fraction);
    // The project's "Voiceover" folder, made when missing; a project without a file is first saved into the Studio
    // folder. None while the project still has no file.
    QCoro::Task<std::optional<QString>> voiceoverFolder();
    // The record button: starts a take at the playhead, or stops it and places it where it began on a free lane.
    QCoro::Task<> toggleVoiceover();

    // ---- Short previews, edit jumps, the preview frame, the frame shape, media in use ----
    // Plays `duration` seconds from `start` after 0.45 s and pauses again; a newer stretch replaces a waiting one, and
    // a replaced stretch never pauses the player.
    void playStretch(double start, double duration);
    // The seconds an animation of the item affects: "out" its last 1.2 s, "loop" up to 2.5 s, else up to 1.3 s.
    void previewAnimation(const EditLabSelection &item, const QString &phase);
    // 1.2 s either side of the cut after segment `index`.
    void previewTransition(qsizetype index);
    // The playhead to the next (or previous) cut, more than 0.01 s away; nothing at the ends.
    void jumpToEdit(bool forward);
    // The thumbnail of the clip under the playhead (the first clip beyond the end) nearest to the frame shown; its
    // `cacheKey()` tells the look and effect previews whether it changed.
    [[nodiscard]] std::optional<QImage> previewSource() const;
    // The library's pictures of a look or an effect on `previewSource()`, kept under the caller's key until the
    // source picture changes (at most 128 of them); none without a source picture. Effects are drawn as at frame 3,
    // intensity 0.7, 0.2 s after they began.
    [[nodiscard]] std::optional<QImage> lookPreview(const QString &key, const EditRecipe::Look &look);
    [[nodiscard]] std::optional<QImage> effectPreview(const QString &key, const QString &kind);
    static constexpr qsizetype kPreviewCacheCapacity = 128;
    // "16:9", "9:16", "1:1", "4:5", "4:3", "3:4", "21:9" (also for 64:27), "2:1", else "1000×700".
    [[nodiscard]] QString outputAspectText() const;
    // The film takes the clip's picture size as it shows (a quarter turn swaps the sides): one undo step. A clip
    // without picture, or one that cannot be read, changes nothing.
    QCoro::Task<> matchOutputToClip(QString path);
    // The file of a segment, layer, sound or the music bed is exactly `path`.
    [[nodiscard]] bool isMediaUsed(const QString &path) const;

    // ---- Media facts and placements ----
    [[nodiscard]] const QHash<QString, double> &sourceDurations() const { return m_sourceDurations; }
    [[nodiscard]] const QHash<QString, QList<EditLabThumbnail>> &thumbnails() const { return m_thumbnails; }
    // The files (by recipe path) of which no thumbnail could be made, each with the sentence that says why.
    [[nodiscard]] const QHash<QString, QString> &unreadableMedia() const { return m_unreadableMedia; }
    // The files (by recipe path) that are not where the project says, each with the sentence that says so ("Welcome
    // to the harbour 59AC.caf could not be found."). The project opens with everything else; nothing of it is
    // rewritten until the person finds the file (relinkMedia) or edits.
    [[nodiscard]] const QHash<QString, QString> &missingMedia() const { return m_missingMedia; }
    // The files the last import left out, each as the sentence that says why, in their order (a picture the gate
    // refuses in its words: "logo.svg: pictures of this kind are not taken here"); empty when it took them all.
    [[nodiscard]] const QStringList &importRefusals() const { return m_importRefusals; }
    // The person found a missing file at `file`: every use of the recipe path `path` (the media list, segments,
    // layers, sounds, the music bed, picture titles) names it from now on, in one undo step, and its facts are read.
    void relinkMedia(const QString &path, const QString &file);
    [[nodiscard]] const QHash<QString, QList<float>> &waveforms() const { return m_waveforms; }
    // Makes sure the length, thumbnails and levels of a recipe path's file are known or being read: placeholders
    // at once, each fact read once for the document's life (a failed read keeps its placeholder; a file of which no
    // thumbnail could be made is listed in `unreadableMedia`, one that could not be read because it is not there in
    // `missingMedia` too); a still gets its fixed length on every call and is never opened to measure it. Run for
    // every media path when a project is opened (openedFromFile) and after each preview build, also one that failed,
    // so no tile waits on a preview.
    void readMedia(const QString &path);
    // Stores a file's length (by recipe path) and retries missing placements. A file that could not be read because
    // it is not there takes the length the project keeps for it (missingMediaLength): its items keep their places.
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

    // ---- Captions, colour match, beat markers and spoken titles ----
    // The jobs return at once when refused and otherwise go on in their task: a view may drop it, a test awaits it.
    // Every caption overlay with its index among the overlays, in overlay order.
    [[nodiscard]] QList<std::pair<qsizetype, EditRecipe::Overlay>> captionOverlays() const;
    [[nodiscard]] bool captioning() const { return m_captioning; }
    [[nodiscard]] const QString &captionStatus() const { return m_captionStatus; }
    [[nodiscard]] bool matching() const { return m_matching; }
    // Captions from the film's speech in `language` ("en-US"), replacing the captions, styled like the first one.
    // Closing the document stops the recognition.
    QCoro::Task<> autoCaptions(QString language);
    // Captions from a subtitle file the person picks, replacing the captions.
    QCoro::Task<> importSRT();
    // The captions into a subtitle file the person names.
    QCoro::Task<> exportSRT();
    // Gains on every other clip that pull its colour towards the clip at `reference`.
    QCoro::Task<> matchColours(qsizetype reference);
    // A .cube file the person picks becomes the film look's LUT.
    QCoro::Task<> chooseFilmLUT();
    // Markers at the beats of the sound at recipe path `path` that starts at timeline time `at`, playing from source
    // time `from`; a looping sound repeats to the film's end.
    void markBeats(const QString &path, bool looping, double at, double from);
    // The title's text spoken into a file of the project's "Text to speech" folder, placed at the title's start.
    QCoro::Task<> speakOverlay(qsizetype index, std::optional<QString> voice);

signals:
    // `captioning`, `captionStatus` or `matching`.
    void soundColourJobsChanged();
    // The recipe was replaced (not sent for the live changes of a quiet gesture).
    void recipeChanged();
    // The project file changed.
    void fileChanged();
    // `selection` or `also`.
    void selectionChanged();
    void clipboardChanged();
    // `canUndo` or `canRedo`.
    void historyChanged();
    // `sourceDurations`, `placements`, `totalDuration`, `thumbnails`, `waveforms` or `importRefusals`.
    void mediaFactsChanged();
    // The playhead, playing, the status line or the built timeline.
    void previewChanged();
    // `processing` or the text-inspector request.
    void jobsChanged();
    // `failure` or `saveFailure`.
    void failureChanged();
    // `recoveredEdits`.
    void recoveredEditsChanged();
    // `sendingCuts`, `cutsStatus` or the conflicts.
    void filmSyncChanged();

private:
    // After a failed read of the file of `path` (resolved: `file`): listed in `missingMedia` when it is not there.
    void noteIfMissing(const QString &path, const QString &file);
    // Keeps access to files the person chose (nothing without a folder context).
    void rememberAccess(const QList<QString> &files);
    // Keeps access to files about to be added and gives a project without a file its file, named after the
    // first one's folder (the files are added whether or not that is declined).
    QCoro::Task<> giveFileForMedia(QList<QString> files);
    // The files of one kind among `files` (in their order) after giveFileForMedia; none when there are none or the
    // document went meanwhile.
    QCoro::Task<QList<QString>> takeMediaFiles(QList<QString> files, bool (*isOfKind)(QStringView));
    [[nodiscard]] MediaLengths mediaLengths() const;
    // Where an item other than a segment lies on the timeline: its start and end.
    [[nodiscard]] std::pair<double, double> timelineSpan(const EditLabClipboard &item) const;
    // The split target and the split of `splitAtPlayhead` at a given timeline time.
    [[nodiscard]] std::optional<EditLabSelection> splitTargetAt(double t) const;
    void splitAt(double t);
    // A canvas gesture's values for the item, keyed by the gesture and the item.
    void setCanvasTransform(QStringView gesture, const EditLabSelection &item, const EditRecipe::Keyframe &values);
    void commitLive(EditRecipe changed);
    void commit(const std::optional<QString> &key, EditRecipe changed);
    void didChangeRecipe(const EditRecipe &old, bool immediately);
    void stepHistory(QList<EditRecipe> &source, QList<EditRecipe> &target);
    void pushHistory(EditRecipe recipe);
    void replaceRecipe(EditRecipe recipe, bool notify);
    // The first file's rewrite of the stored paths (see setRecipePath); `oldBase` is what they were relative to.
    void rebaseMediaPaths(const QString &oldBase);
    // Gives the project the next free "<name>.editlab.json" (" 2", " 3"...) in `studioFolder` and saves it; lists it
    // when it was written (true).
    bool takeFileIn(FolderAccessContext *folders, const QString &studioFolder, const QString &name);
    void refreshUndoFlags();
    void rebuildPreview();
    // The recipe with the lengths of the files it uses that were read or kept so far (`EditRecipe::mediaLengths`), as
    // the project file and the preview take it.
    [[nodiscard]] EditRecipe withMediaLengths(EditRecipe recipe) const;
    // Takes the files' lengths a stored recipe kept (a project file's, a recovery copy's) as the document's own facts;
    // the recipe keeps none.
    void adoptKeptLengths(EditRecipe &recipe);
    // readMedia of every media path, when the document has readers.
    void readEveryMediaFile();
    void setRecoveredEdits(std::optional<RecoveredEdits> edits);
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
    // The cached picture under `key`, else `draw` of the source picture (kept when it gave one).
    [[nodiscard]] std::optional<QImage> cachedPreview(const QString &key,
                                                      const std::function<QImage(const QImage &source)> &draw);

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

    std::optional<QString> m_filmTitle;
    SendCuts m_sendCuts;
    SendNarration m_sendNarration;
    bool m_sendingCuts = false;
    QString m_cutsStatus;
    CutConflicts m_cutConflicts;
    QMap<QString, double> m_narrationConflicts;

    std::optional<QString> m_processing;
    // A reversal is under way: its progress reports are taken only meanwhile.
    bool m_reversing = false;
    std::optional<QString> m_failure;
    std::optional<QString> m_saveFailure;
    bool m_editTextRequest = false;

    mutable QHash<QString, QSizeF> m_textSizeCache;
    std::optional<double> m_canvasScaleBase;

    QHash<QString, double> m_sourceDurations;
    // The lengths of the files as read, or as the project file kept them for files not read (yet); never a stand-in.
    QHash<QString, double> m_fileLengths;
    QHash<QString, QList<EditLabThumbnail>> m_thumbnails;
    QHash<QString, QString> m_unreadableMedia;
    QHash<QString, QString> m_missingMedia;
    QStringList m_importRefusals;
    QHash<QString, QList<float>> m_waveforms;
    QList<EditRecipe::Placement> m_placements;
    double m_totalDuration = 0;

    bool m_edgeBusy = false;
    // The newest edge-frame request that arrived during a grab: recipe path and source time.
    std::optional<std::pair<QString, double>> m_edgeNext;

    // The look and effect previews by key, in the order made, and the source picture they were made from.
    QHash<QString, QImage> m_previewCache;
    QList<QString> m_previewCacheOrder;
    std::optional<qint64> m_previewCacheSource;

    std::unique_ptr<EditLabPreview> m_preview;
    double m_currentTime = 0;
    std::optional<double> m_scrubPending;
    bool m_isPlaying = false;
    QString m_previewStatus;
    bool m_hasPreviewTimeline = false;

    bool m_captioning = false;
    QString m_captionStatus;
    // Stops the caption run's recogniser when the document goes.
    CancellationSource m_captionsCancel;
    bool m_matching = false;
    void setCaptioning(bool captioning, const QString &status);
    void setMatching(bool matching);
    [[nodiscard]] std::shared_ptr<EditLabSoundColourJobs> soundColourJobs() const;

    bool m_savePending = false;
    std::optional<RecoveredEdits> m_recovered;
    // The project whose recovered edits were taken: their copy goes with the first save that holds them, or with a
    // Don't Save.
    std::optional<QString> m_recoveryTaken;
    TaskSlot m_saveTask;
    TaskSlot m_rebuildTask;
    TaskSlot m_stretchTask;
};

} // namespace tessary::editlab
