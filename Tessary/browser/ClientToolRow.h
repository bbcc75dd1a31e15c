#pragma once

#include "Tessary/chat/core/ChatAttachments.h"
#include "Tessary/storychat/ServiceTools.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;

namespace tessary {

// What one row of a tool call the chat model made on this computer shows: the call, and what the program knows of
// it (its failure, whether it finished, whether it waits for the person's answer, the standing permission a read of
// the person's page went by, the connected service a local tool stands for) with the row's two actions.
struct ClientToolRowInputs {
    GeneralChat::ClientToolCall call;
    // Opens an address the model opened in the browser panel; none: no link.
    std::function<void(const QUrl &url)> open;
    // The site of the person's page read or pictured without a question.
    std::optional<QString> silentSite;
    // Adds a folder for the folder tools; none: no "Add folder…".
    std::function<void()> addFolder;
    std::optional<QString> failure;
    // The call was left without an answer when the program was closed: it no longer runs.
    bool unanswered = false;
    bool done = false;
    bool asking = false;
    std::optional<ServiceToolRoute> service;
    // What the service last said of the progress of its call while it runs ("Rendering (3 of 10)").
    std::optional<QString> progress;
};

enum class ClientToolPhase { asking, running, done, failed, timedOut, unanswered };

// One argument of the call as text: a text as it is, a number in the interface locale, a truth value as "true" or
// "false"; anything else (missing, an object, a list, null) the empty text.
[[nodiscard]] QString clientToolArgumentText(const GeneralChat::ClientToolCall &call, const QString &key);
// The "url" argument as an address; none when it is missing, not a text or a number, or does not parse.
[[nodiscard]] std::optional<QUrl> clientToolCallURL(const GeneralChat::ClientToolCall &call);
// The first that holds: failed, done, answered (done), timed out, unanswered, asking, running.
[[nodiscard]] ClientToolPhase clientToolPhase(const ClientToolRowInputs &inputs);
[[nodiscard]] QString clientToolSymbol(const QString &toolName);
// The few words while the call runs or after a time-out, and its title once it ended: for a service's tool "Used
// <service> · <tool>", "Not allowed: <service> · <tool>" for a call the person refused, "Stopped: <service> · <tool>"
// for one the chat's Stop ended, "Stopped when Vemaris closed: <service> · <tool>" for one a quit ended, "Stopped when
// you left the chat: <service> · <tool>" for one that ended as the person left its chat, "Could not
// use <service> · <tool>: <reason>" for one that failed; while it runs, the service's progress after the subject
// ("Notes · add — Rendering (3 of 10)").
[[nodiscard]] QString clientToolSubject(const ClientToolRowInputs &inputs);
[[nodiscard]] QString clientToolTitle(const ClientToolRowInputs &inputs);
// Why a service tool call failed, as its row says it after "Could not use <service> · <tool>: ": the failure's first
// line without the service and tool it names again, cut at a word past 60 characters ("disk quota exceeded…").
[[nodiscard]] QString clientToolFailureReason(const ServiceToolRoute &route, const QString &failure);
// "Opened <host>", or "Couldn't open <host> · <reason>", the reason what follows the first colon of a failure that
// itself begins with "Couldn't open ".
[[nodiscard]] QString clientToolOpenTitle(const QString &host, const std::optional<QString> &failure);

// The one-line row of a tool call of the chat model in the chat: the tool's symbol, then by phase "Waiting for your
// permission…", the subject with a busy line, the title (a link to the opened address once an open ended), or the
// subject with "no answer"; and "Add folder…" when the folder tools miss one. It keeps nothing: each setInputs
// draws it again.
class ClientToolRow final : public QWidget {
    Q_OBJECT

public:
    explicit ClientToolRow(ClientToolRowInputs inputs, QWidget *parent = nullptr);

    void setInputs(ClientToolRowInputs inputs);
    [[nodiscard]] const ClientToolRowInputs &inputs() const { return m_inputs; }
    [[nodiscard]] ClientToolPhase phase() const { return clientToolPhase(m_inputs); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    ClientToolRowInputs m_inputs;
    QHBoxLayout *m_row;
};

} // namespace tessary
