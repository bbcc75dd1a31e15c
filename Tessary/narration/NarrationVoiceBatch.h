#pragma once

#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class AppModel;
class Defaults;
class SavedWork;
class ScenePaidAction;
class Sleeper;
class StoryboardProjects;
class WorkspaceToolHub;

// Reads the films again after a narration call. The reload reports its own failures; none of them belongs to the
// call, so none comes out of here.
QCoro::Task<> refreshStoryboardsAfterNarration(QPointer<StoryboardProjects> projects);

// The voicing of several scenes of one film at prices the person has seen. The pricing asks the service for the
// price of each scene's take, one scene after the other, and offers the batch only when every scene has one (an
// estimate counts at its amount); the run then voices the priced scenes one after the other, each as the paid
// narration action "voice" with its own receipt under "narration-voice:<uid>" (so a request resent after a lost
// answer is charged once), stops at the first failure and refreshes the open film at the end. Owned by the film's
// NarrationState. Main thread only.
class NarrationVoiceBatch final : public QObject {
    Q_OBJECT

public:
    struct Item {
        StoryboardScene scene;
        // The runner that priced the scene and runs it.
        std::shared_ptr<ScenePaidAction> action;
        double credits = 0;
        // The receipt key of its runner: "narration-voice:<uid>".
        QString target;
    };

    explicit NarrationVoiceBatch(AppModel &model, QObject *parent = nullptr);
    ~NarrationVoiceBatch() override;

    [[nodiscard]] const std::vector<Item> &items() const { return m_items; }
    // A pricing or a run is going on.
    [[nodiscard]] bool busy() const { return m_busy; }
    // Why the last pricing or run stopped; a held request's words go once that request is let go.
    [[nodiscard]] const std::optional<QString> &failure() const { return m_failure; }
    // Scenes voiced so far in the current run.
    [[nodiscard]] int done() const { return m_done; }
    // The film's story-chat thread, found by the last pricing.
    [[nodiscard]] const std::optional<QString> &thread() const { return m_thread; }
    // The sum of the items' credits.
    [[nodiscard]] double total() const;
    // Of `scenes`, those whose voicing is held for the account signed in now (a confirmed request whose answer was
    // lost, kept for Check again), on the film's thread found by the last pricing or learnt; none before either.
    [[nodiscard]] std::vector<StoryboardScene> heldScenes(const std::vector<StoryboardScene> &scenes) const;
    // Where the held requests are kept (its changes may hold or let go a scene's request).
    [[nodiscard]] SavedWork *savedWork() const;
    // The film's thread as the film's narration learnt it on opening: held requests are found before any pricing
    // (after a relaunch, the buttons over them read Check again). Ignored while busy or while items are priced.
    void learnThread(const QString &threadID);
    // Every priced item is a held request: running the batch checks them again, nothing new is charged.
    [[nodiscard]] bool checksAgainOnly() const;

    // Prices the scenes of the film and fills the items; true when there is a batch to offer. Without a signed-in
    // account or while busy nothing changes and the answer is false; an empty list is false with no failure.
    QCoro::Task<bool> prepare(std::vector<StoryboardScene> scenes, QString projectID);
    // Runs the items in order until one fails, then empties the batch and refreshes the open film. Nothing happens
    // without an account, without a thread or while busy.
    QCoro::Task<> run();

    // "narration-voice:<uid>"
    [[nodiscard]] static QString target(const StoryboardScene &scene);
    // The text of a pricing stopped at a scene without a usable price.
    [[nodiscard]] static QString unpricedText();
    // The text of a run whose scene ended neither done nor with the runner's message.
    [[nodiscard]] static QString unfinishedText();
    // The text of a pricing asked for before the film is known.
    [[nodiscard]] static QString noFilmText();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] std::optional<QString> accountScope() const;
    void stopPricing(std::optional<QString> failure);

    QPointer<WorkspaceToolHub> m_hub;
    QPointer<StoryboardProjects> m_projects;
    // The runners refer to these; holding them keeps them alive as long as the runners.
    std::shared_ptr<Defaults> m_defaults;
    std::shared_ptr<Sleeper> m_sleeper;
    QPointer<SavedWork> m_savedWork;
    std::vector<Item> m_items;
    bool m_busy = false;
    std::optional<QString> m_failure;
    // The scene's request the failure speaks of as held (lost on the way, Check again), with the thread and account it
    // is held under: once it is let go (set aside, settled elsewhere) the failure goes with it.
    struct HeldFailure {
        QString target;
        QString thread;
        QString scope;
    };
    std::optional<HeldFailure> m_heldFailure;
    void dropFailureOfLetGoRequest();
    int m_done = 0;
    std::optional<QString> m_thread;
};

} // namespace tessary
