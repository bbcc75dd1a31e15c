// Connected services' tools through the program, against the stand-in and real MCP servers of other
// implementations. The chat model's calls (a server on tmcp whose "wait" answers only when cancelled): the person's
// Stop gives Send back and says the answer was stopped, a refused call keeps its words, and after a relaunch a
// stopped call is neither asked about nor run again (even where the service never heard of the stop) while every
// row reads as before; a quit during a call (the program in a child process) stops it as the Stop does, the service
// told, and the next start asks nothing; so does leaving the chat by each road out of it. A tool's own sheet: a result, what will be sent and a JSON box's members in the order the
// server and the form wrote them.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/AppController.h"
#include "Tessary/browser/ClientToolRow.h"
#include "Tessary/chat/screen/ChatClientTools.h"
#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/GeneralChatComposer.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/storychat/ServiceTools.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/catalogue/ServiceToolConsentSheet.h"
#include "Tessary/tools/runs/ThirdPartyToolSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/mcp/ScriptedServer.h"
#include "tests/qaservice/RealMCPServer.h"
#include "tests/support/ChildCase.h"
#include "tests/support/UiScreenshot.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>
#include <vector>
#include <cstdio>

#include <unistd.h>

using namespace tessary;
using namespace tessary::GeneralChat;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

template <typename View> View *shownSheetView(const RootView &root)
{
    for (SheetBinding *binding : root.sheets()) {
        if (auto *shown = binding->sheet() ? qobject_cast<View *>(binding->sheet()->view()) : nullptr)
            return shown;
    }
    return nullptr;
}

// A real server at `endpoint` connected by the person under `name` (no sign-in).
MCPProvider connectRealServer(AppModel &model, const QUrl &endpoint, const QString &name)
{
    const MCPProvider provider{QUuid::createUuid(), name, endpoint,
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::none), false};
    auto providers = model.providers();
    std::erase_if(providers, [&](const MCPProvider &each) { return each.name == name; });
    providers.push_back(provider);
    model.setProviders(providers);
    run(ProviderConnections::of(model)->connect(provider.id));
    return provider;
}

// The tmcp server connected as "Waiting room"; the route its "wait" is offered under.
ServiceToolRoute connectWaitingRoom(AppModel &model, const QUrl &server, QString &localName)
{
    const MCPProvider waiting = connectRealServer(model, server, QStringLiteral("Waiting room"));
    for (const auto &[name, route] : ServiceTools::of(model)->nextServiceToolOffer().routes) {
        if (route.providerID == waiting.id && route.tool == QLatin1String("wait")) {
            localName = name;
            return route;
        }
    }
    return {};
}

// The window shown on the chat destination, its first chat (the pinned one) open and read.
GeneralChatController *showChat(ProgramOnStandIn &standIn)
{
    if (!standIn.showSignedIn())
        return nullptr;
    Program &program = *standIn.program;
    program.window().root().navigator().open(AppTool::chat);
    GeneralChatController *chat = GeneralChatController::of(*program.model());
    if (!chat || !waitUntil([&] { return chat->loadedChats() && chat->selected() && !chat->loadingThread(); }, 30s))
        return nullptr;
    return chat;
}

// The messages of one method the tmcp server was sent, in order.
QJsonArray receivedOf(const RealMCPServer &server, const char *method)
{
    QJsonArray found;
    for (const QJsonValue &each : server.received()) {
        if (each.toObject().value(QStringLiteral("method")).toString() == QLatin1String(method))
            found.append(each);
    }
    return found;
}

int callsOfWait(const RealMCPServer &server)
{
    int count = 0;
    for (const QJsonValue &each : server.received()) {
        const QJsonObject message = each.toObject();
        if (message.value(QStringLiteral("method")).toString() == QLatin1String("tools/call")
            && message.value(QStringLiteral("params"))[QStringLiteral("name")].toString() == QLatin1String("wait"))
            ++count;
    }
    return count;
}

QString rowText(const MainWindow &window, const QString &callID)
{
    for (ClientToolRow *row : window.findChildren<ClientToolRow *>()) {
        if (row->inputs().call.callID == callID) {
            const auto *text = row->findChild<QLabel *>(QStringLiteral("clientToolRow.text"));
            return text ? text->text() : QString();
        }
    }
    return {};
}


// After a stopped call, at the chat that made it: Send is offered, nothing asks about the call (neither the model nor
// a sheet), its server heard no call after the `calls` it had, and the service got no result.
void expectNothingAsksAfterTheStop(ProgramOnStandIn &standIn, const RealMCPServer &server, qsizetype calls)
{
    MainWindow &window = standIn.program->window();
    auto *send = window.root().detail()->findChild<GeneralChatView *>()->composer()->findChild<QAbstractButton *>(
        QStringLiteral("chat.composer.send"));
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->isVisible());
    EXPECT_FALSE(ServiceTools::of(*standIn.program->model())->serviceToolConsent().has_value());
    EXPECT_EQ(shownSheetView<ServiceToolConsentSheet>(window.root()), nullptr);
    EXPECT_EQ(receivedOf(server, "tools/call").size(), calls) << "the stopped call is not run again";
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_tool_result")), 0);
}
} // namespace

