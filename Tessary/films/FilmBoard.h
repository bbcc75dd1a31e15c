#pragma once

#include "Tessary/films/FilmBoardRules.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AccountScopeWatch;
class AppModel;
class Clock;
class Defaults;
class SceneFreeAction;
class Sleeper;
class WorkspaceToolHub;

// The world board of one film (its storyboard project): which world of the account the film is linked to, that
// world's entries and the account's other worlds, read from the production resources of the film's story-chat
// thread; and the two free actions that link the film to a world or make a new, empty one. Nothing here is
// charged. The view that shows it owns it. Main thread only.
//
// A load reads, in this order and for the account scope it began with: the film's thread
// ("storychat_ensure_thread"), its "project_settings", the account's "film_worlds" and, for a linked film, the
// linked world's "film_board". It stops without a trace at any step once it is cancelled: a newer load (another
// film, another account, Refresh, the reload after an action) cancels the one it replaces. A failed step shows its
// message and leaves what was read so far. The actions run through a SceneFreeAction of the board, their receipts
// in the program's standard defaults under "scene.free.<scope>.<thread>.film.<action>"; a completed run removes
// its receipt and reloads the board, a failed one keeps the receipt for the next try to resume.
class FilmBoard final : public QObject {
    Q_OBJECT

public:
    static constexpr char kLinkAction[] = "film_world_link";
    static constexpr char kCreateAction[] = "film_world_save";
    // The receipt key's part in the place of a scene.
    static constexpr char kReceiptPart[] = "film";

    FilmBoard(AppModel &model, QString storyboardID, QObject *parent = nullptr);
    ~FilmBoard() override;

    [[nodiscard]] const QString &storyboardID() const { return m_storyboardID; }
    // Another film: once started, the board loads again (the old content stays until the new load replaces it).
    void setStoryboardID(QString storyboardID);

    [[nodiscard]] const std::optional<QString> &thread() const { return m_thread; }
    [[nodiscard]] const std::optional<QString> &linkedWorldID() const { return m_linkedWorldID; }
    // As the service listed them.
    [[nodiscard]] const std::vector<FilmWorld> &worlds() const { return m_worlds; }
    // As the board shows them: the linked world first.
    [[nodiscard]] std::vector<FilmWorld> shownWorlds() const;
    [[nodiscard]] const FilmWorld *linkedWorld() const;
    [[nodiscard]] const std::vector<FilmWorldEntity> &entities() const { return m_entities; }
    // A load has completed at least once.
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] bool loading() const { return m_loading; }
    // The message of the last failed load.
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    [[nodiscard]] SceneFreeAction &operation() const { return *m_operation; }
    // A link or creation runs.
    [[nodiscard]] bool busy() const;
    // The failure line: the load's message, else the action's.
    [[nodiscard]] std::optional<QString> shownFailure() const;
    // Refresh may start: no load and no action runs.
    [[nodiscard]] bool canRefresh() const { return !m_loading && !busy(); }
    [[nodiscard]] bool canCreateWorld(const QString &typed) const;

    // Loads now and again whenever the film or the signed-in account changes, replacing a running load.
    void start();
    // Loads now (Refresh), replacing a running load.
    void refresh();
    // The load itself; once `token` is cancelled it stops and changes nothing more.
    QCoro::Task<> load(CancellationToken token = {});

    // Links the film to `world`. True once the link went through and the board was read again; false when
    // nothing was sent (signed out, no thread yet, an action running) or the action did not complete (its message
    // in operation().error()).
    QCoro::Task<bool> link(FilmWorld world);
    // Makes a world of the trimmed name (none sent when empty) and links nothing; true as for link().
    QCoro::Task<bool> createWorld(QString typed);
    // The same, started on their own.
    void startLink(const FilmWorld &world);
    void startCreateWorld(const QString &typed);

signals:
    void changed();
    // A creation went through; the name field empties (before the board is read again).
    void worldCreated();

private:
    QCoro::Task<bool> runAction(QString action, JSONValue::Object parameters, bool creation);
    QCoro::Task<> reload();
    void setLoading(bool loading);
    [[nodiscard]] std::optional<QString> accountScope() const;

    QPointer<AppModel> m_model;
    QPointer<WorkspaceToolHub> m_hub;
    AccountScopeWatch *m_scopeWatch = nullptr;
    QString m_storyboardID;
    std::shared_ptr<const Clock> m_bootClock;
    // The action keeps references to these; holding them here keeps them alive as long as it.
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    SceneFreeAction *m_operation = nullptr;

    std::optional<QString> m_thread;
    std::optional<QString> m_linkedWorldID;
    std::vector<FilmWorld> m_worlds;
    std::vector<FilmWorldEntity> m_entities;
    bool m_loaded = false;
    bool m_loading = false;
    std::optional<QString> m_failure;

    bool m_started = false;
    // Counts the loads that began; only the latest lowers `loading`.
    quint64 m_loadNumber = 0;
    TaskSlot m_loads;
};

} // namespace tessary
