#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/TextForms.h"

#include <QDir>
#include <QMetaObject>
#include <QScopeGuard>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace tessary {

namespace {

// One key for every address of the same media: a web address without its query (access tokens change) and
// fragment, a file address with its dot segments resolved; letter case ignored.
QString mediaKey(const QUrl &url)
{
    if (!url.isLocalFile() && url.isValid())
        return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString().toLower();
    if (url.isLocalFile())
        return QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile())).toString().toLower();
    return url.toString().toLower();
}

// The same with the query kept as it is: the whole address a piece is at. A service may tell its pieces apart by
// nothing but the query ("…/media?id=7").
QString wholeMediaKey(const QUrl &url)
{
    const QString key = mediaKey(url);
    return url.isLocalFile() || !url.hasQuery() ? key : key + u'?' + url.query(QUrl::FullyEncoded);
}

} // namespace

namespace {

// Where a Create page's own settings are kept between launches: "create.page.Image.shape" ...
QString pageKey(CreationKind kind, const char *setting)
{
    return QStringLiteral("create.page.") + rawValue(kind) + QLatin1Char('.') + QLatin1String(setting);
}

} // namespace

std::optional<GenerationRuns::PageSettings> GenerationRuns::storedPageSettings(CreationKind kind) const
{
    const auto &defaults = model().environment().defaults;
    if (!defaults || !defaults->contains(pageKey(kind, "shape")))
        return std::nullopt;
    PageSettings settings;
    settings.providerID = QUuid::fromString(defaults->string(pageKey(kind, "service")));
    settings.toolName = defaults->string(pageKey(kind, "tool"));
    settings.model = defaults->string(pageKey(kind, "model"));
    settings.aspectRatio = defaults->string(pageKey(kind, "shape"));
    settings.negativePrompt = defaults->string(pageKey(kind, "avoid"));
    return settings;
}

void GenerationRuns::storePageSettings()
{
    const auto &defaults = model().environment().defaults;
    if (!defaults || m_switchingPage)
        return;
    // The engine's own change stores the page again, whole.
    if (takeBackAwaitedEngine())
        return;
    const GenerationDraft &draft = model().draft();
    PageSettings settings{model().selectedProviderID(), draft.toolName, draft.model, draft.aspectRatio,
        draft.negativePrompt};
    // A launch never empties a stored choice: while the page's engine waits for its service, the engine
    // stays stored as it was, whatever engine the page takes by itself meanwhile; the person's own pick of an engine
    // ends the wait (selectSource).
    if (const auto awaited = m_enginesAwaitingService.find(draft.kind); awaited != m_enginesAwaitingService.end()) {
        settings.providerID = awaited->second.providerID;
        settings.toolName = awaited->second.toolName;
        settings.model = awaited->second.model;
    }
    if (const auto written = m_storedPages.find(draft.kind); written != m_storedPages.end() && written->second == settings)
        return;
    m_storedPages[draft.kind] = settings;
    defaults->setValue(pageKey(draft.kind, "service"), settings.providerID.isNull() ? QString() : uuidText(settings.providerID));
    defaults->setValue(pageKey(draft.kind, "tool"), settings.toolName);
    defaults->setValue(pageKey(draft.kind, "model"), settings.model);
    defaults->setValue(pageKey(draft.kind, "avoid"), settings.negativePrompt);
    // Written last: a page with its shape stored has all of its settings stored.
    defaults->setValue(pageKey(draft.kind, "shape"), settings.aspectRatio);
}

void GenerationRuns::awaitStoredEngine(CreationKind kind, const std::optional<PageSettings> &stored)
{
    if (stored && !stored->toolName.isEmpty() && !stored->providerID.isNull()
        && stored->providerID != model().selectedProviderID())
        m_enginesAwaitingService[kind] = *stored;
}