TEST(ChatServiceCallsProgramService, AStoppedCallStaysStoppedAndEveryRowKeepsItsWordsAcrossARelaunch)
{
    RealMCPServer server(RealMCPServer::Kind::tmcp);
    const ProgramOnStandIn::Setup setup = ProgramOnStandIn::inRealTime(false);
    ProgramOnStandIn standIn(setup);
    QString waitName;
    ASSERT_EQ(connectWaitingRoom(*standIn.program->model(), server.endpoint(), waitName).tool, QStringLiteral("wait"));
    GeneralChatController *chat = showChat(standIn);
    ASSERT_NE(chat, nullptr);
    const QString chatID = chat->selected()->id;
    MainWindow *window = &standIn.program->window();
    const auto composer = [&] { return window->root().detail()->findChild<GeneralChatView *>()->composer(); };

    // The chat model calls "wait"; the person allows it, and the call reaches the server. Returns the call's id.
    const auto callWait = [&](bool allow) -> QString {
        standIn.steer("/__generalchat", QJsonObject{{"clientToolWait",
            QJsonObject{{"chat_id", chatID}, {"name", waitName}, {"arguments", QJsonObject{}}}}});
        chat->windowActivated();
        ServiceToolConsentSheet *sheet = nullptr;
        if (!waitUntil([&] { return (sheet = shownSheetView<ServiceToolConsentSheet>(window->root())) != nullptr; }, 30s))
            return {};
        const QString callID = chat->turn() && chat->turn()->pendingClientTool ? chat->turn()->pendingClientTool->callID : QString();
        (allow ? sheet->onceButton() : sheet->denyButton())->click();
        return callID;
    };
    const auto stop = [&] {
        auto *button = composer()->findChild<QAbstractButton *>(QStringLiteral("chat.composer.stop"));
        return waitUntil([&] { return button->isVisible(); }, 10s) && (button->click(), true);
    };
    const auto sendGivenBack = [&] {
        auto *send = composer()->findChild<QAbstractButton *>(QStringLiteral("chat.composer.send"));
        auto *status = composer()->findChild<QLabel *>(QStringLiteral("chat.composer.status"));
        return send->isVisible() && status->text() == QStringLiteral("Answer stopped");
    };

    // 1. Stop during the call: the server is told, the row says stopped, Send comes back and a message goes.
    const QString first = callWait(true);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return callsOfWait(server) == 1; }, 30s));
    ASSERT_TRUE(stop());
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonValue &each : server.received()) {
            if (each.toObject().value(QStringLiteral("method")).toString() == QLatin1String("notifications/cancelled"))
                return true;
        }
        return false;
    }, 30s));
    ASSERT_TRUE(waitUntil(sendGivenBack, 30s));
    EXPECT_EQ(rowText(*window, first), QStringLiteral("Stopped: Waiting room · wait"));
    EXPECT_EQ(chat->turn()->status, QStringLiteral("cancelled"));
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_tool_result")), 0) << "a stopped call sends no result";
    // The service ended the turn and keeps the call as stopped.
    const QJsonObject stopped = standIn.shown("/__generalchat")["records"][chatID].toObject();
    EXPECT_EQ(stopped["turn"]["status"].toString(), QStringLiteral("cancelled"));
    EXPECT_EQ(stopped["messages"].toArray().last()["client_tool"]["status"].toString(), QStringLiteral("cancelled"));
    chat->setDraftText(QStringLiteral("Then tell me a joke"));
    (void)run(chat->send(*chat));
    ASSERT_TRUE(waitUntil([&] {
        if (auto *send = window->findChild<QAbstractButton *>(QStringLiteral("chat.sendQuestion.send")); send && send->isVisible())
            send->click();
        for (const QJsonObject &each : standIn.service.toolArguments(QLatin1String("chat_send"))) {
            if (each["content"].toString() == QLatin1String("Then tell me a joke") && each["confirm"].toBool())
                return chat->turn() && chat->turn()->status == QLatin1String("complete");
        }
        return false;
    }, 60s));

    // 2. The person refuses the next call: its refusal goes back and the row says so.
    const QString refused = callWait(false);
    ASSERT_FALSE(refused.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return standIn.service.toolCalls(QLatin1String("chat_tool_result")) == 1; }, 30s));
    ASSERT_TRUE(waitUntil([&] { return chat->turn() && chat->turn()->status == QLatin1String("complete"); }, 60s));
    EXPECT_EQ(rowText(*window, refused), QStringLiteral("Not allowed: Waiting room · wait"));

    // 3. A stop the service does not take (its chat_cancel fails): the program ends the call and gives Send back all
    // the same, while the service still waits for the call.
    standIn.steer("/__generalchat", QJsonObject{{"toolErrors", QJsonObject{{"chat_cancel", "The service is busy."}}}});
    const QString unheard = callWait(true);
    ASSERT_FALSE(unheard.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return callsOfWait(server) == 2; }, 30s));
    ASSERT_TRUE(stop());
    ASSERT_TRUE(waitUntil([&] { return sendGivenBack() && chat->error().has_value(); }, 30s));
    EXPECT_EQ(rowText(*window, unheard), QStringLiteral("Stopped: Waiting room · wait"));
    const QJsonObject before = standIn.shown("/__generalchat");
    EXPECT_EQ(before["records"][chatID]["turn"]["status"].toString(), QStringLiteral("waiting_client"));

    // After a relaunch the waiting call is neither asked about nor run, and every row reads as it did.
    window = nullptr;
    standIn.relaunch(setup);
    standIn.steer("/__generalchat", QJsonObject{{"toolErrors", QJsonObject{}}});
    ASSERT_EQ(connectWaitingRoom(*standIn.program->model(), server.endpoint(), waitName).tool, QStringLiteral("wait"));
    chat = showChat(standIn);
    ASSERT_NE(chat, nullptr);
    ASSERT_EQ(chat->selected()->id, chatID);
    window = &standIn.program->window();
    ASSERT_TRUE(waitUntil([&] { return rowText(*window, refused) == QStringLiteral("Not allowed: Waiting room · wait"); }, 30s))
        << rowText(*window, refused).toStdString();
    EXPECT_EQ(rowText(*window, first), QStringLiteral("Stopped: Waiting room · wait"));
    EXPECT_EQ(rowText(*window, unheard), QStringLiteral("Stopped: Waiting room · wait"));
    EXPECT_TRUE(sendGivenBack());
    chat->windowActivated();
    ASSERT_TRUE(waitUntil([&] { return !chat->loadingThread(); }, 30s));
    QTest::qWait(0);
    EXPECT_FALSE(ServiceTools::of(*standIn.program->model())->serviceToolConsent().has_value());
    EXPECT_EQ(shownSheetView<ServiceToolConsentSheet>(window->root()), nullptr);
    EXPECT_EQ(callsOfWait(server), 2) << "no tools/call for the stopped call";
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_tool_result")), 1);
}

