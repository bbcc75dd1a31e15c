/*
 * Holds one recording at a time and turns it into composer text. toggle() keeps a started input in
 * m_input, whose presence means "recording"; its callback fills m_samples. finish() takes both
 * away, raises m_transcribing and hands the samples to the transcriber, and the answer is added to
 * the message text or shown as an error. While m_transcribing is set, unavailableReason() has an
 * answer, so toggle() starts nothing new. Each of these state changes is followed by changed().
 */
#include "Tessary/storychat/workspace/StoryChatDictation.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/platform/Transcriber.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storychat/StoryChatText.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

#include <QCoroTask>

#include <algorithm>
#include <cstring>

namespace tessary {

namespace {

} // namespace

StoryChatDictation *StoryChatDictation::install(StoryChatWorkspaceState &state)
{
    if (StoryChatDictation *existing = of(state))
        return existing;
    return new StoryChatDictation(state);
}

StoryChatDictation *StoryChatDictation::of(const StoryChatWorkspaceState &state)
{
    return state.findChild<StoryChatDictation *>(QString(), Qt::FindDirectChildrenOnly);
}

StoryChatDictation::StoryChatDictation(StoryChatWorkspaceState &state)
    : QObject(&state)
    , makeInput(microphoneSpeechInput)
    , transcriber(state.model().environment().transcriber)
    , m_state(&state)
{
}

std::optional<QString> StoryChatDictation::unavailableReason() const
{
    if (!transcriber)
        return storyChatText("Dictation needs speech recognition on this computer.");
    // Skipped while recording, so a missing-microphone answer is not given for an input that is
    // already running.
    if (!m_input && (m_noMicrophone || (inputAvailable && !inputAvailable())))
        return storyChatText("Dictation needs a microphone.");
    if (m_transcribing)
        return storyChatText("Writing out what you said…");
    return std::nullopt;
}

void StoryChatDictation::toggle()
{
    // Stopping comes before the availability check, so a running recording can be ended whatever
    // that check would say.
    if (m_input) {
        finish();
        return;
    }
    if (unavailableReason() || !makeInput)
        return;
    std::unique_ptr<SpeechInput> input = makeInput();
    m_samples.clear();
    if (!input) {
        // Found out only now, so that no sound system starts before the person asks for it.
        m_noMicrophone = true;
        emit changed();
        if (m_state)
            m_state->setError(storyChatText("Dictation needs a microphone."));
        return;
    }
    if (!input->start([this](const qint16 *samples, std::size_t count) {
            // The inner min keeps the unsigned subtraction from wrapping. With 4,799,900 samples
            // held and 480 arriving, room is 100, so 100 are kept and the total is exactly the
            // limit of 4,800,000.
            const std::size_t room = kMaximumSamples - std::min(kMaximumSamples, m_samples.size());
            m_samples.insert(m_samples.end(), samples, samples + std::min(count, room));
            // A recording left running stops at its limit and is written out, so memory never grows without end.
            if (m_samples.size() >= kMaximumSamples)
                QMetaObject::invokeMethod(this, [this] {
                    // finish() destroys the input, so it is queued rather than run inside that
                    // input's own callback. More than one call can be queued at the limit; one
                    // that finds m_input empty does nothing.
                    if (m_input)
                        finish();
                }, Qt::QueuedConnection);
        })) {
        if (m_state)
            m_state->setError(storyChatText("The microphone could not be started."));
        return;
    }
    m_input = std::move(input);
    emit changed();
}

void StoryChatDictation::finish()
{
    m_input->stop();
    m_input.reset();
    std::vector<qint16> samples = std::move(m_samples);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    m_samples.clear();
    if (samples.empty() || !transcriber) {
        emit changed();
        return;
    }
    m_transcribing = true;
    emit changed();
    QPointer<StoryChatDictation> self(this);
    // The transcriber and the samples are parameters, not captures: parameters are kept in the
    // coroutine frame, while the lambda object itself is gone after this statement.
    QCoro::connect(
        [](std::shared_ptr<Transcriber> transcriber, std::vector<qint16> samples)
            -> QCoro::Task<std::pair<QString, std::optional<QString>>> {
            try {
                const std::vector<TranscriptWord> words = co_await transcriber->transcribeSamples(std::move(samples));
                QStringList spoken;
                for (const TranscriptWord &word : words)
                    spoken << word.text;
                co_return std::pair{spoken.join(QLatin1Char(' ')), std::optional<QString>()};
            } catch (const TranscriberError &error) {
                co_return std::pair{QString(), std::optional(error.message())};
            } catch (...) {
                co_return std::pair{QString(), std::optional<QString>()};
            }
        }(transcriber, std::move(samples)),
        this, [self](std::pair<QString, std::optional<QString>> outcome) {
            if (!self)
                return;
            self->m_transcribing = false;
            if (StoryChatWorkspaceState *state = self->m_state) {
                if (outcome.second) {
                    state->setError(outcome.second);
                } else if (!outcome.first.isEmpty()) {
                    // The text is read now, not when recording stopped, so words typed meanwhile
                    // are kept. "Hello" and "there" give "Hello there"; a text already ending in a
                    // space or line break gets no second one.
                    QString written = state->messageText();
                    if (!written.isEmpty() && !written.back().isSpace())
                        written += QLatin1Char(' ');
                    state->setMessageText(written + outcome.first);
                }
            }
            emit self->changed();
        });
}

} // namespace tessary
