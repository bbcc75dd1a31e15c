#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/KeyedTaskSlot.h"
#include "Tessary/storyboard/ui/workspace/FinalVideoRules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace tessary {

class AppModel;
class Clock;
class Sleeper;
class StoryboardProjects;
class WorkspaceToolHub;

// Follows the assembly of a film while its export card shows: finds the film's story-chat thread, then reads the
// export's state from the thread's "project_settings" resource every 5 s and reloads the open storyboard and the
// project list after each reading, until the storyboard's final film is no longer the one the card was made for
// (the reload that brings the finished film ends it). A thread lookup that fails is tried again after 5, 10 and
// 30 s, then every 30 s, with "checking again" published meanwhile; while the service reports an export error the
// reloads rest and the state is read every 15 s. Every call is made for the account scope read at the start.
// Waits on the environment's sleeper. One poll at a time, keyed by the project: starting it again for the same
// project does nothing, another project replaces it. Main thread only.
class ExportPoller final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kPollInterval{5};
    static constexpr std::chrono::seconds kFailurePollInterval{15};
    // The wait before the next thread lookup after `failures` failed ones (1, 2, 3 and more): 5, 10, 30 s.
    [[nodiscard]] static std::chrono::seconds threadRetryDelay(int failures);

    explicit ExportPoller(AppModel &model, QObject *parent = nullptr);
    ~ExportPoller() override;

    // Starts following `projectID`'s export for as long as the open storyboard's final film is `url` (none: it
    // has none). The readings of another project are forgotten.
    void start(const QString &projectID, const std::optional<QUrl> &url);
    // Ends the poll (the card left the screen): a cycle under way finishes its reloads, no other starts.
    void stop();
    [[nodiscard]] bool isRunning() const { return m_slot.isRunning(); }

    // The last reading (fields a reading lacked are absent); a failed read keeps the one before.
    [[nodiscard]] const ExportMetadata &metadata() const { return m_metadata; }
    // Whether the film's thread could not be found and is asked for again.
    [[nodiscard]] bool checkingAgain() const { return m_checkingAgain; }

    // The poll itself (what start() runs).
    QCoro::Task<> follow(QString projectID, std::optional<QUrl> url, CancellationToken token);

Q_SIGNALS:
    void changed();

private:
    void setMetadata(ExportMetadata metadata);
    void setCheckingAgain(bool checking);

    QPointer<WorkspaceToolHub> m_hub;
    QPointer<StoryboardProjects> m_projects;
    std::shared_ptr<Sleeper> m_sleeper;
    std::shared_ptr<const Clock> m_clock;
    ExportMetadata m_metadata;
    bool m_checkingAgain = false;
    KeyedTaskSlot<QString> m_slot;
};

} // namespace tessary
