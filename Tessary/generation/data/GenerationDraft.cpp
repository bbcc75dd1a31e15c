/*
 * Works out what a draft's readers need from it without changing the draft: the starting values,
 * one list of attachments, the description and instrumental flag of a music request, and text
 * lengths. The length checks share one measure, promptLength, so the count shown by SentTextLimit,
 * its refusal and longestPromptLength agree on what one character is.
 */
#include "Tessary/generation/data/GenerationDraft.h"

#include <algorithm>

#include "Tessary/platform/LocaleFormat.h"
#include "Tessary/platform/TextForms.h"

#include <QRegularExpression>

namespace tessary {

namespace {

constexpr qsizetype kLongestMusicDescription = 500;

} // namespace

bool KlingElementDraft::hasVideo() const
{
    return std::any_of(references.begin(), references.end(),
        [](const ReferenceAsset &reference) { return reference.role == ReferenceRole::klingElementVideo; });
}

GenerationDraft GenerationDraft::defaultDraft()
{
    // Fields not assigned here keep the struct's own initialisers, such as 5 seconds, one image
    // and an empty model.
    GenerationDraft draft;
    draft.prompt = QStringLiteral(
        "A solitary figure above the Atlantic, silk moving in the wind, early morning haze, cinematic fashion editorial.");
    draft.aspectRatio = QStringLiteral("4:5");
    draft.imageQuality = QStringLiteral("high");
    draft.imageResolution = QStringLiteral("2K");
    draft.imageBackground = QStringLiteral("auto");
    draft.videoResolution = QStringLiteral("1080p");
    draft.videoBitrate = QStringLiteral("high");
    draft.soundKey = QStringLiteral("Any");
    return draft;
}

std::vector<ReferenceAsset> GenerationDraft::allReferences() const
{
    std::vector<ReferenceAsset> all = references;
    for (const KlingElementDraft &element : klingElements)
        all.insert(all.end(), element.references.begin(), element.references.end());
    all.insert(all.end(), klingVoices.begin(), klingVoices.end());
    return all;
}

QString GenerationDraft::advancedMusicPrompt() const
{
    QString description = musicStyle.trimmed();
    if (description.isEmpty()) {
        // Every Unicode line break; "\r\n" counts as one (its empty remainder is dropped with the other empties).
        static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|[\\n\\v\\f\\r\\x{0085}\\x{2028}\\x{2029}]"));
        static const QRegularExpression spacesAndTabs(QStringLiteral("^[ \\t]+|[ \\t]+$"));
        // The loop variable is a copy because remove edits it. A line that starts with a bracket
        // is skipped whole: "[Verse]", then "Cold sea" gives "Cold sea", while "[Verse] Cold sea"
        // alone gives nothing and the title is used.
        for (QString line : lyrics.split(lineBreaks, Qt::SkipEmptyParts)) {
            line.remove(spacesAndTabs);
            if (!line.isEmpty() && !line.startsWith(u'[')) {
                description = line;
                break;
            }
        }
    }
    if (description.isEmpty())
        description = musicTitle.trimmed();
    return graphemePrefix(description, kLongestMusicDescription);
}

bool GenerationDraft::effectiveInstrumental() const
{
    // Blank lyrics count as none, but a lone tag such as "[Intro]" counts as lyrics here, although
    // advancedMusicPrompt passes over it.
    if (musicMode == MusicMode::advanced)
        return lyrics.trimmed().isEmpty();
    return instrumental;
}

QString defaultModelKey(CreationKind kind)
{
    return QStringLiteral("defaults.model.") + rawValue(kind);
}

qsizetype promptLength(const QString &text)
{
    // Surrogate pairs are one character each; a text of no more units than the limit is within it either way.
    qsizetype length = text.size();
    // One letter and one emoji stored as a surrogate pair make 3 units; taking off the low
    // surrogate gives 2.
    for (const QChar unit : text) {
        if (unit.isLowSurrogate())
            --length;
    }
    return length;
}

std::optional<QString> SentTextLimit::countText(const QString &language) const
{
    // With a limit of 10,000, a length of 7,999 gives no text and 8,000 gives the first count.
    if (length < countFrom())
        return std::nullopt;
    return localeformat::wholeNumber(double(length), language) + QStringLiteral(" / ")
        + localeformat::wholeNumber(double(most), language);
}

std::optional<QString> SentTextLimit::refusal(const QString &format, const QString &language) const
{
    if (holds())
        return std::nullopt;
    return format.arg(localeformat::wholeNumber(double(length), language), localeformat::wholeNumber(double(most), language));
}

qsizetype GenerationDraft::longestPromptLength() const
{
    qsizetype longest = 0;
    // Takes the maximum, not the sum: a prompt of 6,000 and lyrics of 7,000 give 7,000. A draft
    // with no text gives 0.
    for (const QString *text : {&prompt, &negativePrompt, &musicStyle, &lyrics, &soundPrompt})
        longest = std::max(longest, promptLength(*text));
    for (const VideoShot &shot : videoShots)
        longest = std::max(longest, promptLength(shot.prompt));
    return longest;
}

} // namespace tessary
