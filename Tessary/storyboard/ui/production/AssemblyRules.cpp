/*
 * Decides what the film assembly area says and offers from how many of the film's scenes have a
 * video. assemblyProgress does the counting; the percentage, texts and buttons are then chosen
 * from plain numbers. Texts holding %lld are templates: the numbers passed in only pick the
 * wording, and the caller fills them in.
 */
#include "Tessary/storyboard/ui/production/AssemblyRules.h"

#include "Tessary/directors/DirectorPlanState.h"

#include <QStringList>

#include <cmath>

namespace tessary {

AssemblyProgress assemblyProgress(const std::vector<StoryboardScene> &scenes)
{
    AssemblyProgress progress;
    for (const StoryboardScene &scene : scenes) {
        // Scenes outside the film count nowhere, so shot plus the size of missing always equals
        // total. Missing scenes keep their input order.
        if (!sceneInFilm(scene))
            continue;
        ++progress.total;
        if (scene.hasVideo)
            ++progress.shot;
        else
            progress.missing.push_back(scene);
    }
    return progress;
}

qint64 assemblyPercent(qint64 shot, qint64 total)
{
    if (total <= 0 || shot <= 0)
        return 0;
    // Capped at 100 and rounded to the nearest whole: 2 of 3 gives 67. As 199 of 200 also rounds
    // to 100, completeness is judged from the counts, as assembleArea does.
    return qint64(std::round(double(std::min(shot, total)) * 100.0 / double(total)));
}

AssemblyCountTexts assemblyCountTexts(qint64 shot, qint64 total, qint64 waiting)
{
    AssemblyCountTexts texts;
    // The noun follows total and the verb follows shot, so one shot scene of five picks "scenes is
    // shot".
    if (total == 1)
        texts.progress = QStringLiteral("%lld of %lld scene is shot");
    else
        texts.progress = shot == 1 ? QStringLiteral("%lld of %lld scenes is shot") : QStringLiteral("%lld of %lld scenes are shot");
    // The number of placeholders varies here: two while scenes wait, otherwise one, for the shot
    // count alone.
    if (waiting > 0)
        texts.clips = shot == 1 ? QStringLiteral("%lld clip in, %lld waiting") : QStringLiteral("%lld clips in, %lld waiting");
    else
        texts.clips = shot == 1 ? QStringLiteral("%lld clip in") : QStringLiteral("%lld clips in");
    texts.notShot = waiting == 1
        ? QStringLiteral("%lld scene is not shot yet — it will be skipped. You can assemble again later.")
        : QStringLiteral("%lld scenes are not shot yet — they will be skipped. You can assemble again later.");
    texts.waiting = waiting == 1 ? QStringLiteral("%lld scene waiting") : QStringLiteral("%lld scenes waiting");
    return texts;
}

QString waitingNumbers(const std::vector<StoryboardScene> &scenes, std::optional<std::size_t> limit)
{
    const std::size_t shown = limit ? std::min(*limit, scenes.size()) : scenes.size();
    QStringList numbers;
    numbers.reserve(qsizetype(shown));
    for (std::size_t index = 0; index < shown; ++index)
        numbers << QString::number(sceneNumber(scenes[index].position));
    QString text = numbers.join(QStringLiteral(", "));
    // The ellipsis appears only when scenes were left out, and follows the last number without a
    // comma. A limit of 0 on a list with scenes gives the ellipsis alone.
    if (shown < scenes.size())
        text += QChar(0x2026);
    return text;
}

AssembleArea assembleArea(qint64 shot, qint64 total)
{
    // Tested first, so 0 of 0 counts as a full pair rather than as nothing shot. With 5 scenes, 0
    // shot gives nothingShot, 2 partialPair and 5 fullPair.
    if (shot >= total)
        return AssembleArea::fullPair;
    return shot <= 0 ? AssembleArea::nothingShot : AssembleArea::partialPair;
}

std::vector<AssembleButton> assemblyButtons(qint64 shot, qint64 total)
{
    switch (assembleArea(shot, total)) {
    case AssembleArea::fullPair:
        return {
            {QStringLiteral("Assemble film"), QStringLiteral("film.stack"), false, QStringLiteral("film"),
                QStringLiteral("Cuts the clips of the film into one video.")},
            {QStringLiteral("Assemble without narration"), QStringLiteral("speaker.slash"), true,
                QStringLiteral("film.silent"), QStringLiteral("Cuts the clips into one video without the narration track.")},
        };
    case AssembleArea::nothingShot:
        return {};
    case AssembleArea::partialPair:
        // Unlike the full pair, the first title carries two placeholders, shot and then total. The
        // identifiers differ as well, so partial and full assembly can be told apart.
        return {
            {QStringLiteral("Assemble what's shot · %lld of %lld"), QStringLiteral("film.stack"), false,
                QStringLiteral("film.partial"),
                QStringLiteral("Cuts the scenes that are shot into one video, in script order; the others are skipped.")},
            {QStringLiteral("Assemble without narration"), QStringLiteral("speaker.slash"), true,
                QStringLiteral("film.partial.silent"),
                QStringLiteral("Cuts the shot scenes into one video without the narration track.")},
        };
    }
    // Each case above returns, so this is reached only by a value outside the three areas.
    return {};
}

std::vector<FinishedFilmAction> finishedFilmActions(bool hasFilm)
{
    if (!hasFilm)
        return {};
    return {FinishedFilmAction::openFilm, FinishedFilmAction::share, FinishedFilmAction::upscale,
        FinishedFilmAction::trailer};
}

FilmFollowUp filmFollowUp(FinishedFilmAction action)
{
    // Only trailer is tested for; any other action gets the upscale texts, openFilm and share
    // included. Call this just for trailer and upscale.
    if (action == FinishedFilmAction::trailer)
        return {QStringLiteral("Make a trailer"), QStringLiteral("film"), QStringLiteral("generate_trailer"),
            QStringLiteral("Cuts a short trailer from the assembled film.")};
    return {QStringLiteral("Upscale the film"), QStringLiteral("sparkles.tv"), QStringLiteral("upscale_film"),
        QStringLiteral("Raises the resolution of the assembled film.")};
}

} // namespace tessary