bool GenerationRuns::takeBackAwaitedEngine()
{
    const GenerationDraft &current = model().draft();
    const auto awaited = m_enginesAwaitingService.find(current.kind);
    if (awaited == m_enginesAwaitingService.end())
        return false;
    const PageSettings stored = awaited->second;
    if (stored.providerID != model().selectedProviderID()) {
        // The launch chose another service than the one the page's engine is a tool of (only a built-in service is
        // chosen again at a launch): once that service is connected and lists the engine, the page comes back with
        // it and with its service, as the person's pick of that engine chose them.
        const std::vector<MCPTool> &tools = providerTools(stored.providerID);
        const bool lists = model().hasClient(stored.providerID)
            && std::any_of(tools.begin(), tools.end(), [&](const MCPTool &tool) { return tool.name == stored.toolName; });
        if (!lists)
            return false;
        m_enginesAwaitingService.erase(awaited);
        selectSource(stored.providerID, stored.toolName, stored.model);
        return true;
    }
    m_enginesAwaitingService.erase(awaited);
    updateDraft([&](GenerationDraft &draft) {
        draft.toolName = stored.toolName;
        draft.model = stored.model;
    });
    conformDraftToEngine();
    applySourceSelection();
    return true;
}

void GenerationRuns::restorePageSettings(GenerationDraft &draft, const std::optional<PageSettings> &stored) const
{
    if (!stored)
        return;
    if (!stored->aspectRatio.isEmpty())
        draft.aspectRatio = stored->aspectRatio;
    draft.negativePrompt = stored->negativePrompt;
    // An engine is a tool of one service: it comes back on that service only.
    if (!stored->toolName.isEmpty() && stored->providerID == model().selectedProviderID()) {
        draft.toolName = stored->toolName;
        draft.model = stored->model;
    }
}

void GenerationRuns::restoreLaunchPage()
{
    const CreationKind kind = model().draft().kind;
    if (const auto stored = storedPageSettings(kind)) {
        m_storedPages[kind] = *stored;
        GenerationDraft draft = model().draft();
        restorePageSettings(draft, stored);
        awaitStoredEngine(kind, stored);
        model().setDraft(std::move(draft));
    }
}

GenerationDraft GenerationRuns::firstVisitDraft(const GenerationDraft &current, CreationKind kind)
{
    // The settings only the new kind's page uses (the sizes picked, the music options) carry over; the words, files,
    // shape, engine and words to avoid of the page before never do.
    GenerationDraft fresh = current;
    fresh.kind = kind;
    fresh.prompt.clear();
    fresh.negativePrompt.clear();
    fresh.aspectRatio = GenerationDraft::defaultDraft().aspectRatio;
    fresh.toolName.clear();
    fresh.model.clear();
    fresh.modelOptions.clear();
    fresh.references.clear();
    fresh.klingElements.clear();
    fresh.klingVoices.clear();
    return fresh;
}

void GenerationRuns::selectCreationKind(CreationKind kind)
{
    // The page shown already: its draft is the person's, and asking for it again changes nothing of it.
    if (model().draft().kind == kind)
        return;
    // The page's settings are stored once the switch is whole, never the steps on the way.
    const bool nested = std::exchange(m_switchingPage, true);
    const auto done = qScopeGuard([this, nested] {
        m_switchingPage = nested;
        if (!nested)
            storePageSettings();
    });
    const auto range = model().configuration().ui.durationRange(kind);
    const GenerationDraft &current = model().draft();
    // Each page keeps its own draft (its words, files, engine, shape and settings): the page left sets its draft
    // aside whole, and a page visited before gets its own back, so that no page changes or sends another's.
    m_pageDrafts[current.kind] = PageDraft{current, model().selectedProviderID()};
    if (const auto kept = m_pageDrafts.find(kind); kept != m_pageDrafts.end()) {
        PageDraft back = std::move(kept->second);
        m_pageDrafts.erase(kept);
        // Its engine is a tool of the service it was chosen on; on another one the kind's default is taken.
        const bool sameService = back.providerID == model().selectedProviderID();
        const bool ownEngine = sameService && !back.draft.toolName.isEmpty();
        if (!sameService) {
            back.draft.toolName.clear();
            back.draft.model.clear();
        }
        model().setDraft(std::move(back.draft));
        const QStringList aspects = aspectRatioChoices();
        updateDraft([&](GenerationDraft &draft) {
            if (!aspects.contains(draft.aspectRatio))
                draft.aspectRatio = aspects.isEmpty() ? QString() : aspects.front();
        });
        conformDraftToEngine();
        applySourceSelection();
        // A page left without an engine of its own takes the kind's default one.
        if (!ownEngine)
            restoreSourceSelection(kind);
        return;
    }
    // A page's first visit: the kind's standard draft, with what the person left on it at the last launch.
    const std::optional<PageSettings> stored = storedPageSettings(kind);
    model().setDraft(firstVisitDraft(current, kind));
    updateDraft([&](GenerationDraft &draft) {
        draft.kind = kind;
        draft.toolName.clear();
        draft.model.clear();
        if (range)
            draft.durationSeconds = range->defaultValue;
    });
    const QStringList aspects = aspectRatioChoices();
    updateDraft([&](GenerationDraft &draft) {
        if (kind == CreationKind::video && aspects.contains(QStringLiteral("16:9")))
            draft.aspectRatio = QStringLiteral("16:9");
        else if (!aspects.contains(draft.aspectRatio))
            draft.aspectRatio = aspects.isEmpty() ? QString() : aspects.front();
    });
    conformDraftToEngine();
    applySourceSelection();
    restoreSourceSelection(kind);
    if (stored) {
        updateDraft([&](GenerationDraft &draft) { restorePageSettings(draft, *stored); });
        awaitStoredEngine(kind, stored);
        conformDraftToEngine();
        applySourceSelection();
    }
    if (kind == CreationKind::video && model().draft().model.isEmpty()) {
        // Updates already queued (a connection that just finished) may bring the families; try once more after them.
        QMetaObject::invokeMethod(this, [this] { applySourceSelection(); }, Qt::QueuedConnection);
    }
}

