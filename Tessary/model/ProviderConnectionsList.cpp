// The merge of the configuration's managed providers, the selection and the stored provider list.
#include "Tessary/model/ProviderConnections.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TextForms.h"

#include <algorithm>

namespace tessary {

namespace {

constexpr char kProvidersKey[] = "tessary.providers";
constexpr char kSelectedProviderKey[] = "tessary.selectedProvider";

// Custom headers, kind, and OAuth client settings: what decides how a managed provider is reached. The
// display name is left out on purpose: renaming a provider keeps its connection.
bool sameSettings(const MCPProvider &old, const MCPProvider &updated)
{
    return old.endpoint == updated.endpoint && old.authentication == updated.authentication;
}

MCPProvider providerFromManaged(const ManagedProviderConfiguration &managed)
{
    return MCPProvider{managed.id, managed.name, managed.endpoint.url, managed.authentication, true};
}

} // namespace

std::vector<QUuid> ProviderConnections::reconcileManagedProviders(TessaryRemoteConfiguration configuration)
{
    AppModel &model = *m_model;
    // 1-3.
    const bool sameRevision = model.configuration().revision == configuration.revision;
    std::map<QUuid, MCPProvider> oldEntries;
    for (const auto &provider : model.providers())
        oldEntries.emplace(provider.id, provider);
    std::vector<MCPProvider> own;
    for (const auto &provider : model.providers()) {
        if (!provider.isBuiltIn)
            own.push_back(provider);
    }
    // 4. The first entry of an id wins.
    std::vector<MCPProvider> managed;
    QSet<QUuid> managedIDs;
    for (const auto &entry : configuration.providers) {
        if (!entry.enabled || managedIDs.contains(entry.id))
            continue;
        managed.push_back(providerFromManaged(entry));
        managedIDs.insert(entry.id);
    }
    // 5-6.
    model.setConfiguration(configuration);
    std::vector<MCPProvider> merged = managed;
    for (auto &provider : own) {
        if (!managedIDs.contains(provider.id)) {
            managedIDs.insert(provider.id);
            merged.push_back(std::move(provider));
        }
    }
    // Managed providers the configuration no longer lists (or turned off) keep nothing live: no client, no
    // tool list, no status, and no attempt that could still register a client.
    for (const auto &[id, old] : oldEntries) {
        if (old.isBuiltIn && !managedIDs.contains(id))
            forgetConnection(id);
    }
    model.setProviders(merged);
    model.generationSourcesMemo().clear();

    // 7.
    const bool selectionListed = std::any_of(merged.begin(), merged.end(),
        [&](const MCPProvider &provider) { return provider.id == model.selectedProviderID(); });
    if (!selectionListed && !merged.empty())
        model.setSelectedProviderID(merged.front().id);

    // 8. The draft against the new user-interface section.
    const StudioUIConfiguration &ui = model.configuration().ui;
    GenerationDraft draft = model.draft();
    if (!ui.enabledCreationKinds.empty()
        && std::find(ui.enabledCreationKinds.begin(), ui.enabledCreationKinds.end(), draft.kind)
            == ui.enabledCreationKinds.end())
        draft.kind = ui.enabledCreationKinds.front();
    if (!ui.aspectRatios.contains(draft.aspectRatio))
        draft.aspectRatio = ui.aspectRatios.isEmpty() ? QString() : ui.aspectRatios.front();
    if (const auto range = ui.durationRanges.find(rawValue(draft.kind)); range != ui.durationRanges.end()) {
        draft.durationSeconds = std::max(draft.durationSeconds, range->second.minimum);
        draft.durationSeconds = std::min(draft.durationSeconds, range->second.maximum);
    }
    model.setDraft(draft);
    if (applySourceSelection)
        applySourceSelection();

    // 9.
    std::vector<QUuid> dropped;
    for (const auto &provider : managed) {
        const auto old = oldEntries.find(provider.id);
        if (old == oldEntries.end())
            continue;
        const bool changed = !sameSettings(old->second, provider);
        if (changed || (!sameRevision && model.hasClient(provider.id))) {
            // A running attempt still talks to the old settings: it is ended like a dropped provider's, so the
            // reconnection that follows starts afresh instead of joining it.
            endRunningAttempt(provider.id);
            model.setClient(provider.id, nullptr);
            setServerInfo(provider.id, std::nullopt);
            model.setConnectionStatus(provider.id, ConnectionStatus::disconnected());
            dropped.push_back(provider.id);
        } else if (const auto info = m_serverInfo.find(provider.id); info != m_serverInfo.end()) {
            setServerInfo(provider.id, applyToolPolicies(info->second, provider.id));
        }
    }
    // 10-11.
    saveProviders();
    emit connectionsChanged();
    return dropped;
}

// --- Selection and the stored list

void ProviderConnections::selectProvider(const QUuid &providerID)
{
    AppModel &model = *m_model;
    // The engine is a tool of the service chosen before: another service's page starts from its default engine. The
    // same service chosen again (at launch) keeps the page's engine.
    const bool another = providerID != model.selectedProviderID();
    model.setSelectedProviderID(providerID);
    if (const auto &defaults = model.environment().defaults)
        defaults->setValue(QString::fromLatin1(kSelectedProviderKey), uuidText(providerID));
    GenerationDraft draft = model.draft();
    if (another) {
        draft.toolName.clear();
        draft.model.clear();
    }
    model.setDraft(draft);
    if (applySourceSelection)
        applySourceSelection();

    if (model.connectionStatus().count(providerID) == 0 && model.storedCredential(providerID)) {
        QPointer<ProviderConnections> self(this);
        [](QPointer<ProviderConnections> connections, QUuid id) -> QCoro::Task<> {
            if (connections)
                co_await connections->setProviderSecret(std::nullopt, id);
        }(self, providerID);
        return;
    }
    if (model.hasClient(providerID) && isStoryboardWorkspaceProvider && isStoryboardWorkspaceProvider(providerID))
        refreshLibraryInBackground();
}

void ProviderConnections::saveProviders()
{
    const auto &defaults = m_model->environment().defaults;
    if (!defaults)
        return;
    try {
        JSONValue::Array list;
        for (const auto &provider : m_model->providers())
            list.push_back(provider.toJSON());
        defaults->setValue(QString::fromLatin1(kProvidersKey), JSONValue(std::move(list)).serialized());
    } catch (const std::exception &error) {
        qCWarning(lcConnections) << "the provider list could not be written:" << error.what();
    }
    defaults->setValue(QString::fromLatin1(kSelectedProviderKey), uuidText(m_model->selectedProviderID()));
}

} // namespace tessary
