/*
 * Pins how a text key becomes a translated string and how a language is picked. The lookups run
 * against a configuration decoded from a minimal document whose localizations member can be
 * replaced, so the outcome depends on those tables and on the language passed in. The chosen
 * language sits behind static calls instead, so a test that sets it has to withdraw it again.
 */
#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "tests/config/ConfigurationFixtures.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

TessaryRemoteConfiguration withLocalizations(const char *text)
{
    return TessaryRemoteConfiguration::fromJSON(withValue(minimalDocument(), QStringLiteral("localizations"), json(text)));
}

TEST(LanguageCodes, NormaliseAndBase)
{
    EXPECT_EQ(normalizedLanguageCode(u"pt_BR"), QStringLiteral("pt-br"));
    EXPECT_EQ(baseLanguageCode(u"pt_BR"), QStringLiteral("pt"));
    // A leading separator does not produce an empty base: "-en" gives "en".
    EXPECT_EQ(baseLanguageCode(u"-en"), QStringLiteral("en"));
    EXPECT_EQ(baseLanguageCode(u"de"), QStringLiteral("de"));
}

TEST(LocalizedText, LanguageFallbacks)
{
    // Tables are found by normalised code, so "DE_at" answers for both "de-AT" and "de_at".
    // "de-CH" has no table and reads "de". The fallback never goes from a base to a region: "de"
    // ignores the "de-DE" table and returns the key.
    const auto configuration = withLocalizations(R"({
        "de": {"Hello": "Hallo", "Empty": ""},
        "DE_at": {"Hello": "Servus"},
        "de-DE": {"Only German German": "Nur Deutsch"},
        "pt-BR": {"Hello": "Olá BR"},
        "pt": {"Hello": "Olá PT", "Bye": "Adeus"}
    })");
    const struct {
        const char *language;
        const char *key;
        const char *expected;
    } cases[] = {
        {"de-AT", "Hello", "Servus"},
        {"de_at", "Hello", "Servus"},
        {"de-CH", "Hello", "Hallo"},
        {"de", "Hello", "Hallo"},
        {"de", "Only German German", "Only German German"},
        {"de", "Empty", "Empty"},
        {"pt-BR", "Hello", "Olá BR"},
        {"pt-BR", "Bye", "Adeus"},
        {"fr", "Hello", "Hello"},
        {"de", "A key nobody knows", "A key nobody knows"},
    };
    // An empty translation counts as missing, so "Empty" comes back as the key. The fallback works
    // key by key: "pt-BR" has a table but no "Bye", which then comes from "pt".
    for (const auto &c : cases) {
        EXPECT_EQ(localizedText(QString::fromUtf8(c.key), &configuration, QString::fromLatin1(c.language)), QString::fromUtf8(c.expected))
            << c.language << " " << c.key;
    }
}

TEST(LocalizedText, WithoutConfigurationTablesTheApplicationTableAnswers)
{
    const auto configuration = TessaryRemoteConfiguration::fromJSON(minimalDocument());
    const QString key = QStringLiteral("The bundled configuration is missing.");
    EXPECT_EQ(localizedText(key, &configuration, QStringLiteral("de")), applicationText(key, QStringLiteral("de")));
    EXPECT_EQ(localizedText(QStringLiteral("unknown key"), nullptr, QStringLiteral("en")), QStringLiteral("unknown key"));
    EXPECT_TRUE(applicationLanguages().contains(QStringLiteral("en")));
}

TEST(AppLanguage, ChosenLanguageWins)
{
    AppLanguage::setChosen(QStringLiteral("pt-BR"));
    EXPECT_EQ(AppLanguage::current(), QStringLiteral("pt-BR"));
    const auto configuration = withLocalizations(R"({"pt": {"Hello": "Olá"}})");
    EXPECT_EQ(localizedText(QStringLiteral("Hello"), &configuration), QStringLiteral("Olá"));
    AppLanguage::setChosen(std::nullopt);
    EXPECT_FALSE(AppLanguage::current().isEmpty());
}

TEST(AppLanguage, BestMatch)
{
    const QStringList available{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("pt-BR")};
    EXPECT_EQ(bestLanguageMatch(available, {QStringLiteral("de-AT")}), QStringLiteral("de"));
    EXPECT_EQ(bestLanguageMatch(available, {QStringLiteral("pt_br")}), QStringLiteral("pt-BR"));
    // Wanted languages are tried in order: "fr" matches nothing, then "en-GB" reaches "en" through
    // its base.
    EXPECT_EQ(bestLanguageMatch(available, {QStringLiteral("fr"), QStringLiteral("en-GB")}), QStringLiteral("en"));
    EXPECT_FALSE(bestLanguageMatch(available, {QStringLiteral("fr")}));
}

} // namespace
