#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/TaskSlot.h"
#include "Tessary/storyboard/data/StoryboardProject.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tessary {
class AppModel;
}

namespace tessary::editlab {
class EditLabDocument;
}

namespace tessary::editstudio {

// The scenes of a film that the Studio can cut: those marked as shot that name their clip, in the film's order. A
// scene marked as shot without a clip address is not one of them.
[[nodiscard]] std::vector<StoryboardScene> shotClips(const std::vector<StoryboardScene> &scenes);

// Opening one film's cut in the Studio from its "Edit the cut" card: its clips downloaded, its Studio project built
// or reopened, the document handed over and the Studio shown; with the housekeeping of the Studio cache the card
// offers. A run belongs to its owner (the hand-over, in the program), never to a card: a card that goes while its
// film opens leaves the opening to finish, and the document is still handed over. One run per film, so that a card
// made again for the film shows the opening under way. Main thread.
class EditTheCutRun final : public QObject {
    Q_OBJECT

public:
    // idle: nothing runs (also after a successful opening); opening: an opening runs; cancelled: the last opening
    // was cancelled; failed: the last opening ended in another error.
    enum class State { idle, opening, cancelled, failed };
    using Progress = std::function<void(const QString &)>;

    // How long a film copy may go unopened before its downloaded media are cleared on a card's appearance.
    static constexpr double kPruneDays = 14;

    // What a run reaches outside itself.
    struct Services {
        // Builds or reopens the film's Studio project from its scenes, linked to the film (title and send-back
        // hooks). Hears its progress texts; throws CancellationError once `cancel` is cancelled, an error with a
        // readable text otherwise.
        std::function<QCoro::Task<std::unique_ptr<editlab::EditLabDocument>>(StoryboardProject film,
            std::vector<StoryboardScene> scenes, Progress progress, CancellationToken cancel)>
            open;
        // Puts the document into the Studio's hand-over (an open Studio document is closed, saved, when the
        // Studio takes it) and asks for the Studio.
        std::function<void(std::unique_ptr<editlab::EditLabDocument> document)> handOver;
        // The Studio cache: the bytes it takes, measured off the main thread; the downloaded media of the film
        // copies not opened within `days`, removed off the main thread; the downloaded media of every copy,
        // removed at once. Projects and their markers always stay.
        std::function<QCoro::Task<qint64>()> cacheSize;
        std::function<QCoro::Task<>(double days)> clearCache;
        std::function<void()> clearMedia;

        // The running program's: the film bridge of the model, its hand-over and the shell's request for the
        // Studio.
        [[nodiscard]] static Services program(AppModel &model);
    };

    // The run of the film among `owner`'s children, made with `services` when the film has none yet.
    [[nodiscard]] static EditTheCutRun *forFilm(QObject &owner, const QString &filmID, Services services);
    // The program's run of the film, owned by the model's hand-over; none without the hand-over or the film bridge.
    [[nodiscard]] static EditTheCutRun *forFilm(AppModel &model, const QString &filmID);

    [[nodiscard]] const QString &filmID() const { return m_filmID; }
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool isOpening() const { return m_state == State::opening; }
    // The last progress or result text: a progress text while opening, "Cancelled. Clips already downloaded are
    // kept." after a cancellation, the error's text after a failure, empty otherwise.
    [[nodiscard]] const QString &status() const { return m_status; }

    // Opens the film's cut with the film and scenes as they are now. Nothing happens while an opening runs.
    void start(StoryboardProject film, std::vector<StoryboardScene> scenes);
    // Asks the running opening to stop; it ends (cancelled) at the bridge's next check.
    void cancel();

    // The Studio cache's size; 0 when it cannot be measured.
    [[nodiscard]] QCoro::Task<qint64> cacheSize() const;
    // Clears the media of the film copies not opened within kPruneDays.
    [[nodiscard]] QCoro::Task<> pruneCache() const;
    // Clears the media of every film copy now.
    void clearMedia() const;

signals:
    void changed();
    // An opening ended: handed over, cancelled or failed.
    void finished();

private:
    EditTheCutRun(const QString &filmID, Services services, QObject *owner);
    void setState(State state, const QString &status);

    QString m_filmID;
    Services m_services;
    State m_state = State::idle;
    QString m_status;
    TaskSlot m_opening;
};

} // namespace tessary::editstudio
