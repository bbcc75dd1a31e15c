/*
 * Brings a film's present state into an editing project without losing the person's own edits.
 * Storyboard scenes are first reduced to bridge scenes; mergeCuts then settles the main track and
 * mergeNarration the narration cues, each by comparing the film, the project and the state of the
 * last exchange. The narration merge needs the scene starts from before and after the cut merge,
 * which sceneStarts works out, so the cuts have to be merged first. Both merges return the new
 * exchange state beside their result, and the two belong together: storing one without the other
 * would make the next merge compare against the wrong base.
 */
#include "Tessary/editlab/film/FilmRecipe.h"

#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/editlab/recipe/EditLabRounding.h"
#include "Tessary/editlab/recipe/EditStudioFilm.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tessary::editlab::filmbridge {

namespace {

// Windows of exactly two numbers; the others are ignored wherever windows are used.
Windows wellFormed(const Windows &windows)
{
    Windows kept;
    for (const QList<double> &window : windows) {
        if (window.size() == 2)
            kept.append(window);
    }
    return kept;
}

QList<EditRecipe::Segment> segmentsOfScene(const QList<EditRecipe::Segment> &segments, const QString &uid)
{
    // Keeps the track's order, so the index of a found segment can be matched with the index of a
    // film window.
    QList<EditRecipe::Segment> found;
    for (const EditRecipe::Segment &segment : segments) {
        if (segment.scene == uid)
            found.append(segment);
    }
    return found;
}

} // namespace

std::optional<Scene> scene(const StoryboardScene &source, const std::optional<FilmNarration> &narration)
{
    if (!source.hasVideo || !source.videoURL)
        return std::nullopt;
    Scene made;
    made.uid = source.uid;
    made.position = source.position;
    made.videoURL = *source.videoURL;
    // A recording takes precedence over the scene's own sound, and only a recording brings an
    // offset and a mix. A scene that falls back to its own sound therefore has no mix, which
    // mixAudio treats as "replace": the clip is muted under that sound unless ownAudio is set.
    const bool recorded = source.narration.url.has_value();
    if (recorded)
        made.narrationURL = source.narration.url;
    else if (source.hasAudio && source.audioURL)
        made.narrationURL = source.audioURL;
    made.narrationOffset = recorded ? source.narration.offset : 0;
    if (recorded)
        made.narrationMix = narration ? narration->mix : FilmNarration().mix;
    const FilmNarration settings = narration.value_or(FilmNarration());
    made.narrationDuck = settings.duck;
    made.narrationVolume = settings.volume;
    for (const StoryboardCut &cut : source.cuts)
        made.cuts.append({cut.start, cut.end});
    made.ownAudio = source.ownAudio;
    return made;
}

QList<Scene> scenes(const std::vector<StoryboardScene> &sources, const std::optional<FilmNarration> &narration)
{
    QList<Scene> made;
    for (const StoryboardScene &source : sources) {
        // Scenes without a clip are skipped, but the others keep their storyboard position, so
        // positions in the result can have gaps.
        if (std::optional<Scene> bridged = scene(source, narration))
            made.append(std::move(*bridged));
    }
    return made;
}

void mixAudio(const Scene &scene, EditRecipe::Segment &segment)
{
    // Cleared before any return, because the segment may still carry ducking from an earlier
    // exchange; a scene that has lost its narration would otherwise stay ducked.
    segment.duckUnder.reset();
    if (!scene.narrationURL || scene.ownAudio)
        return;
    // An absent mix compares unequal to "over" and so takes the muting branch.
    if (scene.narrationMix == QStringLiteral("over")) {
        segment.mute.reset();
        segment.duckUnder = scene.narrationDuck;
    } else {
        segment.mute = true;
    }
}

std::pair<qint64, qint64> outputSize(const QString &aspect)
{
    // Every entry has a short side of 1080, as has the fallback.
    static const QHash<QString, std::pair<qint64, qint64>> sizes{
        {QStringLiteral("9:16"), {1080, 1920}}, {QStringLiteral("1:1"), {1080, 1080}},
        {QStringLiteral("4:5"), {1080, 1350}},  {QStringLiteral("4:3"), {1440, 1080}},
        {QStringLiteral("3:4"), {1080, 1440}},  {QStringLiteral("21:9"), {2560, 1080}},
    };
    return sizes.value(aspect, {1920, 1080});
}

