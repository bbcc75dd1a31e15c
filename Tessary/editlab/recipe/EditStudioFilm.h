#pragma once

#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/editlab/recipe/EditRecipePlacing.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

namespace tessary::editlab {

// A project opened from a film and what it sends back: the kept source windows of every scene and where each
// scene's narration starts inside its scene. The transport is the film bridge's; these are the values it carries
// and the recipe changes that settle a clash with a film changed elsewhere.
struct EditStudioFilm {
    // The characters of a scene id that name the scene's downloads ("voice-3-<first eight>-1a2b.m4a").
    static constexpr qsizetype kSceneIdPrefix = 8;
    // A narration this close to the scene's edges, or to the film's last known offset, counts as at them.
    static constexpr double kNarrationSlack = 0.05;

    // One scene's kept windows of its clips, in source seconds; empty means the whole clip.
    struct SceneCuts {
        QString scene;
        QList<std::pair<double, double>> cuts;

        bool operator==(const SceneCuts &) const = default;
    };

    // The scene's narration moved to `offset` seconds from the scene's start.
    struct NarrationMove {
        QString scene;
        double offset = 0;

        bool operator==(const NarrationMove &) const = default;
    };

    // What a send carries of the narration, and the scenes (by 1-based number) whose narration is refused: it lies
    // outside its scene, or after another clip placed inside the scene.
    struct NarrationPlan {
        QList<NarrationMove> moves;
        QList<qint64> outside;
        QList<qint64> afterClip;

        bool operator==(const NarrationPlan &) const = default;
    };

    // The scenes in order of first appearance on the main track.
    [[nodiscard]] static QList<QString> scenes(const EditRecipe &recipe);
    // One entry per scene: each clip's window (start, end) within its file's length, to the millisecond (halves away
    // from zero), when not empty; without a known length the window ends at the clip's end (no window without one).
    // A scene whose only window is all of its first clip's file (from before 0.01 s to within 0.05 s of its end)
    // sends an empty list.
    [[nodiscard]] static QList<SceneCuts> sceneCuts(const EditRecipe &recipe,
                                                    const QHash<QString, double> &sourceDurations);
    // The index in `audio` of the scene's narration: the first cue whose file is named as the film's narration
    // downloads are, "voice-<number>-<first eight characters of the scene id>-<1 to 6 hex digits>.<extension>".
    // A file of the person's own that merely begins with "voice-" is no narration cue.
    [[nodiscard]] static std::optional<qsizetype> narrationCue(const EditRecipe &recipe, const QString &scene);
    [[nodiscard]] static std::optional<qsizetype> narrationCue(const QList<EditRecipe::AudioCue> &cues,
                                                               const QString &scene);
    // Whether a cue's file is a narration download of some scene (the name above, any scene id).
    [[nodiscard]] static bool isNarrationFile(const QString &file);
    // Which narration positions to send: a narration within 0.05 s of being in step with the film is left out.
    [[nodiscard]] static NarrationPlan narrationPlan(const EditRecipe &recipe,
                                                     const QList<EditRecipe::Placement> &placements,
                                                     const MediaLengths &lengths);

    // What the film holds after a send, recorded: every scene's trims when all were saved, and the narration
    // offsets of the scenes with a synced entry when all were moved (entries are never created). Both records are
    // present afterwards.
    static void recordSend(EditRecipe &recipe, const QList<SceneCuts> &cuts, bool allSaved,
                           const QList<NarrationMove> &moves, bool allMoved);

    // "Take the film's" trims: each scene with a clip becomes one copy of its first clip per window of the film's
    // list (one untrimmed copy for an empty list) at that clip's place, and the film's list is recorded as synced.
    static void takeFilmCuts(EditRecipe &recipe, const QMap<QString, QList<QList<double>>> &cutConflicts);
    // "Take the film's" narration: each scene's narration moves to the film's offset from `sceneStarts` (0 for a
    // scene without one), to the millisecond; a synced entry takes the offset.
    static void takeFilmNarration(EditRecipe &recipe, const QMap<QString, double> &narrationConflicts,
                                  const QMap<QString, double> &sceneStarts);
    // "Keep mine": the film's values are recorded as synced; no clip or cue moves.
    static void keepMyVersion(EditRecipe &recipe, const QMap<QString, QList<QList<double>>> &cutConflicts,
                              const QMap<QString, double> &narrationConflicts);
};

} // namespace tessary::editlab
