// The edit track's texts: an installed lookup and language, the key itself by default, numbers in the language's
// locale, and use from worker threads while the services are replaced.

#include "Tessary/editlab/recipe/EditLabTexts.h"

#include <QHash>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tessary::editlab {
namespace {

// Serves as the lookup key and as the English text. "%%" stands for one percent sign in the
// result, so 42 gives "Reversing 42%".
const QString kReversing = QStringLiteral("Reversing %lld%%");

class EditLabTextsTest : public ::testing::Test {
protected:
    // The installed services are shared by the whole process. Putting empty ones back restores the
    // defaults, so that no test sees the lookup of the one before.
    void TearDown() override { EditLabTexts::install({}, {}); }

    // Installs a lookup that knows German only, and a language service that reports the given
    // name. The name is captured by value because the service is called after this function has
    // returned.
    static void installGerman(QString language)
    {
        EditLabTexts::install(
            [](const QString &key, const QString &language) -> QString {
                // Built once on first use and only read afterwards, so several threads can look up
                // in it together. A key that is not in the table gives an empty string, as does
                // any language other than "de".
                static const QHash<QString, QString> german{{QStringLiteral("Reversing %lld%%"),
                                                                QStringLiteral("Wird umgekehrt: %lld %%")},
                    {QStringLiteral("Empty"), QString()}, {QStringLiteral("%@ of %lld"), QStringLiteral("%2$lld: %1$@")}};
                return language == QStringLiteral("de") ? german.value(key) : QString();
            },
            [language] { return language; });
    }
};

TEST_F(EditLabTextsTest, WithoutServicesEveryKeyIsItsOwnTextInEnglish)
{
    EXPECT_EQ(EditLabTexts::currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(EditLabTexts::localized(QStringLiteral("No speech was heard in the film.")),
        QStringLiteral("No speech was heard in the film."));
    EXPECT_EQ(EditLabTexts::format(kReversing, {42}), QStringLiteral("Reversing 42%"));
}

TEST_F(EditLabTextsTest, FormatsAreLookedUpFirstAndFilledInTheLanguagesLocale)
{
    installGerman(QStringLiteral("de"));
    EXPECT_EQ(EditLabTexts::currentLanguage(), QStringLiteral("de"));
    EXPECT_EQ(EditLabTexts::format(kReversing, {42}), QStringLiteral("Wird umgekehrt: 42 %"));
    // "%lld" never groups digits, in any locale.
    EXPECT_EQ(EditLabTexts::format(kReversing, {qint64(1234567)}), QStringLiteral("Wird umgekehrt: 1234567 %"));
    // Positional placeholders let a translation reorder its arguments.
    EXPECT_EQ(EditLabTexts::format(QStringLiteral("%@ of %lld"), {QStringLiteral("Szene"), 3}),
        QStringLiteral("3: Szene"));

    // For "en" the lookup returns an empty string, so the key itself becomes the format.
    installGerman(QStringLiteral("en"));
    EXPECT_EQ(EditLabTexts::format(kReversing, {42}), QStringLiteral("Reversing 42%"));
    EXPECT_EQ(EditLabTexts::format(kReversing, {-7}), QStringLiteral("Reversing -7%"));
}

TEST_F(EditLabTextsTest, AMissingOrEmptyTranslationGivesTheKey)
{
    installGerman(QStringLiteral("de"));
    EXPECT_EQ(EditLabTexts::localized(QStringLiteral("Not in the table")), QStringLiteral("Not in the table"));
    // This key is in the table with an empty text, unlike the one above, which is absent. Both
    // fall back to the key.
    EXPECT_EQ(EditLabTexts::localized(QStringLiteral("Empty")), QStringLiteral("Empty"));
    installGerman(QString());
    // An empty language name counts as none and gives the default.
    EXPECT_EQ(EditLabTexts::currentLanguage(), QStringLiteral("en"));
}

TEST_F(EditLabTextsTest, WorkerThreadsFormatWhileTheServicesAreReplaced)
{
    std::atomic<bool> stop = false;
    // The workers only count here, and the test checks the sum once they have ended.
    std::atomic<int> unexpected = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&] {
            while (!stop) {
                const QString text = EditLabTexts::format(kReversing, {42});
                // A worker may meet either language at any moment, so both full texts are right.
                // Anything else would be a mixture of two installations.
                if (text != QStringLiteral("Reversing 42%") && text != QStringLiteral("Wird umgekehrt: 42 %"))
                    ++unexpected;
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        // Odd rounds install German and even ones English; rounds 0, 7, 14 and so on then remove
        // the services, which again gives the English key.
        installGerman(round % 2 ? QStringLiteral("de") : QStringLiteral("en"));
        if (round % 7 == 0)
            EditLabTexts::install({}, {});
    }
    // Must come before the joins, since the workers loop until they see it. They also hold
    // references to these locals, so they have to end before the test returns.
    stop = true;
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(unexpected, 0);
}

} // namespace
} // namespace tessary::editlab
