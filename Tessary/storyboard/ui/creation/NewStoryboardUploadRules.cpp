/*
 * Decides whether a video may be uploaded as the clone source and works out how the wizard's
 * answers change around that upload. The functions keep no state: the answer functions take the
 * answers by value, edit that copy and return it, leaving the caller to store the result. A length
 * passes through usableCloneLength first, so later rules see either a usable number or none.
 * Fields the form lacks are skipped.
 */
#include "Tessary/storyboard/ui/creation/NewStoryboardUploadRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardAnswerRules.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailRules.h"

#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tessary {

bool isCloneTooLong(const std::optional<double> &seconds)
{
    // The comparison is strict: 600 passes and 600.5 is refused. A missing, NaN or infinite length
    // never counts as too long.
    return seconds && std::isfinite(*seconds) && *seconds > kLongestCloneSeconds;
}

std::optional<double> usableCloneLength(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

bool isVideoType(const QString &contentType)
{
    return contentType.startsWith(QLatin1String("video/"));
}

std::optional<QString> cloneUploadRefusal(const QString &contentType, const std::optional<double> &seconds)
{
    // The type is tested first, so a long file that is no video gets the type message, not the
    // length one.
    if (!isVideoType(contentType))
        return QStringLiteral("The chosen file is not a video.");
    if (isCloneTooLong(seconds))
        return QStringLiteral("The video is longer than 10 minutes.");
    return std::nullopt;
}

JSONValue::Object answersAfterUpload(JSONValue::Object answers, const std::vector<StoryboardCreationField> &fields,
    const StoryboardCreationField &uploadField, const QUrl &url, const std::optional<double> &seconds)
{
    answers.insert_or_assign(uploadField.id, JSONValue(url.toString(QUrl::FullyEncoded)));
    if (const StoryboardCreationField *length = creationField(fields, u"target_duration"); length && seconds
        && std::isfinite(*seconds)) {
        // With both limits absent, 95.5 becomes 96, while 7.5 rounds to 8 and is then raised to
        // 10. The upper limit is applied last, so it wins if the two ever cross.
        const double rounded = std::round(*seconds);
        const double lowest = length->minimum.value_or(10);
        const double highest = length->maximum.value_or(3600);
        answers.insert_or_assign(length->id, JSONValue(std::min(std::max(rounded, lowest), highest)));
    }
    if (const StoryboardCreationField *language = creationField(fields, u"language"); language && language->options) {
        const bool offersAuto = std::any_of(language->options->begin(), language->options->end(),
            [](const StoryboardCreationOption &option) { return option.value.asString() == u"auto"; });
        if (offersAuto)
            answers.insert_or_assign(language->id, JSONValue("auto"));
    }
    if (const StoryboardCreationField *model = creationField(fields, u"model"); model && model->options) {
        // A missing answer reads as an empty string, which lacks the prefix and so lets the model
        // be replaced. If no option has the prefix, the current answer stays.
        const auto current = answers.find(model->id);
        const QString chosen = current == answers.end() ? QString() : creationValueText(current->second);
        if (!chosen.startsWith(u"gemini")) {
            const auto gemini = std::find_if(model->options->begin(), model->options->end(),
                [](const StoryboardCreationOption &option) { return creationValueText(option.value).startsWith(u"gemini"); });
            if (gemini != model->options->end())
                answers.insert_or_assign(model->id, gemini->value);
        }
    }
    return answers;
}

JSONValue::Object answersAfterRemoval(JSONValue::Object answers, const std::vector<StoryboardCreationField> &fields,
    const StoryboardCreationField &uploadField, bool *languageReset)
{
    answers.insert_or_assign(uploadField.id, uploadField.defaultValue);
    bool reset = false;
    if (const StoryboardCreationField *language = creationField(fields, u"language")) {
        const auto current = answers.find(language->id);
        // Only "auto" is undone; a language picked by hand after the upload survives the removal.
        if (current != answers.end() && current->second.asString() == u"auto") {
            answers.insert_or_assign(language->id, language->defaultValue);
            reset = true;
        }
    }
    if (languageReset)
        *languageReset = reset;
    return answers;
}

QString clonePillText(double seconds)
{
    // Minutes are not folded into hours: 125.9 gives "2:05" and 3725 gives "62:05". Negative or
    // non-finite input gives "0:00".
    const qint64 whole = std::isfinite(seconds) ? qint64(std::trunc(std::max(0.0, seconds))) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString cloneLimitNote(qint64 maximumBytes, const QString &language)
{
    const QString size = QLocale(language).formattedDataSize(std::max<qint64>(0, maximumBytes), 0, QLocale::DataSizeSIFormat);
    return applicationText(QStringLiteral("Max %1, up to 10 min"), language).arg(size);
}

} // namespace tessary
