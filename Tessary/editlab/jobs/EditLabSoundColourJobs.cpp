// The seam's shared part and the engines of a program that has none.

#include "Tessary/editlab/jobs/EditLabSoundColourJobs.h"

#include "Tessary/editlab/recipe/EditLabError.h"

#include <QUuid>

namespace tessary::editlab {

QString EditLabSoundColourJobs::newIdentifier()
{
    // The hyphens stay, so the text is 36 characters long.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QCoro::Task<QString> MissingSoundColourJobs::exportSpeech(EditRecipe, QString, QString)
{
    throw EditLabError::audio(QStringLiteral("The sound could not be read for captions."));
    // Not reached, but co_return is what makes this function a coroutine. The exception is
    // therefore stored in the task and surfaces at the caller's co_await; without this line it
    // would be thrown by the call itself.
    co_return QString();
}

QCoro::Task<QList<EditLabCaptions::Line>> MissingSoundColourJobs::transcribe(QString, QString, CancellationToken)
{
    throw EditLabCaptions::Failure::unavailable();
    co_return QList<EditLabCaptions::Line>();
}

QCoro::Task<std::optional<jobs::Colour>> MissingSoundColourJobs::averageColour(QString, double,
                                                                               std::optional<double>)
{
    // A colour that cannot be read is an ordinary empty result here, not an exception, unlike the
    // speech and caption calls.
    co_return std::nullopt;
}

QList<double> MissingSoundColourJobs::detectBeats(const QList<float> &, int, double)
{
    // The same answer as for a sound without beats, so callers cannot tell the two apart.
    return {};
}

QCoro::Task<> MissingSoundColourJobs::speak(QString, std::optional<QString>, QString)
{
    throw EditLabError::audio(QStringLiteral("The voice said nothing."));
    co_return;
}

} // namespace tessary::editlab
