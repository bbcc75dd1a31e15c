#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class Defaults;

// The defaults key of the person's permanent language choice (read at start, before any window).
inline constexpr char kInterfaceLanguageKey[] = "ui.language";

// A language on offer: its table's id, its name in itself (first letter upper-cased) and in English.
struct AppLanguageChoice {
    QString id;
    QString native;
    QString english;
    bool operator==(const AppLanguageChoice &) const = default;
};

// The choices for the tables `ids`: one per id whose normalised form ("_" → "-", lower case) was not met before
// (the first spelling is kept), "Base" skipped, sorted by English name (case-insensitive, locale-aware). A name
// the locale data does not know is the id itself.
[[nodiscard]] std::vector<AppLanguageChoice> languageChoices(const QStringList &ids);

// Tells whoever shows texts that the interface language changed: the revision counts the switches. One per process;
// main thread only.
class AppLanguageState final : public QObject {
    Q_OBJECT

public:
    [[nodiscard]] static AppLanguageState &shared();
    [[nodiscard]] int revision() const { return m_revision; }

signals:
    // After every switch: views set their texts again; the shell turns every window to the new locale and direction.
    void languageChanged();

private:
    friend class AppLanguage;
    AppLanguageState() = default;
    void advance();

    int m_revision = 0;
};

// The interface language of the process. Texts are looked up in the language in force each time, so a switch
// needs no reload: it sets the override, the default locale and tells AppLanguageState. The languages on offer
// are the application's tables (":/languages/<id>.json"). `current` is safe from any thread; the rest belongs to
// the main thread.
class AppLanguage {
public:
    // The language chosen in this process when one is set, otherwise the best of the system's preferred languages
    // among the application's tables, otherwise "en".
    [[nodiscard]] static QString current();
    // The language the process started in: `current()` at first use (the program fixes it right after putting the
    // stored choice in force); it never changes afterwards.
    [[nodiscard]] static QString launchLanguage();
    // The language chosen in this process, if any.
    [[nodiscard]] static std::optional<QString> chosen();
    // Sets or clears the in-program choice alone (no notice, no locale): for tests and the launch's import.
    static void setChosen(std::optional<QString> language);
    // What the system would pick among the tables, whatever is chosen: else "en".
    [[nodiscard]] static QString systemLanguage();

    // The ids of the application's tables.
    [[nodiscard]] static QStringList languages();
    [[nodiscard]] static std::vector<AppLanguageChoice> choices();
    // Switches the process to `id`. A language without a table changes nothing (false). With `persist`, outside a
    // test run, the choice is stored under kInterfaceLanguageKey in the store set by setPersistentStore.
    static bool apply(const QString &id, bool persist);
    // The name of the current language in itself (else its id), first letter upper-cased.
    [[nodiscard]] static QString currentDisplayName();
    // The application's text for `key` in the current language; the key itself when it has none.
    [[nodiscard]] static QString localized(const QString &key);

    // Starts a fresh instance of the program and ends this one through the handler the program installed;
    // `onFailure` runs (on the main thread) when no new instance started, or at once without a handler.
    static void relaunch(std::function<void()> onFailure);
    static void setRelaunchHandler(std::function<void(std::function<void()> onFailure)> handler);
    static void setPersistentStore(std::shared_ptr<Defaults> store);
    // Removes the stored choice (outside a test run), so that the next start follows the system.
    static void forgetPersistentChoice();

    // Replaces the application's tables as the languages on offer (none: the real tables again).
    static void setLanguagesForTesting(std::optional<QStringList> languages);
};

// "_" becomes "-", then lower case: "pt_BR" -> "pt-br".
[[nodiscard]] QString normalizedLanguageCode(QStringView code);
// The part of the normalised code before the first "-", empty pieces skipped: "-en" -> "en".
[[nodiscard]] QString baseLanguageCode(QStringView code);
// The best of `available` (language codes) for `preferences`, in preference order: an equal normalised code,
// then an equal base code; none when nothing matches.
[[nodiscard]] std::optional<QString> bestLanguageMatch(const QStringList &available, const QStringList &preferences);

} // namespace tessary
