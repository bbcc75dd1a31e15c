/*
 * Compares a recipe's timeline with a film built from scenes and keeps both in step. sceneCuts and
 * narrationPlan work out what the timeline says about each scene: the windows of its source and
 * the offset of its voice. After a send, recordSend stores those values in `syncedCuts` and
 * `syncedNarration`, the shared record of what was last agreed. For conflicts, takeFilmCuts and
 * takeFilmNarration change the timeline to the film's values, while keepMyVersion changes the
 * record alone. Segments belong to a scene by its id, voices by their file name.
 */
#include "Tessary/editlab/recipe/EditStudioFilm.h"

#include "Tessary/editlab/recipe/EditLabRounding.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tessary::editlab {

namespace {

// How near the file's start and end a scene's only window must come to count as the whole clip.
constexpr double kWholeClipStart = 0.01;
constexpr double kWholeClipEnd = 0.05;

double toMillisecond(double seconds)
{
    return roundedToStep(seconds, kFinestStep);
}

// A file missing from the table and a length of 0 or less both count as unknown.
std::optional<double> knownLength(const QHash<QString, double> &sourceDurations, const QString &file)
{
    const double length = sourceDurations.value(file, 0);
    if (length > 0)
        return length;
    return std::nullopt;
}

} // namespace

// Scenes come in the order they first appear: A, B, A gives A, B. The set only answers whether a
// scene was seen; the list holds the order, which narrationPlan numbers from 1.
QList<QString> EditStudioFilm::scenes(const EditRecipe &recipe)
{
    QList<QString> scenes;
    QSet<QString> seen;
    for (const EditRecipe::Segment &segment : recipe.segments) {
        if (segment.scene && !seen.contains(*segment.scene)) {
            seen.insert(*segment.scene);
            scenes.append(*segment.scene);
        }
    }
    return scenes;
}

// Windows follow the order of the segments on the timeline, not their order in the source.
QList<EditStudioFilm::SceneCuts> EditStudioFilm::sceneCuts(const EditRecipe &recipe,
                                                           const QHash<QString, double> &sourceDurations)
{
    QList<SceneCuts> result;
    for (const QString &scene : scenes(recipe)) {
        SceneCuts entry{scene, {}};
        std::optional<double> firstLength;
        // A flag of its own is needed, because an unknown length leaves `firstLength` empty just
        // as before the first segment.
        bool first = true;
        for (const EditRecipe::Segment &segment : recipe.segments) {
            if (segment.scene != scene)
                continue;
            const std::optional<double> length = knownLength(sourceDurations, segment.file);
            if (first)
                firstLength = length;
            first = false;
            const double start = toMillisecond(std::max(0.0, segment.start.value_or(0)));
            std::optional<double> end = segment.end;
            // In a 10 s file an out point of 12 becomes 10, and so does an absent one.
            if (length)
                end = std::min(*length, end.value_or(*length));
            // With neither an out point nor a known length there is no window to give.
            if (!end)
                continue;
            // Both ends are rounded before they are compared, so a window from 2 to 2.0004 shrinks
            // to nothing and is left out.
            const double rounded = toMillisecond(*end);
            if (rounded > start)
                entry.cuts.append({start, rounded});
        }
        // One window over practically the whole file is written as no cuts, the form takeFilmCuts
        // reads as the whole clip. In an 8 s file, 0 to 7.96 is cleared and 0 to 7.9 stays.
        // Several windows are kept even if together they cover the file.
        if (entry.cuts.size() == 1 && firstLength && entry.cuts.at(0).first < kWholeClipStart
            && std::abs(entry.cuts.at(0).second - *firstLength) <= kWholeClipEnd)
            entry.cuts.clear();
        result.append(std::move(entry));
    }
    return result;
}

std::optional<qsizetype> EditStudioFilm::narrationCue(const EditRecipe &recipe, const QString &scene)
{
    if (!recipe.audio)
        return std::nullopt;
    return narrationCue(*recipe.audio, scene);
}

std::optional<qsizetype> EditStudioFilm::narrationCue(const QList<EditRecipe::AudioCue> &cues, const QString &scene)
{
    // The id part is escaped so that its characters match literally. For a scene `scene-01-intro`
    // the file `voice-3-scene-01-4f.mp3` matches. The pattern is anchored at the start, so a name
    // with a folder before it does not. The first matching cue wins.
    const QRegularExpression pattern(QStringLiteral("^voice-[0-9]+-") + QRegularExpression::escape(scene.left(kSceneIdPrefix))
                                     + QStringLiteral("-[0-9a-f]{1,6}\\.[^/]+$"));
    for (qsizetype k = 0; k < cues.size(); ++k) {
        if (pattern.match(cues.at(k).file).hasMatch())
            return k;
    }
    return std::nullopt;
}

