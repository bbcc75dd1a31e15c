/*
 * Settles which interface language a run uses, from two sources in a fixed order. The stored
 * choice is applied first and the launch language is read from it; only then may an import write
 * new settings. What the import wrote is compared with that launch language, so only a real
 * difference leads to a second apply.
 */
#include "Tessary/app/LaunchPreferences.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/PreferencesImport.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"

namespace tessary {

namespace {

// The earlier build kept the language list under this key; its hand-over file still carries it.
constexpr char kEarlierLanguagesKey[] = "AppleLanguages";

// Takes a single text or a list and gives the trimmed first language: " de " gives "de", and
// ["de", "en"] gives "de". A blank first entry gives none, even when a usable one follows it.
std::optional<QString> firstLanguage(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return text.isEmpty() ? std::nullopt : std::optional(text);
    }
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    const QVariantList list = value.toList();
    // A list with anything but texts is not a language list.
    for (const QVariant &entry : list) {
        if (entry.typeId() != QMetaType::QString)
            return std::nullopt;
    }
    if (list.isEmpty() || list.first().toString().trimmed().isEmpty())
        return std::nullopt;
    return list.first().toString().trimmed();
}

} // namespace

std::optional<QString> importedLanguageToApply(const QStringList &writtenKeys, const Defaults &defaults,
                                               const QString &launchLanguage)
{
    std::optional<QString> language;
    // The first key that was written decides alone: if its value turns out unusable, the earlier
    // key is not tried.
    for (const QString &key : {QString::fromLatin1(kInterfaceLanguageKey), QString::fromLatin1(kEarlierLanguagesKey)}) {
        if (writtenKeys.contains(key)) {
            language = firstLanguage(defaults.value(key));
            break;
        }
    }
    // Compared in normalized form, so another spelling of the same code is no switch; the imported
    // spelling is what gets returned.
    if (!language || normalizedLanguageCode(*language) == normalizedLanguageCode(launchLanguage))
        return std::nullopt;
    return language;
}

std::optional<QString> applyStoredInterfaceLanguage(const Defaults &defaults)
{
    const QVariant stored = defaults.value(QString::fromLatin1(kInterfaceLanguageKey));
    // A missing value has no text type either, so it ends here and the language stays as it was.
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString language = stored.toString();
    if (!AppLanguage::apply(language, false))
        return std::nullopt;
    return language;
}

QStringList importLaunchPreferences(const AppEnvironment &environment)
{
    const std::shared_ptr<Defaults> defaults = environment.standardDefaults ? environment.standardDefaults
                                                                            : environment.defaults;
    if (defaults)
        (void)applyStoredInterfaceLanguage(*defaults);
    // Fixed now: the stored choice is the language this run started in; an imported one below is a switch.
    (void)AppLanguage::launchLanguage();
    // Placed after the stored choice is applied, so a test run still starts in its stored language
    // but imports nothing.
    if (environment.testRun || !defaults)
        return {};
    const QDateTime now = environment.clock ? environment.clock->currentDateTime() : QDateTime::currentDateTimeUtc();
    const QStringList written = importPreferencesOnce(*defaults, environment.downloadsFolder, now);
    const QString launchLanguage = environment.interfaceLanguage ? environment.interfaceLanguage()
                                                                 : AppLanguage::current();
    if (const auto language = importedLanguageToApply(written, *defaults, launchLanguage)) {
        // Only a language the program has a table for; for this run, not written again.
        const auto available = bestLanguageMatch(applicationLanguages(), {*language});
        // The match may be a different code from the one imported, so it is compared once more
        // before switching.
        if (available && normalizedLanguageCode(*available) != normalizedLanguageCode(launchLanguage))
            AppLanguage::apply(*available, false);
    }
    return written;
}

} // namespace tessary