// The sheet of another service's tool, opened as its tile opens it, shows the result in the order the server wrote
// it (the reference server writes temperature, conditions, humidity); on a server on tmcp, a JSON box names the
// members in the schema's order and "What will be sent" follows the form, a JSON box's members as typed.
TEST(ChatServiceCallsProgramService, AToolsSheetShowsItsResultAndWhatWillBeSentInTheWrittenOrder)
{
    RealMCPServer everything(RealMCPServer::Kind::everything);
    RealMCPServer tmcp(RealMCPServer::Kind::tmcp);
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime(false));
    ASSERT_TRUE(standIn.showSignedIn());
    AppModel &model = *standIn.program->model();
    RootView &root = standIn.program->window().root();
    CatalogueService *catalogue = CatalogueService::of(model);
    ASSERT_NE(catalogue, nullptr);
    const auto openSheet = [&](const MCPProvider &provider, const char *tool) -> ThirdPartyToolSheet * {
        catalogue->setShowingServiceTool(CatalogueServiceTool{provider.id, QString::fromLatin1(tool)});
        ThirdPartyToolSheet *sheet = nullptr;
        if (!waitUntil([&] { return (sheet = shownSheetView<ThirdPartyToolSheet>(root)) != nullptr; }, 20s))
            return nullptr;
        return sheet;
    };

    const MCPProvider reference = connectRealServer(model, everything.endpoint(), QStringLiteral("Everything"));
    ThirdPartyToolSheet *weather = openSheet(reference, "get-structured-content");
    ASSERT_NE(weather, nullptr);
    auto *city = qobject_cast<QComboBox *>(weather->fieldControl(QStringLiteral("location")));
    ASSERT_NE(city, nullptr);
    city->setCurrentIndex(city->findData(QStringLiteral("New York")));
    weather->runButton()->click();
    weather->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !weather->running() && (weather->output() || weather->failure()); }, 30s));
    ASSERT_FALSE(weather->failure()) << weather->failure()->toStdString();
    ASSERT_NE(weather->outputBox(), nullptr);
    EXPECT_EQ(weather->outputBox()->toPlainText(), QStringLiteral("temperature: 33\nconditions: Cloudy\nhumidity: 82"));
    catalogue->setShowingServiceTool(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return shownSheetView<ThirdPartyToolSheet>(root) == nullptr; }, 20s));

    // typed_echo's schema writes label, ratio, note, person (name, age), grid, urgent.
    const MCPProvider echo = connectRealServer(model, tmcp.endpoint(), QStringLiteral("Echo room"));
    ThirdPartyToolSheet *sheet = openSheet(echo, "typed_echo");
    ASSERT_NE(sheet, nullptr);
    const auto *members = sheet->findChild<QLabel *>(QStringLiteral("ThirdPartyToolSheet.members.person"));
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->text(), QStringLiteral("Members: name (needed), age (needed)"));
    auto *label = qobject_cast<QLineEdit *>(sheet->fieldControl(QStringLiteral("label")));
    auto *person = qobject_cast<QPlainTextEdit *>(sheet->fieldControl(QStringLiteral("person")));
    auto *grid = qobject_cast<QPlainTextEdit *>(sheet->fieldControl(QStringLiteral("grid")));
    ASSERT_TRUE(label && person && grid);
    label->setText(QStringLiteral("Harbour"));
    label->textEdited(label->text());
    person->setPlainText(QStringLiteral("{\"name\": \"Ana\", \"age\": 34}"));
    grid->setPlainText(QStringLiteral("[[1, 2]]"));
    ASSERT_TRUE(sheet->runButton()->isEnabled()) << sheet->waitingReason().toStdString();
    sheet->runButton()->click();
    const QString sent = sheet->questionArguments()->toPlainText();
    QList<qsizetype> places;
    for (const char *key : {"\"label\"", "\"ratio\"", "\"person\"", "\"name\"", "\"age\"", "\"grid\"", "\"urgent\""})
        places << sent.indexOf(QString::fromLatin1(key));
    EXPECT_FALSE(places.contains(-1)) << sent.toStdString();
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << sent.toStdString();
    sheet->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->running() && (sheet->output() || sheet->failure()); }, 30s));
    ASSERT_FALSE(sheet->failure()) << sheet->failure()->toStdString();
}

// A tool of a real server (tmcp, whose schema valibot writes) checked as a person types, flat and one level down in a
// JSON box: each bound the server's schema names is said under its field and in the footer, Run stays grey and
// the server hears no call; once every value fits, the call carries exactly what was typed.
TEST(ChatServiceCallsProgramService, AToolsBoundsAreCheckedAtEveryLevelBeforeAnythingReachesItsServer)
{
    RealMCPServer tmcp(RealMCPServer::Kind::tmcp);
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime(false));
    ASSERT_TRUE(standIn.showSignedIn());
    AppModel &model = *standIn.program->model();
    RootView &root = standIn.program->window().root();
    const MCPProvider echo = connectRealServer(model, tmcp.endpoint(), QStringLiteral("Echo room"));
    CatalogueService::of(model)->setShowingServiceTool(CatalogueServiceTool{echo.id, QStringLiteral("bounded_echo")});
    ThirdPartyToolSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheetView<ThirdPartyToolSheet>(root)) != nullptr; }, 20s));
    const auto calls = [&] {
        int count = 0;
        for (const QJsonValue &each : tmcp.received()) {
            if (each.toObject().value(QStringLiteral("method")).toString() == QLatin1String("tools/call"))
                ++count;
        }
        return count;
    };
    auto *code = qobject_cast<QLineEdit *>(sheet->fieldControl(QStringLiteral("code")));
    auto *owner = qobject_cast<QPlainTextEdit *>(sheet->fieldControl(QStringLiteral("owner")));
    auto *share = sheet->fieldControl(QStringLiteral("share"));
    ASSERT_TRUE(code && owner && share);
    const auto refused = [&](const char *field, const QString &note) {
        EXPECT_EQ(sheet->fieldNote(QString::fromLatin1(field))->text(), note);
        EXPECT_TRUE(sheet->fieldNote(QString::fromLatin1(field))->isVisible());
        EXPECT_FALSE(sheet->runButton()->isEnabled());
        QTest::mouseClick(sheet->runButton(), Qt::LeftButton);
        EXPECT_FALSE(sheet->question()->isVisible());
    };

    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("ABC"));
    refused("code", QStringLiteral("Must match the pattern ^[a-z]+$."));
    EXPECT_EQ(sheet->waitingReason(), QStringLiteral("Code: must match the pattern ^[a-z]+$."));
    code->selectAll();
    QTest::keyClicks(code, QStringLiteral("abcd"));
    refused("code", QStringLiteral("Must be at most 3 characters long."));
    QTest::keyClick(code, Qt::Key_Backspace);
    EXPECT_TRUE(sheet->runButton()->isEnabled()) << sheet->waitingReason().toStdString();
    auto *shareLine = share->findChild<QLineEdit *>();
    ASSERT_NE(shareLine, nullptr);
    shareLine->setFocus();
    QTest::keyClicks(shareLine, QStringLiteral("1"));
    refused("share", QStringLiteral("Must be less than 1."));
    QTest::keyClick(shareLine, Qt::Key_Backspace);
    QTest::keyClicks(shareLine, QStringLiteral("0.5"));
    owner->setFocus();
    QTest::keyClicks(owner, QStringLiteral("{\"name\": \"Al\"}"));
    refused("owner", QStringLiteral("name must be at least 3 characters long."));
    EXPECT_EQ(sheet->waitingReason(), QStringLiteral("Owner: name must be at least 3 characters long."));
    EXPECT_EQ(calls(), 0) << "the server heard nothing";

    owner->selectAll();
    QTest::keyClicks(owner, QStringLiteral("{\"name\": \"Alma\"}"));
    ASSERT_TRUE(sheet->runButton()->isEnabled()) << sheet->waitingReason().toStdString();
    QTest::mouseClick(sheet->runButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->running() && (sheet->output() || sheet->failure()); }, 30s));
    ASSERT_FALSE(sheet->failure()) << sheet->failure()->toStdString();
    ASSERT_EQ(calls(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(sheet->output()->toUtf8()).object(),
        QJsonDocument::fromJson(R"({"code":"abc","share":0.5,"owner":{"name":"Alma"}})").object());
}

