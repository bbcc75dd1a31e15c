/*
 * Turns several broad change signals of the model into one narrow one: each of them runs check(),
 * which reads the scope afresh and emits scopeChanged() only if it differs from the value kept in
 * m_scope.
 */
#include "Tessary/directors/AccountScopeWatch.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

namespace tessary {

AccountScopeWatch::AccountScopeWatch(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_scope(currentScope(model))
{
    connect(&model, &AppModel::providersChanged, this, &AccountScopeWatch::check);
    connect(&model.library(), &LibraryState::changed, this, &AccountScopeWatch::check);
    if (ProviderConnections *connections = ProviderConnections::of(model)) {
        connect(connections, &ProviderConnections::connectionsChanged, this, &AccountScopeWatch::check);
        connect(connections, &ProviderConnections::serverInfoChanged, this, &AccountScopeWatch::check);
    }
}

std::optional<QString> AccountScopeWatch::currentScope(const AppModel &model)
{
    const WorkspaceToolHub *hub = WorkspaceToolHub::of(model);
    return hub ? hub->accountScope() : std::nullopt;
}

void AccountScopeWatch::check()
{
    if (!m_model)
        return;
    auto scope = currentScope(*m_model);
    if (scope == m_scope)
        return;
    // Stored before the signal goes out, so a slot that calls scope() gets the new value and a
    // nested check() finds nothing to announce.
    m_scope = std::move(scope);
    emit scopeChanged();
}

} // namespace tessary