// Asks for any scene what narrationCue asks for one. The pattern does not depend on the argument,
// so it is built once and kept.
bool EditStudioFilm::isNarrationFile(const QString &file)
{
    // The scene part is what a scene id's first eight characters can be: anything but "/" (a hyphen included).
    static const QRegularExpression pattern(QStringLiteral("^voice-[0-9]+-[^/]{0,8}-[0-9a-f]{1,6}\\.[^/]+$"));
    return pattern.match(file).hasMatch();
}

// A scene with a voice ends up in `outside`, in `afterClip` or in `moves`, or in none of them when
// its recorded offset still holds. `placements` must run parallel to the recipe's segments, as one
// index serves both.
EditStudioFilm::NarrationPlan EditStudioFilm::narrationPlan(const EditRecipe &recipe,
                                                             const QList<EditRecipe::Placement> &placements,
                                                             const MediaLengths &lengths)
{
    NarrationPlan plan;
    const QList<QString> sceneList = scenes(recipe);
    for (qsizetype number = 1; number <= sceneList.size(); ++number) {
        const QString &scene = sceneList.at(number - 1);
        const std::optional<qsizetype> cueIndex = narrationCue(recipe, scene);
        if (!cueIndex)
            continue;
        QList<qsizetype> span;
        for (qsizetype i = 0; i < recipe.segments.size() && i < placements.size(); ++i) {
            if (recipe.segments.at(i).scene == scene)
                span.append(i);
        }
        if (span.isEmpty())
            continue;
        // A cue was found, so `audio` is present here.
        const EditRecipe::AudioCue &cue = recipe.audio->at(*cueIndex);
        const double at = cue.at;
        const double sceneStart = placements.at(span.first()).start;
        const double sceneEnd = placements.at(span.last()).start + placements.at(span.last()).duration;
        // A voice may start a little before its scene, but one starting right at the scene's end
        // already counts as outside.
        if (at < sceneStart - kNarrationSlack || at >= sceneEnd - kNarrationSlack) {
            plan.outside.append(number);
            continue;
        }
        // Finds the end of the scene's first unbroken run, as a position in `span`: for segments
        // 2, 3 and 6 it stops at 1, which is segment 3.
        qsizetype runEnd = 0;
        while (runEnd + 1 < span.size() && span.at(runEnd + 1) == span.at(runEnd) + 1)
            ++runEnd;
        const EditRecipe::Placement &runLast = placements.at(span.at(runEnd));
        // Past the first run, the time since the scene's start would include clips of other scenes
        // and could not serve as an offset into this one, so the scene is only reported.
        if (runEnd != span.size() - 1 && at >= runLast.start + runLast.duration - kNarrationSlack) {
            plan.afterClip.append(number);
            continue;
        }
        double total = 0;
        for (const qsizetype i : span)
            total += placements.at(i).duration;
        const double offset = at - sceneStart;
        // The latest offset at which the voice still ends within the scene's own clips. With clips
        // of 4 and 3 s and a voice of 5 s the room is 2, so a cue 2.6 s in is sent as 2. A voice
        // longer than the scene starts at 0.
        const double room = total - cueLength(cue, lengths);
        const double value = roundedToStep(room >= 0 ? std::max(0.0, std::min(offset, room)) : 0, kFineStep);
        // An offset that matches the record within the slack needs no move; a scene without a
        // record gets one.
        if (recipe.syncedNarration) {
            const auto synced = recipe.syncedNarration->constFind(scene);
            if (synced != recipe.syncedNarration->cend() && std::abs(synced->offset - value) < kNarrationSlack)
                continue;
        }
        plan.moves.append({scene, value});
    }
    return plan;
}

// Cuts and voices are each recorded only when all of theirs went through. After a partial failure
// the old record stays, so the differences still show next time.
void EditStudioFilm::recordSend(EditRecipe &recipe, const QList<SceneCuts> &cuts, bool allSaved,
                                const QList<NarrationMove> &moves, bool allMoved)
{
    QMap<QString, QList<QList<double>>> synced = recipe.syncedCuts.value_or(QMap<QString, QList<QList<double>>>{});
    if (allSaved) {
        for (const SceneCuts &scene : cuts) {
            QList<QList<double>> windows;
            for (const auto &[start, end] : scene.cuts)
                windows.append({start, end});
            synced.insert(scene.scene, windows);
        }
    }
    QMap<QString, EditRecipe::SyncedVoice> voices =
        recipe.syncedNarration.value_or(QMap<QString, EditRecipe::SyncedVoice>{});
    if (allMoved) {
        for (const NarrationMove &move : moves) {
            // Asked first because the index operator would create an entry for a scene that has no
            // voice record.
            if (voices.contains(move.scene))
                voices[move.scene].offset = move.offset;
        }
    }
    recipe.syncedCuts = std::move(synced);
    recipe.syncedNarration = std::move(voices);
}

