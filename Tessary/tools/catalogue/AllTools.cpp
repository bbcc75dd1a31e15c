/*
 * Decides which catalogue tools a search and a group let through, what a group's chip reads, and
 * where a chosen tool opens. The functions in allTools work from their arguments and leave the
 * lists they are given unchanged; groupTitle alone also asks the model for a translation.
 * launchCatalogTool acts on the answer of screenDestination: a tool with a destination goes to
 * ShellRequests, another to CatalogueService as a run to show.
 */
#include "Tessary/tools/catalogue/AllTools.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/tools/catalogue/CatalogueService.h"

#include <algorithm>

namespace tessary {

namespace allTools {

namespace {

bool holds(const QString &text, const QString &query)
{
    return text.contains(query, Qt::CaseInsensitive);
}

} // namespace

bool matches(const CatalogTool &tool, const QString &query, const std::optional<QString> &group)
{
    if (group && *group != tool.group)
        return false;
    if (query.isEmpty())
        return true;
    return holds(tool.title, query) || holds(tool.summary, query);
}

std::vector<CatalogTool> shownTools(const std::vector<CatalogTool> &tools, const QString &query,
    const std::optional<QString> &group)
{
    std::vector<CatalogTool> shown;
    std::copy_if(tools.begin(), tools.end(), std::back_inserter(shown),
        [&](const CatalogTool &tool) { return matches(tool, query, group); });
    return shown;
}

std::vector<MCPTool> shownProviderTools(const std::vector<MCPTool> &tools, const QString &query)
{
    if (query.isEmpty())
        return tools;
    std::vector<MCPTool> shown;
    std::copy_if(tools.begin(), tools.end(), std::back_inserter(shown), [&](const MCPTool &tool) {
        // A tool without a description is judged by its name alone; testing the optional first
        // keeps it from being read while empty.
        return holds(tool.name, query) || (tool.description && holds(*tool.description, query));
    });
    return shown;
}

QString groupTitle(const QString &group, const AppModel *model)
{
    static const std::pair<const char *, const char *> known[] = {
        {"image", "Image"}, {"video", "Video"}, {"audio", "Audio"}, {"film", "Film"}};
    // Case is ignored only for the known names: "VIDEO" reads "Video" and is translated when there
    // is a model, while "upscale" falls through to the end and becomes "Upscale", never
    // translated.
    const QString lower = group.toLower();
    for (const auto &[name, title] : known) {
        if (lower == QLatin1String(name)) {
            const QString text = QString::fromLatin1(title);
            return model ? model->localized(text) : text;
        }
    }
    if (group.isEmpty())
        return group;
    return group.left(1).toUpper() + group.mid(1);
}

std::optional<AppTool> screenDestination(const CatalogTool &tool)
{
    if (tool.run.kind != CatalogTool::Run::Kind::screen)
        return std::nullopt;
    static const std::pair<const char *, AppTool> screens[] = {{"generate_image", AppTool::image},
        {"generate_video", AppTool::video}, {"generate_music", AppTool::music}, {"create_film", AppTool::films}};
    for (const auto &[name, destination] : screens) {
        if (tool.run.screen == QLatin1String(name))
            return destination;
    }
    // A screen tool whose name is not in the table has no destination either, so launchCatalogTool
    // gives it the run sheet.
    return std::nullopt;
}

std::vector<AppTool> destinations(const std::vector<CreationKind> &enabledKinds)
{
    const auto enabled = [&](CreationKind kind) {
        return std::find(enabledKinds.begin(), enabledKinds.end(), kind) != enabledKinds.end();
    };
    // The order here is the order of the tiles: with only speech enabled it is image, video,
    // films, storyboards, speech, chat, library.
    std::vector<AppTool> tools{AppTool::image, AppTool::video, AppTool::films, AppTool::storyboards};
    if (enabled(CreationKind::music))
        tools.push_back(AppTool::music);
    if (enabled(CreationKind::speech))
        tools.push_back(AppTool::speech);
    tools.push_back(AppTool::chat);
    tools.push_back(AppTool::library);
    return tools;
}

} // namespace allTools

void launchCatalogTool(AppModel &model, const CatalogTool &tool, JSONValue::Object prefill)
{
    if (const std::optional<AppTool> destination = allTools::screenDestination(tool)) {
        // The prefill is dropped on this path, as the request carries only the destination.
        if (ShellRequests *requests = ShellRequests::of(model))
            requests->requestTool(*destination);
        return;
    }
    if (CatalogueService *catalogue = CatalogueService::of(model))
        catalogue->setShowingToolRun(CatalogueToolRun{tool.id, std::move(prefill)});
}

} // namespace tessary