// A quit while the chat model's call of a service's tool runs stops the call as the chat's Stop does, and the quit's
// wait ends only once the server was told (notifications/cancelled for the call's id).
TEST(ChatServiceCallsProgramService, AQuitStopsAServiceCallAndTellsItsServerBeforeTheProgramEnds)
{
    RealMCPServer server(RealMCPServer::Kind::tmcp);
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime(false));
    AppModel &model = *standIn.program->model();
    model.environment().defaults->setValue(QString::fromLatin1(kServiceToolsModeKey), QStringLiteral("allowEverything"));
    QString waitName;
    ASSERT_EQ(connectWaitingRoom(model, server.endpoint(), waitName).tool, QStringLiteral("wait"));
    GeneralChatController *chat = showChat(standIn);
    ASSERT_NE(chat, nullptr);
    // Before any call only the end of the session the connected service handed out waits for a quit.
    EXPECT_TRUE(model.hasPendingQuitWork());
    standIn.steer("/__generalchat", QJsonObject{{"clientToolWait",
        QJsonObject{{"chat_id", chat->selected()->id}, {"name", waitName}, {"arguments", QJsonObject{}}}}});
    chat->windowActivated();
    const auto messages = [&](const char *method) { return receivedOf(server, method); };
    ASSERT_TRUE(waitUntil([&] { return messages("tools/call").size() == 1; }, 30s));
    ASSERT_TRUE(model.hasPendingQuitWork());
    run(model.finishPendingWork());
    const QJsonArray notices = messages("notifications/cancelled");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].toObject()[QStringLiteral("params")][QStringLiteral("requestId")],
        messages("tools/call")[0].toObject()[QStringLiteral("id")]);
    // Nothing waits any more: the call stopped, its server told, and the sessions ended.
    EXPECT_FALSE(model.hasPendingQuitWork());
    for (const auto &[id, client] : model.clients()) {
        const auto provider = std::find_if(model.providers().begin(), model.providers().end(),
            [&](const MCPProvider &each) { return each.id == id; });
        if (client && provider != model.providers().end() && !provider->isBuiltIn && id != model.selectedProviderID())
            EXPECT_EQ(client->sessionID(), std::nullopt) << provider->name.toStdString();
    }
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_tool_result")), 0) << "a call stopped by the quit sends no result";
    EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_cancel")), 1) << "the service is told, as by the Stop";
}

