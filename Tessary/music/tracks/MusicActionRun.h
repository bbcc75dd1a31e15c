#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/music/tracks/MusicActionPricing.h"
#include "Tessary/music/tracks/MusicTrackAction.h"
#include "Tessary/platform/async/TaskSlot.h"

#include <QCoroTask>
#include <QObject>
#include <QUuid>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class PaidCall;
enum class HeldCallButton;
class SavedWork;
class Sleeper;

// One paid action on one track, from its price to its outcome: the price asked (music_action without a
// confirmation), shown until the person confirms, the confirmed start (a new price asks again, with the new quote's
// operation id), then the job followed with music_result every 5 s, at most 120 times, to a new track (the library
// read again), result files (https only) or a failure. The model keeps it (MusicOperations), not the sheet that shows
// it: a sheet closed during a run leaves the job followed to its end. Main thread only.
class MusicActionRun final : public QObject {
    Q_OBJECT

public:
    struct Stage {
        // lost: the confirmed start's answer was lost; the start may have been charged. Confirm checks again (the
        // same price and operation id), change() lets it go ("Make another").
        enum class Case { editing, checking, quoted, starting, waiting, ready, failed, newTrack, lost };
        Case which = Case::editing;
        // quoted and lost: the cost in credits and the quote's operation id.
        double cost = 0;
        std::optional<QString> opID;
        // waiting: the text beside the spinner (looked up); failed and lost: the text to show.
        QString text;
        // ready: the result files.
        std::vector<QUrl> urls;

        bool operator==(const Stage &) const = default;
    };

    struct Services {
        // music_action with the wire name: a price request without a confirmation, the start with one.
        std::function<QCoro::Task<JSONValue::Object>(QString action, JSONValue::Object arguments,
            std::optional<MusicConfirmation> confirmation)>
            runAction;
        // music_result with job_id and, when given, operation.
        std::function<QCoro::Task<JSONValue::Object>(QString jobID, std::optional<QString> operation)> result;
        // Reads the library again once a new track is made.
        std::function<QCoro::Task<>()> reloadLibrary;
        std::shared_ptr<Sleeper> sleeper;
        // Looks an English text up in the application's language tables; none: English.
        std::function<QString(const QString &english)> text;
        // The person's spend rule for music: true when a quote of this many credits goes on without being shown
        // (the rule posts its own notice). None: every quote waits for the person.
        std::function<bool(double cost)> goesOnWithoutAsking;
        // Keeps the receipts of confirmed starts across a quit; none: they live in the run only.
        QPointer<SavedWork> savedWork;
    };

    static constexpr int kMaximumPolls = 120;
    static constexpr std::chrono::seconds kPollInterval{5};

    MusicActionRun(GeneratedAsset track, MusicTrackAction action, Services services, QObject *parent = nullptr);
    ~MusicActionRun() override;

    [[nodiscard]] const GeneratedAsset &track() const { return m_track; }
    [[nodiscard]] MusicTrackAction action() const { return m_action; }
    [[nodiscard]] const Stage &stage() const { return m_stage; }
    // A job is followed, or a price or start is under way.
    [[nodiscard]] bool isRunning() const;
    // Past the quote: started, followed or ended. A sheet opened again shows such a run instead of a new quote.
    [[nodiscard]] bool hasStarted() const;
    // The operation a file action's job is followed with when the start names none.
    [[nodiscard]] static std::optional<QString> defaultOperation(MusicTrackAction action);

    // The open-time lookup of files the service made earlier (stems, wav, midi, music video, cover art of a track
    // with a remote id): ready files found while still editing end the run there. Errors are ignored.
    QCoro::Task<> checkExistingResult();
    // Asks the price for `arguments` (built by the form, which must be complete): quoted, or failed with the
    // classified failure or "The server did not name a price for this action". A price the spend rule lets through
    // starts at once, without waiting for a confirmation.
    QCoro::Task<> askPrice(JSONValue::Object arguments);
    // Starts at the quoted price (only while quoted), or checks again on a lost start, then follows the job.
    QCoro::Task<> start();
    // Back from the quote to the form; from a lost start, lets it go so that a new, charged one can be priced.
    void change();
    // What the confirm button does over a lost start (the rule of kept calls): Check again, or for a start that is
    // never sent again (no operation id) Look in My work, which sends nothing; none while nothing is lost.
    [[nodiscard]] HeldCallButton heldButton() const;
    // "Put away" of a lost start that is never sent again, once looked for: its receipt goes, back to the form.
    void putAway();

    // The road's follower: the answer a confirmed start was given, however it was read (this sheet's start or Check
    // again, Activity, a launch): a new price asks again; the job it names is followed as start() follows it, the
    // sheet showing it under way and then ready. `receiptID` names the kept call handed over to the road's follower,
    // told how it ended; none for the run's own start. Nothing while a start or a job is under way here.
    void takeAnswer(const JSONValue::Object &reply, std::optional<QUuid> receiptID = std::nullopt);

    // Waits for the job's end as far as it goes; tests and the model use it. A cancelled token ends the waiting.
    QCoro::Task<> follow(QString jobID, std::optional<QString> operation, CancellationToken token = {});

signals:
    void stageChanged();
    // The run reached one of its ends (ready, new track, failed, or the last poll).
    void ended();

private:
    void setStage(Stage stage);
    [[nodiscard]] QString text(const QString &english) const;
    void fail(const QString &english);
    // Tells the road's follower how the followed kept call's work ended (once).
    void tellFollowedEnd();

    GeneratedAsset m_track;
    MusicTrackAction m_action;
    Services m_services;
    Stage m_stage;
    JSONValue::Object m_arguments;
    std::unique_ptr<PaidCall> m_paid;
    bool m_busy = false;
    TaskSlot m_polling;
    // The kept call whose answer this run follows for the road's follower: told at the run's end.
    std::optional<QUuid> m_followedReceipt;
};

} // namespace tessary
