#pragma once

#include "Tessary/directors/AccountDirector.h"
#include "Tessary/storyboard/projects/ActionResultReader.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tessary {

class Defaults;
class Sleeper;

// The directors the signed-in account may work with, behind the directors home: a cached copy of the last
// accepted list at once, then a refresh through list_agents with a time limit per try, waits and further tries while
// the connection is lost, an outage when they are spent, and one read_agent per own director the list left without
// a manner. Only the newest load (or a reset) owns the published state. Main thread only.
class AccountAgentCatalogue final : public QObject {
    Q_OBJECT

public:
    // The list to show (own directors, then available ones for a new task) and the own directors alone.
    struct ParsedList {
        std::vector<AccountDirector> shown;
        std::vector<AccountDirector> own;
    };
    using Reconnect = std::function<QCoro::Task<>()>;

    // Both must outlive the catalogue; the sleeper times the waits between tries and the limit of each try.
    AccountAgentCatalogue(Defaults &defaults, Sleeper &sleeper, QObject *parent = nullptr);

    [[nodiscard]] const std::vector<AccountDirector> &agents() const { return m_agents; }
    [[nodiscard]] const std::map<QString, QString> &manners() const { return m_manners; }
    [[nodiscard]] const QSet<QString> &detailErrors() const { return m_detailErrors; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &error() const { return m_error; }
    [[nodiscard]] bool reconnecting() const { return m_reconnecting; }
    [[nodiscard]] bool outage() const { return m_outage; }

    // Waits before each further try (their count is the number of retries) and the limit of one try, in seconds.
    std::vector<double> retryDelays{2.0, 5.0, 10.0};
    double listDeadline = 10.0;

    // "agents.list.<first 24 of the scope>.<language>".
    [[nodiscard]] static QString cacheKey(const QString &scope, const QString &language);
    // The accepted answer kept for a key: the process-wide memory copy, else the defaults (then kept in memory).
    [[nodiscard]] std::optional<JSONValue::Object> cachedList(const QString &key) const;
    void cacheList(const JSONValue::Object &answer, const QString &key);

    // Throws MCPClientError::invalidResponse for an answer without an "agents" array, an entry that is no director,
    // duplicate own ids or an unreadable "available" entry.
    [[nodiscard]] static ParsedList parseList(const JSONValue::Object &answer);

    // Makes a running load stale and empties the published state (the cache stays).
    void reset();
    // Never throws. Without a scope no cache is read or written.
    QCoro::Task<> load(QString language, std::optional<QString> scope, Reconnect reconnect, WorkspaceToolCaller call);

signals:
    // agents, manners and detailErrors.
    void listChanged();
    // loading, error, reconnecting and outage.
    void progressChanged();

private:
    void setList(std::vector<AccountDirector> agents, std::map<QString, QString> manners);
    void setDetailErrors(QSet<QString> errors);
    void setProgress(bool loading, std::optional<QString> error, bool reconnecting, bool outage);

    Defaults &m_defaults;
    Sleeper &m_sleeper;
    std::vector<AccountDirector> m_agents;
    std::map<QString, QString> m_manners;
    QSet<QString> m_detailErrors;
    bool m_loading = false;
    std::optional<QString> m_error;
    bool m_reconnecting = false;
    bool m_outage = false;
    QUuid m_request = QUuid::createUuid();
};

} // namespace tessary