// The person leaves the chat while the chat model's call of a service's tool runs (a server on tmcp whose "wait"
// answers only when cancelled), by each road out of it: another chat opened, a new chat started, the chat screen
// left, the chat deleted, another account signed in. Each stops the call as the chat's Stop does: the server is
// told (notifications/cancelled), no result is sent, and the service is told with one chat_cancel for that chat (not
// under another account, which that chat is not of). Back in the chat, in the same run and at the next start, its
// row says the call stopped as the person left, Send is there, and the call is neither asked about nor run again.
TEST(ChatServiceCallsProgramService, LeavingAChatWhileItsCallRunsStopsItAsStopDoesAndTheNextStartAsksNothing)
{
    RealMCPServer server(RealMCPServer::Kind::tmcp);
    using Step = std::function<void(ProgramOnStandIn &, GeneralChatController &)>;
    const auto openListed = [](GeneralChatController &chat, const char *title) {
        for (const Summary &listed : chat.chats()) {
            if (listed.title == QLatin1String(title))
                chat.requestOpen(listed);
        }
    };
    // The stand-in's account as another one signs in, and as it signs in again (its id as it was).
    std::optional<QString> account;
    const auto signInAs = [&account](ProgramOnStandIn &standIn, const std::optional<QString> &accountID) {
        AppModel &model = *standIn.program->model();
        LibraryState &library = model.library();
        for (const MCPProvider &provider : model.providers()) {
            const auto profile = library.connectedAccounts().find(provider.id);
            if (provider.name == QLatin1String("Stand-in") && profile != library.connectedAccounts().end()) {
                ConnectedAccountProfile changed = profile->second;
                if (!accountID)
                    account = changed.accountID;
                changed.accountID = accountID.value_or(QStringLiteral("someone-else"));
                library.setConnectedAccount(provider.id, changed);
            }
        }
    };
    const auto goTo = [](ProgramOnStandIn &standIn, AppTool tool) { standIn.program->window().root().navigator().open(tool); };
    const struct {
        const char *name;
        Step leave;
        Step back;
        int cancels;
    } roads[] = {
        {"another chat opened", [&](ProgramOnStandIn &, GeneralChatController &chat) { openListed(chat, "Storm palette"); },
            [&](ProgramOnStandIn &, GeneralChatController &chat) { openListed(chat, "Harbour ideas"); }, 1},
        {"a new chat started", [](ProgramOnStandIn &, GeneralChatController &chat) { chat.startNewChat(); },
            [&](ProgramOnStandIn &, GeneralChatController &chat) { openListed(chat, "Harbour ideas"); }, 1},
        {"the chat screen left", [&](ProgramOnStandIn &standIn, GeneralChatController &) { goTo(standIn, AppTool::home); },
            [&](ProgramOnStandIn &standIn, GeneralChatController &) { goTo(standIn, AppTool::chat); }, 1},
        {"the chat deleted", [](ProgramOnStandIn &, GeneralChatController &chat) { chat.requestDelete(*chat.selected()); },
            [](ProgramOnStandIn &, GeneralChatController &chat) { (void)chat.undoPendingDelete(); }, 1},
        {"another account signed in", [&](ProgramOnStandIn &standIn, GeneralChatController &) { signInAs(standIn, std::nullopt); },
            [&](ProgramOnStandIn &standIn, GeneralChatController &) { signInAs(standIn, account); }, 0},
    };
    const auto received = [&](const char *method) { return receivedOf(server, method); };
    const QString leftRow = QStringLiteral("Stopped when you left the chat: Waiting room · wait");
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        const ProgramOnStandIn::Setup setup = ProgramOnStandIn::inRealTime(false);
        ProgramOnStandIn standIn(setup);
        AppModel *model = standIn.program->model();
        model->environment().defaults->setValue(QString::fromLatin1(kServiceToolsModeKey), QStringLiteral("allowEverything"));
        QString waitName;
        ASSERT_EQ(connectWaitingRoom(*model, server.endpoint(), waitName).tool, QStringLiteral("wait"));
        GeneralChatController *chat = showChat(standIn);
        ASSERT_NE(chat, nullptr);
        const QString chatID = chat->selected()->id;
        const qsizetype callsBefore = received("tools/call").size();
        standIn.steer("/__generalchat", QJsonObject{{"clientToolWait",
            QJsonObject{{"chat_id", chatID}, {"name", waitName}, {"arguments", QJsonObject{}}}}});
        chat->windowActivated();
        ASSERT_TRUE(waitUntil([&] { return received("tools/call").size() == callsBefore + 1; }, 30s));
        const QJsonValue requestID = received("tools/call").last().toObject()[QStringLiteral("id")];
        ASSERT_EQ(chat->clientTools()->runningCalls().size(), 1);
        const QString callID = *chat->clientTools()->runningCalls().begin();

        road.leave(standIn, *chat);
        ASSERT_TRUE(waitUntil([&] {
            for (const QJsonValue &notice : received("notifications/cancelled")) {
                if (notice.toObject()[QStringLiteral("params")][QStringLiteral("requestId")] == requestID)
                    return true;
            }
            return false;
        }, 30s));
        ASSERT_TRUE(waitUntil([&] { return chat->clientTools()->doneCalls().contains(callID); }, 30s));
        ASSERT_TRUE(waitUntil([&] { return standIn.service.toolCalls(QLatin1String("chat_cancel")) == road.cancels; }, 30s));
        const QJsonObject state = standIn.shown("/__generalchat");
        if (road.cancels)
            EXPECT_EQ(state["cancels"].toArray(), QJsonArray{chatID});
        EXPECT_EQ(state["records"][chatID]["turn"]["status"].toString(),
            road.cancels ? QStringLiteral("cancelled") : QStringLiteral("waiting_client"));

        // Back in the chat, and then at the next start: stopped for good, and nothing asks.
        for (const bool relaunched : {false, true}) {
            SCOPED_TRACE(relaunched ? "the next start" : "back in the same run");
            if (relaunched) {
                standIn.relaunch(setup);
                ASSERT_EQ(connectWaitingRoom(*standIn.program->model(), server.endpoint(), waitName).tool, QStringLiteral("wait"));
                chat = showChat(standIn);
                ASSERT_NE(chat, nullptr);
            } else {
                road.back(standIn, *chat);
            }
            MainWindow &window = standIn.program->window();
            ASSERT_TRUE(waitUntil([&] {
                return chat->selected() && chat->selected()->id == chatID && chat->turn() && rowText(window, callID) == leftRow;
            }, 30s)) << rowText(window, callID).toStdString();
            // The thread read again, as a window coming to the front reads it.
            ASSERT_TRUE(run(chat->loadThread({})));
            EXPECT_EQ(chat->turn()->status, QStringLiteral("cancelled"));
            EXPECT_TRUE(chat->clientTools()->runningCalls().isEmpty()) << "nothing takes the call up again";
            expectNothingAsksAfterTheStop(standIn, server, callsBefore + 1);
            EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_cancel")), road.cancels);
            if (&road == &roads[0] && !relaunched)
                saveUiScreenshot(window, QStringLiteral("chat-call-stopped-when-left"));
        }
    }
}

// A server whose answer is no JSON at one step (the opening, the tool listing, a call from its sheet): the person
// reads one sentence for it wherever it comes.
TEST(ChatServiceCallsProgramService, AnUnreadableAnswerReadsTheSameAtEveryStep)
{
    ProgramOnStandIn standIn(ProgramOnStandIn::inRealTime(false));
    ASSERT_TRUE(standIn.showSignedIn());
    AppModel &model = *standIn.program->model();
    const QString unreadable = QStringLiteral("The server's answer could not be read.");
    const QByteArray garbage = R"({"jsonrpc":"2.0","id":1,"result":{"tools":[nope]}})";
    for (const char *step : {"initialize", "tools/list", "tools/call"}) {
        SCOPED_TRACE(step);
        ScriptedServer server([&](const ScriptedRequest &request) -> std::optional<ScriptedServer::Answer> {
            const QString method = request.json()[u"method"].asString().value_or(QString());
            const QByteArray id = request.json()[u"id"].plainText().value_or(QStringLiteral("0")).toLatin1();
            if (method.startsWith(QLatin1String("notifications/")))
                return ScriptedServer::Answer{"HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n"};
            if (method == QLatin1String(step))
                return ScriptedServer::json(garbage);
            if (method == QLatin1String("initialize"))
                return ScriptedServer::json(R"({"jsonrpc":"2.0","id":)" + id
                    + R"(,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{}},"serverInfo":{"name":"raw"}}})");
            return ScriptedServer::json(R"({"jsonrpc":"2.0","id":)" + id
                + R"(,"result":{"tools":[{"name":"echo","inputSchema":{"type":"object","properties":{}}}]}})");
        });
        const MCPProvider raw{QUuid::createUuid(), QStringLiteral("Raw"), server.url(),
            MCPProvider::Authentication(MCPProvider::Authentication::Kind::none), false};
        auto providers = model.providers();
        std::erase_if(providers, [](const MCPProvider &each) { return each.name == QLatin1String("Raw"); });
        providers.push_back(raw);
        model.setProviders(providers);
        run(ProviderConnections::of(model)->connect(raw.id));
        const ConnectionStatus status = model.connectionStatus().at(raw.id);
        if (QLatin1String(step) != QLatin1String("tools/call")) {
            EXPECT_EQ(status.state, ConnectionStatus::State::failed);
            EXPECT_EQ(status.message, unreadable);
            continue;
        }
        ASSERT_EQ(status.state, ConnectionStatus::State::connected) << status.message.toStdString();
        RootView &root = standIn.program->window().root();
        CatalogueService::of(model)->setShowingServiceTool(CatalogueServiceTool{raw.id, QStringLiteral("echo")});
        ThirdPartyToolSheet *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheetView<ThirdPartyToolSheet>(root)) != nullptr; }, 20s));
        sheet->runButton()->click();
        sheet->confirmButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !sheet->running() && (sheet->output() || sheet->failure()); }, 30s));
        EXPECT_EQ(sheet->failure(), unreadable);
    }
}

