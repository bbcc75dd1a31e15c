#include "Tessary/app/ViewCatalogPlaces.h"

#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/ResultInspector.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/catalogue/AllToolsView.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/catalogue/ServiceToolConsentSheet.h"
#include "Tessary/tools/connections/ConnectionHandoffCard.h"
#include "Tessary/tools/connections/Connections.h"
#include "Tessary/tools/connections/ConnectionsView.h"
#include "Tessary/tools/connections/ProviderViews.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "Tessary/ui/ShellRequests.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>

// The places of tools and connections: All tools, the run sheets of a tool, the connected services' tools and
// question, the connection card, the Connections tab and the services sheet.
namespace tessary::viewcatalog {

// The All tools destination: everything the service can make, and the tools of other connected services.
ViewSlot allToolsScreen()
{
    return viewSlot(ViewKind::screen, "tools", "square.grid.2x2", "All tools", "Everything this service can make",
        [](ViewContext &context, QWidget *parent) -> QWidget * {
            // Another service's tool opens its own sheet over the window.
            QPointer<AppModel> model(context.model);
            return new AllToolsView(context.model, context.actions.openTool,
                [model](const MCPProvider &provider, const MCPTool &tool) {
                    if (CatalogueService *catalogue = model ? CatalogueService::of(*model) : nullptr)
                        catalogue->setShowingServiceTool(CatalogueServiceTool{provider.id, tool.name});
                },
                parent);
        });
}

// The run sheet of the catalogue tool or effect asked for (none, or a tool no longer listed: the place says
// it cannot open).
ViewSlot toolRunSheet()
{
    return featureSheet("toolRun", "square.grid.2x2", "Run a tool", [](AppModel &model, QWidget *parent) -> QWidget * {
        CatalogueService *catalogue = CatalogueService::of(model);
        if (!catalogue || !catalogue->showingToolRun())
            return nullptr;
        const CatalogueToolRun request = *catalogue->showingToolRun();
        std::optional<ToolRunSource> source;
        if (request.effect) {
            const auto &effects = catalogue->effects();
            const auto effect = std::find_if(effects.begin(), effects.end(), [&](const CatalogEffect &each) { return each.slug == request.id; });
            if (effect != effects.end())
                source = ToolRunSource::effect(*effect);
        } else {
            const auto &tools = catalogue->catalogTools();
            const auto tool = std::find_if(tools.begin(), tools.end(), [&](const CatalogTool &each) { return each.id == request.id; });
            if (tool != tools.end())
                source = ToolRunSource::tool(*tool);
        }
        if (!source)
            return nullptr;
        ToolRunSheet *sheet = makeToolRunSheet(model, *catalogue, *source, request.prefill, false, parent);
        QObject::connect(sheet, &ToolRunSheet::closeRequested, sheet, [held = QPointer<CatalogueService>(catalogue)] {
            if (held)
                held->setShowingToolRun(std::nullopt);
        });
        return sheet;
    });
}

// The sheet of another connected service's tool that the catalogue asks for (none, or a tool no longer listed: the
// place says it cannot open). Each call goes to that service's own connection.
ViewSlot serviceToolSheet()
{
    return featureSheet("serviceTool", "point.3.filled.connected.trianglepath.dotted", "Run a tool",
        [](AppModel &model, QWidget *parent) -> QWidget * {
            CatalogueService *catalogue = CatalogueService::of(model);
            if (!catalogue || !catalogue->showingServiceTool())
                return nullptr;
            const CatalogueServiceTool request = *catalogue->showingServiceTool();
            for (const auto &[provider, tools] : catalogue->catalogProviderTools()) {
                if (provider.id != request.providerID)
                    continue;
                const auto tool = std::find_if(tools.begin(), tools.end(), [&](const MCPTool &each) { return each.name == request.tool; });
                if (tool == tools.end())
                    return nullptr;
                ThirdPartyToolSheet::Services services;
                services.callTool = [held = QPointer<AppModel>(&model)](QUuid providerID, QString name,
                                        JSONValue::Object arguments, MCPClient::ProgressHandler progress,
                                        CancellationToken cancellation) -> QCoro::Task<MCPCallResult> {
                    ProviderConnections *connections = held ? ProviderConnections::of(*held) : nullptr;
                    if (!connections)
                        throw MCPClientError::invalidResponse();
                    auto calling = connections->callToolReportingProgress(providerID, std::move(name),
                        std::move(arguments), std::move(progress), std::move(cancellation));
                    co_return co_await calling;
                };
                services.fileChooser = model.environment().fileChooser;
                services.downloadsFolder = model.environment().downloadsFolder;
                services.localize = [held = QPointer<AppModel>(&model)](const QString &key) { return held ? held->localized(key) : key; };
                // A tool that declares a confirmation goes the paid road, under the names the configuration gives
                // its members, priced by the quote its first call answers with.
                const ConfirmationConfiguration &confirmation = model.configuration().routing.confirmation;
                services.savedWork = &model.savedWork();
                services.confirmField = confirmation.confirmField;
                services.costField = confirmation.costField;
                services.operationIDField = confirmation.operationIDField;
                services.readPrice = [routing = model.configuration().routing, tool = *tool](
                                         const MCPCallResult &result) -> std::optional<PaidCallQuote> {
                    const std::optional<GenerationQuote> quote = ResultInspector::quote(result, tool, {}, routing);
                    if (!quote || !quote->expectedCost)
                        return std::nullopt;
                    return PaidCallQuote{*quote->expectedCost, quote->operationID};
                };
                if (model.environment().interfaceLanguage)
                    services.language = model.environment().interfaceLanguage();
                auto *sheet = new ThirdPartyToolSheet(provider, *tool, std::move(services), parent);
                QObject::connect(sheet, &ThirdPartyToolSheet::closeRequested, sheet, [held = QPointer<CatalogueService>(catalogue)] {
                    if (held)
                        held->setShowingServiceTool(std::nullopt);
                });
                return sheet;
            }
            return nullptr;
        });
}

// The question whether the chat model may run a tool of a connected service, while one waits (none: the place says
// it cannot open). It answers the service tools, and closes the sheet it lies in once the question is answered.
ViewSlot serviceToolConsentSheet()
{
    return featureSheet("serviceToolConsent", "point.3.filled.connected.trianglepath.dotted", "Connected services",
        [](AppModel &model, QWidget *parent) -> QWidget * {
            ServiceTools *tools = ServiceTools::of(model);
            if (!tools || !tools->serviceToolConsent())
                return nullptr;
            return new ServiceToolConsentSheet(tools, model.environment().defaults, parent);
        });
}

// The card under a chat message that carries a connection hand-off: connect (by address, catalogue entry or a
// local server the person starts) or disconnect, reported back to the chat. Its state is kept by Connections, so
// the card made again for the same message shows the same state. Without a model, the feature or such a message
// the place shows nothing.
ViewSlot connectionHandoffCard()
{
    return chatCardSlot("connection", "link", "Connect a service",
        [](ViewContext &context, AppModel &model, const ChatCardContext &card, QWidget *parent) -> QWidget * {
            Connections *connections = Connections::of(model);
            if (!connections || !card.message.connectionHandoff)
                return nullptr;
            ConnectionHandoffCardState &state = connections->cardState(*card.message.connectionHandoff,
                ChatHandoffLink{context.threadID, card.message.id});
            return new ConnectionHandoffCard(state, card.refresh, parent);
        });
}

// Connections: the connected services, in the settings window.
ViewSlot connectionsSettingsTab()
{
    return settingsTabSlot("connections", "point.3.filled.connected.trianglepath.dotted", "Connections",
        [](ViewContext &, AppModel &model, QWidget *parent) -> QWidget * { return new ConnectionsView(model, parent); });
}

// The services of the program: its close lowers the shell's request that opened it.
ViewSlot providerManagerSheet()
{
    return featureSheet("providerManager", "gearshape", "Services", [](AppModel &model, QWidget *parent) -> QWidget * {
        auto *manager = new ProviderManagerView(model, parent);
        QObject::connect(manager, &ProviderManagerView::closeRequested, manager, [held = QPointer<AppModel>(&model)] {
            if (ShellRequests *requests = held ? ShellRequests::of(*held) : nullptr)
                requests->setShowingProviderManager(false);
        });
        return manager;
    });
}

} // namespace tessary::viewcatalog
