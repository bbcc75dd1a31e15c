#pragma once

#include "Tessary/platform/Transcriber.h"

#include <QString>

namespace tessary {

// The program's transcriber: pocketsphinx with a model installed on this computer (Debian's US English one by
// default). A file is decoded through the media layer's FFmpeg reader to 16 kHz mono and recognised in pieces of
// at most about 20 seconds cut at pauses (SpeechPieces), so a whole film's sound never sits in memory; stretches
// without sound above a whisper are skipped. Progress is reported after each piece. Each call loads its own
// recogniser on a worker thread, so calls may overlap and a transcriber can go away while one runs.
class PocketsphinxTranscriber final : public Transcriber {
public:
    // The files of a recogniser's model, and the package that installs them (named when one is missing).
    struct Model {
        QString acousticFolder; // the acoustic model: mdef, means, variances, transition matrices, noise words
        QString languageModel;  // the word statistics (.lm.bin)
        QString dictionary;     // the pronunciations
        QString package;

        // Debian's US English model from the package pocketsphinx-en-us.
        [[nodiscard]] static Model usEnglish();
        bool operator==(const Model &) const = default;
    };

    explicit PocketsphinxTranscriber(Model model = Model::usEnglish());

    [[nodiscard]] const Model &model() const { return m_model; }

    QCoro::Task<std::vector<TranscriptWord>> transcribeFile(QString path, Progress progress = {},
                                                            CancellationToken token = {}) override;
    QCoro::Task<std::vector<TranscriptWord>> transcribeSamples(std::vector<qint16> samples, Progress progress = {},
                                                               CancellationToken token = {}) override;

private:
    Model m_model;
};

} // namespace tessary
