// The connection hand-off card in the program as main() puts it together, signed in to the seeded stand-in by the
// QA variables: the chat card place makes the card of a chat message that proposes a local server; the command the
// person copies starts a stand-in local server (qaservice/src/localserver.mjs) with the copied port and token, and
// "I've started it — Connect" connects it, after telling the person what is wrong while it is not running, runs
// with another token or its program is not ready. The outcome reaches the chat service with chat_connection_status.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/tools/connections/ConnectionHandoffCard.h"
#include "Tessary/tools/connections/Connections.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The stand-in of a server the person runs on their computer, started as the card's command would start it.
class LocalServerProcess {
public:
    LocalServerProcess(qint64 port, const QString &token, int notReady = 0)
    {
        const QString script = QDir(qEnvironmentVariable("TESSARY_SOURCE_DIR")).filePath(QStringLiteral("qaservice/src/localserver.mjs"));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("node"), {script, QStringLiteral("--port"), QString::number(port),
            QStringLiteral("--token"), token, QStringLiteral("--not-ready"), QString::number(notReady)});
        m_listening = waitUntil([this] {
            m_output += m_process.readAll();
            return m_output.contains("listening");
        }, std::chrono::seconds(20));
    }
    ~LocalServerProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    [[nodiscard]] bool listening() const { return m_listening; }
    [[nodiscard]] QByteArray output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
    bool m_listening = false;
};

QCoro::Task<std::optional<GeneralChat::Message>> readMessage(ChatServices &services, QString chatID, QString messageID)
{
    JSONValue::Object arguments;
    arguments[QString::fromLatin1("chat_id")] = JSONValue(chatID);
    const JSONValue::Object answer =
        co_await services.callChatTool(QString::fromLatin1("chat_read"), std::move(arguments), ChatToolTimeouts::standard);
    for (const GeneralChat::Message &message : GeneralChat::ThreadPage::fromJSON(JSONValue(answer)).messages) {
        if (message.id == messageID)
            co_return message;
    }
    co_return std::nullopt;
}

} // namespace

