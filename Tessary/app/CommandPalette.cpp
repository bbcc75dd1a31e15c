/*
 * Builds the list behind the command palette in two steps. PaletteSources::from copies what the
 * model holds into plain values, and paletteRows turns those values and a query into rows without
 * touching the model, apart from the localized lookup. The rows come in a fixed order (films,
 * storyboards, scenes, tools, then library assets), and both the cut at 24 rows and the search
 * keep that order. Each row carries the value it opens, under the variant alternative that matches
 * its kind.
 */
#include "Tessary/app/CommandPalette.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/StoryChatLists.h"

namespace tessary {

namespace {

QString assetSymbol(MediaKind kind)
{
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added later. An unknown kind shares the photo symbol with images.
    switch (kind) {
    case MediaKind::video:
        return QStringLiteral("play.rectangle.fill");
    case MediaKind::audio:
        return QStringLiteral("waveform");
    case MediaKind::image:
    case MediaKind::unknown:
        break;
    }
    return QStringLiteral("photo");
}

// QString's case-insensitive search compares code points by their Unicode case folding (as toCaseFolded() does on
// both sides) without making folded copies of every title and prompt.
bool containsFolded(const QString &candidate, const QString &search)
{
    return candidate.contains(search, Qt::CaseInsensitive);
}

} // namespace

// Each provider is looked up on the model and may be absent; its part of the result then stays
// empty and paletteRows simply lists fewer rows.
PaletteSources PaletteSources::from(const AppModel &model)
{
    PaletteSources sources;
    // The lookup holds the model by reference and asks it at each call, so it follows a language
    // change, but the sources must not be used for texts after the model is gone.
    sources.localized = [&model](const QString &key) { return model.localized(key); };
    sources.enabledCreationKinds = model.configuration().ui.enabledCreationKinds;
    if (const StoryChatLists *lists = StoryChatLists::of(model))
        sources.films = lists->storyChatFilms();
    std::optional<QString> openStoryboard;
    if (const StoryboardProjects *projects = StoryboardProjects::of(model)) {
        sources.storyboards = projects->storyboardProjects(ProjectOrigin::storyboard);
        sources.scenes = projects->storyboardScenes();
        openStoryboard = projects->selectedStoryboardID();
        // This title is the fallback: the loop over the films below replaces it when one of them
        // has the open storyboard as its project.
        if (const StoryboardProject *project = projects->selectedStoryboardProject())
            sources.currentFilmTitle = project->title;
    }
    // The scenes listed are the open storyboard's: they name its film, or the storyboard itself. A film left open
    // on the film screen while another storyboard was opened is not theirs.
    if (openStoryboard) {
        for (const StoryChatConversation &film : sources.films) {
            if (film.project.id == *openStoryboard) {
                sources.currentFilmTitle = film.project.title;
                break;
            }
        }
    } else if (const ShellRequests *requests = ShellRequests::of(model); requests && requests->currentFilmID()) {
        const QString &open = *requests->currentFilmID();
        for (const StoryChatConversation &film : sources.films) {
            // The open film's ID is accepted as either the conversation's or its project's.
            if (film.id == open || film.project.id == open) {
                sources.currentFilmTitle = film.project.title;
                break;
            }
        }
    }
    if (const GenerationRuns *runs = GenerationRuns::of(model))
        sources.assets = runs->libraryAssets();
    return sources;
}

// Rows of every kind but assets are built first and filtered at the end, which is why the limits
// below count them before the search has removed any.
std::vector<PaletteRow> paletteRows(const QString &query, const PaletteSources &sources)
{
    const auto text = [&sources](const char *key) {
        const QString english = QString::fromUtf8(key);
        return sources.localized ? sources.localized(english) : english;
    };
    const QString separator = QStringLiteral(" · ");
    const QString search = query.trimmed();
    std::vector<PaletteRow> rows;

    for (const StoryChatConversation &film : sources.films) {
        rows.push_back(PaletteRow{QStringLiteral("film.") + film.id, film.project.title,
            text("Film") + separator
                + mcp::fillFormat(text("%lld of %lld scenes shot"),
                    {QString::number(film.project.videoCount), QString::number(film.project.sceneCount)}),
            QStringLiteral("film"), PaletteRow::Kind::film, film});
    }
    for (const StoryboardProject &project : sources.storyboards) {
        rows.push_back(PaletteRow{QStringLiteral("storyboard.") + project.id, project.title,
            text("Storyboard") + separator
                + (project.sceneCount == 1 ? text("1 scene")
                                           : mcp::fillFormat(text("%lld scenes"), {QString::number(project.sceneCount)})),
            QStringLiteral("rectangle.split.3x1"), PaletteRow::Kind::storyboard, project});
    }
    for (const StoryboardScene &scene : sources.scenes) {
        const QString number = QString::number(sceneNumber(scene.position));
        const QString title = scene.promptPreview.isEmpty()
            ? mcp::fillFormat(text("Scene %lld"), {number})
            : mcp::fillFormat(text("Scene %lld · %@"), {number, scene.promptPreview});
        rows.push_back(PaletteRow{QStringLiteral("scene.") + scene.uid, title, sources.currentFilmTitle.value_or(QString()),
            QStringLiteral("rectangle.on.rectangle"), PaletteRow::Kind::scene, scene});
    }
    for (const AppTool tool : kAllAppTools) {
        // A tool that stands for a creation kind is listed only while that kind is enabled in the
        // configuration; a tool without one is always listed.
        if (const std::optional<CreationKind> kind = creationKind(tool)) {
            const auto &enabled = sources.enabledCreationKinds;
            if (std::find(enabled.begin(), enabled.end(), *kind) == enabled.end())
                continue;
        }
        const AppToolInfo &info = appToolInfo(tool);
        rows.push_back(PaletteRow{QStringLiteral("tool.") + rawValue(tool), text(info.titleKey),
            appToolShortcutHint(tool).value_or(text(info.subtitleKey)), appToolSymbol(tool), PaletteRow::Kind::tool,
            tool});
    }

    if (search.isEmpty()) {
        // The cut follows the build order: with 30 films the list is the first 24 of them.
        // Shrinking with resize needs PaletteRow to stay default constructible.
        if (static_cast<qsizetype>(rows.size()) > kPaletteRowsWithoutQuery)
            rows.resize(static_cast<std::size_t>(kPaletteRowsWithoutQuery));
        return rows;
    }

    for (const GeneratedAsset &asset : sources.assets) {
        if (!containsFolded(asset.title, search) && !containsFolded(asset.prompt, search))
            continue;
        rows.push_back(PaletteRow{QStringLiteral("asset.") + asset.id.toString(QUuid::WithoutBraces).toUpper(),
            asset.prompt.isEmpty() ? asset.title : asset.prompt, text("My work"), assetSymbol(asset.kind),
            PaletteRow::Kind::asset, asset});
        // The count includes the rows built above, matching or not: with 70 of them the scan ends
        // at the 11th matching asset, when the size reaches 81.
        if (static_cast<qsizetype>(rows.size()) > kPaletteAssetScanLimit)
            break;
    }
    // Assets are exempt because they were matched above on title or prompt. Their row shows the
    // prompt when there is one, so testing the row title again would drop an asset found by its
    // own title.
    std::erase_if(rows, [&search](const PaletteRow &row) {
        return row.kind != PaletteRow::Kind::asset && !containsFolded(row.title, search);
    });
    return rows;
}

} // namespace tessary
