#include "Tessary/app/ViewCatalogPlaces.h"

#include "Tessary/browser/BrowserConsentSheets.h"
#include "Tessary/browser/ChatBrowser.h"
#include "Tessary/browser/ChatBrowserPanel.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/browser/ClientToolRow.h"
#include "Tessary/browser/ModelAccessGate.h"
#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/chat/core/LocalFileTools.h"
#include "Tessary/chat/screen/ChatClientTools.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storychat/ServiceTools.h"

#include <QPointer>
#include <QWidget>

// The places of the chat's browser: the row of a tool call on this computer, the browser panel and its button, and
// the browser's questions.
namespace tessary::viewcatalog {

namespace {

// The row of one tool call the chat model made on this computer, under the chat's own message: it follows the
// chat's browser, the folder tools and the connected services' questions while the call runs.
ClientToolRowInputs clientToolRowInputs(AppModel &model, ChatBrowser *browser, const GeneralChat::ClientToolCall &call)
{
    ClientToolRowInputs inputs;
    inputs.call = call;
    const GeneralChat::GeneralChatController *chat = GeneralChat::GeneralChatController::of(model);
    const GeneralChat::ChatClientTools *tools = chat ? chat->clientTools() : nullptr;
    const QString &id = call.callID;
    inputs.done = (browser && browser->doneCalls().contains(id)) || (tools && tools->doneCalls().contains(id));
    inputs.unanswered = tools && chat
        && GeneralChat::clientToolCallUnanswered(call, chat->turn(), tools->takenUpCalls().contains(id));
    if (browser && browser->failedCalls().count(id))
        inputs.failure = browser->failedCalls().at(id);
    else if (tools && tools->failedCalls().count(id))
        inputs.failure = tools->failedCalls().at(id);
    else if (GeneralChat::clientToolCallStopped(call, tools ? tools->stoppedCalls() : QSet<QString>()))
        inputs.failure = tools ? tools->stoppedText(id) : QString::fromLatin1(kServiceToolStoppedText);
    else
        inputs.failure = call.failure;
    if (tools && tools->callProgress().count(id))
        inputs.progress = tools->callProgress().at(id);
    if (browser && browser->silentReads().count(id))
        inputs.silentSite = browser->silentReads().at(id);
    if (browser) {
        inputs.open = [held = QPointer<ChatBrowser>(browser)](const QUrl &url) {
            if (held)
                held->openTab(url, held->isOpen());
        };
    }
    GeneralChat::ChatFileAccess *files = GeneralChat::ChatFileAccess::of(model);
    const GeneralChat::LocalFileTools *fileTools = GeneralChat::LocalFileTools::of(model);
    if (files && fileTools && fileTools->missingFolderCalls().contains(id)) {
        inputs.addFolder = [held = QPointer<GeneralChat::ChatFileAccess>(files)] {
            if (held)
                held->addFolder();
        };
    }
    const ServiceTools *services = ServiceTools::of(model);
    const bool questionOpen = (files && files->consent()) || (browser && browser->access().approval())
        || (browser && browser->access().pageConsent()) || (services && services->serviceToolConsent());
    inputs.asking = call.status == QStringLiteral("waiting") && !(browser && browser->doneCalls().contains(id))
        && questionOpen;
    if (services) {
        const auto route = services->serviceToolRoutes().find(call.name);
        // A tool the message did not offer is named all the same.
        inputs.service = route != services->serviceToolRoutes().end() ? std::optional(route->second)
                                                                      : services->leftOutRoute(call.name);
    }
    return inputs;
}

// A panel of the chat screen the context gives, over that screen's browser: without a model, the browsers or a
// screen it shows nothing.
ViewSlot chatBrowserSlot(const char *id, std::function<QWidget *(ChatBrowser &browser, QWidget *parent)> make)
{
    return modelSlot(ViewKind::panel, id, "globe", "Browser", "",
        [make = std::move(make)](ViewContext &context, AppModel &model, QWidget *parent) -> QWidget * {
            ChatBrowsers *browsers = ChatBrowsers::of(model);
            if (!browsers || !context.screen)
                return nullptr;
            return make(*browsers->browserFor(context.screen), parent);
        });
}

} // namespace

ViewSlot clientToolCard()
{
    return chatCardSlot("clientTool", "wrench.and.screwdriver", "Tool call",
        [](ViewContext &, AppModel &model, const ChatCardContext &card, QWidget *parent) -> QWidget * {
            if (!card.message.clientTool)
                return nullptr;
            ChatBrowsers *browsers = ChatBrowsers::of(model);
            GeneralChat::GeneralChatController *chat = GeneralChat::GeneralChatController::of(model);
            ChatBrowser *browser = browsers && chat ? browsers->browserFor(chat) : nullptr;
            const GeneralChat::ClientToolCall call = *card.message.clientTool;
            auto *row = new ClientToolRow(clientToolRowInputs(model, browser, call), parent);
            const auto redraw = [row, held = QPointer<AppModel>(&model), browser = QPointer<ChatBrowser>(browser), call] {
                if (held)
                    row->setInputs(clientToolRowInputs(*held, browser, call));
            };
            if (browser) {
                QObject::connect(browser, &ChatBrowser::modelStateChanged, row, redraw);
                QObject::connect(&browser->access(), &ModelAccessGate::approvalChanged, row, redraw);
                QObject::connect(&browser->access(), &ModelAccessGate::pageConsentChanged, row, redraw);
            }
            if (chat && chat->clientTools())
                QObject::connect(chat->clientTools(), &GeneralChat::ChatClientTools::callsChanged, row, redraw);
            if (auto *files = GeneralChat::ChatFileAccess::of(model))
                QObject::connect(files, &GeneralChat::ChatFileAccess::consentChanged, row, redraw);
            if (auto *fileTools = GeneralChat::LocalFileTools::of(model))
                QObject::connect(fileTools, &GeneralChat::LocalFileTools::missingFolderCallsChanged, row, redraw);
            if (auto *services = ServiceTools::of(model)) {
                QObject::connect(services, &ServiceTools::consentChanged, row, redraw);
                QObject::connect(services, &ServiceTools::routesChanged, row, redraw);
            }
            return row;
        });
}

// The browser beside the chat screen the context gives: its tabs, the model's notice with Stop, the bar with the
// address field, the page or the start page, the newest download; and the browser's button of the chat's title bar.
// Without a model, the feature or a screen nothing is shown.
ViewSlot chatBrowserPanel()
{
    return chatBrowserSlot("chatBrowser", [](ChatBrowser &browser, QWidget *parent) -> QWidget * {
        return new ChatBrowserPanel(browser, parent);
    });
}

ViewSlot chatBrowserToggle()
{
    return chatBrowserSlot("chatBrowserToggle", [](ChatBrowser &browser, QWidget *parent) -> QWidget * {
        return new BrowserToggle(browser, parent);
    });
}

// The chat model's question whether it may open a site in its own tab, for the browser that waits for the answer.
// Closing it any other way than its buttons refuses.
ViewSlot browserHostSheet()
{
    return featureSheet("browserHost", "globe", "Open a site", [](AppModel &model, QWidget *parent) -> QWidget * {
        ChatBrowsers *browsers = ChatBrowsers::of(model);
        if (!browsers || !browsers->hostQuestionBrowser())
            return nullptr;
        return new HostApprovalSheet(*browsers, parent);
    });
}

// The chat model's question whether it may read or look at the person's page.
ViewSlot browserPageSheet()
{
    return featureSheet("browserPage", "eye", "Read your page", [](AppModel &model, QWidget *parent) -> QWidget * {
        ChatBrowsers *browsers = ChatBrowsers::of(model);
        if (!browsers || !browsers->pageQuestionBrowser())
            return nullptr;
        return new PageConsentSheet(*browsers, parent);
    });
}

} // namespace tessary::viewcatalog
