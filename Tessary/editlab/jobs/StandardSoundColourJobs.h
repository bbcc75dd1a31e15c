#pragma once

#include "Tessary/editlab/jobs/ColourMeasure.h"
#include "Tessary/editlab/jobs/EditLabSoundColourJobs.h"
#include "Tessary/platform/TranscriptWord.h"

#include <memory>
#include <vector>

namespace tessary {
class Transcriber;
}

namespace tessary::editlab {

// The sound-and-colour engines on this computer: the speech export is the render's (48 kHz stereo float WAV), and
// captions come from the program's transcriber, English only, its words grouped into caption lines; titles are
// spoken by the program's speech synthesiser; beats are found in the envelope the document passes; colours are
// measured on five small frames of the clip on a worker thread. Main thread callers.
class StandardSoundColourJobs final : public EditLabSoundColourJobs {
public:
    // `transcriber` may be none: captions are then unavailable. `frames` opens a clip's frames for the colour
    // match (the media layer's unless given).
    explicit StandardSoundColourJobs(std::shared_ptr<Transcriber> transcriber,
                                     ColourFramesOpener frames = openClipFrames);

    QCoro::Task<QString> exportSpeech(EditRecipe recipe, QString baseFolder, QString pathWithoutExtension) override;
    // Fails with the language failure for anything but "en"/"en-*", the unavailable failure when the transcriber's
    // model is missing or there is no transcriber, and the no-speech failure when no word was heard; other
    // transcriber errors pass on with their text. The token reaches the transcriber.
    QCoro::Task<QList<EditLabCaptions::Line>> transcribe(QString file, QString language,
                                                         CancellationToken token = {}) override;
    // measureColour (ColourMeasure.h) off the main thread.
    QCoro::Task<std::optional<jobs::Colour>> averageColour(QString file, double from,
                                                           std::optional<double> to) override;
    [[nodiscard]] QList<double> detectBeats(const QList<float> &levels, int rate, double threshold) override;
    // The program's speech synthesiser (espeak-ng) into a CAF file.
    QCoro::Task<> speak(QString text, std::optional<QString> voice, QString file) override;

    // Whether a language code is one the captions recognise ("en", "en-GB", "en_US").
    [[nodiscard]] static bool recognises(const QString &language);
    // The transcriber's words as caption words: fillers, noises and silences dropped, pronunciation variants
    // ("read(2)") named by their word.
    [[nodiscard]] static QList<EditLabCaptions::Line> captionWords(const std::vector<TranscriptWord> &words);

private:
    std::shared_ptr<Transcriber> m_transcriber;
    ColourFramesOpener m_frames;
};

} // namespace tessary::editlab
