/*
 * Holds the Create screen's decisions as plain functions: values go in, a description or a choice
 * comes out, and no widget or model is touched. The caller carries out what pageChange returns,
 * and pairs chipFilm, which picks a film, with chipProgress, which rates it.
 */
#include "Tessary/create/screen/CreateHome.h"

namespace tessary::createhome {

PageChange pageChange(const HomeMode &mode, bool promptHandedOver, const std::map<CreationKind, QString> &createPrompts,
    const QString &draftPrompt)
{
    PageChange change;
    if (mode.isFilm())
        return change;
    if (promptHandedOver) {
        change.clearHandedOver = true;
        // Reading the kind relies on the film case having returned above.
        if (*mode.make == CreationKind::speech)
            change.rememberAsSpeech = draftPrompt;
        return change;
    }
    const auto found = createPrompts.find(*mode.make);
    change.prompt = found == createPrompts.end() ? QString() : found->second;
    return change;
}

namespace {

bool unfinished(const StoryChatConversation &film)
{
    // A film without scenes (0 clips of 0) does not count as unfinished, so chipFilm can reach it
    // only through its later fallbacks.
    return film.project.videoCount < film.project.sceneCount;
}

} // namespace

std::optional<StoryChatConversation> chipFilm(const std::vector<StoryChatConversation> &films,
    const std::optional<QString> &lastThreadID)
{
    // The end iterator stands both for no remembered id and for an id that matches no film.
    const auto last = lastThreadID ? std::find_if(films.begin(), films.end(), [&](const auto &film) { return film.id == *lastThreadID; })
                                   : films.end();
    if (last != films.end() && unfinished(*last))
        return *last;
    const auto started = std::find_if(films.begin(), films.end(),
        [](const StoryChatConversation &film) { return film.project.sceneCount > 0 && unfinished(film); });
    if (started != films.end())
        return *started;
    if (last != films.end())
        return *last;
    if (!films.empty())
        return films.front();
    return std::nullopt;
}

ChipProgress chipProgress(const StoryboardProject &project)
{
    // With 3 scenes, 3 clips give finished, 1 gives partly and 0 gives none; 0 of 0 gives none
    // too.
    if (project.sceneCount > 0 && project.videoCount >= project.sceneCount)
        return ChipProgress::finished;
    if (project.videoCount <= 0)
        return ChipProgress::none;
    return ChipProgress::partly;
}

} // namespace tessary::createhome
