/*
 * Carries slow and paid music work from request to end: making a singing voice, watching until
 * that voice can be used, and having lyrics written. Making and lyrics are stage machines whose
 * coroutines await the services handed in and move the stage through setStage, which emits
 * `changed`. A priced request gets a quote first, goes out through PaidCall once confirmed, and
 * falls to the lost stage with its cost and operation id when the answer goes missing. A started
 * voice is handed to the watch, whose outcome comes back by signal, while lyrics are polled here
 * by task id. Coroutines that go on after a wait hold a QPointer to their owner and test it first,
 * since the owner may be gone by then.
 */
#include "Tessary/music/tracks/MusicVoiceWork.h"

#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/generation/routing/MusicEngineWording.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/mcp/TextTrimming.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Quietly.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Turns a stored exception into the message shown on a failed stage, so thrown errors are worded
// by classifyFailure alone.
QString failureText(const std::exception_ptr &error)
{
    return classifyFailure(error).message;
}

// What a call came to: its answer, or the failure it ended with.
template <typename T>
struct Outcome {
    // Value-initialized, so T needs a default constructor. The answer means something only while
    // `failure` is null; callers test that first.
    T answer{};
    std::exception_ptr failure;
};

// Awaits the task `start` returns; a failure, thrown on starting it or while it runs, becomes the outcome's.
template <typename T, typename Start>
QCoro::Task<Outcome<T>> outcomeOf(Start start)
{
    // `start` is taken by value and so lives in this coroutine's frame: the lambda's captures stay
    // valid until the awaited task has ended.
    Outcome<T> outcome;
    try {
        outcome.answer = co_await start();
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace

// Voices that can be sung with: ready and carrying a non-empty voiceID. A voice that is ready but
// has no voiceID appears neither here nor in voicesInProgress, which goes by `ready` alone.
std::vector<MusicVoice> choosableVoices(const std::vector<MusicVoice> &voices)
{
    std::vector<MusicVoice> listed;
    std::copy_if(voices.begin(), voices.end(), std::back_inserter(listed),
        [](const MusicVoice &voice) { return voice.ready && voice.voiceID && !voice.voiceID->isEmpty(); });
    return listed;
}

// Readiness is the whole test, so a voice that carries an error but is not ready is still listed
// here.
std::vector<MusicVoice> voicesInProgress(const std::vector<MusicVoice> &voices)
{
    std::vector<MusicVoice> listed;
    std::copy_if(voices.begin(), voices.end(), std::back_inserter(listed),
        [](const MusicVoice &voice) { return !voice.ready; });
    return listed;
}

std::optional<double> typedSeconds(const QString &typed)
{
    QString text = trimmedOfSpacesAndTabs(typed);
    text.replace(u',', u'.');
    static const QRegularExpression decimal(QStringLiteral(R"(^-?(?:\d+(?:\.\d*)?|\.\d+)$)"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool read = false;
    const double value = text.toDouble(&read);
    return read && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Names the first thing that keeps the form from being sent, in the order name, description,
// source, stretch; nothing means the form is complete. Only the chosen source is tested, so a
// leftover track or recording of the other source does no harm. "12,5" to "22,5" is 10 seconds and
// passes; 0 to 31 is refused, and so is an end before its start, whose length is negative.
std::optional<QString> missingField(const MusicVoiceForm &form)
{
    using Source = MusicVoiceForm::Source;
    if (trimmedOfSpacesAndTabs(form.name).isEmpty())
        return QStringLiteral("Name");
    if (trimmedOfSpacesAndTabs(form.description).isEmpty())
        return QStringLiteral("Description");
    if (form.source == Source::track && form.trackID.isEmpty())
        return QStringLiteral("Track");
    if (form.source == Source::recording && (!form.recording || form.recording->isEmpty()))
        return QStringLiteral("Recording");
    const std::optional<double> start = typedSeconds(form.start);
    const std::optional<double> end = typedSeconds(form.end);
    // A span read as 10.000000001 s is still ten seconds: the test allows for the decimal reading of both ends.
    constexpr double slack = 1e-9;
    if (!start || !end || *start < 0 || *end - *start < kShortestSinging - slack
        || *end - *start > kLongestSinging + slack)
        return QString::fromUtf8("10–30 seconds of singing");
    return std::nullopt;
}

// Keeps the typed stretch when it lies within the recording, and otherwise replaces both ends,
// also when one of them cannot be read. A length that is negative or not finite says nothing about
// the end, so the form comes back as it was. The length of the stretch is not judged here: an 8
// second recording can yield 0 to 8, which missingField then refuses.
MusicVoiceForm spanWithinRecording(MusicVoiceForm form, double seconds)
{
    const std::optional<double> start = typedSeconds(form.start);
    const std::optional<double> end = typedSeconds(form.end);
    if (!std::isfinite(seconds) || seconds < 0 || (start && end && *start >= 0 && *end <= seconds + 1e-9))
        return form;
    form.start = QStringLiteral("0");
    // Rounded down to a tenth, so the new end never passes the recording's: 24.37 s becomes 243.7,
    // then 243, then "24.3". A 95 second recording is capped at the longest stretch allowed.
    form.end = QString::number(std::floor(std::min(seconds, kLongestSinging) * 10) / 10);
    return form;
}

// Builds the same arguments for asking the price and for the start itself. The URL is added
// whenever one is given, whatever the source, so the caller must pass none for a track.
JSONValue::Object arguments(const MusicVoiceForm &form, const std::optional<QUrl> &uploadURL)
{
    JSONValue::Object arguments;
    arguments[QStringLiteral("name")] = JSONValue(trimmedOfSpacesAndTabs(form.name));
    arguments[QStringLiteral("description")] = JSONValue(trimmedOfSpacesAndTabs(form.description));
    const std::optional<double> start = typedSeconds(form.start);
    const std::optional<double> end = typedSeconds(form.end);
    // Both ends go or neither does: one end alone would not describe a stretch.
    if (start && end) {
        arguments[QStringLiteral("vocal_start")] = JSONValue(*start);
        arguments[QStringLiteral("vocal_end")] = JSONValue(*end);
    }
    if (form.source == MusicVoiceForm::Source::track)
        arguments[QStringLiteral("track_id")] = JSONValue(form.trackID);
    if (uploadURL)
        arguments[QStringLiteral("upload_url")] = JSONValue(uploadURL->toString(QUrl::FullyEncoded));
    return arguments;
}

// Finds the new voice by its id, falling back to its name when no id was given or the id is not in
// the list. The name must match exactly, case included, after the wanted one is trimmed as it was
// when sent; with repeated names the first in the list is taken.
std::optional<MusicVoice> createdVoice(const std::vector<MusicVoice> &voices, const std::optional<QString> &id,
    const QString &name)
{
    if (id && !id->isEmpty()) {
        const auto byID = std::find_if(voices.begin(), voices.end(), [&](const MusicVoice &voice) { return voice.id == *id; });
        if (byID != voices.end())
            return *byID;
    }
    const QString wanted = trimmedOfSpacesAndTabs(name);
    const auto byName = std::find_if(voices.begin(), voices.end(), [&](const MusicVoice &voice) { return voice.name == wanted; });
    if (byName != voices.end())
        return *byName;
    return std::nullopt;
}

// --- MusicVoiceWatch

MusicVoiceWatch::MusicVoiceWatch(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

// Emits `changed` for a real difference alone; a new failure text in the same state counts as one.
void MusicVoiceWatch::setState(State state, QString failure)
{
    if (m_state == state && m_failure == failure)
        return;
    m_state = state;
    m_failure = std::move(failure);
    emit changed();
}

// Goes to waiting at once, before the task runs, so an outcome left from an earlier voice is no
// longer showing when the new watch begins.
void MusicVoiceWatch::start(std::optional<QString> voiceID, QString name)
{
    setState(State::waiting);
    m_task.start([self = QPointer<MusicVoiceWatch>(this), voiceID = std::move(voiceID), name = std::move(name)](
                     CancellationToken token) -> QCoro::Task<> {
        if (self)
            co_await self->watch(voiceID, name, token);
    });
}

void MusicVoiceWatch::stop()
{
    m_task.cancel();
}

// Reloads the voices pass by pass until the new one fails or can be sung with. A pass begins with
// its wait, so the first look comes one interval after the start. A voice that is not listed yet
// or not ready simply costs a pass.
QCoro::Task<> MusicVoiceWatch::watch(std::optional<QString> voiceID, QString name, CancellationToken token)
{
    QPointer<MusicVoiceWatch> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_services.sleeper;
    // The person's choice when the watch began: a voice chosen meanwhile is never replaced.
    const QString chosenAtStart = m_services.chosenVoiceID ? m_services.chosenVoiceID() : QString();
    setState(State::waiting);
    bool readyWithoutID = false;
    for (int pass = 0; pass < kMaximumPasses; ++pass) {
        if (sleeper)
            co_await awaitQuietly(sleeper->sleepFor(kPassInterval, token));
        // Tested after both waits of a pass: the watch may have been destroyed or stopped
        // meanwhile, and `m_services` must not be touched in the first case.
        if (!self || token.isCancelled())
            co_return;
        if (m_services.load)
            co_await m_services.load();
        if (!self || token.isCancelled())
            co_return;
        const std::optional<MusicVoice> voice =
            createdVoice(m_services.voices ? m_services.voices() : std::vector<MusicVoice>{}, voiceID, name);
        if (!voice)
            continue;
        // Comes before the readiness test, so a voice that reports an error ends as failed even if
        // it is also marked ready.
        if (voice->error && !voice->error->isEmpty()) {
            setState(State::failed, musicEngineWording(*voice->error));
            co_return;
        }
        if (!voice->ready)
            continue;
        if (!voice->voiceID || voice->voiceID->isEmpty()) {
            // Ready without an id is not yet taken as a failure, since a later load may bring the
            // id. The flag decides the wording if the passes run out.
            readyWithoutID = true;
            continue;
        }
        const QString chosenNow = m_services.chosenVoiceID ? m_services.chosenVoiceID() : QString();
        // Selecting comes before the ready state is announced, so listeners to `changed` already
        // find the new voice selected. If the person went from voice A to voice B during the wait,
        // the two ids differ and B stays.
        if (chosenNow == chosenAtStart && m_services.select)
            m_services.select(*voice);
        setState(State::ready);
        co_return;
    }
    if (readyWithoutID) {
        const QString english = QStringLiteral("The voice is ready but the service gave no id to sing it with: it "
                                               "cannot be used yet.");
        setState(State::failed, m_services.text ? m_services.text(english) : english);
    }
}

// --- MusicVoiceCreation

MusicVoiceCreation::MusicVoiceCreation(Services services, MusicVoiceForm form, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_form(std::move(form))
    , m_paid(std::make_unique<PaidCall>(m_services.savedWork.data(), QStringLiteral("music.voice"), QStringLiteral("voice")))
{
    // Its lost start settled or put away elsewhere (Activity): back to the form.
    connect(m_paid.get(), &PaidCall::followedElsewhere, this, [this] {
        // The signal alone is not enough: the form comes back only if the sheet stands at lost and
        // the paid call neither holds a lost start nor is sending one.
        if (m_stage.which == Stage::Case::lost && !m_paid->isLost() && !m_paid->isSending())
            setStage(Stage{});
    });
    // Its held start answered with the voice elsewhere (Activity): the road's follower watches it, and the sheet shows
    // it being made as after its own start.
    if (PaidFollowers *followers = PaidFollowers::of(m_services.savedWork.data())) {
        connect(followers, &PaidFollowers::handedOver, this, [this](const ConfirmedCallReceipt &sent, const auto &) {
            // Skips receipts of other roads, and those that arrive while this object's own start
            // is under way, because confirm() sets the stage from that answer itself.
            if (sent.road != m_paid->road() || m_paid->isSending() || m_stage.which == Stage::Case::starting)
                return;
            setStage(Stage{Stage::Case::waiting});
            followWatch();
        });
    }
    // A start kept from earlier puts the sheet straight at lost, with the held cost and operation
    // id, so checkAgain can send the same one. The stage is assigned directly: during construction
    // nobody is connected to `changed`.
    if (m_paid->pickUpKept())
        m_stage = Stage{Stage::Case::lost, m_paid->quote()->cost, m_paid->quote()->opID, m_paid->lostText()};
}

MusicVoiceCreation::~MusicVoiceCreation() = default;

QString MusicVoiceCreation::text(const QString &english) const
{
    return m_services.text ? m_services.text(english) : english;
}

// A failed stage counts as editable, which lets begin() run again from it. A lost one does not:
// that start must be checked again or put away first.
bool MusicVoiceCreation::editable() const
{
    return m_stage.which == Stage::Case::editing || m_stage.which == Stage::Case::failed;
}

// Compares the whole stage, not just its case, so a quote that comes back with another price is
// still announced.
void MusicVoiceCreation::setStage(Stage stage)
{
    if (stage == m_stage)
        return;
    m_stage = std::move(stage);
    emit changed();
}

// Sets cost 0 and no operation id, so nothing of an earlier quote remains in the failed stage.
void MusicVoiceCreation::fail(const QString &text)
{
    setStage(Stage{Stage::Case::failed, 0, std::nullopt, text});
}

void MusicVoiceCreation::setForm(MusicVoiceForm form)
{
    if (form == m_form)
        return;
    m_form = std::move(form);
    emit changed();
}

// Judges the picked file before it enters the form. A refused file leaves the form's earlier
// recording in place and sets the refusal text beside it. While the judging runs, begin() does
// nothing.
QCoro::Task<> MusicVoiceCreation::chooseRecording(QString file)
{
    QPointer<MusicVoiceCreation> self(this);
    // Numbers the picks so that the latest wins. With two quick picks, the first holds 1 while the
    // counter stands at 2, so its late judgement is dropped and the second one clears the judging
    // flag.
    const int choice = ++m_recordingChoices;
    m_judgingRecording = true;
    m_recordingRefusal.reset();
    emit changed();
    const ChosenFileJudgement judged = co_await checkChosenFile(file, ChosenFileKind::sound);
    if (!self || choice != m_recordingChoices)
        co_return;
    m_judgingRecording = false;
    if (judged.file) {
        m_form.recording = file;
        // The stretch of singing follows the recording: none of it may lie past its end.
        if (judged.file->seconds)
            m_form = spanWithinRecording(std::move(m_form), *judged.file->seconds);
        // Remembered so that begin() need not judge the same file again. The URL belonged to the
        // earlier recording and is dropped, which makes begin() upload this one.
        m_judgedRecording = file;
        m_uploadedURL.reset();
    } else {
        m_recordingRefusal = judged.refusal;
    }
    emit changed();
}

// Takes a complete form either straight to confirm(), for a track, or through judging, upload and
// price check to the quoted stage, for a recording. Nothing is started for a recording here: that
// waits for confirm(). The uploaded URL outlives a failed price check, so trying again does not
// upload the file twice.
QCoro::Task<> MusicVoiceCreation::begin()
{
    using Case = Stage::Case;
    QPointer<MusicVoiceCreation> self(this);
    if (!editable() || m_judgingRecording || missingField(m_form))
        co_return;
    if (m_form.source == MusicVoiceForm::Source::track) {
        co_await confirm(std::nullopt);
        co_return;
    }
    // Covers a recording that reached the form without passing chooseRecording(), through
    // setForm() for one.
    if (!m_uploadedURL && m_form.recording && m_form.recording != m_judgedRecording) {
        const QString file = *m_form.recording;
        m_judgingRecording = true;
        emit changed();
        const ChosenFileJudgement judged = co_await checkChosenFile(file, ChosenFileKind::sound);
        if (!self)
            co_return;
        m_judgingRecording = false;
        if (!judged.file) {
            m_recordingRefusal = judged.refusal;
            emit changed();
            co_return;
        }
        m_judgedRecording = file;
        if (judged.file->seconds)
            m_form = spanWithinRecording(std::move(m_form), *judged.file->seconds);
        emit changed();
        // The stretch may just have been fitted to the recording, so the form is tested again.
        // With 0 to 20 typed and an 8 second file it now reads 0 to 8, and the sheet stays on the
        // form.
        if (missingField(m_form))
            co_return;
    }
    if (!m_uploadedURL && m_form.recording) {
        setStage(Stage{Case::uploading});
        auto uploading = outcomeOf<QUrl>([this] {
            // Thrown inside the lambda, this becomes the outcome's failure and ends like an upload
            // that failed.
            if (!m_services.upload)
                throw std::runtime_error("no upload");
            return m_services.upload(*m_form.recording);
        });
        const Outcome<QUrl> uploaded = co_await std::move(uploading);
        if (!self)
            co_return;
        if (uploaded.failure) {
            fail(failureText(uploaded.failure));
            co_return;
        }
        m_uploadedURL = uploaded.answer;
    }
    setStage(Stage{Case::checking});
    // No confirmation is passed, which makes this call the question about the price.
    auto checking = outcomeOf<JSONValue::Object>([this] { return m_services.create(arguments(m_form, m_uploadedURL), std::nullopt); });
    const Outcome<JSONValue::Object> checked = co_await std::move(checking);
    if (!self)
        co_return;
    if (checked.failure) {
        fail(failureText(checked.failure));
        co_return;
    }
    const std::optional<MusicConfirmation> quote = musicConfirmation(checked.answer);
    // Both are required: the reply must say that it waits for confirmation and must carry a quote
    // that can be read. Otherwise there would be no price to show.
    if (!replyIsTrue(checked.answer, "confirm_required") || !quote) {
        fail(text(QStringLiteral("The server did not name a price for this action")));
        co_return;
    }
    setStage(Stage{Case::quoted, quote->cost, quote->opID});
}

QCoro::Task<> MusicVoiceCreation::checkAgain()
{
    if (m_stage.which != Stage::Case::lost)
        co_return;
    // Sends the held cost and operation id again rather than asking for a new quote, so the repeat
    // refers to the same start.
    co_await confirm(MusicConfirmation{m_stage.cost, m_stage.opID});
}

HeldCallButton MusicVoiceCreation::heldButton() const
{
    return m_stage.which == Stage::Case::lost ? m_paid->heldButton() : HeldCallButton::none;
}

void MusicVoiceCreation::putAway()
{
    // The stage is tested again after the call in case it changed while the paid call was being
    // put away.
    if (m_stage.which == Stage::Case::lost && m_paid->putAway() && m_stage.which == Stage::Case::lost)
        setStage(Stage{});
}

// Starts the making, with the quote for a recording and without one for a free track. The end is
// one of four stages: lost, failed, quoted again at a new price, or waiting for the voice.
QCoro::Task<> MusicVoiceCreation::confirm(std::optional<MusicConfirmation> quote)
{
    using Case = Stage::Case;
    QPointer<MusicVoiceCreation> self(this);
    if (m_paid->isSending())
        co_return;
    // A lost start that is never sent again is looked for in My work: nothing goes.
    if (m_paid->isLost() && m_paid->heldButton() != HeldCallButton::checkAgain)
        co_return;
    setStage(Stage{Case::starting});
    // An uploaded URL can linger after the person switches from a recording to a track, so it is
    // sent for a recording only.
    const bool recording = m_form.source == MusicVoiceForm::Source::recording;
    JSONValue::Object reply;
    if (quote || m_paid->isLost()) {
        // A priced start goes through the paid road: a lost answer keeps its price and operation id.
        auto sending = sendMusicPaidCall(*m_paid, QString::fromLatin1(kMusicVoiceCreateTool),
            arguments(m_form, recording ? m_uploadedURL : std::nullopt), quote.value_or(MusicConfirmation{}),
            m_services.create);
        const MusicPaidAnswer answer = co_await std::move(sending);
        if (!self)
            co_return;
        // Cost and operation id are taken from the paid call, which holds the start, and not from
        // the quote passed in.
        if (answer.end == PaidCallEnd::lost || answer.end == PaidCallEnd::mismatched) {
            const PaidCallQuote held = m_paid->quote().value_or(PaidCallQuote{});
            setStage(Stage{Case::lost, held.cost, held.opID, m_paid->lostText()});
            co_return;
        }
        if (answer.end != PaidCallEnd::answered) {
            fail(m_paid->lastFailure() ? failureText(m_paid->lastFailure())
                                       : text(QStringLiteral("The server started nothing and did not say why")));
            co_return;
        }
        reply = answer.reply;
    } else {
        // A free start has no price to keep, so a failure here is final and leads back to the
        // editable form instead of the lost stage.
        auto starting = outcomeOf<JSONValue::Object>(
            [&] { return m_services.create(arguments(m_form, recording ? m_uploadedURL : std::nullopt), quote); });
        Outcome<JSONValue::Object> started = co_await std::move(starting);
        if (!self)
            co_return;
        if (started.failure) {
            fail(failureText(started.failure));
            co_return;
        }
        reply = std::move(started.answer);
    }
    // A reply with a new price has made nothing yet: the person sees the new cost and must confirm
    // once more.
    if (const std::optional<MusicConfirmation> again = musicNewPrice(reply)) {
        setStage(Stage{Case::quoted, again->cost, again->opID});
        co_return;
    }
    setStage(Stage{Case::waiting});
    if (m_services.watch) {
        // Connected before the watch starts, and after the stage became waiting, since the handler
        // ignores changes in other stages. A reply without an id still works: the watch then looks
        // for the voice by name.
        followWatch();
        m_services.watch->start(replyText(reply, "id"), m_form.name);
    }
}

// Connects at most once in this object's life. A second connection would run the handler twice for
// each change.
void MusicVoiceCreation::followWatch()
{
    if (m_watching || !m_services.watch)
        return;
    m_watching = true;
    connect(m_services.watch, &MusicVoiceWatch::changed, this, [this] {
        const MusicVoiceWatch *watch = m_services.watch;
        if (!watch || m_stage.which != Stage::Case::waiting)
            return;
        if (watch->state() == MusicVoiceWatch::State::ready)
            setStage(Stage{Stage::Case::ready});
        else if (watch->state() == MusicVoiceWatch::State::failed)
            fail(watch->failure());
    });
}

// --- MusicLyricsRun

MusicLyricsRun::MusicLyricsRun(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_paid(std::make_unique<PaidCall>(m_services.savedWork.data(), QStringLiteral("music.lyrics"), QStringLiteral("lyrics")))
{
    // Its lost request settled or put away elsewhere (Activity): back to the idea.
    connect(m_paid.get(), &PaidCall::followedElsewhere, this, [this] {
        if (m_stage.which == Stage::Case::lost && !m_paid->isLost() && !m_paid->isSending())
            setStage(Stage{});
    });
    if (m_paid->pickUpKept())
        m_stage = Stage{Stage::Case::lost, m_paid->quote()->cost, m_paid->quote()->opID, m_paid->lostText()};
}

MusicLyricsRun::~MusicLyricsRun()
{
    // Ends the polling with its owner; the poll also checks its QPointer after waking.
    m_polling.cancel();
}

QString MusicLyricsRun::text(const QString &english) const
{
    return m_services.text ? m_services.text(english) : english;
}

void MusicLyricsRun::setStage(Stage stage)
{
    if (stage == m_stage)
        return;
    m_stage = std::move(stage);
    emit changed();
}

void MusicLyricsRun::setIdea(const QString &idea)
{
    // Cut to the limit before comparing, so typing past the limit changes nothing and emits
    // nothing.
    const QString kept = graphemePrefix(idea, kIdeaLimit);
    if (kept == m_idea)
        return;
    m_idea = kept;
    emit changed();
}

bool MusicLyricsRun::canAskPrice() const
{
    const bool stage = m_stage.which == Stage::Case::editing || m_stage.which == Stage::Case::failed;
    return stage && !m_idea.trimmed().isEmpty();
}

// Clears the sheet for a new idea, with exceptions. A lost request stays because its held quote is
// needed to check it again. Followed lyrics still being written stay too; once ready they survive
// one reset, which clears the flag, and the next reset empties them.
void MusicLyricsRun::reset()
{
    if (m_stage.which == Stage::Case::lost)
        return;
    // Lyrics followed for the road (checked from Activity, say) are shown at the sheet's next opening.
    if (m_keepFollowed && (m_stage.which == Stage::Case::writing || m_stage.which == Stage::Case::ready)) {
        if (m_stage.which == Stage::Case::ready)
            m_keepFollowed = false;
        return;
    }
    m_polling.cancel();
    m_idea.clear();
    m_variants.clear();
    // Assigned directly instead of through setStage, so one signal covers the idea, the variants
    // and the stage together.
    m_stage = Stage{};
    emit changed();
}

// Shared by askPrice() and confirm(), so the price is asked for the same trimmed prompt form that
// is later sent.
JSONValue::Object MusicLyricsRun::promptArguments() const
{
    JSONValue::Object arguments;
    arguments[QStringLiteral("prompt")] = JSONValue(m_idea.trimmed());
    return arguments;
}

QCoro::Task<> MusicLyricsRun::askPrice()
{
    using Case = Stage::Case;
    QPointer<MusicLyricsRun> self(this);
    if (!canAskPrice())
        co_return;
    setStage(Stage{Case::checking});
    auto asking = outcomeOf<JSONValue::Object>(
        [this] { return m_services.call(QStringLiteral("music_lyrics"), promptArguments(), std::nullopt); });
    const Outcome<JSONValue::Object> asked = co_await std::move(asking);
    if (!self)
        co_return;
    if (asked.failure) {
        setStage(Stage{Case::failed, 0, std::nullopt, failureText(asked.failure)});
        co_return;
    }
    if (const std::optional<MusicConfirmation> quote = musicConfirmation(asked.answer)) {
        setStage(Stage{Case::quoted, quote->cost, quote->opID});
        co_return;
    }
    setStage(Stage{Case::failed, 0, std::nullopt, text(QStringLiteral("The server did not name a price for this action"))});
}

HeldCallButton MusicLyricsRun::heldButton() const
{
    return m_stage.which == Stage::Case::lost ? m_paid->heldButton() : HeldCallButton::none;
}

void MusicLyricsRun::putAway()
{
    if (m_stage.which == Stage::Case::lost && m_paid->putAway() && m_stage.which == Stage::Case::lost)
        setStage(Stage{});
}

QCoro::Task<> MusicLyricsRun::confirm()
{
    using Case = Stage::Case;
    QPointer<MusicLyricsRun> self(this);
    if ((m_stage.which != Case::quoted && m_stage.which != Case::lost) || m_paid->isSending())
        co_return;
    // A lost request that is never sent again is looked for in My work: nothing goes.
    if (m_stage.which == Case::lost && m_paid->heldButton() != HeldCallButton::checkAgain)
        co_return;
    // Copied before the next line replaces the stage, which would otherwise take the cost and
    // operation id with it. The copy also refills the lost stage if the answer goes missing.
    const MusicConfirmation quote{m_stage.cost, m_stage.opID};
    setStage(Stage{Case::writing});
    auto sending = sendMusicPaidCall(*m_paid, QStringLiteral("music_lyrics"), promptArguments(), quote,
        [call = m_services.call](JSONValue::Object sent, std::optional<MusicConfirmation> confirmed) {
            return call(QStringLiteral("music_lyrics"), std::move(sent), std::move(confirmed));
        });
    const MusicPaidAnswer answer = co_await std::move(sending);
    if (!self)
        co_return;
    if (answer.end == PaidCallEnd::lost || answer.end == PaidCallEnd::mismatched) {
        setStage(Stage{Case::lost, quote.cost, quote.opID, m_paid->lostText()});
        co_return;
    }
    if (answer.end != PaidCallEnd::answered) {
        setStage(Stage{Case::failed, 0, std::nullopt,
            m_paid->lastFailure() ? failureText(m_paid->lastFailure())
                                  : text(QStringLiteral("The server started nothing and did not say why"))});
        co_return;
    }
    takeAnswer(answer.reply);
}

// Receives confirm()'s own answer, and also answers that come with a receipt, whose end must be
// reported to the followers. It does nothing while a poll or a send is under way, so a second
// answer cannot take over the running one.
void MusicLyricsRun::takeAnswer(const JSONValue::Object &reply, std::optional<QUuid> receiptID)
{
    using Case = Stage::Case;
    if (m_polling.isRunning() || m_paid->isSending())
        return;
    m_followedReceipt = receiptID;
    m_keepFollowed = receiptID.has_value();
    if (const std::optional<MusicConfirmation> again = musicNewPrice(reply)) {
        setStage(Stage{Case::quoted, again->cost, again->opID});
        return;
    }
    const std::optional<QString> taskID = replyText(reply, "task_id");
    // Without a task id there is nothing to poll, so the run fails here and a waiting follower is
    // told at once.
    if (!taskID) {
        setStage(Stage{Case::failed, 0, std::nullopt, text(QStringLiteral("The server started nothing and did not say why"))});
        tellFollowedEnd();
        return;
    }
    setStage(Stage{Case::writing});
    m_polling.start([self = QPointer<MusicLyricsRun>(this), taskID = *taskID](CancellationToken token) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->poll(taskID, token);
        // By now poll() has set the final stage, from which the report takes its text. A cancelled
        // poll has no end to report.
        if (self && !token.isCancelled())
            self->tellFollowedEnd();
    });
}

void MusicLyricsRun::tellFollowedEnd()
{
    // The receipt is taken out as it is read, so an end is reported once; for lyrics asked for on
    // the sheet itself there is none and nothing is sent.
    const std::optional<QUuid> receipt = std::exchange(m_followedReceipt, std::nullopt);
    PaidFollowers *followers = receipt ? PaidFollowers::of(m_services.savedWork.data()) : nullptr;
    if (!followers)
        return;
    followers->ended(*receipt, m_stage.which == Stage::Case::ready
            ? text(QStringLiteral("Lyrics are ready: they are on the lyrics sheet of Create › Music."))
            : m_stage.text);
}

// Asks for the result until variants arrive, the status reports failure, or the attempts run out.
// A call that throws is treated like a reply with nothing in it: it uses up one attempt and the
// polling goes on.
QCoro::Task<> MusicLyricsRun::poll(QString taskID, CancellationToken token)
{
    using Case = Stage::Case;
    QPointer<MusicLyricsRun> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_services.sleeper;
    for (int attempt = 1; attempt <= kMaximumPolls; ++attempt) {
        if (sleeper)
            co_await awaitQuietly(sleeper->sleepFor(kPollInterval, token));
        if (!self || token.isCancelled())
            co_return;
        JSONValue::Object arguments;
        arguments[QStringLiteral("task_id")] = JSONValue(taskID);
        JSONValue::Object reply;
        bool answered = true;
        try {
            reply = co_await m_services.call(QStringLiteral("music_lyrics_result"), arguments, std::nullopt);
        } catch (...) {
            answered = false;
        }
        if (!self)
            co_return;
        if (answered) {
            // Matches any status containing "fail" in either case, such as "failed" or
            // "TASK_FAILURE". A missing status reads as empty and does not match.
            if (replyText(reply, "status").value_or(QString()).toUpper().contains(QLatin1String("FAIL"))) {
                setStage(Stage{Case::failed, 0, std::nullopt, text(QStringLiteral("The music service could not do it"))});
                co_return;
            }
            std::vector<Variant> found = variantsOf(reply);
            if (!found.empty()) {
                // Stored before the stage changes, so a listener woken by the ready stage already
                // finds the variants.
                m_variants = std::move(found);
                setStage(Stage{Case::ready});
                emit changed();
                co_return;
            }
        }
    }
    setStage(Stage{Case::failed, 0, std::nullopt, text(QStringLiteral("Still working. Try again in a minute."))});
}

void MusicLyricsRun::cancel()
{
    // Lyrics followed for the road go on being asked for while the sheet is closed.
    if (m_keepFollowed && m_stage.which == Stage::Case::writing)
        return;
    m_polling.cancel();
}

void MusicLyricsRun::useVariant(const Variant &variant)
{
    // Both texts are cut to their limits before being handed over, so a long variant arrives
    // shortened rather than whole.
    if (m_services.useLyrics)
        m_services.useLyrics(graphemePrefix(variant.text, 5000), graphemePrefix(variant.title, kTitleLimit));
}

// Entries that are not objects or have no text are skipped, while a missing title becomes an empty
// one. A reply without a list gives an empty result, which poll() takes as not finished yet.
std::vector<MusicLyricsRun::Variant> MusicLyricsRun::variantsOf(const JSONValue::Object &reply)
{
    std::vector<Variant> variants;
    const auto listed = reply.find(u"variants");
    if (listed == reply.end() || !listed->second.asArray())
        return variants;
    for (const JSONValue &element : *listed->second.asArray()) {
        const JSONValue::Object *object = element.asObject();
        if (!object || object->empty())
            continue;
        const std::optional<QString> body = replyText(*object, "text");
        if (!body || body->isEmpty())
            continue;
        variants.push_back(Variant{replyText(*object, "title").value_or(QString()), *body});
    }
    return variants;
}

} // namespace tessary
