/*
 * Builds the voice menu's entries from the synthesiser's voices: one function filters, sorts and
 * labels a given list, the other feeds it the installed voices and the current interface language.
 */
#include "Tessary/editlab/speech/SpeechVoices.h"

#include "Tessary/editlab/recipe/EditLabTexts.h"
#include "Tessary/editlab/speech/SpeechSynthesizer.h"

#include <algorithm>

namespace tessary::editlab {

QList<SpeechVoice> speechVoices(const QList<InstalledVoice> &installed, const QString &language)
{
    QList<InstalledVoice> kept;
    for (const InstalledVoice &voice : installed) {
        // A voice without a language has an empty tag, so an empty `language` must not be
        // compared, or it would let those voices in.
        if (voice.language.startsWith(QStringLiteral("en")) || voice.language.startsWith(QStringLiteral("ru")) ||
            (!language.isEmpty() && voice.language == language))
            kept.append(voice);
    }
    // QString's operator< compares UTF-16 code units: plain character order, whatever the person's locale.
    std::stable_sort(kept.begin(), kept.end(), [](const InstalledVoice &left, const InstalledVoice &right) {
        if (left.language != right.language)
            return left.language < right.language;
        // Voices equal in tag and name keep the synthesiser's order, because the sort is stable.
        return left.name < right.name;
    });
    QList<SpeechVoice> voices;
    voices.reserve(kept.size());
    for (const InstalledVoice &voice : kept)
        voices.append({voice.identifier, voice.name + QStringLiteral(" · ") + voice.language});
    return voices;
}

QList<SpeechVoice> speechVoices()
{
    return speechVoices(SpeechSynthesizer::shared().installedVoices(), EditLabTexts::currentLanguage());
}

} // namespace tessary::editlab
