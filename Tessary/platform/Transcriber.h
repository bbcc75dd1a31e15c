#pragma once

#include "Tessary/platform/TranscriptWord.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace tessary {

// Why speech could not be turned into words; message() is the text shown to the person.
class TranscriberError final : public std::exception {
public:
    enum class Case {
        // The recogniser's language model is not on this computer (names the package that brings it).
        modelMissing,
        // The sound could not be opened or decoded.
        unreadable,
        // The recogniser itself failed.
        failed,
    };

    [[nodiscard]] static TranscriberError modelMissing(const QString &package);
    // A library of the recogniser or of the sound reader is not installed (`message` says which), a case of
    // modelMissing: something to install.
    [[nodiscard]] static TranscriberError libraryMissing(const QString &message);
    [[nodiscard]] static TranscriberError unreadable(const QString &file, const QString &reason);
    [[nodiscard]] static TranscriberError failed(const QString &reason);

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    TranscriberError(Case errorCase, QString message);

    Case m_case;
    QString m_message;
    std::string m_utf8;
};

// Speech to timed words on this computer, for dictation and captions. The work runs on worker threads; the caller
// resumes on the main thread with the words in order of time. `progress` receives the fraction done (0 to 1) on the
// main thread while the caller still waits, never after the task has ended or its token was cancelled. Cancelling
// the token ends the wait at once with CancellationError; the work stops by itself soon after. Failures throw
// TranscriberError. Main thread callers.
class Transcriber {
public:
    // What transcribeSamples takes: signed 16-bit samples of one channel at this rate.
    static constexpr int kSampleRate = 16'000;

    using Progress = std::function<void(double fraction)>;

    virtual ~Transcriber() = default;

    // The words spoken in a sound file, or in the sound of a film; times are seconds from the file's start.
    virtual QCoro::Task<std::vector<TranscriptWord>> transcribeFile(QString path, Progress progress = {},
                                                                    CancellationToken token = {}) = 0;
    // The words spoken in `samples` (kSampleRate, one channel); times are seconds from the first sample.
    virtual QCoro::Task<std::vector<TranscriptWord>> transcribeSamples(std::vector<qint16> samples,
                                                                       Progress progress = {},
                                                                       CancellationToken token = {}) = 0;
};

} // namespace tessary