void GenerationRuns::applyMusicInspo(
    MusicInspo::Kind kind, const QUrl &url, const QString &title, const std::optional<QUrl> &preview)
{
    updateDraft([&](GenerationDraft &draft) {
        if (!MusicInspo::canAdd(kind, draft.musicInspo))
            return;
        const bool present = std::any_of(draft.musicInspo.begin(), draft.musicInspo.end(),
            [&](const MusicInspo &item) { return item.url == url; });
        if (present)
            return;
        draft.musicInspo.push_back({QUuid::createUuid(), kind, url, title, preview, std::nullopt});
        if (draft.musicMode == MusicMode::advanced)
            draft.musicMode = MusicMode::simple;
    });
}

void GenerationRuns::makeSoundtrack(const QUrl &media, const QString &title, const std::optional<QUrl> &preview)
{
    if (model().draft().kind != CreationKind::music)
        selectCreationKind(CreationKind::music);
    updateDraft([](GenerationDraft &draft) {
        draft.musicMode = MusicMode::simple;
        std::erase_if(draft.musicInspo, [](const MusicInspo &item) { return item.kind == MusicInspo::Kind::video; });
        if (draft.musicInspoFromLongFilm) {
            draft.musicInspo.clear();
            draft.musicInspoFromLongFilm = false;
        }
    });
    applyMusicInspo(MusicInspo::Kind::video, media, title, preview);
    requestTool(QStringLiteral("music"));
}

void GenerationRuns::requestTool(const std::optional<QString> &tool)
{
    m_toolRequest = tool;
    if (tool)
        ++m_toolRequestSerial;
    emit toolRequested();
}

std::vector<GeneratedAsset> GenerationRuns::libraryAssets() const
{
    const auto &library = model().library();
    std::vector<GeneratedAsset> result;
    std::set<QString> remoteKeys;
    // Only one piece listed twice is folded: the same id of one service, the same whole address, or an address that
    // differs only by its query where the two are not both named by one service (a piece kept here and listed by its
    // service, or the same media listed by two services). Two ids of one service are two pieces, whatever their
    // addresses.
    struct Listed {
        std::set<QString> services;
        bool unnamed = false;
    };
    std::map<QString, Listed> listed;
    std::set<QString> wholeKeys;
    for (auto &asset : mergeAssetLists(library.assets(), library.remoteLibraryAssets())) {
        const QString service = asset.providerName.toLower();
        if (asset.remoteID && !remoteKeys.insert(service + u':' + *asset.remoteID).second)
            continue;
        const std::optional<QUrl> &media = asset.localURL ? asset.localURL
            : asset.sourceURL                             ? asset.sourceURL
                                                          : asset.thumbnailURL;
        if (media) {
            const QString whole = wholeMediaKey(*media);
            Listed &same = listed[mediaKey(*media)];
            const bool another = same.unnamed || (!asset.remoteID && !same.services.empty())
                || std::any_of(same.services.begin(), same.services.end(),
                       [&service](const QString &each) { return each != service; });
            if (wholeKeys.contains(whole) || another)
                continue;
            wholeKeys.insert(whole);
            if (asset.remoteID)
                same.services.insert(service);
            else
                same.unnamed = true;
        }
        result.push_back(std::move(asset));
    }
    return result;
}

} // namespace tessary
