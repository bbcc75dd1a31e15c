// Where a scene's frame, clip or voice can be made: the storyboard service's own project engine, when its server
// can render scenes, and every model of every ranked tool of the providers that serve the kind.
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/ProjectVideoSettingsReading.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace tessary {

// "fast_video-HD" becomes "fast video HD" and then "Fast Video Hd", since everything after a
// word's first letter is lowered. Two separators in a row leave an empty word, which is skipped
// but keeps its space.
QString readableSourceLabel(const QString &value)
{
    QString spaced = value;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    QStringList words = spaced.split(QLatin1Char(' '));
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

// A provider without a managed configuration is taken to serve every kind; only a managed one can
// decline.
bool StoryboardRendering::providerServes(const MCPProvider &provider, CreationKind kind) const
{
    const ManagedProviderConfiguration *managed = m_model->configuration().provider(provider.id);
    return !managed || managed->serves(kind);
}

// Gives one option for each model of each tool. An unset rankedTools leaves the list empty.
std::vector<GenerationSourceOption> StoryboardRendering::providerGenerationSources(CreationKind kind) const
{
    std::vector<GenerationSourceOption> options;
    for (const MCPProvider &provider : m_model->providers()) {
        if (!providerServes(provider, kind) || !rankedTools)
            continue;
        for (const MCPTool &tool : rankedTools(kind, provider.id)) {
            const auto values = modelOptions ? modelOptions(provider.id, tool)
                                             : std::vector<std::pair<QString, std::optional<QString>>>{};
            // A tool that offers no models, or an unset modelOptions, still gives one option, with
            // an empty model and a label made from the tool's name.
            if (values.empty()) {
                options.push_back({provider.id, provider.name, tool.name, QString(), readableSourceLabel(tool.name)});
                continue;
            }
            for (const auto &[value, label] : values)
                options.push_back({provider.id, provider.name, tool.name, value, label.value_or(readableSourceLabel(value))});
        }
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort has to be stable: it compares provider names alone, so the ranked order of tools
    // and models within a provider survives only because equal names keep their places.
    std::stable_sort(options.begin(), options.end(), [&](const GenerationSourceOption &left, const GenerationSourceOption &right) {
        return collator.compare(left.providerName, right.providerName) < 0;
    });
    return options;
}

// The providers' options are worked out once per kind and kept in the model's memo. The project
// engine is added on each call instead, because it depends on the storyboard that is open.
std::vector<GenerationSourceOption> StoryboardRendering::storyboardGenerationSources(CreationKind kind) const
{
    auto &memo = m_model->generationSourcesMemo();
    auto found = memo.find(kind);
    if (found == memo.end())
        found = memo.emplace(kind, providerGenerationSources(kind)).first;
    // A copy, so that the engine put in front below does not end up in the memo and pile up with
    // every call.
    std::vector<GenerationSourceOption> sources = found->second;
    if (auto engine = projectEngineSource(kind))
        sources.insert(sources.begin(), std::move(*engine));
    return sources;
}

// Empty for kinds other than image and video, without a workspace, or when the server lacks the
// tool that starts a scene.
std::optional<GenerationSourceOption> StoryboardRendering::projectEngineSource(CreationKind kind) const
{
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if ((kind != CreationKind::image && kind != CreationKind::video) || !workspace
        || !m_projects->storyboardHasTool(QStringLiteral("startSceneGeneration"), QStringLiteral("start_scene_generation")))
        return std::nullopt;
    // The project's engine by its name, as the provider bar shows it; the id is what a start sends.
    const auto &snapshot = m_projects->storyboardSnapshot();
    // Trimming makes a blank engine name count as none, which leads to the fallback text below.
    const QString id = snapshot ? (kind == CreationKind::video ? snapshot->engine : snapshot->imageProvider).trimmed() : QString();
    // The model stays the id (a kept selection names it), or the fallback text where the project names none.
    const QString model = !id.isEmpty() ? id
        : kind == CreationKind::video ? QStringLiteral("Project video engine")
                                      : QStringLiteral("Project image engine");
    QString label = model;
    if (!id.isEmpty()) {
        const auto &named = kind == CreationKind::video ? videoEngineLabel : imageEngineLabel;
        // The label function set from outside goes first, then the general one. A blank result
        // from either is replaced by the id, so a named engine is never listed without a label.
        label = named ? named(id) : tessary::engineLabel(id);
        if (label.trimmed().isEmpty())
            label = id;
    }
    return GenerationSourceOption{workspace->providerId, QStringLiteral("Vemaris project"),
        QString::fromLatin1(kProjectEngineToolName), model, label};
}

// A quote on screen already counts as busy, before any generation runs.
bool StoryboardRendering::isGenerationBusy() const
{
    return m_model->showingQuote() || m_model->generationState().isBusy();
}

} // namespace tessary
