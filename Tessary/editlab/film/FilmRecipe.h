#pragma once

#include "Tessary/editlab/film/FilmNarration.h"
#include "Tessary/editlab/recipe/EditRecipe.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tessary {
struct StoryboardScene;
}

namespace tessary::editlab::filmbridge {

// Windows of a clip: pairs [start, end] in seconds of the clip, as the recipe's synced cuts keep them.
using Windows = QList<QList<double>>;

// One shot scene of a film as the bridge sees it.
struct Scene {
    QString uid;
    qint64 position = 0;
    QUrl videoURL;
    // The sound laid under the scene as its narration, and where it starts from the scene's first segment.
    std::optional<QUrl> narrationURL;
    double narrationOffset = 0;
    // "over" keeps the clip's sound, ducked to `narrationDuck`; any other value (or none) replaces it.
    std::optional<QString> narrationMix;
    double narrationDuck = 0.32;
    double narrationVolume = 1.0;
    // The windows of the clip that the film keeps, in order.
    QList<std::pair<double, double>> cuts;
    // The clip's own sound (spoken lines) that narration must neither duck nor mute.
    bool ownAudio = false;

    bool operator==(const Scene &) const = default;
};

// The bridge scene of a storyboard scene: none without a clip (`hasVideo` false or no `videoURL`). The narration
// is the scene narration's recording, else the scene's own sound when it has one (then without a mix, at offset
// 0); the mix comes with a recording only (the film's, "over" without film settings); duck and volume are the
// film's or 0.32 and 1.0.
[[nodiscard]] std::optional<Scene> scene(const StoryboardScene &scene, const std::optional<FilmNarration> &narration);
// The bridge scenes of a film's scenes, in the order given.
[[nodiscard]] QList<Scene> scenes(const std::vector<StoryboardScene> &scenes,
                                  const std::optional<FilmNarration> &narration);

// The sound rule of a scene's segment: `duckUnder` cleared; then, for a narrated scene without its own sound, the
// mix "over" unmutes and ducks to the narration's duck, any other mix mutes. `mute` is left alone otherwise.
void mixAudio(const Scene &scene, EditRecipe::Segment &segment);

// The output size of a film project for the film's aspect-ratio text (exact); 1920 x 1080 for anything unknown.
[[nodiscard]] std::pair<qint64, qint64> outputSize(const QString &aspect);

// The film's current state of one scene's segments.
struct SceneCuts {
    QString uid;
    QString file;    // the downloaded clip's name in the film folder
    Windows server;  // the film's windows; empty means the whole clip
    double length = 0; // the clip's duration, 0 when unknown
    // Applied to every segment of the scene after the merge (the open procedure gives mixAudio of the scene).
    std::function<void(EditRecipe::Segment &)> audio;
};

// The film's current narration of one scene.
struct SceneVoice {
    QString uid;
    QString url;      // the recording's address as text: a new one is a new recording
    double offset = 0; // from the scene's start
    EditRecipe::AudioCue cue; // places the downloaded recording when the film's version is taken
};

// Windows made comparable: an empty list is the whole clip [0, length]; windows of other than two numbers are
// dropped; a start below 0 (or not a number) becomes 0, an end beyond a known length (> 0) becomes the length;
// both are rounded to hundredths, halves away from zero. Two results are equal when every number is.
[[nodiscard]] Windows windows(const Windows &windows, double length);

// The scene's segments rebuilt from the film's windows (not normalised; one whole-clip segment for none): each on
// the scene's clip, tagged with the scene. The segment at the same index of `reusing` lends its settings (speed,
// gain, ducking, mute, role, look, transform, transition, fades, animations, keyframes); one without a
// counterpart gets only the role "voice".
[[nodiscard]] QList<EditRecipe::Segment> segments(const SceneCuts &scene, const QList<EditRecipe::Segment> &reusing);

// The main track merged with the film, three ways (the film now, the last exchange in `synced`, the local
// segments); the local side wins a conflict.
struct CutMerge {
    QList<EditRecipe::Segment> segments;
    QMap<QString, Windows> synced;
    // Scene id -> the film's windows that were not applied because the scene changed on both sides.
    QMap<QString, Windows> conflicts;
};
[[nodiscard]] CutMerge mergeCuts(const QList<EditRecipe::Segment> &segments, const QMap<QString, Windows> &synced,
                                 const QList<SceneCuts> &scenes);

// Scene id -> the timeline time at which the scene's first segment starts, with the sources' durations; empty when
// the placements cannot be worked out (a clip's length unknown).
[[nodiscard]] QMap<QString, double> sceneStarts(const QList<EditRecipe::Segment> &segments,
                                                const QHash<QString, double> &durations);

// The narration merged with the film, three ways; a local cue keeps its offset from its scene's start.
struct NarrationMerge {
    QList<EditRecipe::AudioCue> audio;
    QMap<QString, EditRecipe::SyncedVoice> synced;
    // Scene id -> the film's narration offset that was not applied because both sides moved it.
    QMap<QString, double> conflicts;
};
[[nodiscard]] NarrationMerge mergeNarration(const QList<EditRecipe::AudioCue> &audio,
                                            const QMap<QString, double> &before, const QMap<QString, double> &after,
                                            const QMap<QString, EditRecipe::SyncedVoice> &synced,
                                            const QList<SceneVoice> &voices);

// The project of a film opened for the first time: 30 frames a second without a size (the film's aspect gives it),
// no clips, loudness -14 LUFS.
[[nodiscard]] EditRecipe newProject();
// The project follows its film: its storyboard id and title always; the film's output size (with the present
// frame rate, else 30) only when the output has no width yet: a size the person set stays.
void followFilm(EditRecipe &recipe, const QString &storyboardID, const QString &title, const QString &aspect);
// The narration cue of a scene whose recording was downloaded as `file`: at 0 (the narration merge places it),
// role "voice", track 0; with a mix, a volume other than 1 as gain (20 log10 of the volume, at least 0.01); "over"
// leads the ducking.
[[nodiscard]] EditRecipe::AudioCue narrationCue(const Scene &scene, const QString &file);
// Whether a recipe's file is a picture, never opened to measure a length.
[[nodiscard]] bool isPictureFile(const QString &file);
// The name an unreadable project file of the film is kept under: "<id>.editlab.unreadable-<UTC time>.json".
[[nodiscard]] QString unreadableProjectName(const QString &storyboardID, const QDateTime &now);

} // namespace tessary::editlab::filmbridge