// The program in a child process (the case below), with its real event loop, closes while the chat model's call of a
// service's tool runs (a server on tmcp whose "wait" answers only when cancelled), allowed once by the person: by the
// person's Quit, or told to stop by a real signal. The quit stops the call as the chat's Stop does: the server is told
// (notifications/cancelled) and so is the service (chat_cancel), before the program ends. The next start shows the
// call's row as stopped when Vemaris closed, gives Send back, and neither asks about the call nor runs it again.
namespace {

// Starts `childCase` of this test program, on the stand-in's fixture state, with `variables` added to its environment
// (its log read with what it says when `withLog`); reads what it says into `said` until `line` comes or it ends. True
// when it still runs, having said it.
bool startChildUntil(QProcess &child, QByteArray &said, const char *childCase,
    const std::vector<std::pair<const char *, QString>> &variables, bool withLog, const char *line)
{
    QProcessEnvironment environment = childCaseEnvironment();
    for (const auto &[name, value] : variables)
        environment.insert(QString::fromLatin1(name), value);
    environment.insert(QStringLiteral("TESSARY_QASERVICE_STATE"), QAService::fixtureStateDir());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(withLog ? QProcess::MergedChannels : QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=ChatServiceCallsProgramService." + QString::fromLatin1(childCase)});
    if (!child.waitForStarted())
        return false;
    const bool came = QTest::qWaitFor([&] {
        said += child.readAllStandardOutput();
        return said.contains(line) || child.state() == QProcess::NotRunning;
    }, 180'000);
    return came && child.state() == QProcess::Running;
}

// Waits for the child to end, reading the rest of what it says; the wait is the hang guard only (a quit that waited
// for nothing it could end would still be running): false when it had to be killed.
bool childEnded(QProcess &child, QByteArray &said)
{
    const bool ended = processEnded(child, std::chrono::seconds(30));
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    said += child.readAllStandardOutput();
    return ended;
}

// A line of a child case for its parent, on its own line of the standard output.
void sayToParent(const QByteArray &line)
{
    std::fprintf(stdout, "\n%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

constexpr char kQuitChildFolder[] = "TESSARY_TEST_CHAT_QUIT_FOLDER";
constexpr char kQuitChildServer[] = "TESSARY_TEST_CHAT_QUIT_SERVER";
// The child's lines on its standard output (the call's id after the first), and the one it reads on its input.
constexpr char kQuitChildCalling[] = "chat call allowed: ";
constexpr char kQuitChildEnded[] = "event loop ended";
constexpr char kQuitChildQuit[] = "quit\n";

namespace {

// The person's Ctrl+Q in a child case, when its parent says so on its input; a stop signal goes to the program's own
// watch.
void quitWhenTold(QSocketNotifier &input, MainWindow &window)
{
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&window] {
        char line[16] = {};
        if (::read(STDIN_FILENO, line, sizeof line - 1) > 0 && QByteArray(line) == kQuitChildQuit)
            window.quitAction()->trigger();
    });
}

// The child closed as a person closes it (its input says "quit") or by `signal` when one is given, and waited for:
// it ends by its event loop's end, exit 0 (fatal failures: call in ASSERT_NO_FATAL_FAILURE).
void closeChild(QProcess &child, QByteArray &said, int signal)
{
    if (signal)
        ASSERT_TRUE(signalProcess(child, signal)) << "ended before the signal: " << said.toStdString();
    else
        ASSERT_EQ(child.write(kQuitChildQuit), qint64(qstrlen(kQuitChildQuit)));
    ASSERT_TRUE(childEnded(child, said)) << said.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(kQuitChildEnded)) << said.toStdString();
}

} // namespace

TEST(ChatServiceCallsProgramService, AQuitDuringAChatCallStopsItAsStopDoesAndTheNextStartAsksNothing)
{
    RealMCPServer server(RealMCPServer::Kind::tmcp);
    const struct {
        const char *name;
        int signal; // 0: the person's Quit
    } cases[] = {{"the person's Quit", 0}, {"SIGTERM", SIGTERM}};
    const auto received = [&](const char *method) { return receivedOf(server, method); };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        ProgramOnStandIn::Setup setup = ProgramOnStandIn::inRealTime(false);
        ProgramOnStandIn standIn(setup);
        // The child keeps its data in this test's folder, and nothing of this process holds it meanwhile.
        standIn.program.reset();
        const qsizetype callsBefore = received("tools/call").size();

        QProcess child;
        QByteArray said;
        ASSERT_TRUE(startChildUntil(child, said, "ChildProgramQuittingDuringAChatCall",
            {{kQuitChildFolder, standIn.folder.path()}, {kQuitChildServer, server.endpoint().toString()}}, false,
            kQuitChildCalling))
            << said.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            said += child.readAllStandardOutput();
            return said.mid(said.indexOf(kQuitChildCalling)).contains('\n');
        }, 10'000));
        const qsizetype from = said.indexOf(kQuitChildCalling) + qsizetype(qstrlen(kQuitChildCalling));
        const QString callID = QString::fromUtf8(said.mid(from, said.indexOf('\n', from) - from));
        ASSERT_FALSE(callID.isEmpty());
        // The call is under way at the server when the program closes.
        ASSERT_TRUE(waitUntil([&] { return received("tools/call").size() == callsBefore + 1; }, 30s));
        const QJsonValue requestID = received("tools/call").last().toObject()[QStringLiteral("id")];

        ASSERT_NO_FATAL_FAILURE(closeChild(child, said, test.signal));

        // Both were told before the program ended.
        bool serverTold = false;
        for (const QJsonValue &notice : received("notifications/cancelled"))
            serverTold = serverTold || notice.toObject()[QStringLiteral("params")][QStringLiteral("requestId")] == requestID;
        EXPECT_TRUE(serverTold);
        EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_cancel")), 1);
        EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_tool_result")), 0) << "a call stopped by the quit sends no result";
        const QJsonObject state = standIn.shown("/__generalchat");
        ASSERT_EQ(state["cancels"].toArray().size(), 1);
        const QString chatID = state["cancels"].toArray().first().toString();
        EXPECT_EQ(state["records"][chatID]["turn"]["status"].toString(), QStringLiteral("cancelled"));

        // The next start on the same folder: the row says the call stopped as Vemaris closed, and nothing asks.
        standIn.relaunch(setup);
        QString waitName;
        ASSERT_EQ(connectWaitingRoom(*standIn.program->model(), server.endpoint(), waitName).tool, QStringLiteral("wait"));
        GeneralChatController *chat = showChat(standIn);
        ASSERT_NE(chat, nullptr);
        ASSERT_EQ(chat->selected()->id, chatID);
        MainWindow &window = standIn.program->window();
        ASSERT_TRUE(waitUntil([&] { return !rowText(window, callID).isEmpty(); }, 30s));
        EXPECT_EQ(rowText(window, callID), QStringLiteral("Stopped when Vemaris closed: Waiting room · wait"));
        chat->windowActivated();
        ASSERT_TRUE(waitUntil([&] { return !chat->loadingThread(); }, 30s));
        QTest::qWait(0);
        EXPECT_EQ(chat->turn()->status, QStringLiteral("cancelled"));
        expectNothingAsksAfterTheStop(standIn, server, callsBefore + 1);
        if (!test.signal)
            saveUiScreenshot(window, QStringLiteral("chat-call-stopped-when-closed"));
    }
}

