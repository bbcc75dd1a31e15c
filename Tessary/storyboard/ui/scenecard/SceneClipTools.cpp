/*
 * Works out which paid operations a scene's clip can have and shows them as buttons under an
 * upscale button. The free functions turn a scene, its clip and the film's scenes into a plain
 * list of tools, and refresh() matches that list with the buttons the widget already has. Two
 * reads run in the background, the catalogue's tool ids once and the reshoot options for each new
 * clip, and both end in refresh(). Their coroutines hold a QPointer, since the widget can go while
 * they wait. With the default services, setCatalogue() must have run before an upscale can open.
 */
#include "Tessary/storyboard/ui/scenecard/SceneClipTools.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MediaLinkRule.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/ui/production/FilmDocuments.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include <QDateTime>
#include <QUuid>
#include <QVBoxLayout>

#include <utility>

namespace tessary {

namespace {

// One catalogue for the whole program, made on first use. Its functions are unset until
// setCatalogue() assigns through this reference, so callers test them first.
SceneClipTools::Catalogue &installedCatalogue()
{
    static SceneClipTools::Catalogue catalogue;
    return catalogue;
}

bool isRemote(const QUrl &url)
{
    return isFetchableMediaLink(url);
}

// Both the tools and the options request take the scene's number from here, so they mean the same
// scene.
JSONValue sceneIndex(const StoryboardScene &scene)
{
    return JSONValue(static_cast<double>(scene.position));
}

// FullyEncoded writes a space as %20 and so on, so the address goes out in the form a URL needs.
JSONValue urlValue(const QUrl &url)
{
    return JSONValue(url.toString(QUrl::FullyEncoded));
}

// The asset the upscale is looked up for: the clip's address as its source and nothing else.
GeneratedAsset clipAsset(const QUrl &clip)
{
    GeneratedAsset asset;
    // The id and time are new on each call, and upscaleRequest() comes here on every refresh and
    // click, so the id can't be used to recognise a clip.
    asset.id = QUuid::createUuid();
    asset.createdAt = QDateTime::currentDateTimeUtc();
    asset.kind = MediaKind::video;
    asset.sourceURL = clip;
    return asset;
}

} // namespace

// From {"options": [{"resolution": "1080p"}, {"resolution": "4k"}]} this gives 1080p and 4k, in
// that order. Entries without a readable resolution are skipped, and a document of another shape
// gives an empty list, not an error.
QStringList sceneClipToolOptions(const JSONValue &resource)
{
    QStringList resolutions;
    const JSONValue *options = resource.isObject() ? resource.find("options") : nullptr;
    if (!options || !options->isArray())
        return resolutions;
    for (const JSONValue &element : *options->asArray()) {
        const JSONValue *resolution = element.isObject() ? element.find("resolution") : nullptr;
        if (!resolution)
            continue;
        if (const std::optional<QString> value = resolution->plainText())
            resolutions.append(*value);
    }
    return resolutions;
}

// For display only: the tool's parameters and target keep the resolution as it was received.
QString reshootResolutionLabel(const QString &resolution)
{
    return resolution == QLatin1String("4k") ? QStringLiteral("4K") : resolution;
}

// The clip itself comes first, so a chosen take wins over the scene's own video. When the clip
// can't be fetched, as with a local copy, the scene's video stands in if it can.
std::optional<QUrl> sceneClipRemoteURL(const StoryboardScene &scene, const QUrl &clip)
{
    if (isRemote(clip))
        return clip;
    if (scene.videoURL && isRemote(*scene.videoURL))
        return *scene.videoURL;
    return std::nullopt;
}

// Goes by position, not by place in the list, so the list needs no order. With positions 1 and 3,
// scene 1 has no next scene.
std::optional<StoryboardScene> sceneAfter(const StoryboardScene &scene, const std::vector<StoryboardScene> &scenes)
{
    for (const StoryboardScene &each : scenes) {
        if (each.position == scene.position + 1)
            return each;
    }
    return std::nullopt;
}

// Reshoots need just the scene's number, so they are listed even when there is no source to fetch;
// the other tools are left out then. A missing and an empty list of reshoots give the same result.
// Targets must differ within the list, because refresh() uses them as keys to find the buttons.
std::vector<SceneClipTool> sceneClipTools(const StoryboardScene &scene, const QUrl &clip,
    const std::vector<StoryboardScene> &scenes, const std::optional<QStringList> &reshoots)
{
    std::vector<SceneClipTool> tools;
    if (reshoots) {
        for (const QString &resolution : *reshoots) {
            SceneClipTool reshoot;
            reshoot.title = QStringLiteral("Reshoot in %1");
            reshoot.resolution = resolution;
            reshoot.symbol = QStringLiteral("camera.aperture");
            reshoot.action = QStringLiteral("remake_scene");
            reshoot.parameters = {{QStringLiteral("scene_index"), sceneIndex(scene)},
                {QStringLiteral("resolution"), JSONValue(resolution)}};
            reshoot.target = scene.uid + QStringLiteral(":upscale:") + resolution;
            reshoot.explanation = QStringLiteral(
                "Shoots this scene again at a higher resolution; the new take replaces the clip in the film.");
            tools.push_back(std::move(reshoot));
        }
    }
    const std::optional<QUrl> source = sceneClipRemoteURL(scene, clip);
    if (!source)
        return tools;
    // The three modes differ in mode, target, sources and texts. The duration is 5 for all of
    // them, and the texts of both extensions say it in words, so change them together.
    const auto advanced = [&](const char *title, const char *symbol, const char *mode, const char *target,
                              const char *explanation, JSONValue::Array sources) {
        SceneClipTool tool;
        tool.title = QString::fromUtf8(title);
        tool.symbol = QString::fromLatin1(symbol);
        tool.action = QStringLiteral("advanced_scene");
        tool.parameters = {{QStringLiteral("scene_index"), sceneIndex(scene)},
            {QStringLiteral("mode"), JSONValue(QString::fromLatin1(mode))},
            {QStringLiteral("source_urls"), JSONValue(std::move(sources))}, {QStringLiteral("duration"), JSONValue(5.0)}};
        tool.target = scene.uid + QString::fromLatin1(target);
        tool.explanation = QString::fromUtf8(explanation);
        tools.push_back(std::move(tool));
    };
    advanced("Extend forward", "arrow.right.to.line", "extend_forward", ":extend-forward",
        "Five more seconds after the clip ends, as a new take.", {urlValue(*source)});
    advanced("Extend backward", "arrow.left.to.line", "extend_backward", ":extend-backward",
        "Five seconds before the clip begins, as a new take.", {urlValue(*source)});
    const std::optional<StoryboardScene> next = sceneAfter(scene, scenes);
    // The bridge needs a fetchable clip at both ends. Its sources are ordered: this scene first,
    // then the next one.
    if (next && next->videoURL && isRemote(*next->videoURL)) {
        advanced("Bridge to the next scene", "arrow.left.and.right", "transition", ":bridge",
            "A short clip that carries this scene into the next one.", {urlValue(*source), urlValue(*next->videoURL)});
    }
    return tools;
}

// --- SceneClipTools

SceneClipTools::Services SceneClipTools::Services::of(AppModel &model)
{
    // The functions below can outlive the model, so they hold a pointer that turns null when it is
    // destroyed. They then return no ids, do nothing or give no button.
    QPointer<AppModel> held(&model);
    Services services;
    services.actions = SceneActionServices::of(model);
    services.catalogToolIDs = [held]() -> QCoro::Task<QStringList> {
        // A copy, where openUpscale makes do with a reference: setCatalogue() may replace the
        // installed catalogue during the wait, and the function being awaited has to stay alive.
        const Catalogue catalogue = installedCatalogue();
        if (!held || !catalogue.toolIDs)
            co_return QStringList{};
        co_return co_await catalogue.toolIDs(*held);
    };
    services.openUpscale = [held](const UpscaleRequest &request) {
        const Catalogue &catalogue = installedCatalogue();
        if (held && catalogue.open)
            catalogue.open(*held, request);
    };
    services.paidButton = [held](PaidProductionButton::Setup setup, QWidget *parent) -> QWidget * {
        return held ? new PaidProductionButton(*held, std::move(setup), parent) : nullptr;
    };
    return services;
}

void SceneClipTools::setCatalogue(Catalogue catalogue)
{
    installedCatalogue() = std::move(catalogue);
}

bool SceneClipTools::hasCatalogue()
{
    const Catalogue &catalogue = installedCatalogue();
    return catalogue.toolIDs && catalogue.open;
}

SceneClipTools::SceneClipTools(AppModel &model, StoryboardScene scene, QUrl clip, QString projectID, QWidget *parent)
    : SceneClipTools(Services::of(model), std::move(scene), std::move(clip), std::move(projectID), parent)
{
}

// The upscale button has to exist before refresh(), which sets its visibility. Tools that need no
// answer from outside show at once, and the two loads add theirs later.
SceneClipTools::SceneClipTools(Services services, StoryboardScene scene, QUrl clip, QString projectID, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_scene(std::move(scene))
    , m_clip(std::move(clip))
    , m_projectID(std::move(projectID))
{
    setObjectName(QStringLiteral("sceneClipTools"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    auto *upscale = new TessaryButton(ButtonKind::secondary, this);
    upscale->setObjectName(QStringLiteral("sceneClipTools.upscale"));
    upscale->setText(applicationText(QStringLiteral("Upscale video…")));
    upscale->setIcon(symbolIcon(QStringLiteral("sparkles.tv")));
    upscale->setToolTip(applicationText(QStringLiteral("Sharpens this very clip; the price is shown before it runs.")));
    upscale->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_upscale = upscale;
    m_column->addWidget(m_upscale);
    connect(m_upscale, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<UpscaleRequest> request = upscaleRequest(); request && m_services.openUpscale)
            m_services.openUpscale(*request);
    });
    refresh();
    loadOptions();
    const QPointer<SceneClipTools> self(this);
    m_catalogue.start([self](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->readCatalogue();
    });
}

SceneClipTools::~SceneClipTools() = default;

QCoro::Task<> SceneClipTools::readCatalogue()
{
    if (!m_services.catalogToolIDs)
        co_return;
    const QPointer<SceneClipTools> self(this);
    // The copy in this frame keeps the function and its captures alive if the widget, and
    // m_services with it, is destroyed during the wait.
    const auto read = m_services.catalogToolIDs;
    QStringList ids = co_await read();
    if (!self)
        co_return;
    m_catalogIDs = std::move(ids);
    refresh();
}

std::optional<UpscaleRequest> SceneClipTools::upscaleRequest() const
{
    // The namespace is spelled out because the member of the same name hides the free function
    // here.
    return tessary::upscaleRequest(clipAsset(m_clip), m_catalogIDs);
}

void SceneClipTools::setScene(StoryboardScene scene, QUrl clip)
{
    // Compared before the move below, after which the two would be the same.
    const bool newClip = clip != m_clip;
    m_scene = std::move(scene);
    m_clip = std::move(clip);
    refresh();
    if (newClip)
        loadOptions();
}

// Gives null for an unknown target, for a tool whose service made no button, and for a button that
// has since been deleted.
QWidget *SceneClipTools::toolView(const QString &target) const
{
    const auto found = m_views.find(target);
    return found == m_views.end() ? nullptr : found->second.second.data();
}

// Matches the new tools with the old buttons by target. Kept entries move from m_views to views,
// so what is left in m_views afterwards is what has to go.
void SceneClipTools::refresh()
{
    m_upscale->setVisible(upscaleRequest().has_value());
    const std::vector<StoryboardScene> scenes
        = m_services.actions.storyboardScenes ? m_services.actions.storyboardScenes() : std::vector<StoryboardScene>{};
    std::vector<SceneClipTool> tools = sceneClipTools(m_scene, m_clip, scenes, m_reshoots);
    // A tool that stays as it was keeps its button, with its quote and a run under way; the others are made anew.
    std::map<QString, std::pair<SceneClipTool, QPointer<QWidget>>> views;
    for (const SceneClipTool &tool : tools) {
        const auto kept = m_views.find(tool.target);
        // The target alone is not enough: it holds no scene number, so a scene that moved has the
        // same target but other parameters, and its button must be remade.
        if (kept != m_views.end() && kept->second.first == tool && kept->second.second) {
            views.emplace(tool.target, std::move(kept->second));
            m_views.erase(kept);
            continue;
        }
        QWidget *view = nullptr;
        if (m_services.paidButton) {
            PaidProductionButton::Setup setup;
            // The text is translated while it still holds %1 and filled in afterwards, so one
            // translation serves all resolutions; 4k gives "Reshoot in 4K".
            setup.title = tool.resolution
                ? applicationText(tool.title).arg(reshootResolutionLabel(*tool.resolution))
                : applicationText(tool.title);
            setup.symbol = tool.symbol;
            setup.action = tool.action;
            setup.parameters = tool.parameters;
            setup.target = tool.target;
            setup.storyboardID = m_projectID;
            setup.explanation = applicationText(tool.explanation);
            setup.priceOnButton = true;
            view = m_services.paidButton(std::move(setup), this);
        }
        // Cuts the uid and the colon after it: with uid s7, s7:upscale:4k becomes
        // sceneClipTools.upscale:4k.
        if (view)
            view->setObjectName(QStringLiteral("sceneClipTools.") + tool.target.mid(m_scene.uid.size() + 1));
        // Stored even without a button, since at() below throws for a missing key. An entry with
        // no button isn't kept, so the next refresh asks for one again.
        views.emplace(tool.target, std::make_pair(tool, QPointer<QWidget>(view)));
    }
    for (auto &[target, gone] : m_views) {
        // Deleted later, not now, because refresh() may have been reached from within that
        // button's own event.
        if (gone.second)
            gone.second->deleteLater();
    }
    m_views = std::move(views);
    // In the tools' order under the upscale button.
    for (const auto &[target, view] : m_views) {
        if (view.second)
            m_column->removeWidget(view.second);
    }
    // Row 0 is the upscale button. The order is taken from tools, as the map is sorted by target.
    int row = 1;
    for (const SceneClipTool &tool : tools) {
        if (QWidget *view = m_views.at(tool.target).second) {
            m_column->insertWidget(row++, view);
            view->show();
        }
    }
    // Compared before the move, which empties tools.
    const bool changedTools = tools != m_tools;
    m_tools = std::move(tools);
    if (changedTools)
        Q_EMIT changed();
}

void SceneClipTools::loadOptions()
{
    const QPointer<SceneClipTools> self(this);
    const QUrl clip = m_clip;
    m_load.start(clip, [self, clip](CancellationToken token) -> QCoro::Task<> {
        if (self)
            co_await self->runLoad(clip, std::move(token));
    });
}

// Takes its arguments by value and copies the services and project first, so nothing is read from
// the widget during the wait.
QCoro::Task<> SceneClipTools::runLoad(QUrl clip, CancellationToken token)
{
    const QPointer<SceneClipTools> self(this);
    const SceneActionServices services = m_services.actions;
    const QString project = m_projectID;
    const JSONValue::Object parameters{{QStringLiteral("parameters"),
        JSONValue(JSONValue::Object{{QStringLiteral("scene_index"), sceneIndex(m_scene)}})}};
    std::optional<QStringList> options;
    const std::optional<QString> scope = services.accountScope ? services.accountScope() : std::nullopt;
    // Without an account scope or a way to call tools, options stays empty and no reshoot is
    // offered.
    if (scope && services.callTool) {
        // (Texts made outside the awaited expressions: GCC mishandles literals inside them.)
        const QString resource = QStringLiteral("scene_upscale_options");
        try {
            const JSONValue document = co_await readFilmDocument(services.callTool, *scope, project, resource,
                services.bootClock, parameters, token);
            options = sceneClipToolOptions(document);
        } catch (...) {
            // No thread or no document: no reshoot is offered, and nothing is said.
            options.reset();
        }
    }
    // The order counts: self is tested before m_clip is read. An answer for a clip that has since
    // been replaced is dropped.
    if (!self || token.isCancelled() || clip != m_clip)
        co_return;
    m_reshoots = std::move(options);
    refresh();
    // Sent for every load that is applied, even if the tools are the same. When they differ,
    // refresh() has sent it too, so listeners must accept it twice.
    Q_EMIT changed();
}

} // namespace tessary
