#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class Clock;
class Defaults;
class SceneFreeAction;
class Sleeper;

// What the cast library reaches: the account and the open storyboard now, the workspace's tools for an account, the
// clock of the production reads, the reload after an import, and where the import's receipt is kept.
struct CastLibraryServices {
    std::function<std::optional<QString>()> accountScope;
    std::function<std::optional<QString>()> selectedStoryboardID;
    // One workspace tool call for the account `scope` names.
    std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments, QString scope)> callTool;
    std::shared_ptr<const Clock> clock;
    // Reloads the open storyboard and the project list.
    std::function<QCoro::Task<>()> refresh;
    std::shared_ptr<Defaults> defaults;
    std::shared_ptr<Sleeper> sleeper;

    // The model's hub, storyboard projects and environment.
    [[nodiscard]] static CastLibraryServices of(AppModel &model);
};

// The state of the sheet that takes a character of another of the person's films into the open project: the
// library read once through the project's story-chat thread (a reply that comes after the account or the open
// project changed is dropped), and one free import at a time (import_character), its receipt kept under the
// character's import key so that a retry never imports twice. A failed import leaves every row usable again; a
// completed one reloads the storyboard and asks the sheet to close. Main thread only.
class CastLibraryState final : public QObject {
    Q_OBJECT

public:
    CastLibraryState(QString projectID, CastLibraryServices services, QObject *parent = nullptr);
    ~CastLibraryState() override;

    [[nodiscard]] const QString &projectID() const { return m_projectID; }
    [[nodiscard]] const JSONValue::Array &characters() const { return m_characters; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &loadError() const { return m_error; }
    [[nodiscard]] const std::optional<QString> &thread() const { return m_thread; }
    [[nodiscard]] const std::optional<QString> &scope() const { return m_scope; }
    // The import key of the character whose import runs or waits to be resumed.
    [[nodiscard]] const std::optional<QString> &importing() const { return m_importing; }
    [[nodiscard]] SceneFreeAction *operation() const { return m_operation; }

    // The sheet's message: the load's failure, else the last import's.
    [[nodiscard]] std::optional<QString> message() const;
    // Whether no import is running; Close follows it.
    [[nodiscard]] bool idle() const;
    // Whether a row's import button takes a press: nothing running, and no other character's import waiting.
    [[nodiscard]] bool canImport(const JSONValue &character) const;
    // Whether the last import's request is still being processed by the service (the action stopped following it).
    [[nodiscard]] bool requestUnderWay() const;
    // Whether a row's import waits to be resumed ("Resume checking").
    [[nodiscard]] bool resumes(const JSONValue &character) const;

    // Reads the library once (the sheet starts it when shown). Never throws.
    QCoro::Task<> load();
    // Imports one character of the list. Never throws; nothing happens unless the load found the thread and the
    // account and the open project are still the ones it was read for.
    QCoro::Task<> importCharacter(JSONValue character);

Q_SIGNALS:
    void changed();
    // A completed import: the sheet closes.
    void dismissRequested();

private:
    void setImporting(std::optional<QString> importing);

    QString m_projectID;
    CastLibraryServices m_services;
    SceneFreeAction *m_operation = nullptr;
    JSONValue::Array m_characters;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<QString> m_thread;
    std::optional<QString> m_scope;
    std::optional<QString> m_importing;
};

} // namespace tessary