Windows windows(const Windows &given, double length)
{
    // With a length of 10, no windows give [0, 10], and [-1, 12.346] gives [0, 10] as well. With
    // an unknown length of 0 the end is not clamped, so the same window gives [0, 12.35].
    const Windows source = given.isEmpty() ? Windows{{0, length}} : wellFormed(given);
    Windows result;
    for (const QList<double> &window : source) {
        const double start = window.at(0) >= 0 ? window.at(0) : 0; // NaN fails the test and becomes 0 too
        const double end = length > 0 && length < window.at(1) ? length : window.at(1);
        result.append({roundedToStep(start, kFineStep), roundedToStep(end, kFineStep)});
    }
    return result;
}

QList<EditRecipe::Segment> segments(const SceneCuts &scene, const QList<EditRecipe::Segment> &reusing)
{
    // No windows still make one segment, whose start and end stay unset so that it spans the whole
    // clip.
    const Windows server = wellFormed(scene.server);
    const qsizetype count = server.isEmpty() ? 1 : server.size();
    QList<EditRecipe::Segment> made;
    for (qsizetype index = 0; index < count; ++index) {
        EditRecipe::Segment segment;
        segment.file = scene.file;
        if (!server.isEmpty()) {
            segment.start = server.at(index).at(0);
            segment.end = server.at(index).at(1);
        }
        segment.scene = scene.uid;
        // Settings are matched by index, not by time. With two old segments and three film
        // windows, the first two keep their look, speed and so on, and the third starts plain with
        // the role "voice".
        if (index < reusing.size()) {
            const EditRecipe::Segment &old = reusing.at(index);
            // File, scene, start and end are deliberately not among the lent settings, since they
            // come from the film. A reversed copy's reversedFrom is not carried over either: the
            // rebuilt segment plays the scene's own clip.
            segment.speed = old.speed;
            segment.gainDB = old.gainDB;
            segment.duckUnder = old.duckUnder;
            segment.mute = old.mute;
            segment.role = old.role;
            segment.look = old.look;
            segment.transform = old.transform;
            segment.transition = old.transition;
            segment.fadeIn = old.fadeIn;
            segment.fadeOut = old.fadeOut;
            segment.animIn = old.animIn;
            segment.animOut = old.animOut;
            segment.animLoop = old.animLoop;
            segment.keyframes = old.keyframes;
        } else {
            segment.role = QStringLiteral("voice");
        }
        made.append(std::move(segment));
    }
    return made;
}

