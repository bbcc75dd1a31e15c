// The credits feature's account actions: deleting the account and reporting content.
#include "Tessary/billing/Credits.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

namespace tessary {

// Three sources are tried in order: the run store's own id, the first provider flagged as built
// in, then whichever provider is selected. The last step means the result can be a provider that
// is not built in.
QUuid serviceProviderID(const AppModel &model)
{
    if (const GenerationRuns *runs = GenerationRuns::of(model))
        return runs->builtInProviderID();
    for (const auto &provider : model.providers()) {
        if (provider.isBuiltIn)
            return provider.id;
    }
    return model.selectedProviderID();
}

namespace {

// A missing connections object, or no server info recorded yet for the provider, counts as "not
// listed". Both account checks below therefore answer no until the provider's tool list is there.
bool serviceProviderLists(const AppModel &model, const char *toolName)
{
    const ProviderConnections *connections = ProviderConnections::of(model);
    if (!connections)
        return false;
    const auto found = connections->serverInfo().find(serviceProviderID(model));
    if (found == connections->serverInfo().end())
        return false;
    for (const MCPTool &tool : found->second.tools) {
        if (tool.name == QLatin1String(toolName))
            return true;
    }
    return false;
}

} // namespace

bool Credits::canDeleteAccount() const
{
    return m_model && serviceProviderLists(*m_model, "delete_account");
}

bool Credits::canReportContent() const
{
    return m_model && serviceProviderLists(*m_model, "report_content");
}

// Uses the same tool as deleteAccount but sends no confirm flag, and reads the answer as terms
// instead of as a result.
QCoro::Task<AccountDeletionTerms> Credits::loadDeletionTerms()
{
    const JSONValue::Object answer = co_await callAccountTool(QStringLiteral("delete_account"), {});
    co_return accountDeletionTermsFromJSON(answer);
}

QCoro::Task<> Credits::deleteAccount(QString confirmation)
{
    // Taken before the await because this object can be destroyed while the request is under way.
    // Members are touched afterwards only once the pointer has been checked.
    QPointer<Credits> self(this);
    JSONValue::Object arguments{
        {QStringLiteral("confirm"), JSONValue(true)},
        {QStringLiteral("confirmation_text"), JSONValue(std::move(confirmation))},
    };
    const JSONValue::Object answer = co_await callAccountTool(QStringLiteral("delete_account"), std::move(arguments));
    const auto deleted = answer.find(QStringLiteral("deleted"));
    // Only the service's own yes counts: a sign-out after a deletion that did not happen would lose the person's
    // key for nothing.
    if (deleted == answer.end() || deleted->second.asBool() != std::optional<bool>(true))
        throw MCPClientError::invalidResponse();
    // The service has already deleted the account at this point, so a vanished object or model
    // ends the task normally, without an error.
    if (!self || !m_model)
        co_return;
    if (recordEvent)
        recordEvent(QStringLiteral("sign_out"));
    const QUuid provider = serviceProviderID(*m_model);
    // A set hook replaces the whole default path: neither the sign-out on the connections nor the
    // two welcome flags below are touched after it.
    if (signOutProvider) {
        signOutProvider(provider);
        co_return;
    }
    if (ProviderConnections *connections = ProviderConnections::of(*m_model))
        connections->signOut(provider);
    m_model->setRequiresWelcome(true);
    m_model->setShowingConnection(false);
}

QCoro::Task<> Credits::reportContent(ReportTarget target, QString reason, QString details)
{
    // The answer is not read: a report the service took counts whatever it says back.
    StoryboardToolCall call{QStringLiteral("report_content"), reportContentArguments(target, reason, details), 60.0,
        false, false};
    (void)co_await callAccountToolResult(std::move(call));
}

} // namespace tessary
