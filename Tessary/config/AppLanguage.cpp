/*
 * Decides which language the interface uses and lets it change while the program runs. An explicit
 * choice wins; otherwise the system's preferred languages are matched against those the
 * application has, with English as the last resort. apply() is the full path for a change: check,
 * set, store if asked, announce through AppLanguageState. The choice is guarded by a lock because
 * texts are looked up from any thread, while the store, relaunch handler and test list belong to
 * the main thread.
 */
#include "Tessary/config/AppLanguage.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/TestRun.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <mutex>

namespace tessary {

namespace {

// Guards the choice, which text lookups read from any thread.
std::mutex g_lock;
std::optional<QString> g_chosen;

// Main thread only.
std::optional<QStringList> g_testLanguages;
std::function<void(std::function<void()>)> g_relaunch;
std::shared_ptr<Defaults> g_store;

QString upperFirst(QString text)
{
    // Some languages write their own name in lower case: "français" becomes "Français".
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// A locale made from `id`, or none when the locale data does not know its language.
std::optional<QLocale> knownLocale(const QString &id)
{
    const QLocale locale(id);
    // QLocale does not fail on an unknown name but yields the C locale, which would otherwise be
    // shown as a language.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return std::nullopt;
    return locale;
}

QString nativeName(const QString &id)
{
    const std::optional<QLocale> locale = knownLocale(id);
    const QString name = locale ? locale->nativeLanguageName() : QString();
    return upperFirst(name.isEmpty() ? id : name);
}

QString englishName(const QString &id)
{
    const std::optional<QLocale> locale = knownLocale(id);
    const QString name = locale ? QLocale::languageToString(locale->language()) : QString();
    return name.isEmpty() ? id : name;
}

QString preferredLanguage(const QStringList &available)
{
    return bestLanguageMatch(available, QLocale::system().uiLanguages()).value_or(QStringLiteral("en"));
}

} // namespace

QString normalizedLanguageCode(QStringView code)
{
    // "pt_BR" and "pt-BR" both become "pt-br".
    return code.toString().replace(u'_', u'-').toLower();
}

QString baseLanguageCode(QStringView code)
{
    const QString normalized = normalizedLanguageCode(code);
    const auto pieces = normalized.split(u'-', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.first();
}

// Tries each preference in full, then by its base, before moving on to the next. With "en" and
// "de" available, "de-AT" finds "de" even if "en" follows. A base matches only a bare code, so
// "pt-PT" does not find "pt-BR". The result keeps the spelling of the available list.
std::optional<QString> bestLanguageMatch(const QStringList &available, const QStringList &preferences)
{
    for (const auto &preference : preferences) {
        const QString wanted = normalizedLanguageCode(preference);
        for (const auto &code : available) {
            if (normalizedLanguageCode(code) == wanted)
                return code;
        }
        const QString base = baseLanguageCode(preference);
        for (const auto &code : available) {
            if (normalizedLanguageCode(code) == base)
                return code;
        }
    }
    return std::nullopt;
}

std::vector<AppLanguageChoice> languageChoices(const QStringList &ids)
{
    std::vector<AppLanguageChoice> choices;
    QSet<QString> seen;
    for (const QString &id : ids) {
        if (id == QLatin1String("Base"))
            continue;
        const QString normalized = normalizedLanguageCode(id);
        // Of two spellings of one code, the first is kept.
        if (seen.contains(normalized))
            continue;
        seen.insert(normalized);
        choices.push_back(AppLanguageChoice{id, nativeName(id), englishName(id)});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The English name carries no region, so "en-US" and "en-GB" compare equal; the stable sort
    // keeps them in the order given.
    std::stable_sort(choices.begin(), choices.end(), [&collator](const AppLanguageChoice &left, const AppLanguageChoice &right) {
        return collator.compare(left.english, right.english) < 0;
    });
    return choices;
}

AppLanguageState &AppLanguageState::shared()
{
    // Never deleted, so it stays valid while other static objects are destroyed at exit.
    static AppLanguageState *state = new AppLanguageState;
    return *state;
}

void AppLanguageState::advance()
{
    // Counted before the signal, so receivers already read the new revision.
    ++m_revision;
    emit languageChanged();
}

QString AppLanguage::current()
{
    {
        std::lock_guard lock(g_lock);
        if (g_chosen && !g_chosen->isEmpty())
            return *g_chosen;
    }
    // Runs after the lock is released, and uses the application's own list because the test list
    // may not be read from other threads.
    return preferredLanguage(applicationLanguages());
}

QString AppLanguage::launchLanguage()
{
    // The stored choice is in force from the start, so it counts as the language the program started in.
    static const QString launch = current();
    return launch;
}

std::optional<QString> AppLanguage::chosen()
{
    std::lock_guard lock(g_lock);
    return g_chosen;
}

void AppLanguage::setChosen(std::optional<QString> language)
{
    // Sets the choice without storing or announcing it; apply() does those.
    std::lock_guard lock(g_lock);
    g_chosen = std::move(language);
}

QString AppLanguage::systemLanguage()
{
    return preferredLanguage(languages());
}

QStringList AppLanguage::languages()
{
    return g_testLanguages.value_or(applicationLanguages());
}

std::vector<AppLanguageChoice> AppLanguage::choices()
{
    return languageChoices(languages());
}

bool AppLanguage::apply(const QString &id, bool persist)
{
    // The id must be spelled as in the list: "pt_br" is refused where the list has "pt-BR".
    if (!languages().contains(id))
        return false;
    setChosen(id);
    QLocale::setDefault(QLocale(id));
    if (persist && !isTestRun() && g_store) {
        g_store->setValue(QString::fromLatin1(kInterfaceLanguageKey), id);
        g_store->sync();
    }
    // Comes last, so that receivers find the new choice and default locale in place.
    AppLanguageState::shared().advance();
    return true;
}

QString AppLanguage::currentDisplayName()
{
    return nativeName(current());
}

QString AppLanguage::localized(const QString &key)
{
    const QString text = applicationText(key, current());
    return text.isEmpty() ? key : text;
}

void AppLanguage::relaunch(std::function<void()> onFailure)
{
    // Without a handler the failure is reported at once; otherwise the callback passes to the
    // handler.
    if (!g_relaunch) {
        if (onFailure)
            onFailure();
        return;
    }
    g_relaunch(std::move(onFailure));
}

void AppLanguage::setRelaunchHandler(std::function<void(std::function<void()> onFailure)> handler)
{
    g_relaunch = std::move(handler);
}

void AppLanguage::setPersistentStore(std::shared_ptr<Defaults> store)
{
    g_store = std::move(store);
}

void AppLanguage::forgetPersistentChoice()
{
    if (isTestRun() || !g_store)
        return;
    // Removes the stored value only; the choice in force stays for this run.
    g_store->remove(QString::fromLatin1(kInterfaceLanguageKey));
    g_store->sync();
}

void AppLanguage::setLanguagesForTesting(std::optional<QStringList> languages)
{
    // An empty optional brings back the application's own list.
    g_testLanguages = std::move(languages);
}

} // namespace tessary