CutMerge mergeCuts(const QList<EditRecipe::Segment> &recipeSegments, const QMap<QString, Windows> &synced,
                   const QList<SceneCuts> &film)
{
    CutMerge merge;
    merge.synced = synced;
    QHash<QString, QList<EditRecipe::Segment>> merged;

    for (const SceneCuts &cuts : film) {
        // Taken from the track as it was passed in; the loop writes only to `merged`, so no
        // scene's result depends on another's.
        QList<EditRecipe::Segment> local = segmentsOfScene(recipeSegments, cuts.uid);
        // A segment on another clip that is no reversed copy means that the person replaced the clip.
        const bool replaced = std::any_of(local.cbegin(), local.cend(), [&](const EditRecipe::Segment &segment) {
            return segment.file != cuts.file && !segment.reversedFrom;
        });
        QList<EditRecipe::Segment> result;
        if (local.isEmpty() || replaced) {
            result = segments(cuts, local);
            merge.synced.insert(cuts.uid, cuts.server);
        } else {
            // Both sides and the last exchange go through the same normalisation before they are
            // compared, so an unset end, a whole clip written as an empty list or a difference
            // that rounding removes does not count as an edit. The exchange state itself keeps the
            // film's windows as given.
            const Windows filmWindows = windows(cuts.server, cuts.length);
            Windows localSource;
            for (const EditRecipe::Segment &segment : local)
                localSource.append({segment.start.value_or(0), segment.end.value_or(cuts.length)});
            const Windows localWindows = windows(localSource, cuts.length);
            const auto last = synced.constFind(cuts.uid);
            // Example with the last exchange at [0, 5]: film [0, 5] and local [1, 4] keep the
            // local trim; film [0, 3] and local [0, 5] take [0, 3]; film [0, 3] and local [1, 4]
            // keep [1, 4] and report [0, 3] as a conflict. The order of the tests matters, as
            // agreement between the sides has to be noticed before a clash is declared.
            if (last == synced.cend() || filmWindows == windows(*last, cuts.length) || localWindows == filmWindows) {
                // New to the exchange, unchanged on the film, or both sides agree: the local segments stay.
                result = local;
                merge.synced.insert(cuts.uid, cuts.server);
            } else if (localWindows == windows(*last, cuts.length)) {
                // Only the film changed.
                result = segments(cuts, local);
                merge.synced.insert(cuts.uid, cuts.server);
            } else {
                // Both changed: the person's trims win; the last exchange stays, so the clash is found again.
                result = local;
                merge.conflicts.insert(cuts.uid, cuts.server);
            }
        }
        // Runs on kept and rebuilt segments alike, so a change of the narration's mix reaches
        // scenes whose cuts did not change.
        if (cuts.audio) {
            for (EditRecipe::Segment &segment : result)
                cuts.audio(segment);
        }
        merged.insert(cuts.uid, std::move(result));
    }

    // The track in its order: material without a scene stays in place, a scene's segments gather at its first one,
    // scenes the film no longer has go.
    QSet<QString> emitted;
    // A track of A, loose, A, B comes out as A, A, loose, B. Everything merged for a scene is
    // appended at its first segment, and `emitted` stops its later ones from adding it again.
    for (const EditRecipe::Segment &segment : recipeSegments) {
        if (!segment.scene) {
            merge.segments.append(segment);
            continue;
        }
        const QString &uid = *segment.scene;
        if (emitted.contains(uid))
            continue;
        const auto found = merged.constFind(uid);
        // Every scene of the film has an entry in `merged`, so a missing one means that the film
        // dropped the scene.
        if (found == merged.cend())
            continue;
        merge.segments.append(*found);
        emitted.insert(uid);
    }

    // Scenes new to the project: after the last segment of the nearest earlier scene of the film that is on the
    // track; a new first scene at the start, any other without such a neighbour at the end.
    for (qsizetype k = 0; k < film.size(); ++k) {
        const QString &uid = film.at(k).uid;
        if (emitted.contains(uid))
            continue;
        std::optional<qsizetype> insertAt;
        // With the film A, B, C and the track C, A, a new B goes behind A, which gives C, A, B.
        // Marking each inserted scene as emitted lets the next new scene line up behind it, so a
        // run of new scenes keeps the film's order.
        for (qsizetype j = k - 1; j >= 0; --j) {
            const QString &earlier = film.at(j).uid;
            if (!emitted.contains(earlier))
                continue;
            // Searched from the back so that the new scene lands behind the neighbour's last
            // segment and does not split its pieces.
            for (qsizetype index = merge.segments.size() - 1; index >= 0; --index) {
                if (merge.segments.at(index).scene == earlier) {
                    insertAt = index + 1;
                    break;
                }
            }
            break;
        }
        if (!insertAt)
            insertAt = k == 0 ? 0 : merge.segments.size();
        const QList<EditRecipe::Segment> &added = merged[uid];
        for (qsizetype index = 0; index < added.size(); ++index)
            merge.segments.insert(*insertAt + index, added.at(index));
        emitted.insert(uid);
    }

    QSet<QString> filmScenes;
    for (const SceneCuts &cuts : film)
        filmScenes.insert(cuts.uid);
    // Without this a deleted scene would keep its old exchange state, and if it came back it would
    // be compared with that instead of counting as new.
    merge.synced.removeIf([&](const auto &entry) { return !filmScenes.contains(entry.key()); });
    return merge;
}

QMap<QString, double> sceneStarts(const QList<EditRecipe::Segment> &segments, const QHash<QString, double> &durations)
{
    EditRecipe recipe;
    recipe.segments = segments;
    // Placements are left to the recipe, so what it knows about the timing of segments is not
    // repeated here.
    const std::optional<QList<EditRecipe::Placement>> placements = recipe.placements(durations);
    QMap<QString, double> starts;
    if (!placements)
        return starts;
    const qsizetype count = std::min(segments.size(), placements->size());
    for (qsizetype index = 0; index < count; ++index) {
        const std::optional<QString> &uid = segments.at(index).scene;
        // Only the first segment of a scene sets its start; later pieces must not move it.
        if (uid && !starts.contains(*uid))
            starts.insert(*uid, placements->at(index).start);
    }
    return starts;
}

