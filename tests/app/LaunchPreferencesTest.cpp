/*
 * Checks which language a launch takes up, first from freshly imported preferences and then from
 * the program's own stored choice. Both tests fill an in-memory store and read back an optional
 * that is empty when nothing should change. The second also alters process-wide language state,
 * which it has to restore at its end.
 */
#include "Tessary/app/LaunchPreferences.h"
#include "Tessary/platform/Defaults.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;

TEST(LaunchPreferences, AnImportedLanguageApplesOnlyWhenWrittenReadableAndDifferent)
{
    struct Case {
        const char *name;
        QStringList written;
        const char *key;
        QVariant value;
        std::optional<QString> expected;
    };
    const QString languages = QStringLiteral("AppleLanguages");
    const QString language = QStringLiteral("ui.language");
    // The launch language is "en" throughout, so "EN" gives nothing: the comparison ignores case.
    // For a list the first entry decides, so "de", "en" gives "de".
    const Case cases[] = {
        {"a different first entry", {languages}, "AppleLanguages", QStringList{"de", "en"}, QStringLiteral("de")},
        {"the program's own key", {language}, "ui.language", QStringLiteral("fr"), QStringLiteral("fr")},
        {"the launch language again", {languages}, "AppleLanguages", QStringList{"EN"}, std::nullopt},
        {"not written by this import", {}, "AppleLanguages", QStringList{"de"}, std::nullopt},
        {"an empty list", {languages}, "AppleLanguages", QStringList{}, std::nullopt},
        {"a list with a number", {languages}, "AppleLanguages", QVariantList{QVariant(3), QVariant("de")}, std::nullopt},
        {"a number", {languages}, "AppleLanguages", QVariant(7), std::nullopt},
        {"absent", {languages}, nullptr, {}, std::nullopt},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        MemoryDefaults defaults;
        // A null key leaves the store empty, although the import claims to have written the
        // language.
        if (test.key)
            defaults.setValue(QString::fromLatin1(test.key), test.value);
        EXPECT_EQ(importedLanguageToApply(test.written, defaults, QStringLiteral("en")), test.expected);
    }
}

TEST(LaunchPreferences, TheStoredLanguageIsPutInForceOnlyWhenTheProgramHasItsTable)
{
    AppLanguage::setLanguagesForTesting(QStringList{QStringLiteral("en"), QStringLiteral("de")});
    MemoryDefaults defaults;
    const QString key = QString::fromLatin1(kInterfaceLanguageKey);
    EXPECT_EQ(applyStoredInterfaceLanguage(defaults), std::nullopt);
    defaults.setValue(key, QStringLiteral("fr"));
    EXPECT_EQ(applyStoredInterfaceLanguage(defaults), std::nullopt);
    EXPECT_EQ(AppLanguage::chosen(), std::nullopt);
    // "de" is available, but a list is not accepted under this key; the same word as a plain
    // string is, just below.
    defaults.setValue(key, QStringList{QStringLiteral("de")});
    EXPECT_EQ(applyStoredInterfaceLanguage(defaults), std::nullopt);
    defaults.setValue(key, QStringLiteral("de"));
    EXPECT_EQ(applyStoredInterfaceLanguage(defaults), QStringLiteral("de"));
    EXPECT_EQ(AppLanguage::current(), QStringLiteral("de"));
    // The language list, the choice and the default locale outlive this test, so each is put back
    // for those that follow.
    AppLanguage::setLanguagesForTesting(std::nullopt);
    AppLanguage::setChosen(std::nullopt);
    QLocale::setDefault(QLocale::system());
}
