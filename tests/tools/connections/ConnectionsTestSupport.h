/*
 * Lets the real Connections code run while the clipboard, the launcher and the program lookup are
 * replaced by hooks into the fixture. A test acts through a card or a view and then reads what
 * arrived: the copied text, the started programs, the refreshes and the status reports among the
 * server's calls. The services are attached first, then the workspace is connected, the account
 * signed in and its key stored. The hooks hold a pointer to the fixture, so it must stay where it
 * was built.
 */
#pragma once

// A signed-in model whose workspace answers in process (the chat's status tool among its tools), with the chat
// services and Connections attached as the program attaches them, a clipboard and a process launcher of the
// test's own, and helpers to build hand-offs and templates.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/chat/core/ChatAttachments.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/tools/connections/ConnectionHandoffCardState.h"
#include "Tessary/tools/connections/Connections.h"
#include "tests/support/TestSupport.h"

#include <QStringList>

#include <vector>

namespace tessary::test {

inline LocalServerTemplate localTemplate(const char *id = "studio-server")
{
    LocalServerTemplate made;
    made.id = QString::fromLatin1(id);
    made.name = QStringLiteral("Studio Server");
    made.by = QStringLiteral("Example Works");
    made.blurb = QStringLiteral("Drives the studio program");
    made.install = JSONValue(QStringLiteral("pip install studio-server==1.2"));
    // The port placeholder occurs twice and the token once, so filling in the command has to
    // replace repeated placeholders too.
    made.run = QStringLiteral("studio-server --port {port} --token {token} --log {port}.log");
    made.inApp = JSONValue(QStringLiteral("Open a project in the studio program."));
    made.requires_ = JSONValue(QStringLiteral("Needs Python 3.11."));
    return made;
}

// The text must describe a valid hand-off, because the parsed result is dereferenced at once.
inline GeneralChat::ConnectionHandoff handoff(const char *json)
{
    return *GeneralChat::ConnectionHandoff::fromJSON(JSONValue::parse(QByteArray(json)));
}

struct ConnectionsCardFixture : StoryboardFixture {
    ConnectionsCardFixture()
        : hub(WorkspaceToolHub::attach(*model))
        , chat(ChatServices::attach(*model))
        , connections(Connections::attach(*model))
    {
        connectWorkspace({"chat_connection_status"});
        signIn("acct-1");
        storeWorkspaceKey();
        // The flag is read at each call, so a test can turn refusals on or off halfway through.
        server.handlers[QStringLiteral("chat_connection_status")] = [this](const StoryboardToolCall &) {
            return refuseReports ? textResult(QStringLiteral("refused"), true) : jsonResult(R"({"ok": true})");
        };
        connections->clipboardText = [this] { return clipboard; };
        connections->setClipboardText = [this](const QString &text) {
            clipboard = text;
            ++clipboardWrites;
        };
        connections->startDetached = [this](const QString &program, const QStringList &arguments) {
            started.push_back({program, arguments});
            // Each start is reported as a success; the program and its arguments are only written
            // down.
            return true;
        };
        // Of all terminals only xterm seems to be installed. The empty string stands for a program
        // that was not found.
        connections->findExecutable = [](const QString &name) {
            return name == QLatin1String("xterm") ? QStringLiteral("/usr/bin/xterm") : QString();
        };
    }

    // The configuration's catalogue holds these templates (and the built-in entries).
    void offerTemplates(std::vector<LocalServerTemplate> templates)
    {
        TessaryRemoteConfiguration changed = model->configuration();
        ConnectorsCatalogConfiguration catalogue = connectorsCatalogDefault();
        catalogue.localServers = std::move(templates);
        changed.ui.connectorsCatalog = catalogue;
        model->setConfiguration(changed);
    }

    ConnectionHandoffCardState &card(const char *json, const char *message = "m-1")
    {
        ConnectionHandoffCardState &state =
            connections->cardState(handoff(json), ChatHandoffLink{QStringLiteral("chat-1"), QString::fromLatin1(message)});
        // The refresh only counts, so a test can tell how often a card asked for one without a
        // chat to reload.
        state.lendRefresh(this->model.get(), [this]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        });
        return state;
    }

    // The arguments of every status report sent, in order.
    [[nodiscard]] std::vector<JSONValue::Object> reports() const
    {
        // Picks the reports out of all the calls the server received, so other tool calls do not
        // disturb the order or the count.
        std::vector<JSONValue::Object> sent;
        for (const auto &call : server.calls) {
            if (call.name == QLatin1String("chat_connection_status"))
                sent.push_back(call.arguments);
        }
        return sent;
    }

    void addOwnProvider(const char *name, const char *address, bool connected)
    {
        auto list = model->providers();
        list.push_back(ownProvider(name, address));
        model->setProviders(list);
        // The status is set after the list, under the id of the entry just appended.
        if (connected)
            model->setConnectionStatus(list.back().id, ConnectionStatus::connected(3));
    }

    struct Started {
        QString program;
        QStringList arguments;
    };

    // Plain pointers to what attach returned. They are set in this order, after the base class has
    // made the model that attach needs.
    WorkspaceToolHub *hub;
    ChatServices *chat;
    Connections *connections;
    QString clipboard;
    int clipboardWrites = 0;
    std::vector<Started> started;
    int refreshes = 0;
    bool refuseReports = false;
};

} // namespace tessary::test