// The child of the case above (skipped in any other run): the program on the folder it is given, signed in to the
// stand-in with the tmcp server connected, its chat's turn waiting for a call of "wait" that the person allows once.
// It says the call's id once allowed, quits as a person does when its input says "quit", and runs until it ends.
TEST(ChatServiceCallsProgramService, ChildProgramQuittingDuringAChatCall)
{
    const QString folder = qEnvironmentVariable(kQuitChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by AQuitDuringAChatCallStopsItAsStopDoesAndTheNextStartAsksNothing";
    ProgramOnStandIn::Setup setup = ProgramOnStandIn::inRealTime(false);
    setup.folder = folder;
    ProgramOnStandIn standIn(setup);
    QString waitName;
    ASSERT_EQ(connectWaitingRoom(*standIn.program->model(), QUrl(qEnvironmentVariable(kQuitChildServer)), waitName).tool,
        QStringLiteral("wait"));
    GeneralChatController *chat = showChat(standIn);
    ASSERT_NE(chat, nullptr);
    MainWindow &window = standIn.program->window();
    standIn.steer("/__generalchat", QJsonObject{{"clientToolWait",
        QJsonObject{{"chat_id", chat->selected()->id}, {"name", waitName}, {"arguments", QJsonObject{}}}}});
    chat->windowActivated();
    ServiceToolConsentSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheetView<ServiceToolConsentSheet>(window.root())) != nullptr; }, 30s));
    ASSERT_TRUE(chat->turn() && chat->turn()->pendingClientTool);
    const QString callID = chat->turn()->pendingClientTool->callID;
    sheet->onceButton()->click();
    ASSERT_TRUE(chat->clientTools()->runningCalls().contains(callID));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    quitWhenTold(input, window);
    sayToParent(kQuitChildCalling + callID.toUtf8());
    EXPECT_EQ(QApplication::exec(), 0);
    sayToParent(kQuitChildEnded);
    // The program goes as main()'s does, once its event loop ended.
    standIn.program.reset();
}

// The program in a child process (the case below) closes while a chat message is being priced (the service holds its
// price question): by the person's Ctrl+Q, or told to stop by a real signal. The service never took the message and
// nothing was charged; at the next start its words are back in the composer of the chat they were written in (the
// draft kept across the quit), and neither the thread nor a bubble shows them.
constexpr char kPricedQuitChildFolder[] = "TESSARY_TEST_CHAT_PRICED_QUIT_FOLDER";
constexpr char kPricedQuitChildService[] = "TESSARY_TEST_CHAT_PRICED_QUIT_SERVICE";
constexpr char kPricedQuitChildWaiting[] = "message being priced";
constexpr char kPricedWords[] = "A film about the tide at dawn";

TEST(ChatServiceCallsProgramService, AMessageBeingPricedAtTheQuitIsBackInItsChatsDraftAfterARelaunch)
{
    const struct {
        const char *name;
        int signal; // 0: the person's Ctrl+Q
    } cases[] = {{"Ctrl+Q", 0}, {"SIGTERM", SIGTERM}};
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        ProgramOnStandIn::Setup setup = ProgramOnStandIn::inRealTime(false);
        // Both launches list the stand-in under one id, as a program keeps its service.
        setup.standInID = QUuid::createUuid();
        ProgramOnStandIn standIn(setup);
        // The child keeps its data in this test's folder, and nothing of this process holds it meanwhile.
        standIn.program.reset();

        QProcess child;
        QByteArray said;
        ASSERT_TRUE(startChildUntil(child, said, "ChildProgramQuittingWhileAMessageIsPriced",
            {{kPricedQuitChildFolder, standIn.folder.path()}, {kPricedQuitChildService, setup.standInID->toString()}},
            false, kPricedQuitChildWaiting))
            << said.toStdString();
        // The service holds the message's price question when the program closes.
        ASSERT_TRUE(waitUntil([&] { return standIn.shown("/__generalchat")["estimatesWaiting"].toInt() == 1; }, 30s));
        ASSERT_NO_FATAL_FAILURE(closeChild(child, said, test.signal));
        standIn.steer("/__generalchat", QJsonObject{{"holdEstimates", false}});
        EXPECT_TRUE(standIn.shown("/__generalchat")["sends"].toArray().isEmpty()) << "nothing taken, nothing charged";
        const int asked = standIn.service.toolCalls(QLatin1String("chat_send"));

        // The next start on the same folder: the chat's composer holds the words, and nothing else does.
        standIn.relaunch(setup);
        GeneralChatController *chat = showChat(standIn);
        ASSERT_NE(chat, nullptr);
        ASSERT_EQ(chat->selected()->id, QStringLiteral("chat-1"));
        auto *view = standIn.program->window().root().detail()->findChild<GeneralChatView *>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->composer()->field()->toPlainText(), QString::fromLatin1(kPricedWords));
        EXPECT_TRUE(chat->drafts().pending().empty());
        EXPECT_TRUE(std::none_of(chat->messages().begin(), chat->messages().end(),
            [](const Message &each) { return each.content == QLatin1String(kPricedWords); }));
        EXPECT_EQ(standIn.service.toolCalls(QLatin1String("chat_send")), asked) << "nothing asked again";
        EXPECT_TRUE(standIn.shown("/__generalchat")["sends"].toArray().isEmpty());
    }
}

