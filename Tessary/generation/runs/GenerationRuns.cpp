/*
 * Works out what the engine behind a draft offers (tools, models, shapes, sizes, lengths) and ties
 * this feature to the app model's signals and hooks. attach() registers one feature per model and
 * connects it; afterwards screens ask the const queries. These read workingDraft() and
 * workingProviderID(), which give the model's own values, or a private copy while fitted() runs,
 * so the same queries serve both. Most answers start from a router per provider and a tool chosen
 * for the draft, and several are cached. forgetQueries() must run whenever configuration,
 * providers or server info change, or the caches would go on answering for the old engine.
 */
#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/generation/runs/CompletionNotices.h"
#include "Tessary/generation/runs/KeptCalls.h"
#include "Tessary/model/AppEnvironment.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/DraftEdit.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QScopeGuard>

#include <algorithm>
#include <set>

namespace tessary {

namespace {

// An object with static lifetime, because toolsOf() and selectedTools() return references and need
// an empty list that outlives the call.
const std::vector<MCPTool> kNoTools;

// Declared early because generationRouter() calls it above the place where this unnamed namespace
// is reopened and the body follows.
GenerationRouter makeRouter(const AppModel &model, const QUuid &providerID);

// The reference leads into the connections' server info, so use it before that map changes, and
// copy the list to keep it longer. With no connections feature, or no info for this provider, the
// answer is the shared empty list.
const std::vector<MCPTool> &toolsOf(const AppModel &model, const QUuid &providerID)
{
    const auto *connections = ProviderConnections::of(model);
    if (!connections)
        return kNoTools;
    const auto found = connections->serverInfo().find(providerID);
    return found == connections->serverInfo().end() ? kNoTools : found->second.tools;
}

// An object schema's "properties" holds the key.
bool schemaDeclares(const JSONValue &schema, const char *key)
{
    // A schema whose "properties" is missing or is not an object declares nothing, so the answer
    // is false rather than an error.
    const auto *properties = schema[QStringLiteral("properties")].asObject();
    return properties && properties->count(QString::fromLatin1(key)) > 0;
}

const std::vector<StudioChoiceConfiguration> &builtInVideoResolutions()
{
    static const std::vector<StudioChoiceConfiguration> list{
        {QStringLiteral("720p"), QStringLiteral("720p"), QStringLiteral("Fast preview")},
        {QStringLiteral("1080p"), QStringLiteral("1080p"), QStringLiteral("Full HD")},
    };
    return list;
}

const std::vector<StudioChoiceConfiguration> &builtInVideoBitrates()
{
    static const std::vector<StudioChoiceConfiguration> list{
        {QStringLiteral("standard"), QStringLiteral("Standard"), std::nullopt},
        {QStringLiteral("high"), QStringLiteral("High"), std::nullopt},
    };
    return list;
}

const std::vector<StudioChoiceConfiguration> &builtInImageResolutions()
{
    static const std::vector<StudioChoiceConfiguration> list{
        {QStringLiteral("1K"), QStringLiteral("1K"), QStringLiteral("1024 px")},
        {QStringLiteral("2K"), QStringLiteral("2K"), QStringLiteral("2048 px")},
        {QStringLiteral("4K"), QStringLiteral("4K"), QStringLiteral("4096 px")},
    };
    return list;
}

QStringList builtInImageAspectRatios()
{
    return {QStringLiteral("1:1"), QStringLiteral("3:2"), QStringLiteral("2:3"), QStringLiteral("16:9"),
        QStringLiteral("9:16"), QStringLiteral("4:3"), QStringLiteral("3:4"), QStringLiteral("4:5"),
        QStringLiteral("21:9")};
}

// The engine's list when it has one, else the configured list, else the built-in one.
std::vector<StudioChoiceConfiguration> videoChoices(const std::optional<VideoToolCapabilities> &capabilities,
    bool VideoToolCapabilities::*supports, std::vector<StudioChoiceConfiguration> VideoToolCapabilities::*engineList,
    const std::optional<std::vector<StudioChoiceConfiguration>> &configured,
    const std::vector<StudioChoiceConfiguration> &builtIn)
{
    // The two member pointers pick which setting is read, so resolutions and bitrates share this
    // one path. Unknown capabilities, or an engine that does not support the setting, give no
    // choices even when the configuration lists some.
    if (!capabilities || !((*capabilities).*supports))
        return {};
    if (!((*capabilities).*engineList).empty())
        return (*capabilities).*engineList;
    // The built-in list stands in for an unset configuration only. A list configured as empty is
    // used as it is and leaves no choices.
    return configured ? *configured : builtIn;
}

} // namespace

// Turns a raw model value into a label: "fast-video_v2" becomes "fast video v2", then "Fast Video
// V2". The rest of each word is lowered, so "HD" reads "Hd". Two separators in a row give an empty
// word, which is skipped here but still leaves its space in the joined text.
QString readableModelValue(const QString &value)
{
    QString text = value;
    text.replace(u'_', u' ').replace(u'-', u' ');
    QStringList words = text.split(u' ');
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

GenerationRuns *GenerationRuns::attach(AppModel &model)
{
    // A second call ends here, so the signals below are not connected twice and each change is
    // handled once.
    if (auto *existing = of(model))
        return existing;
    auto *feature = new GenerationRuns(model);
    // Registered before the wiring below, so that of(model) finds the feature from here on, also
    // in handlers that run while attach() is still at work.
    model.addFeature(feature);
    if (const AppEnvironment &environment = model.environment(); environment.notifier)
        feature->setNotices(std::make_shared<CompletionNotices>(
            environment.notifier, environment.defaults, environment.interfaceLanguage, feature));
    // Routers are built from the configuration's routing and tool policies, so the kept ones are
    // out of date as soon as it changes.
    QObject::connect(&model, &AppModel::configurationChanged, feature, &GenerationRuns::forgetQueries);
    // The page the person is on keeps its settings for the next launch as they change.
    feature->restoreLaunchPage();
    // Connected after the restore above, so a generationChanged sent while the launch page is
    // being restored does not store settings through this connection.
    QObject::connect(&model, &AppModel::generationChanged, feature, &GenerationRuns::storePageSettings);
    // A page's engine waiting for its service comes back once that service is chosen, after the choice is whole.
    QObject::connect(&model, &AppModel::providersChanged, feature, &GenerationRuns::storePageSettings, Qt::QueuedConnection);
    // ...or once its service, not chosen at the launch, is connected and lists it.
    if (ProviderConnections *connections = ProviderConnections::of(model))
        QObject::connect(connections, &ProviderConnections::serverInfoChanged, feature, &GenerationRuns::storePageSettings,
            Qt::QueuedConnection);
    // Each new prompt of the page the person is on is kept as that page's last words, which the Create screen puts
    // back when the page shows again. Only words changed on one page count: a page switch brings the page's own
    // draft, whose words are the ones last kept for it, and leaves what another screen keeps for a page (the voice
    // page's words) alone.
    auto seen = std::make_shared<std::pair<CreationKind, QString>>(model.draft().kind, model.draft().prompt);
    // Example: seen holds (image, "a"). A switch to video with draft "b" changes the kind, so
    // nothing is kept and seen becomes (video, "b"). Typing "bc" then leaves the kind alone and
    // changes the words, so "bc" is kept for video. The pair must be updated on every signal, or
    // the first edit after a switch would be missed.
    QObject::connect(&model, &AppModel::generationChanged, feature, [feature, seen] {
        const GenerationDraft &draft = feature->model().draft();
        if (draft.kind == seen->first && draft.prompt != seen->second)
            feature->createPrompts[draft.kind] = draft.prompt;
        *seen = {draft.kind, draft.prompt};
    });
    // A library write that failed is made again with the next change of the library.
    QObject::connect(&model.library(), &LibraryState::changed, feature, [feature] {
        feature->noteCreateResult();
        if (feature->m_libraryWriteFailure) {
            feature->writeLibrary();
            // Still refused: what the person let go meanwhile leaves the note of pieces not written.
            if (feature->m_libraryWriteFailure) {
                LibraryState &library = feature->model().library();
                library.assetStore().forgetUnwrittenOutside(library.assets());
            }
        }
    });
    // The hooks are stored on the model and may be called after the feature is destroyed. The
    // QPointer then reads null and the hook finishes without doing anything.
    QPointer<GenerationRuns> tracker(feature);
    model.hooks().refreshPending = [tracker](PendingGeneration pending, std::shared_ptr<MCPClient> client,
                                       CancellationToken token) -> QCoro::Task<> {
        if (!tracker)
            co_return;
        // The arguments are taken by value and so live in the coroutine's frame across the wait.
        // The captured tracker belongs to the closure instead, so it is read here, before the
        // first suspension, and not after it.
        auto refreshing = tracker->refreshPending(std::move(pending), std::move(client), token);
        co_await std::move(refreshing);
    };
    // Follows the same rules as the hook above: captures are read before the wait, and nothing is
    // sent once the feature is gone.
    model.hooks().resendConfirmedCall = [tracker](ConfirmedCallReceipt receipt, std::shared_ptr<MCPClient> client,
                                            CancellationToken token) -> QCoro::Task<> {
        if (!tracker)
            co_return;
        auto resending = tracker->resendConfirmedCall(std::move(receipt), std::move(client), token);
        co_await std::move(resending);
    };
    // storePageSettings is queued on this same signal, so it runs later, when the kept answers
    // have already been dropped.
    QObject::connect(&model, &AppModel::providersChanged, feature, &GenerationRuns::forgetQueries);
    if (auto *connections = ProviderConnections::of(model)) {
        // Tools come from the server info, and makeRouter() also picks policies by the tool names
        // found there, so both the rankings and the routers depend on it.
        QObject::connect(connections, &ProviderConnections::serverInfoChanged, feature, &GenerationRuns::forgetQueries);
        QPointer<GenerationRuns> runs(feature);
        connections->applySourceSelection = [runs] {
            // Called from the connections' own handlers, possibly before this feature heard of the change. The
            // draft's settings are made ones the engine now offers (a shape chosen before its tools were known).
            if (runs) {
                runs->forgetQueries();
                runs->conformDraftToEngine();
                runs->applySourceSelection();
            }
        };
    }
    return feature;
}

// Gives null while no feature is attached, which is what attach() tests and what callers must
// allow for.
GenerationRuns *GenerationRuns::of(const AppModel &model)
{
    return model.feature<GenerationRuns>();
}

// The account is recorded at once, so the first change of saved work under the same account does
// not count as a switch and does not clear a failure.
GenerationRuns::GenerationRuns(AppModel &model)
    : m_model(&model)
    , m_runAccount(model.savedWork().paidCallAccount())
{
    // A kept call keeps the title of its film as the films read now name it, so that Activity names the film after
    // a launch, before they are read again.
    model.savedWork().setFilmNamer([model = &model](const ConfirmedCallReceipt &receipt) -> std::optional<QString> {
        // Looked up at each call instead of being captured, so a projects feature added after this
        // constructor is found too. Without one there is no title to give.
        const StoryboardProjects *projects = StoryboardProjects::of(*model);
        return projects ? keptCallFilmTitle(receipt, projects->storyboardProjects()) : std::nullopt;
    });
    // A failure read out under one account (a lost answer, a refusal) is that account's: another account signed in
    // starts on a clear line, on every page.
    connect(&model.savedWork(), &SavedWork::changed, this, [this] {
        followHeldCalls();
        std::optional<QString> account = this->model().savedWork().paidCallAccount();
        // The signal also comes for changes that leave the account alone, and a failure has to
        // stay readable through those.
        if (account == m_runAccount)
            return;
        // Recorded before the state is touched, so that a change arriving from within
        // setGenerationState() finds the accounts equal and stops above.
        m_runAccount = std::move(account);
        // Only a failure is cleared. A run in any other state goes on untouched when the account
        // changes.
        if (this->model().generationState().which == GenerationState::Case::failed)
            this->model().setGenerationState(GenerationState::idle());
    });
}

void GenerationRuns::followHeldCalls()
{
    // A lost line goes once its call is settled or set aside, whatever else is held: the latest update and the run's
    // failure stop saying that it is. A line said of no known call goes once no call is held any more.
    const SavedWork &savedWork = model().savedWork();
    const std::vector<ConfirmedCallReceipt> &receipts = savedWork.confirmedCallReceipts();
    // Decides whether a held call still justifies the lost line. With m_lostLineReceipt set to
    // call A, a held call B does not count, so the line goes when A is settled. With no receipt
    // set, any held call keeps the line.
    const auto holds = [&savedWork, this](const ConfirmedCallReceipt &receipt) {
        return paidReceiptHolds(&savedWork, receipt) && (!m_lostLineReceipt || receipt.id == *m_lostLineReceipt);
    };
    if (std::any_of(receipts.begin(), receipts.end(), holds))
        return;
    // Reset together with the line it belonged to, or a later line said of no known call would be
    // tied to this finished receipt.
    m_lostLineReceipt.reset();
    // Both texts are tested before they are cleared, so an update or failure about something else
    // survives.
    if (isKeptCallText(model().activityText()))
        model().setActivityText(QString());
    const GenerationState &state = model().generationState();
    if (state.which == GenerationState::Case::failed && isKeptCallText(state.text))
        model().setGenerationState(GenerationState::idle());
}

// Const because the caches are mutable and dropping them changes no answer except a stale one. A
// reference obtained from draftQueries() does not survive this call.
void GenerationRuns::forgetQueries() const
{
    m_routers.clear();
    m_rankedTools.clear();
    m_families.reset();
    m_draftQueries.reset();
}

// One slot holds the answers for one provider and draft, and any difference in either starts it
// afresh. Its fields are optionals around optionals: an empty outer one means not asked yet, while
// an empty inner one means asked and nothing found. A fitted() copy and the model's draft take
// turns in the same slot.
GenerationRuns::DraftQueries &GenerationRuns::draftQueries() const
{
    const QUuid providerID = workingProviderID();
    const GenerationDraft &draft = workingDraft();
    if (!m_draftQueries || m_draftQueries->providerID != providerID || m_draftQueries->draft != draft)
        m_draftQueries = DraftQueries{providerID, draft, std::nullopt, std::nullopt};
    return *m_draftQueries;
}

// While fitted() runs, the change lands in its private copy and skips editModelDraft(), so the
// model's draft stays as it was. Fitting steps must therefore write through this method and not to
// the model directly.
void GenerationRuns::updateDraft(const std::function<void(GenerationDraft &)> &change)
{
    if (m_working) {
        change(m_working->draft);
        return;
    }
    editModelDraft(model(), change);
}

// During fitted() the reference is to the temporary copy, so it must not be kept past the end of
// the fit.
const GenerationDraft &GenerationRuns::workingDraft() const
{
    return m_working ? m_working->draft : model().draft();
}

// Switches on the same test as workingDraft(), so a query does not pair a copied draft with the
// provider selected in the model.
QUuid GenerationRuns::workingProviderID() const
{
    return m_working ? m_working->providerID : model().selectedProviderID();
}

GenerationDraft GenerationRuns::fitted(GenerationDraft draft, QUuid providerID, const std::function<void()> &fit)
{
    // Never nested: the copy's fitting runs to its end without waiting, so nothing else reads it meanwhile.
    Q_ASSERT(!m_working);
    // From here on, workingDraft(), workingProviderID() and updateDraft() all turn to this copy,
    // which lets fit() reuse the steps written for the model's draft.
    m_working = WorkingDraft{std::move(draft), providerID};
    // The returned draft is copied out before local objects are destroyed, so the reset comes
    // after the read. The guard also clears the copy when fit() throws, which would otherwise
    // leave later queries answering for it.
    const auto done = qScopeGuard([this] { m_working.reset(); });
    fit();
    return m_working->draft;
}

// Builds a draft for a given tool and model without touching the one on screen. Kind, length, tool
// and model are set before the fit, since the engine queries read them from the draft.
GenerationDraft GenerationRuns::sourceDraft(CreationKind kind, const QUuid &providerID, const QString &toolName,
    const QString &model)
{
    GenerationDraft draft = GenerationDraft::defaultDraft();
    draft.prompt.clear();
    draft.kind = kind;
    // The parameter named model hides the method here, so the app model is reached through this.
    // With no configured range, the default draft's length stays.
    if (const auto range = this->model().configuration().ui.durationRange(kind))
        draft.durationSeconds = range->defaultValue;
    draft.toolName = toolName;
    draft.model = model;
    return fitted(std::move(draft), providerID, [this] {
        conformDraftToEngine();
        applySourceSelection();
    });
}

// Takes its draft and provider as arguments and does not consult the working ones, so it can be
// asked about any pair. When no tool can be chosen the router throws, and the answer is then no.
bool GenerationRuns::takesAvoidWords(const GenerationDraft &draft, const QUuid &providerID) const
{
    try {
        const GenerationRouter router = generationRouter(providerID);
        return router.takesAvoidWords(router.chooseTool(draft, toolsOf(model(), providerID)), draft.kind);
    } catch (const RouterError &) {
        return false;
    }
}

// --- Engine queries

const MCPProvider *GenerationRuns::selectedProvider() const
{
    // The working provider wins if the model still lists it, else the first one does, and null is
    // returned only for an empty list. The other queries go by workingProviderID() and do not
    // share this fallback.
    const auto &providers = model().providers();
    if (const auto *selected = model().provider(workingProviderID()))
        return selected;
    return providers.empty() ? nullptr : &providers.front();
}

// Returns a copy, so a caller's router stays usable even if forgetQueries() empties the cache
// meanwhile.
GenerationRouter GenerationRuns::generationRouter(const QUuid &providerID) const
{
    if (const auto kept = m_routers.find(providerID); kept != m_routers.end())
        return kept->second;
    return m_routers.emplace(providerID, makeRouter(model(), providerID)).first->second;
}

namespace {

// Picks the tool policies in three steps: those of the managed provider with this ID, then those
// of a managed provider sharing a tool name, then none. A managed provider without policies of its
// own goes on to the second step too.
GenerationRouter makeRouter(const AppModel &model, const QUuid &providerID)
{
    const auto &configuration = model.configuration();
    for (const auto &managed : configuration.providers) {
        if (managed.id == providerID && !managed.toolPolicies.empty())
            return GenerationRouter(configuration.routing, managed.toolPolicies);
    }
    // A server the person added that offers a managed service's tools is governed by that service's policies.
    const auto *connections = ProviderConnections::of(model);
    if (connections && connections->serverInfo().count(providerID) > 0) {
        std::set<QString> names;
        for (const auto &tool : connections->serverInfo().at(providerID).tools)
            names.insert(tool.name);
        for (const auto &managed : configuration.providers) {
            for (const auto &policy : managed.toolPolicies) {
                // One shared name is enough to bring in the whole set of policies. If a server
                // offers "a" and "b" and a managed provider has policies for "b" and "c", the
                // router gets both. Where several match, the first in configuration order wins.
                if (names.count(policy.name) > 0)
                    return GenerationRouter(configuration.routing, managed.toolPolicies);
            }
        }
    }
    return GenerationRouter(configuration.routing, {});
}

} // namespace

// Null means that no info is held for the working provider. Otherwise the pointer leads into the
// connections' map and is good only until that map changes.
const MCPServerInfo *GenerationRuns::selectedServerInfo() const
{
    const auto *connections = ProviderConnections::of(model());
    if (!connections)
        return nullptr;
    const auto found = connections->serverInfo().find(workingProviderID());
    return found == connections->serverInfo().end() ? nullptr : &found->second;
}

const std::vector<MCPTool> &GenerationRuns::providerTools(const QUuid &providerID) const
{
    return toolsOf(model(), providerID);
}

// Unranked, as the server info holds them. For a list ordered for one kind of creation, use
// rankedTools().
const std::vector<MCPTool> &GenerationRuns::selectedTools() const
{
    const auto *info = selectedServerInfo();
    return info ? info->tools : kNoTools;
}

std::vector<MCPTool> GenerationRuns::selectedProviderTools() const
{
    return rankedTools(workingDraft().kind, workingProviderID());
}

std::vector<MCPTool> GenerationRuns::rankedTools(CreationKind kind, const QUuid &providerID) const
{
    // The draft is not part of the key, so a ranking survives edits of the prompt or settings and
    // is made again only after forgetQueries().
    const auto key = std::make_pair(kind, providerID);
    if (const auto kept = m_rankedTools.find(key); kept != m_rankedTools.end())
        return kept->second;
    return m_rankedTools.emplace(key, generationRouter(providerID).rankTools(kind, toolsOf(model(), providerID)))
        .first->second;
}

// Gives the tool the router picks for the working draft, or nothing when it finds none. The choice
// is kept in the draft's slot, as many queries here ask for it again and again.
std::optional<MCPTool> GenerationRuns::selectedTool() const
{
    auto &kept = draftQueries();
    if (!kept.tool) {
        try {
            kept.tool = generationRouter(kept.providerID).chooseTool(kept.draft, selectedTools());
        } catch (const RouterError &) {
            // Stores an empty inner value, so the failure itself is remembered. Assigning
            // std::nullopt would mean not asked yet, and each later query would choose and throw
            // again.
            kept.tool = std::optional<MCPTool>();
        }
    }
    return *kept.tool;
}

std::optional<VideoToolCapabilities> GenerationRuns::selectedToolCapabilities() const
{
    const auto &draft = workingDraft();
    if (draft.kind != CreationKind::video)
        return std::nullopt;
    auto &kept = draftQueries();
    // Returned even when the kept answer is that no capabilities are known, so that case is not
    // worked out twice.
    if (kept.capabilities)
        return *kept.capabilities;
    std::optional<VideoToolCapabilities> capabilities;
    // The configured defaults stand in only while no tool can be chosen, for instance before the
    // server's tools are known. They are not merged into a chosen tool's capabilities.
    if (const auto tool = selectedTool())
        capabilities = generationRouter(workingProviderID()).capabilities(*tool, draft.model);
    else if (const auto &defaults = model().configuration().ui.videoDefaultCapabilities)
        capabilities = videoToolCapabilities(*defaults);
    draftQueries().capabilities = capabilities;
    return capabilities;
}

std::optional<qint64> GenerationRuns::multiShotLimit() const
{
    const auto &draft = workingDraft();
    if (draft.kind != CreationKind::video)
        return std::nullopt;
    const auto tool = selectedTool();
    if (!tool)
        return std::nullopt;
    const auto inputs = ModelInputs::parse(tool->inputSchema, draft.model);
    if (!inputs)
        return std::nullopt;
    const auto rule = inputs->rules.find(QStringLiteral("multi_prompt"));
    // Only a maximum of at least 2 counts as several shots: a limit of 6 returns 6, while a limit
    // of 1, or a rule of another form, returns nothing.
    if (rule == inputs->rules.end() || rule->second.which != ModelInputs::Rule::Case::maximum
        || rule->second.maximum < 2)
        return std::nullopt;
    return rule->second.maximum;
}

// Nothing returned means the relaxed queue is not on offer for this tool and model. A status with
// allowed set to false means it is on offer, but not for the draft as it stands.
std::optional<RelaxedQueueStatus> GenerationRuns::relaxedQueueStatus() const
{
    const auto &draft = workingDraft();
    if (!relaxedAllowed() || draft.kind != CreationKind::video)
        return std::nullopt;
    const auto tool = selectedTool();
    if (!tool || !schemaDeclares(tool->inputSchema, "relaxed"))
        return std::nullopt;
    const auto inputs = ModelInputs::parse(tool->inputSchema, draft.model);
    if (!inputs)
        return std::nullopt;
    const auto found = inputs->rules.find(QStringLiteral("relaxed"));
    if (found == inputs->rules.end())
        return std::nullopt;
    const auto &rule = found->second;
    using Case = ModelInputs::Rule::Case;
    // A rule listing no accepted values amounts to not being taken.
    if (rule.which == Case::notTaken || (rule.which == Case::values && rule.values.isEmpty()))
        return std::nullopt;
    RelaxedQueueStatus status;
    if (rule.which == Case::maximum)
        status.maximumSeconds = rule.maximum;
    // References or separate shots rule the queue out whatever the length. Otherwise the length
    // decides: with a maximum of 10 seconds, a draft of 8 is allowed and one of 12 is not. Without
    // a maximum any length passes.
    if (!draft.allReferences().empty() || !draft.videoShots.empty())
        status.allowed = false;
    else
        status.allowed = !status.maximumSeconds || *status.maximumSeconds >= draft.durationSeconds;
    return status;
}

std::vector<VideoModelFamilyOption> GenerationRuns::videoModelFamilies() const
{
    // The list depends on providers, tools and configuration but not on the draft, so it is kept
    // apart from the draft's slot.
    if (m_families)
        return *m_families;
    std::vector<VideoModelFamilyOption> result;
    for (const auto &provider : model().providers()) {
        const GenerationRouter router = generationRouter(provider.id);
        for (const auto &tool : rankedTools(CreationKind::video, provider.id)) {
            // The map sorts by ID, so this list keeps the order in which families first appear.
            // Values of families "b", "a", "b" give b, then a, where the map alone would give a,
            // then b. Both are made anew for each tool, so a family offered by two tools appears
            // twice.
            QStringList order;
            std::map<QString, VideoModelFamilyOption> families;
            for (const QString &value : router.modelOptions(tool)) {
                const VideoModelPresentation presentation = router.videoModelPresentation(tool.name, value);
                // A value the router assigns to no family becomes a family of its own, with itself
                // as the one variant.
                const QString familyID = presentation.familyID.value_or(value);
                auto [entry, isNew] = families.try_emplace(familyID);
                if (isNew)
                    order.append(familyID);
                // The last value of a family names it.
                entry->second.label = presentation.familyLabel.value_or(
                    presentation.label.value_or(readableModelValue(value)));
                entry->second.variants.push_back(
                    {value, presentation.variantLabel.value_or(presentation.label.value_or(readableModelValue(value)))});
            }
            for (const QString &familyID : order) {
                VideoModelFamilyOption option = std::move(families.at(familyID));
                option.providerID = provider.id;
                option.providerName = provider.name;
                option.toolName = tool.name;
                option.familyID = familyID;
                // value_or() replaces a missing label but keeps one that is present and empty, so
                // that case is caught here.
                if (option.label.isEmpty())
                    option.label = readableModelValue(familyID);
                result.push_back(std::move(option));
            }
        }
    }
    m_families = result;
    return result;
}

// Goes by the exact tool name and ignores the draft's kind and the router's choice, so it answers
// the same on every page.
std::optional<MCPTool> GenerationRuns::soundRoute() const
{
    for (const auto &tool : selectedTools()) {
        if (tool.name == QLatin1String("generate_sound"))
            return tool;
    }
    return std::nullopt;
}

QUuid GenerationRuns::builtInProviderID() const
{
    for (const auto &provider : model().providers()) {
        if (provider.isBuiltIn)
            return provider.id;
    }
    // The fallback is the provider selected in the model, even while fitted() is working for
    // another one.
    return model().selectedProviderID();
}

// --- Choices

std::optional<VideoModelFamilyOption> GenerationRuns::selectedVideoModelFamily() const
{
    const auto &draft = workingDraft();
    const QUuid selected = workingProviderID();
    std::optional<std::optional<MCPTool>> chosen; // the tool choice, made once when first needed
    for (auto &family : videoModelFamilies()) {
        if (family.providerID != selected)
            continue;
        if (!chosen)
            chosen = selectedTool();
        if (!*chosen)
            continue;
        if ((*chosen)->name != family.toolName)
            continue;
        // One tool can yield several families, so its name alone does not settle which is
        // selected. The draft's model value has to be among the variants.
        const bool offersModel = std::any_of(family.variants.begin(), family.variants.end(),
            [&](const VideoModelVariantOption &variant) { return variant.model == draft.model; });
        // videoModelFamilies() returned a copy, so moving an entry out of it leaves the kept list
        // whole.
        if (offersModel)
            return std::move(family);
    }
    return std::nullopt;
}

std::vector<StudioChoiceConfiguration> GenerationRuns::videoResolutionChoices() const
{
    return videoChoices(selectedToolCapabilities(), &VideoToolCapabilities::supportsResolution,
        &VideoToolCapabilities::resolutions, model().configuration().ui.videoResolutions, builtInVideoResolutions());
}

std::vector<StudioChoiceConfiguration> GenerationRuns::videoBitrateChoices() const
{
    return videoChoices(selectedToolCapabilities(), &VideoToolCapabilities::supportsBitrate,
        &VideoToolCapabilities::bitrates, model().configuration().ui.videoBitrates, builtInVideoBitrates());
}

// An empty model in the draft means the tool's default. If the router knows no default either, the
// result is an empty string.
QString GenerationRuns::modelOrDefault(const MCPTool &tool) const
{
    const QString &model = workingDraft().model;
    if (!model.isEmpty())
        return model;
    return generationRouter(workingProviderID()).defaultModel(tool).value_or(QString());
}

std::optional<ModelInputs> GenerationRuns::selectedModelInputs() const
{
    if (workingDraft().kind != CreationKind::image)
        return std::nullopt;
    const auto tool = selectedTool();
    if (!tool)
        return std::nullopt;
    return ModelInputs::parse(tool->inputSchema, modelOrDefault(*tool));
}

// The three outcomes differ: a number is the limit, 0 means that the model takes no reference
// images, and nothing means that no limit is stated. Callers must not treat the last two alike.
std::optional<qint64> GenerationRuns::referenceImageLimit() const
{
    const auto inputs = selectedModelInputs();
    if (!inputs)
        return std::nullopt;
    const auto rule = inputs->rules.find(QStringLiteral("reference_image_urls"));
    if (rule == inputs->rules.end())
        return std::nullopt;
    if (rule->second.which == ModelInputs::Rule::Case::maximum)
        return rule->second.maximum;
    if (rule->second.which == ModelInputs::Rule::Case::notTaken)
        return 0;
    return std::nullopt;
}

QStringList GenerationRuns::aspectRatioChoices() const
{
    const auto &ui = model().configuration().ui;
    switch (workingDraft().kind) {
    case CreationKind::video: {
        const auto capabilities = selectedToolCapabilities();
        // An empty list here says that the shape cannot be chosen. An engine that supports shapes
        // but names none, or whose capabilities are unknown, gets the configured list instead.
        if (capabilities && !capabilities->supportsAspectRatio)
            return {};
        if (capabilities && !capabilities->aspectRatios.isEmpty())
            return capabilities->aspectRatios;
        return ui.aspectRatios;
    }
    case CreationKind::image: {
        // The model's own accepted values come first, then the configured image list, then the
        // built-in one.
        if (const auto inputs = selectedModelInputs()) {
            if (auto values = inputs->values(QStringLiteral("aspect_ratio")))
                return *values;
        }
        return ui.imageAspectRatios ? *ui.imageAspectRatios : builtInImageAspectRatios();
    }
    case CreationKind::music:
    case CreationKind::speech:
        break;
    }
    return ui.aspectRatios;
}

std::vector<StudioChoiceConfiguration> GenerationRuns::imageResolutionChoices() const
{
    const auto &configured = model().configuration().ui.imageResolutions;
    std::vector<StudioChoiceConfiguration> base = configured ? *configured : builtInImageResolutions();
    const auto inputs = selectedModelInputs();
    if (!inputs)
        return base;
    // The sizes a model accepts can depend on the shape, so ask again after the aspect ratio
    // changes.
    const auto allowed = inputs->resolutionChoices(workingDraft().aspectRatio);
    if (!allowed)
        return base;
    std::vector<StudioChoiceConfiguration> result;
    // The model decides which sizes appear and in what order, and the base list only lends labels.
    // If it allows "2K" and "8K", the built-in base gives 2K its "2048 px" detail, while 8K is
    // shown by its bare value.
    for (const QString &value : *allowed) {
        const auto entry = std::find_if(base.begin(), base.end(),
            [&](const StudioChoiceConfiguration &choice) { return choice.value == value; });
        result.push_back(entry != base.end() ? *entry : StudioChoiceConfiguration{value, value, std::nullopt});
    }
    return result;
}

QString GenerationRuns::createHeadline() const
{
    return model().configuration().ui.headline(workingDraft().kind);
}

std::optional<DurationRangeConfiguration> GenerationRuns::durationChoices() const
{
    const auto &ui = model().configuration().ui;
    const auto &draft = workingDraft();
    const auto capabilities = selectedToolCapabilities();
    if (draft.kind == CreationKind::video && capabilities && capabilities->supportsDuration) {
        if (!capabilities->durations.empty()) {
            // The first listed length is the default, whatever its size: lengths 5, 10 and 3 give
            // a range of 3 to 10 starting at 5.
            const auto [low, high] = std::minmax_element(capabilities->durations.begin(), capabilities->durations.end());
            return DurationRangeConfiguration{*low, *high, capabilities->durations.front()};
        }
        // Each bound the engine leaves out is filled in on its own. With a configured range of 3
        // to 12, default 5, and an engine that states only a maximum of 8, the result is 3 to 8,
        // default 5.
        if (const auto range = ui.durationRange(CreationKind::video)) {
            return DurationRangeConfiguration{capabilities->minimumDuration.value_or(range->minimum),
                capabilities->maximumDuration.value_or(range->maximum), range->defaultValue};
        }
        return DurationRangeConfiguration{
            capabilities->minimumDuration.value_or(2), capabilities->maximumDuration.value_or(15), 5};
    }
    // Reached by the other kinds, and by video when capabilities are unknown or leave out
    // duration. It may be empty if nothing is configured.
    return ui.durationRange(draft.kind);
}

bool GenerationRuns::isSelectedProviderConnected() const
{
    const auto &statuses = model().connectionStatus();
    const auto found = statuses.find(workingProviderID());
    // A provider with no recorded status counts as not connected.
    return found != statuses.end() && found->second.state == ConnectionStatus::State::connected;
}

bool GenerationRuns::supportsPublicSharing() const
{
    if (workingDraft().kind != CreationKind::video)
        return false;
    const auto tool = selectedTool();
    // The schema's declaration is enough here. The rules per model are not consulted, unlike in
    // supportsReferenceLabels().
    return tool && schemaDeclares(tool->inputSchema, "is_public");
}

std::vector<ModelChoice> GenerationRuns::modelChoices(CreationKind kind) const
{
    const QUuid providerID = workingProviderID();
    const GenerationRouter router = generationRouter(providerID);
    std::vector<ModelChoice> choices;
    // A flat list in the order of the ranked tools. A value offered by two tools appears once for
    // each, and one without a label shows its raw value.
    for (const auto &tool : rankedTools(kind, providerID)) {
        for (const QString &value : router.modelOptions(tool))
            choices.push_back({value, router.modelLabel(value, tool).value_or(value)});
    }
    return choices;
}

std::vector<ToolFormField> GenerationRuns::extraOptionFields() const
{
    const auto &draft = workingDraft();
    if (draft.kind != CreationKind::image && draft.kind != CreationKind::video)
        return {};
    const auto tool = selectedTool();
    if (!tool)
        return {};
    // The default model is filled in first, so the fields match the model that an empty choice
    // stands for.
    return generationRouter(workingProviderID())
        .extraOptionFields(*tool, modelOrDefault(*tool), draft.modelOptions);
}

// Two conditions must hold: the tool's schema declares the labels, and the rule for the draft's
// model accepts them. A model with no rule for them counts as not taking them.
bool GenerationRuns::supportsReferenceLabels() const
{
    const auto &draft = workingDraft();
    if (draft.kind != CreationKind::video)
        return false;
    const auto tool = selectedTool();
    if (!tool || !schemaDeclares(tool->inputSchema, "reference_image_labels"))
        return false;
    const auto inputs = ModelInputs::parse(tool->inputSchema, draft.model);
    if (!inputs)
        return false;
    const auto rule = inputs->rules.find(QStringLiteral("reference_image_labels"));
    if (rule == inputs->rules.end())
        return false;
    using Case = ModelInputs::Rule::Case;
    switch (rule->second.which) {
    case Case::taken:
    case Case::required:
    case Case::maximum:
        return true;
    case Case::values:
        // As with the relaxed queue, an empty list of accepted values counts as not taken.
        return !rule->second.values.isEmpty();
    case Case::notTaken:
        break;
    }
    return false;
}

} // namespace tessary
