/*
 * Drives one paid action on one track from form to result, as a stage machine whose moves after
 * construction go through setStage(). askPrice() sends the arguments without a confirmation and
 * turns the reply into a quote. start() then sends the same arguments through the paid road with
 * that quote's price and operation id, and takeAnswer() sorts the reply into a new price, a job to
 * follow or a failure. follow() polls the job until it is ready, has failed or the attempts run
 * out. m_busy covers the price request and the start, m_polling the following. Each coroutine
 * tests a QPointer after its awaits, because the run may be destroyed while it is suspended.
 */
#include "Tessary/music/tracks/MusicActionRun.h"

#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/generation/routing/MusicEngineWording.h"
#include "Tessary/music/tracks/MusicActionForm.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Quietly.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QPointer>

#include <cmath>

namespace tessary {

namespace {

// A missing member, one that does not read as a number and a NaN or infinity all give none, so the
// caller can compare and round the value without further checks.
std::optional<double> memberNumber(const JSONValue::Object &reply, const char *key)
{
    const auto found = reply.find(QString::fromLatin1(key));
    if (found == reply.end())
        return std::nullopt;
    const std::optional<double> value = found->second.doubleValue();
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace

// The paid call is keyed by the track's id and the action's raw name joined by "|", so a kept
// start is found again only for the same action on the same track. m_paid is built from
// m_services, m_track and m_action, so those members must be initialised before it.
MusicActionRun::MusicActionRun(GeneratedAsset track, MusicTrackAction action, Services services, QObject *parent)
    : QObject(parent)
    , m_track(std::move(track))
    , m_action(action)
    , m_services(std::move(services))
    , m_paid(std::make_unique<PaidCall>(m_services.savedWork.data(), QStringLiteral("music.action"),
          m_track.id.toString(QUuid::WithoutBraces) + u'|' + m_action.rawValue()))
{
    // Its lost start settled or put away elsewhere (Activity): back to the form.
    // Settled elsewhere (Activity's Check again): the form again. While it is on its way there, or held after it, the
    // sheet keeps it held.
    connect(m_paid.get(), &PaidCall::followedElsewhere, this, [this] {
        if (m_stage.which == Stage::Case::lost && !m_busy && !m_paid->isLost() && !m_paid->isSending())
            setStage(Stage{});
    });
    // The end of work followed for the road's follower is told there.
    connect(this, &MusicActionRun::ended, this, &MusicActionRun::tellFollowedEnd);
    // A start of this action on this track whose answer was lost before: the sheet checks on it.
    if (m_paid->pickUpKept()) {
        // The receipt's arguments, price and operation id replace what a quote would have left
        // here. The stage is assigned directly because nobody outside can be connected yet to hear
        // stageChanged().
        m_arguments = m_paid->receipt()->arguments;
        m_stage = Stage{Stage::Case::lost, m_paid->quote()->cost, m_paid->quote()->opID, m_paid->lostText(), {}};
    }
}

MusicActionRun::~MusicActionRun()
{
    // Stops the following early; follow() checks both the token and its QPointer after a sleep
    // before it touches a member again.
    m_polling.cancel();
}

bool MusicActionRun::isRunning() const
{
    return m_busy || m_polling.isRunning();
}

bool MusicActionRun::hasStarted() const
{
    using Case = Stage::Case;
    const Case which = m_stage.which;
    // A failed stage counts only while polling still runs, which is when follow() itself reports
    // the failure of a started job. A failed price request or a refused start leaves m_polling
    // idle and does not count.
    return which == Case::starting || which == Case::waiting || which == Case::ready || which == Case::newTrack
        || which == Case::lost || (which == Case::failed && m_polling.isRunning());
}

std::optional<QString> MusicActionRun::defaultOperation(MusicTrackAction action)
{
    // Both stem actions share one operation name. Actions that give none here are asked about
    // without an operation.
    switch (action.value()) {
    case MusicTrackAction::stems:
    case MusicTrackAction::stemsSplit:
        return QStringLiteral("stems");
    case MusicTrackAction::wav:
        return QStringLiteral("wav");
    case MusicTrackAction::midi:
        return QStringLiteral("midi");
    case MusicTrackAction::musicVideo:
        return QStringLiteral("music_video");
    case MusicTrackAction::albumArt:
        return QStringLiteral("album_art");
    default:
        return std::nullopt;
    }
}

QString MusicActionRun::text(const QString &english) const
{
    return m_services.text ? m_services.text(english) : english;
}

void MusicActionRun::setStage(Stage stage)
{
    // An equal stage is dropped, so a poll repeating the same progress emits nothing and an
    // identical final stage does not emit ended() twice.
    if (stage == m_stage)
        return;
    m_stage = std::move(stage);
    emit stageChanged();
    using Case = Stage::Case;
    // The waiting stage is absent here, so follow() has to emit ended() itself when it gives up.
    if (m_stage.which == Case::ready || m_stage.which == Case::newTrack || m_stage.which == Case::failed)
        emit ended();
}

void MusicActionRun::tellFollowedEnd()
{
    // The receipt is cleared as it is taken, so one followed answer is told at most once, even if
    // ended() is emitted again.
    const std::optional<QUuid> receipt = std::exchange(m_followedReceipt, std::nullopt);
    PaidFollowers *followers = receipt ? PaidFollowers::of(m_services.savedWork.data()) : nullptr;
    if (!followers)
        return;
    using Case = Stage::Case;
    const QString work = m_track.title.trimmed().isEmpty() ? m_action.title()
                                                           : m_action.title() + QStringLiteral(" · ") + m_track.title.trimmed();
    switch (m_stage.which) {
    case Case::ready:
        followers->ended(*receipt, text(QStringLiteral("%1 is ready: its files are on the track's action sheet.")).arg(work));
        break;
    case Case::newTrack:
        followers->ended(*receipt, text(QStringLiteral("%1 is ready: the new track is in My tracks.")).arg(work));
        break;
    case Case::failed:
        followers->ended(*receipt, m_stage.text);
        break;
    // Reached when follow() ran out of attempts and the stage is still waiting.
    default:
        followers->ended(*receipt, text(QStringLiteral("%1 is still being made: it will appear in My tracks when done.")).arg(work));
        break;
    }
}

void MusicActionRun::fail(const QString &english)
{
    // The message is shown as passed, with no lookup here, so callers look it up first.
    setStage(Stage{Stage::Case::failed, 0, std::nullopt, english, {}});
}

// Moves the form straight to its files when the service already has them. Failure, a reply that is
// not ready and an empty file list all leave the form as it was, without a message.
QCoro::Task<> MusicActionRun::checkExistingResult()
{
    // The music service keeps the files of these operations per track; a split into every instrument it does not.
    if (m_action == MusicTrackAction::stemsSplit || !m_action.returnsFiles() || !m_track.remoteID
        || !m_services.result)
        co_return;
    const std::optional<QString> operation = defaultOperation(m_action);
    QPointer<MusicActionRun> self(this);
    JSONValue::Object reply;
    try {
        auto asking = m_services.result(*m_track.remoteID, operation);
        reply = co_await std::move(asking);
    } catch (...) {
        co_return;
    }
    // The stage is tested again after the wait: a price request begun meanwhile must not be
    // overwritten by this older question.
    if (!self || m_stage.which != Stage::Case::editing || !replyIsTrue(reply, "ready"))
        co_return;
    std::vector<QUrl> urls = musicResultURLs(JSONValue(reply));
    if (urls.empty())
        co_return;
    setStage(Stage{Stage::Case::ready, 0, std::nullopt, {}, std::move(urls)});
}

QCoro::Task<> MusicActionRun::askPrice(JSONValue::Object arguments)
{
    using Case = Stage::Case;
    if (m_busy || (m_stage.which != Case::editing && m_stage.which != Case::failed) || !m_services.runAction)
        co_return;
    QPointer<MusicActionRun> self(this);
    m_busy = true;
    // Kept for start(), so that what is sent is exactly what was priced.
    m_arguments = std::move(arguments);
    setStage(Stage{Case::checking, 0, std::nullopt, {}, {}});
    JSONValue::Object reply;
    try {
        auto asking = m_services.runAction(musicActionServerName(m_action), m_arguments, std::nullopt);
        reply = co_await std::move(asking);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self)
            co_return;
        m_busy = false;
        fail(classifyFailure(error).message);
        co_return;
    }
    if (!self)
        co_return;
    m_busy = false;
    const std::optional<MusicConfirmation> quote = musicConfirmation(reply);
    if (!quote) {
        fail(text(QStringLiteral("The server did not name a price for this action")));
        co_return;
    }
    // start() reads the price and operation id back out of this stage, so it has to be set before
    // start() is called.
    setStage(Stage{Case::quoted, quote->cost, quote->opID, {}, {}});
    // Only the first price may go on by the rule; a new price named at the start always waits for the person.
    if (m_services.goesOnWithoutAsking && m_services.goesOnWithoutAsking(quote->cost) && self)
        co_await start();
}

void MusicActionRun::change()
{
    if (m_stage.which == Stage::Case::quoted)
        setStage(Stage{});
    if (m_stage.which == Stage::Case::lost && !m_busy) {
        // Setting the lost call aside can fail. The stage then stays lost with its price and id,
        // and only the text is refreshed.
        if (!m_paid->makeAnother()) {
            // Still held: the disk refused to set it aside.
            setStage(Stage{Stage::Case::lost, m_stage.cost, m_stage.opID, m_paid->lostText(), {}});
            return;
        }
        setStage(Stage{});
    }
}

HeldCallButton MusicActionRun::heldButton() const
{
    return m_stage.which == Stage::Case::lost ? m_paid->heldButton() : HeldCallButton::none;
}

void MusicActionRun::putAway()
{
    if (m_stage.which != Stage::Case::lost || m_busy || !m_paid->putAway())
        return;
    // Read again because the stage may have moved while putAway() ran; such a move is left alone.
    if (m_stage.which == Stage::Case::lost)
        setStage(Stage{});
}

// Serves both a quoted start and a repeat of a lost one. For a lost call, sendMusicPaidCall()
// sends the receipt's own arguments, price and operation id and ignores those passed here.
QCoro::Task<> MusicActionRun::start()
{
    using Case = Stage::Case;
    const bool lost = m_stage.which == Case::lost;
    if (m_busy || (m_stage.which != Case::quoted && !lost) || !m_services.runAction)
        co_return;
    // A lost start that is never sent again is looked for in My work: nothing goes.
    if (lost && m_paid->heldButton() != HeldCallButton::checkAgain)
        co_return;
    QPointer<MusicActionRun> self(this);
    // Copied before the starting stage replaces the cost with 0 and the id with none.
    const MusicConfirmation confirmation{m_stage.cost, m_stage.opID};
    m_busy = true;
    setStage(Stage{Case::starting, 0, std::nullopt, {}, {}});
    const QString name = musicActionServerName(m_action);
    JSONValue::Object arguments = m_arguments;
    // Goes into the copy only, so the receipt names the action while m_arguments stays as it was
    // priced.
    arguments[QStringLiteral("action")] = JSONValue(name);
    // The sender holds copies of runAction and the name, not the run itself.
    auto sending = sendMusicPaidCall(*m_paid, QString::fromLatin1(kMusicActionTool), std::move(arguments), confirmation,
        [runAction = m_services.runAction, name](JSONValue::Object sent, std::optional<MusicConfirmation> confirmed) {
            // The action's name goes in beside the arguments, as the service call puts it.
            sent.erase(QStringLiteral("action"));
            return runAction(name, std::move(sent), std::move(confirmed));
        },
        m_track.title.trimmed().isEmpty() ? m_action.title() : m_action.title() + QStringLiteral(" · ") + m_track.title.trimmed());
    const MusicPaidAnswer answer = co_await std::move(sending);
    if (!self)
        co_return;
    // Cleared before takeAnswer(), which ignores any answer while the run is busy.
    m_busy = false;
    if (answer.end == PaidCallEnd::lost || answer.end == PaidCallEnd::mismatched) {
        // Puts the price and id back, since the starting stage had dropped them.
        setStage(Stage{Case::lost, confirmation.cost, confirmation.opID, m_paid->lostText(), {}});
        co_return;
    }
    if (answer.end != PaidCallEnd::answered) {
        fail(m_paid->lastFailure() ? classifyFailure(m_paid->lastFailure()).message
                                   : text(QStringLiteral("The server started nothing and did not say why")));
        co_return;
    }
    takeAnswer(answer.reply);
}

// Takes the reply of start(), or one handed over with a receipt whose end is to be told to the
// followers. It does nothing while a request or polling is under way.
void MusicActionRun::takeAnswer(const JSONValue::Object &reply, std::optional<QUuid> receiptID)
{
    using Case = Stage::Case;
    if (m_busy || m_polling.isRunning())
        return;
    // Set before any stage change, because a failure below emits ended() at once and
    // tellFollowedEnd() needs the receipt by then. Without a receipt it clears an older one.
    m_followedReceipt = receiptID;
    // A new price: nothing started; the person confirms the new one, under the new quote's operation id.
    if (const std::optional<MusicConfirmation> quote = musicNewPrice(reply)) {
        // For example, a reply with price_changed true and estimated_credits 15 brings back the
        // quoted stage at 15, and the next start() confirms 15.
        setStage(Stage{Case::quoted, quote->cost, quote->opID, {}, {}});
        return;
    }
    const std::optional<QString> jobID = replyText(reply, "job_id");
    if (!jobID) {
        fail(text(QStringLiteral("The server started nothing and did not say why")));
        return;
    }
    // A new track is followed without an operation, whatever the reply names.
    std::optional<QString> operation;
    // The operation named by the reply wins over the action's default.
    if (m_action.returnsFiles()) {
        operation = replyText(reply, "operation");
        if (!operation)
            operation = defaultOperation(m_action);
    }
    setStage(Stage{Case::waiting, 0, std::nullopt, text(QStringLiteral("Working on it…")), {}});
    m_polling.start([run = QPointer<MusicActionRun>(this), jobID = *jobID, operation](CancellationToken token)
                        -> QCoro::Task<> {
        if (!run)
            co_return;
        co_await run->follow(jobID, operation, token);
    });
}

// Sleeps first and asks afterwards, for at most kMaximumPolls rounds.
QCoro::Task<> MusicActionRun::follow(QString jobID, std::optional<QString> operation, CancellationToken token)
{
    using Case = Stage::Case;
    QPointer<MusicActionRun> self(this);
    // A copy of its own keeps the sleeper alive through a sleep that outlasts the run.
    const std::shared_ptr<Sleeper> sleeper = m_services.sleeper;
    if (m_stage.which != Case::waiting)
        setStage(Stage{Case::waiting, 0, std::nullopt, text(QStringLiteral("Working on it…")), {}});
    for (int attempt = 0; attempt < kMaximumPolls; ++attempt) {
        // An interrupted sleep is no error.
        if (sleeper)
            co_await awaitQuietly(sleeper->sleepFor(kPollInterval, token));
        // A run that was let go (or destroyed) stops following here.
        if (!self || token.isCancelled())
            co_return;
        JSONValue::Object reply;
        try {
            auto asking = m_services.result(jobID, operation);
            reply = co_await std::move(asking);
        } catch (...) {
            if (!self)
                co_return;
            // A request that throws says nothing about the job, so it only uses up one attempt.
            continue;
        }
        if (!self)
            co_return;
        if (replyText(reply, "status") == QStringLiteral("failed")) {
            // The reason is taken from "error", then "detail", then a general sentence.
            std::optional<QString> failure = replyText(reply, "error");
            if (!failure)
                failure = replyText(reply, "detail");
            fail(musicEngineWording(failure.value_or(text(QStringLiteral("The music service could not do it")))));
            co_return;
        }
        if (const std::optional<double> progress = memberNumber(reply, "progress"); progress && *progress > 0) {
            // Rounded down, so 42.7 shows as 42. The cap comes first because converting a double
            // beyond the range of qint64 is undefined.
            const qint64 whole = *progress >= 9.0e18 ? qint64(9000000000000000000LL) : qint64(std::floor(*progress));
            QString shown = text(QStringLiteral("Working on it… %lld%%"));
            // The text carries printf marks that QString::arg() does not know, so they are
            // replaced by hand: with 42, "%lld%%" becomes "42%".
            shown.replace(QLatin1String("%lld"), QString::number(whole)).replace(QLatin1String("%%"), QLatin1String("%"));
            setStage(Stage{Case::waiting, 0, std::nullopt, shown, {}});
        }
        if (replyIsTrue(reply, "ready")) {
            if (m_action.returnsFiles()) {
                // Ends as ready even when no address is usable, unlike checkExistingResult(),
                // which then keeps the form.
                setStage(Stage{Case::ready, 0, std::nullopt, {}, musicResultURLs(JSONValue(reply))});
                co_return;
            }
            // Set before the library is read again, so a slow or failing reload neither delays nor
            // undoes the result.
            setStage(Stage{Case::newTrack, 0, std::nullopt, {}, {}});
            if (m_services.reloadLibrary) {
                try {
                    auto reloading = m_services.reloadLibrary();
                    co_await std::move(reloading);
                } catch (...) {
                    // The new track shows with the library's next reading.
                }
            }
            co_return;
        }
    }
    // Running out of attempts is no failure: the job may still finish, so the stage stays waiting
    // with another text.
    setStage(Stage{Case::waiting, 0, std::nullopt,
        text(QStringLiteral("Still working. It will appear in My tracks when done.")), {}});
    emit ended();
}

} // namespace tessary
