// The interface language: the choices from the application's tables, switching, persisting.
#include "Tessary/config/AppLanguage.h"
#include "Tessary/platform/Defaults.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>

using namespace tessary;

namespace {

// Tables of the test's own; the real ones, the default locale and no choice again afterwards.
struct LanguageTables {
    explicit LanguageTables(QStringList ids) { AppLanguage::setLanguagesForTesting(std::move(ids)); }
    // The constructor replaces just the tables, but a case goes on to change the choice, the store
    // and the default locale. All of these are process-wide, so the destructor resets each one;
    // otherwise the next case would start with this one's language.
    ~LanguageTables()
    {
        AppLanguage::setLanguagesForTesting(std::nullopt);
        AppLanguage::setChosen(std::nullopt);
        AppLanguage::setPersistentStore(nullptr);
        QLocale::setDefault(QLocale::system());
    }
};

// TESSARY_TEST_RUN as a case needs it.
struct TestRunFlag {
    // The old value is read in the initialiser list, before the body touches the variable, so what
    // is kept is the state from before the flag.
    explicit TestRunFlag(bool set)
        : previous(qgetenv("TESSARY_TEST_RUN"))
    {
        if (set)
            qputenv("TESSARY_TEST_RUN", "1");
        else
            qunsetenv("TESSARY_TEST_RUN");
    }
    ~TestRunFlag() { qputenv("TESSARY_TEST_RUN", previous); }
    QByteArray previous;
};

} // namespace

TEST(AppLanguage, ChoicesAreDeduplicatedNamedAndSortedByEnglishName)
{
    // Ids are compared without regard to case or to "_" against "-", and the first spelling stays:
    // "DE" falls to "de", "pt-br" to "pt_BR". "Base" is dropped as no language, so eight ids give
    // five choices.
    const std::vector<AppLanguageChoice> choices = languageChoices({QStringLiteral("Base"), QStringLiteral("de"),
        QStringLiteral("pt_BR"), QStringLiteral("ar"), QStringLiteral("DE"), QStringLiteral("pt-br"),
        QStringLiteral("en"), QStringLiteral("zz")});
    // German follows English here although "de" sorts before "en": the order comes from the
    // English name, not from the id.
    const std::vector<AppLanguageChoice> expected{
        {QStringLiteral("ar"), QStringLiteral("العربية"), QStringLiteral("Arabic")},
        {QStringLiteral("en"), QStringLiteral("American English"), QStringLiteral("English")},
        {QStringLiteral("de"), QStringLiteral("Deutsch"), QStringLiteral("German")},
        {QStringLiteral("pt_BR"), QStringLiteral("Português"), QStringLiteral("Portuguese")},
        // A language the locale data does not know goes by its id.
        {QStringLiteral("zz"), QStringLiteral("Zz"), QStringLiteral("zz")},
    };
    EXPECT_EQ(choices, expected);
    EXPECT_TRUE(languageChoices({QStringLiteral("Base")}).empty());
}

TEST(AppLanguage, ApplySwitchesOnlyToALanguageWithATable)
{
    const LanguageTables tables({QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("ar")});
    AppLanguageState &state = AppLanguageState::shared();
    QSignalSpy changes(&state, &AppLanguageState::languageChanged);
    // The state object is shared by the whole process, so revisions are compared with this
    // starting value rather than with a fixed number.
    const int revision = state.revision();

    EXPECT_FALSE(AppLanguage::apply(QStringLiteral("fr"), false));
    EXPECT_EQ(state.revision(), revision);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(AppLanguage::chosen(), std::nullopt);

    ASSERT_TRUE(AppLanguage::apply(QStringLiteral("de"), false));
    EXPECT_EQ(state.revision(), revision + 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(AppLanguage::current(), QStringLiteral("de"));
    // A default-constructed QLocale takes the program's default locale, so this shows that apply
    // sets that as well.
    EXPECT_EQ(QLocale().language(), QLocale::German);
    EXPECT_EQ(AppLanguage::currentDisplayName(), QStringLiteral("Deutsch"));
    // A key without a text in the language answers itself.
    EXPECT_EQ(AppLanguage::localized(QStringLiteral("No such text")), QStringLiteral("No such text"));
}

// The second argument of apply asks for the choice to be stored. It takes both that and an unset
// test flag to write: each condition alone is tried first and leaves the store empty.
TEST(AppLanguage, PersistingWritesTheChoiceOnlyOutsideATestRun)
{
    const LanguageTables tables({QStringLiteral("en"), QStringLiteral("de")});
    auto store = std::make_shared<MemoryDefaults>();
    AppLanguage::setPersistentStore(store);
    const QString key = QString::fromLatin1(kInterfaceLanguageKey);
    {
        const TestRunFlag flag(true);
        AppLanguage::apply(QStringLiteral("de"), true);
        EXPECT_FALSE(store->contains(key));
    }
    {
        const TestRunFlag flag(false);
        AppLanguage::apply(QStringLiteral("de"), false);
        EXPECT_FALSE(store->contains(key));
        // "de" is already the current language by now, yet asking to persist it still writes it.
        AppLanguage::apply(QStringLiteral("de"), true);
        EXPECT_EQ(store->value(key), QStringLiteral("de"));
        AppLanguage::forgetPersistentChoice();
        EXPECT_FALSE(store->contains(key));
    }
    // Under the test flag nothing is removed either.
    store->setValue(key, QStringLiteral("de"));
    const TestRunFlag flag(true);
    AppLanguage::forgetPersistentChoice();
    EXPECT_TRUE(store->contains(key));
}

TEST(AppLanguage, RelaunchWithoutAHandlerFailsAtOnce)
{
    int failures = 0;
    AppLanguage::relaunch([&failures] { ++failures; });
    EXPECT_EQ(failures, 1);
    std::function<void()> kept;
    // The handler keeps the failure callback instead of calling it, so the count stays at 1 until
    // kept() raises it to 2.
    AppLanguage::setRelaunchHandler([&kept](std::function<void()> onFailure) { kept = std::move(onFailure); });
    AppLanguage::relaunch([&failures] { ++failures; });
    EXPECT_EQ(failures, 1);
    ASSERT_TRUE(kept);
    kept();
    EXPECT_EQ(failures, 2);
    // The handler refers to the local `kept`, so it has to go before the case ends. This also
    // brings back the state without a handler that the first half needs.
    AppLanguage::setRelaunchHandler({});
}