// The child of the case above (skipped in any other run): the program on the folder it is given, signed in to the
// stand-in, the service holding every price question; the words typed into the first chat's composer and sent. Once
// the message waits for its price it says so, presses Ctrl+Q when its input says "quit", and runs until it ends.
TEST(ChatServiceCallsProgramService, ChildProgramQuittingWhileAMessageIsPriced)
{
    const QString folder = qEnvironmentVariable(kPricedQuitChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by AMessageBeingPricedAtTheQuitIsBackInItsChatsDraftAfterARelaunch";
    ProgramOnStandIn::Setup setup = ProgramOnStandIn::inRealTime(false);
    setup.folder = folder;
    setup.standInID = QUuid::fromString(qEnvironmentVariable(kPricedQuitChildService));
    ProgramOnStandIn standIn(setup);
    standIn.steer("/__generalchat", QJsonObject{{"holdEstimates", true}});
    GeneralChatController *chat = showChat(standIn);
    ASSERT_NE(chat, nullptr);
    MainWindow &window = standIn.program->window();
    auto *view = window.root().detail()->findChild<GeneralChatView *>();
    ASSERT_NE(view, nullptr);
    view->composer()->field()->setPlainText(QString::fromLatin1(kPricedWords));
    ASSERT_TRUE(waitUntil([&] { return chat->sending()->canSend(); }, 20s));
    QTest::keyClick(view->composer()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return chat->drafts().pending().size() == 1u; }, 20s));
    ASSERT_TRUE(view->composer()->field()->toPlainText().isEmpty()) << "the composer gave its words to the message";

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&window] {
        char line[16] = {};
        if (::read(STDIN_FILENO, line, sizeof line - 1) > 0 && QByteArray(line) == kQuitChildQuit)
            QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    });
    sayToParent(kPricedQuitChildWaiting);
    EXPECT_EQ(QApplication::exec(), 0);
    sayToParent(kQuitChildEnded);
    // The program goes as main()'s does, once its event loop ended.
    standIn.program.reset();
}

// The program in a child process (the case below) quits by the person's Quit while a call started from a tool's own
// sheet runs (tmcp's "wait", which a closed connection does not end: it answers only when cancelled). The quit stops
// the call as the sheet's Stop does: its server is told (notifications/cancelled with the call's id) before the
// program ends, and the quit waited for that, not for its own limit.
constexpr char kSheetQuitChildFolder[] = "TESSARY_TEST_SHEET_QUIT_FOLDER";
constexpr char kSheetQuitChildServer[] = "TESSARY_TEST_SHEET_QUIT_SERVER";
constexpr char kSheetQuitChildRunning[] = "sheet call running";
constexpr char kQuitLimitReached[] = "Pending work did not finish in time";

TEST(ChatServiceCallsProgramService, AQuitDuringAToolSheetsCallStopsItAsItsStopDoes)
{
    RealMCPServer server(RealMCPServer::Kind::tmcp);
    ProgramOnStandIn::Setup setup = ProgramOnStandIn::inRealTime(false);
    ProgramOnStandIn standIn(setup);
    standIn.program.reset();
    const qsizetype callsBefore = receivedOf(server, "tools/call").size();

    QProcess child;
    QByteArray said;
    // With the child's log: a quit that ran out its limit says so there.
    ASSERT_TRUE(startChildUntil(child, said, "ChildProgramQuittingDuringASheetCall",
        {{kSheetQuitChildFolder, standIn.folder.path()}, {kSheetQuitChildServer, server.endpoint().toString()}}, true,
        kSheetQuitChildRunning))
        << said.toStdString();
    // The call is under way at the server when the program quits.
    ASSERT_TRUE(waitUntil([&] { return receivedOf(server, "tools/call").size() == callsBefore + 1; }, 30s));
    const QJsonObject call = receivedOf(server, "tools/call").last().toObject();
    ASSERT_EQ(call[QStringLiteral("params")][QStringLiteral("name")].toString(), QStringLiteral("wait"));
    const QJsonValue requestID = call[QStringLiteral("id")];

    ASSERT_EQ(child.write(kQuitChildQuit), qint64(qstrlen(kQuitChildQuit)));
    ASSERT_TRUE(childEnded(child, said)) << said.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(kQuitChildEnded)) << said.toStdString();
    EXPECT_FALSE(said.contains(kQuitLimitReached)) << "the quit waited out its limit instead of the server being told";

    bool serverTold = false;
    for (const QJsonValue &notice : receivedOf(server, "notifications/cancelled"))
        serverTold = serverTold || notice.toObject()[QStringLiteral("params")][QStringLiteral("requestId")] == requestID;
    EXPECT_TRUE(serverTold) << "the sheet's call was left running at its server";
    EXPECT_EQ(receivedOf(server, "tools/call").size(), callsBefore + 1);
}

// The child of the case above (skipped in any other run): the program on the folder it is given, signed in to the
// stand-in with the tmcp server connected and the sheet of its "wait" running; it quits as a person does when its
// input says "quit", and runs until it ends.
TEST(ChatServiceCallsProgramService, ChildProgramQuittingDuringASheetCall)
{
    const QString folder = qEnvironmentVariable(kSheetQuitChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by AQuitDuringAToolSheetsCallStopsItAsItsStopDoes";
    ProgramOnStandIn::Setup setup = ProgramOnStandIn::inRealTime(false);
    setup.folder = folder;
    ProgramOnStandIn standIn(setup);
    ASSERT_TRUE(standIn.showSignedIn());
    AppModel &model = *standIn.program->model();
    MainWindow &window = standIn.program->window();
    const MCPProvider waiting
        = connectRealServer(model, QUrl(qEnvironmentVariable(kSheetQuitChildServer)), QStringLiteral("Waiting room"));
    CatalogueService *catalogue = CatalogueService::of(model);
    ASSERT_NE(catalogue, nullptr);
    catalogue->setShowingServiceTool(CatalogueServiceTool{waiting.id, QStringLiteral("wait")});
    ThirdPartyToolSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = shownSheetView<ThirdPartyToolSheet>(window.root())) != nullptr; }, 20s));
    ASSERT_TRUE(sheet->runButton()->isEnabled()) << sheet->waitingReason().toStdString();
    sheet->runButton()->click();
    sheet->confirmButton()->click();
    ASSERT_TRUE(sheet->running());

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    quitWhenTold(input, window);
    sayToParent(kSheetQuitChildRunning);
    EXPECT_EQ(QApplication::exec(), 0);
    sayToParent(kQuitChildEnded);
    standIn.program.reset();
}