NarrationMerge mergeNarration(const QList<EditRecipe::AudioCue> &audio, const QMap<QString, double> &before,
                              const QMap<QString, double> &after, const QMap<QString, EditRecipe::SyncedVoice> &synced,
                              const QList<SceneVoice> &voices)
{
    NarrationMerge merge;
    // Only the bridge's own narration downloads are replaced; every other cue (the person's "voice-notes.wav"
    // too) stays as it is.
    for (const EditRecipe::AudioCue &cue : audio) {
        // All narration downloads leave the list here and return only through the voices below, so
        // a scene that no longer has a voice loses its cue.
        if (!EditStudioFilm::isNarrationFile(cue.file))
            merge.audio.append(cue);
    }
    for (const SceneVoice &voice : voices) {
        const double start = after.value(voice.uid, 0);
        // Recorded as taken over in advance; only the conflict branch below puts the last exchange
        // back.
        merge.synced.insert(voice.uid, EditRecipe::SyncedVoice{voice.offset, voice.url});

        EditRecipe::AudioCue cue = voice.cue;
        double offset = voice.offset;
        // Looked up in the original list, since the new one has already lost its narration cues.
        const std::optional<qsizetype> localIndex = EditStudioFilm::narrationCue(audio, voice.uid);
        const auto localStart = before.constFind(voice.uid);
        if (localIndex && localStart != before.cend()) {
            const EditRecipe::AudioCue &local = audio.at(*localIndex);
            // Held relative to the scene: a cue at 12.5 in a scene that started at 10 has the
            // offset 2.5, and when the scene now starts at 14 the cue moves to 16.5.
            const double localOffset = local.at - *localStart;
            const auto keepLocal = [&] {
                cue = local;
                // The person's settings stay, but the file has to be the present download, whose
                // name changes with the scene's position.
                cue.file = voice.cue.file;
                offset = localOffset;
            };
            const auto last = synced.constFind(voice.uid);
            // Without an earlier exchange there is nothing to tell who moved the cue, so the local
            // one stays. Otherwise, for a last offset of 1.0 and differences beyond the slack:
            // film 1.0 and local 2.5 give 2.5; film 3.0 and local 1.0 give 3.0; film 3.0 and local
            // 2.5 give 2.5 with 3.0 as the conflict.
            if (last == synced.cend()) {
                keepLocal();
            } else if (last->url != voice.url) {
                // A new recording: the film's cue, settings and all.
            } else if (std::abs(voice.offset - last->offset) < EditStudioFilm::kNarrationSlack) {
                keepLocal();
            } else if (std::abs(localOffset - last->offset) < EditStudioFilm::kNarrationSlack) {
                // Only the film moved it.
            } else {
                keepLocal();
                merge.conflicts.insert(voice.uid, voice.offset);
                // Keeping the old base makes the next merge see the same clash again, until one
                // side gives way.
                merge.synced.insert(voice.uid, *last);
            }
        }
        // A negative offset cannot push the cue before the timeline: a start of 1 with an offset
        // of -3 gives 0.
        cue.at = roundedToStep(std::max(0.0, start + offset), kFinestStep);
        merge.audio.append(std::move(cue));
    }
    return merge;
}

EditRecipe newProject()
{
    EditRecipe recipe;
    recipe.output = EditRecipe::Output{};
    // Frame rate without a width is what makes followFilm fill in the size later.
    recipe.output->fps = 30;
    recipe.loudness = -14.0;
    return recipe;
}

void followFilm(EditRecipe &recipe, const QString &storyboardID, const QString &title, const QString &aspect)
{
    recipe.storyboard = storyboardID;
    recipe.title = title;
    // The width alone decides whether a size counts as set.
    if (recipe.output && recipe.output->width)
        return;
    const auto [width, height] = outputSize(aspect);
    // A fresh output replaces the old one, and only the frame rate is carried across.
    EditRecipe::Output output;
    output.width = width;
    output.height = height;
    output.fps = recipe.output && recipe.output->fps ? *recipe.output->fps : 30;
    recipe.output = output;
}

EditRecipe::AudioCue narrationCue(const Scene &scene, const QString &file)
{
    EditRecipe::AudioCue cue;
    cue.file = file;
    cue.at = 0;
    // A volume of 0.5 gives about -6 dB. The floor of 0.01 turns a volume of 0 into -40 dB, where
    // the logarithm would otherwise be minus infinity. Without a mix the volume is not applied.
    if (scene.narrationMix && scene.narrationVolume != 1.0)
        cue.gainDB = 20 * std::log10(std::max(scene.narrationVolume, 0.01));
    cue.role = QStringLiteral("voice");
    cue.track = 0;
    if (scene.narrationMix == QStringLiteral("over"))
        cue.leadsDuck = true;
    return cue;
}

bool isPictureFile(const QString &file)
{
    return editlab::isStillImagePath(file);
}

QString unreadableProjectName(const QString &storyboardID, const QDateTime &now)
{
    // The quoted 'Z' is plain text in the pattern, so the time has to be converted to UTC first.
    // Names are exact to the second: two calls for one film within the same second give the same
    // name.
    return storyboardID + QStringLiteral(".editlab.unreadable-")
        + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) + QStringLiteral(".json");
}

} // namespace tessary::editlab::filmbridge