TEST(ConnectionsProgramService, ALocalServerStartedWithTheCopiedCommandConnectsAndTheChatHearsOfIt)
{
    QAService qa;
    qa.reset();
    qa.seed();
    const QJsonObject handoff{{QStringLiteral("name"), QStringLiteral("Studio")}, {QStringLiteral("source"), QStringLiteral("local")},
        {QStringLiteral("catalog_id"), QStringLiteral("studio-server")},
        {QStringLiteral("what_for"), QStringLiteral("To cut the film in your studio program")}};
    (void)qa.controlRequest("POST", QStringLiteral("/__generalchat"),
        QJsonDocument(QJsonObject{{QStringLiteral("connectionHandoff"),
                          QJsonObject{{QStringLiteral("chat_id"), QStringLiteral("chat-1")},
                              {QStringLiteral("message_id"), QStringLiteral("c1-m6")}, {QStringLiteral("handoff"), handoff}}}})
            .toJson(QJsonDocument::Compact));
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<StoreConfigurationSource>();
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    QAOverride::of(model)->environmentVariable = [&qa](const char *name) -> std::optional<QString> {
        const QByteArray variable(name);
        if (variable == "VEMARIS_QA_ENDPOINT")
            return qa.httpEndpoint().toString();
        if (variable == "VEMARIS_QA_KEY_FILE")
            return qa.keyFile();
        if (variable == "VEMARIS_QA_NAME")
            return qa.name();
        return std::nullopt;
    };
    program.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    ASSERT_TRUE(waitUntil([&] { return WorkspaceToolHub::of(model)->accountScope().has_value(); }, std::chrono::seconds(30)));

    // The configuration offers the template; nothing ships with the program.
    TessaryRemoteConfiguration configuration = model.configuration();
    ConnectorsCatalogConfiguration catalogue = connectorsCatalogDefault();
    catalogue.localServers.push_back(LocalServerTemplate::fromJSON(JSONValue::parse(QByteArray(R"({"kind": "local",
        "id": "studio-server", "name": "Studio Server", "by": "Example Works", "run": "node studio-server.mjs --port {port} --token {token}",
        "port_default": 20000, "check": {"tool": "app_status", "arguments": {}}})"))));
    configuration.ui.connectorsCatalog = catalogue;
    model.setConfiguration(configuration);

    ChatServices &services = *ChatServices::of(model);
    std::optional<GeneralChat::Message> message = run(readMessage(services, QStringLiteral("chat-1"), QStringLiteral("c1-m6")));
    ASSERT_TRUE(message && message->connectionHandoff);
    QPointer<ConnectionHandoffCard> card;
    int rereads = 0;
    const ChatCardContext context{*message, [&]() -> QCoro::Task<> {
        ++rereads;
        const auto again = co_await readMessage(services, QString::fromLatin1("chat-1"), QString::fromLatin1("c1-m6"));
        if (card && again && again->connectionHandoff)
            card->state().setHandoff(*again->connectionHandoff);
    }};
    card = qobject_cast<ConnectionHandoffCard *>(
        program.window().root().makeChatCard(QStringLiteral("connection"), QStringLiteral("chat-1"), context, nullptr));
    ASSERT_NE(card, nullptr);
    std::unique_ptr<ConnectionHandoffCard> owned(card.data());
    card->show();
    ASSERT_TRUE(card->localSteps()->isVisibleTo(card));
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("Connect Studio"));
    EXPECT_EQ(card->descriptionLabel()->text(), QStringLiteral("To cut the film in your studio program"));
    EXPECT_EQ(card->warningLabel()->text(), QStringLiteral("This runs a program from Example Works on your computer."));

    // Copy puts the command shown on the desktop's clipboard.
    card->copyButton()->click();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, card->commandLabel()->text());
    const QRegularExpressionMatch parts =
        QRegularExpression(QStringLiteral("^ node studio-server\\.mjs --port (\\d+) --token ([0-9a-f]{48})$")).match(copied);
    ASSERT_TRUE(parts.hasMatch()) << copied.toStdString();
    const qint64 port = parts.captured(1).toLongLong();
    const QString token = parts.captured(2);
    EXPECT_GE(port, 20000);

    const auto connectAndWait = [&] {
        card->localConnectButton()->click();
        EXPECT_TRUE(card->state().working());
        EXPECT_TRUE(waitUntil([&] { return !card->state().working(); }, std::chrono::seconds(60)));
    };
    // Not started yet.
    connectAndWait();
    EXPECT_EQ(card->failureLabel()->text(), QStringLiteral("The server is not running yet. Run the command in a terminal, "
                                                           "wait until it says it started, then press Connect."));
    {
        // Started with an older command's token.
        LocalServerProcess older(port, QString(48, u'0'));
        ASSERT_TRUE(older.listening()) << older.output().toStdString();
        connectAndWait();
        EXPECT_EQ(card->failureLabel()->text(), QStringLiteral("Another copy of the server is running with an older command. Stop "
                                                               "it in a terminal (Control-C), run the command from this card, then press Connect."));
    }
    // Started with the copied command; its program answers only at the second check.
    LocalServerProcess server(port, token, 1);
    ASSERT_TRUE(server.listening()) << server.output().toStdString();
    connectAndWait();
    EXPECT_EQ(card->failureLabel()->text(),
        QStringLiteral("The server is running, but Studio Server is not answering. Open it and press Connect again."));
    EXPECT_EQ(card->state().status(), QStringLiteral("pending")) << "a failed local connection reports nothing";

    connectAndWait();
    EXPECT_FALSE(card->state().failure()) << card->state().failure().value_or(QString()).toStdString();
    ASSERT_TRUE(waitUntil([&] { return card->statusLabel()->isVisibleTo(card); }, std::chrono::seconds(10)));
    EXPECT_EQ(card->statusLabel()->text(), QStringLiteral("Connected: Studio Server"));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << "the token leaves the clipboard once it served";

    // One report, with the link and the connected service's name; the chat read again carries it.
    const QJsonArray reports =
        QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__generalchat"))).object()[QStringLiteral("connectionReports")].toArray();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toObject(), (QJsonObject{{QStringLiteral("chat_id"), QStringLiteral("chat-1")},
                                         {QStringLiteral("message_id"), QStringLiteral("c1-m6")},
                                         {QStringLiteral("status"), QStringLiteral("connected")},
                                         {QStringLiteral("provider_name"), QStringLiteral("Studio Server")}}));
    EXPECT_EQ(rereads, 1);
    EXPECT_EQ(card->state().handoff().status, QStringLiteral("connected"));
    const MCPProvider &added = model.providers().back();
    EXPECT_EQ(added.endpoint, QUrl(QStringLiteral("http://127.0.0.1:%1/mcp").arg(port)));
    EXPECT_EQ(model.connectionStatus().at(added.id).state, ConnectionStatus::State::connected);
}
