#pragma once

#include "Tessary/editlab/speech/SpeechVoices.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tessary::editlab {

// The voice that speaks for `voice`: its identifier when one of `installed` has exactly it, otherwise the default
// voice (SpeechSynthesizer::kDefaultVoice).
[[nodiscard]] QString spokenVoice(const std::optional<QString> &voice, const QList<InstalledVoice> &installed);

// The program's one speech synthesiser: espeak-ng, whose state is global, started once on a thread of its own and
// kept there until the program ends. Every speak() queues a job on that thread; jobs run one after another, each
// writing only its own file. Main thread callers for speak(); installedVoices() and sampleRate() from any thread.
class SpeechSynthesizer final {
public:
    // The voice that speaks when none is asked for or the one asked for is not installed.
    static constexpr const char *kDefaultVoice = "en";

    // Started on first use.
    [[nodiscard]] static SpeechSynthesizer &shared();

    ~SpeechSynthesizer();
    SpeechSynthesizer(const SpeechSynthesizer &) = delete;
    SpeechSynthesizer &operator=(const SpeechSynthesizer &) = delete;

    // Speaks `text` in the voice with the identifier `voice` (the default voice when none or not installed) into a
    // CAF file at `file`: one channel of 16-bit samples at sampleRate(). Whatever is at `file` is deleted first.
    // The file is made by the first sound the voice gives, so a text that gives only silence leaves nothing there
    // and fails with EditLabError::media("The voice said nothing."). A file that cannot be made or written fails
    // with its EditLabError::exportError once the voice has finished; a partly written file stays.
    QCoro::Task<> speak(QString text, std::optional<QString> voice, QString file);

    // The installed voices in the synthesiser's own order (none when it could not start). Waits for it to start.
    [[nodiscard]] QList<InstalledVoice> installedVoices();
    // The rate of the sound it speaks, 0 when it could not start. Waits for it to start.
    [[nodiscard]] int sampleRate();

private:
    SpeechSynthesizer();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessary::editlab
