#pragma once

#include "Tessary/editlab/recipe/EditLabCaptions.h"
#include "Tessary/editlab/recipe/EditLabMediaJobRules.h"
#include "Tessary/editlab/recipe/EditRecipe.h"
#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace tessary::editlab {

// The engines behind the document's caption, colour, beat and spoken-title commands: the speech export of the
// renderer, speech recognition, colour measurement, beat finding and speech synthesis. The document only sequences
// them; each failure is thrown with the text the person sees (EditLabError, EditLabCaptions::Failure).
class EditLabSoundColourJobs {
public:
    virtual ~EditLabSoundColourJobs() = default;

    // Writes the film's mixed sound (the recipe's media resolved against `baseFolder`) to `pathWithoutExtension`
    // plus the extension of the format it writes, and gives the written file's path.
    virtual QCoro::Task<QString> exportSpeech(EditRecipe recipe, QString baseFolder, QString pathWithoutExtension) = 0;
    // The caption lines of the speech in a sound file, in a language ("en-US"). Cancelling the token ends the wait
    // with CancellationError and stops the recogniser's work.
    virtual QCoro::Task<QList<EditLabCaptions::Line>> transcribe(QString file, QString language,
                                                                 CancellationToken token = {}) = 0;
    // The mean colour of five small frames spread over `from`...`to` (the clip's end without one); none when the
    // clip or its frames cannot be read.
    virtual QCoro::Task<std::optional<jobs::Colour>> averageColour(QString file, double from,
                                                                   std::optional<double> to) = 0;
    // Beat times in seconds from the sound's start, ascending, rounded to 0.01 s.
    [[nodiscard]] virtual QList<double> detectBeats(const QList<float> &levels, int rate, double threshold) = 0;
    // Speaks the text into a sound file at `file` (an existing file is replaced); none for the default voice.
    virtual QCoro::Task<> speak(QString text, std::optional<QString> voice, QString file) = 0;
    // A new random identifier in its upper-case text form; spoken titles and temporary files take it.
    [[nodiscard]] virtual QString newIdentifier();
};

// The engines of a program that has none yet: speech cannot be exported or spoken, captions are unavailable, no
// colour can be read and no beat is found.
class MissingSoundColourJobs final : public EditLabSoundColourJobs {
public:
    QCoro::Task<QString> exportSpeech(EditRecipe recipe, QString baseFolder, QString pathWithoutExtension) override;
    QCoro::Task<QList<EditLabCaptions::Line>> transcribe(QString file, QString language,
                                                         CancellationToken token = {}) override;
    QCoro::Task<std::optional<jobs::Colour>> averageColour(QString file, double from,
                                                           std::optional<double> to) override;
    [[nodiscard]] QList<double> detectBeats(const QList<float> &levels, int rate, double threshold) override;
    QCoro::Task<> speak(QString text, std::optional<QString> voice, QString file) override;
};

} // namespace tessary::editlab
