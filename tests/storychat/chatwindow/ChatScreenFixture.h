/*
 * Answers the thread tools from two maps: threads, kept per account, and transcripts, kept per
 * thread id. Archiving, renaming and creating change the stored threads, so the next listing shows
 * the result. A test fills the maps, calls makeScreen() and starts the screen itself; the handlers
 * look up the account and the maps at the time of a call. A derived fixture can take over a tool
 * by assigning its handler again.
 */
#pragma once

// The director chat window's state over a signed-in model whose workspace answers in process: the thread list, the
// thread pages and the thread changes are scripted per account, and a tool's answer can be held back.
#include "Tessary/storychat/chatwindow/ChatScreenState.h"
#include "tests/storychat/workspace/WorkspaceStepsFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>

namespace tessary::test {

struct ChatScreenFixture : WorkspaceStepsFixture {
    ChatScreenFixture()
    {
        server.handlers[QStringLiteral("storychat_list_threads")] = [this](const StoryboardToolCall &call) {
            // A listing holds either the archived threads or the others, not both; a missing flag
            // counts as not archived. An account with no threads gets an empty list.
            const bool archived = JSONValue(call.arguments)["archived"].asBool() == true;
            QJsonArray list;
            for (const QJsonObject &thread : threads[account]) {
                if (thread.value("archived").toBool() == archived)
                    list.append(thread);
            }
            return textResult(QString::fromUtf8(QJsonDocument(QJsonObject{{"threads", list}}).toJson(QJsonDocument::Compact)));
        };
        server.handlers[QStringLiteral("storychat_read_thread")] = [this](const StoryboardToolCall &call) {
            const QString id = JSONValue(call.arguments)["thread_id"].plainText().value_or(QString());
            QJsonArray messages;
            for (const QString &content : transcripts[id]) {
                // Ids come from the thread and the position, such as "t-0" and "t-1", so reading
                // an unchanged thread twice gives the same ids.
                messages.append(QJsonObject{{"id", QString(id + "-" + QString::number(messages.size()))}, {"role", "assistant"},
                    {"content", content}});
            }
            return textResult(QString::fromUtf8(QJsonDocument(QJsonObject{{"messages", messages}}).toJson(QJsonDocument::Compact)));
        };
        server.handlers[QStringLiteral("storychat_archive_thread")] = [this](const StoryboardToolCall &call) {
            const JSONValue arguments(call.arguments);
            const QString id = arguments["thread_id"].plainText().value_or(QString());
            // An id that matches no thread changes nothing and is still answered with ok.
            for (QJsonObject &thread : threads[account]) {
                if (thread.value("thread_id").toString() == id)
                    thread["archived"] = arguments["archived"].asBool() == true;
            }
            return textResult(R"({"ok":true})");
        };
        server.handlers[QStringLiteral("storychat_rename_thread")] = [this](const StoryboardToolCall &call) {
            const JSONValue arguments(call.arguments);
            const QString id = arguments["thread_id"].plainText().value_or(QString());
            for (QJsonObject &thread : threads[account]) {
                if (thread.value("thread_id").toString() == id)
                    thread["title"] = arguments["title"].plainText().value_or(QString());
            }
            return textResult(R"({"ok":true})");
        };
        server.handlers[QStringLiteral("storychat_create_thread")] = [this](const StoryboardToolCall &) {
            // The first id is "new-1", and the counter is shared by the accounts. A new thread
            // goes to the front, while addThread() adds at the end.
            const QString id = QStringLiteral("new-") + QString::number(++created);
            threads[account].insert(threads[account].begin(), QJsonObject{{"thread_id", id}, {"title", "New video"}});
            return textResult(QStringLiteral(R"({"thread_id":"%1"})").arg(id));
        };
    }

    // A listed thread of the account in effect, at the end of its list.
    void addThread(const QString &id, const QString &title, const QString &film = {})
    {
        QJsonObject thread{{"thread_id", id}, {"title", title},
            {"updated_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
        // Without a film the key is left out rather than sent empty.
        if (!film.isEmpty())
            thread["storyboard_id"] = film;
        threads[account].push_back(thread);
    }

    void switchAccount(const char *id)
    {
        // The account changes before the sign-in, so a listing that the sign-in sets off already
        // gets the new account's threads.
        account = QString::fromLatin1(id);
        signIn(id);
    }

    // Builds the state without starting it; a second call replaces the first screen.
    void makeScreen(std::optional<QString> initial = std::nullopt, ChatScreenState::Actions actions = {})
    {
        screen = std::make_unique<ChatScreenState>(*model, std::move(initial), std::move(actions));
    }

    // The arguments of every storychat_send_message call, in order.
    [[nodiscard]] std::vector<JSONValue::Object> sends() const
    {
        std::vector<JSONValue::Object> found;
        for (const StoryboardToolCall &call : server.calls) {
            if (call.name == QLatin1String("storychat_send_message"))
                found.push_back(call.arguments);
        }
        return found;
    }

    // Needs a screen: call it after makeScreen() and before the screen is handed to a window.
    [[nodiscard]] std::optional<QString> selectedID() const
    {
        return screen->selected() ? std::optional<QString>(screen->selected()->id) : std::nullopt;
    }

    QString account = QStringLiteral("acct-1");
    std::map<QString, std::vector<QJsonObject>> threads;
    std::map<QString, QStringList> transcripts;
    int created = 0;
    // Destroyed before the base fixture, and so before the model there that it was built on.
    std::unique_ptr<ChatScreenState> screen;
};

} // namespace tessary::test