// Gathers the scene in one place: with B, A, C, A and two windows for A, the result is B, A, A, C.
// A scene without segments is skipped and its record stays as it was.
void EditStudioFilm::takeFilmCuts(EditRecipe &recipe, const QMap<QString, QList<QList<double>>> &cutConflicts)
{
    QMap<QString, QList<QList<double>>> synced = recipe.syncedCuts.value_or(QMap<QString, QList<QList<double>>>{});
    for (auto it = cutConflicts.cbegin(); it != cutConflicts.cend(); ++it) {
        const QString &scene = it.key();
        const auto first = std::find_if(recipe.segments.cbegin(), recipe.segments.cend(),
                                        [&](const EditRecipe::Segment &s) { return s.scene == scene; });
        if (first == recipe.segments.cend())
            continue;
        const qsizetype j = first - recipe.segments.cbegin();
        // A copy, because the removal and insertions below invalidate the iterator.
        const EditRecipe::Segment model = *first;
        QList<EditRecipe::Segment> clips;
        for (const QList<double> &window : it.value()) {
            if (window.size() < 2)
                continue;
            // Each new clip inherits everything but its in and out points from the scene's first
            // segment; settings of the scene's later segments go with them.
            EditRecipe::Segment clip = model;
            clip.start = window.at(0);
            clip.end = window.at(1);
            clips.append(std::move(clip));
        }
        if (it.value().isEmpty()) {
            EditRecipe::Segment whole = model;
            whole.start.reset();
            whole.end.reset();
            clips.append(std::move(whole));
        }
        recipe.segments.removeIf([&](const EditRecipe::Segment &s) { return s.scene == scene; });
        // No segment of this scene lies before `j`, so the removal does not shift that position.
        const qsizetype at = std::min(j, recipe.segments.size());
        for (qsizetype k = 0; k < clips.size(); ++k)
            recipe.segments.insert(at + k, clips.at(k));
        synced.insert(scene, it.value());
    }
    recipe.syncedCuts = std::move(synced);
}

// `sceneStarts` must describe the timeline as it stands at this call, since taking the film's cuts
// can move scenes.
void EditStudioFilm::takeFilmNarration(EditRecipe &recipe, const QMap<QString, double> &narrationConflicts,
                                       const QMap<QString, double> &sceneStarts)
{
    QMap<QString, EditRecipe::SyncedVoice> voices =
        recipe.syncedNarration.value_or(QMap<QString, EditRecipe::SyncedVoice>{});
    for (auto it = narrationConflicts.cbegin(); it != narrationConflicts.cend(); ++it) {
        if (recipe.audio && !recipe.audio->isEmpty()) {
            // The film counts from the scene's start and a cue from the timeline's: a scene at
            // 12.5 with an offset of 1.25 puts the cue at 13.75. A scene missing from
            // `sceneStarts` counts as starting at 0.
            if (const std::optional<qsizetype> cue = narrationCue(recipe, it.key()))
                (*recipe.audio)[*cue].at = toMillisecond(sceneStarts.value(it.key(), 0) + it.value());
        }
        if (voices.contains(it.key()))
            voices[it.key()].offset = it.value();
    }
    recipe.syncedNarration = std::move(voices);
}

// Segments and cues stay untouched; the film's values are recorded as the last agreed ones. The
// timeline then differs from the record, so narrationPlan proposes the user's own offset as a move
// again.
void EditStudioFilm::keepMyVersion(EditRecipe &recipe, const QMap<QString, QList<QList<double>>> &cutConflicts,
                                   const QMap<QString, double> &narrationConflicts)
{
    QMap<QString, QList<QList<double>>> synced = recipe.syncedCuts.value_or(QMap<QString, QList<QList<double>>>{});
    for (auto it = cutConflicts.cbegin(); it != cutConflicts.cend(); ++it)
        synced.insert(it.key(), it.value());
    recipe.syncedCuts = std::move(synced);
    QMap<QString, EditRecipe::SyncedVoice> voices =
        recipe.syncedNarration.value_or(QMap<QString, EditRecipe::SyncedVoice>{});
    for (auto it = narrationConflicts.cbegin(); it != narrationConflicts.cend(); ++it) {
        if (voices.contains(it.key()))
            voices[it.key()].offset = it.value();
    }
    recipe.syncedNarration = std::move(voices);
}

} // namespace tessary::editlab
