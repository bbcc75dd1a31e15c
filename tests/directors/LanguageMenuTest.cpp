// The film language menu: the label shown, the search over labels and codes, and choosing.
#include "Tessary/directors/LanguageMenu.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>

using namespace tessary;

namespace {

// Checks the film language menu on three fixed languages, first through its static label and
// filter functions, then through a live menu. The live part follows one choice from the opened
// popover through the search field to the selection, the button text, the cleared query and the
// chosen signal. The order of the list matters, since filter results are compared in it and one
// test picks a language by index.
const std::vector<FilmLanguageChoice> kLanguages{{QStringLiteral("en"), QStringLiteral("English")},
    {QStringLiteral("pt-BR"), QStringLiteral("Português (Brasil)")}, {QStringLiteral("de"), QStringLiteral("Deutsch")}};

// Reduces the languages to their codes in the order given, so a result that is complete but
// reordered still fails.
QStringList codes(const std::vector<FilmLanguageChoice> &languages)
{
    QStringList found;
    for (const FilmLanguageChoice &language : languages)
        found.append(language.code);
    return found;
}

} // namespace

TEST(LanguageMenu, ShowsTheLabelOrTheRawCodeAndSearchesLabelsAndCodes)
{
    EXPECT_EQ(LanguageMenu::currentLabel(kLanguages, QStringLiteral("de")), QStringLiteral("Deutsch"));
    EXPECT_EQ(LanguageMenu::currentLabel(kLanguages, QStringLiteral("xx")), QStringLiteral("xx"));
    // An empty list takes the same way out as an unknown code.
    EXPECT_EQ(LanguageMenu::currentLabel({}, QStringLiteral("ru")), QStringLiteral("ru"));

    const struct {
        const char *query;
        QStringList codes;
    } cases[] = {
        {"", {"en", "pt-BR", "de"}},
        {"DEU", {"de"}},          // any case
        {"pt-", {"pt-BR"}},       // the code's beginning, not in the label
        {"e", {"en", "de"}},     // "ê" is not "e"
        {" English", {}},         // untrimmed: the space must be there
        {"zz", {}},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(codes(LanguageMenu::filteredLanguages(kLanguages, QString::fromUtf8(entry.query))), entry.codes)
            << entry.query;
}

TEST(LanguageMenu, ChoosingSetsTheSelectionClosesAndClearsTheSearch)
{
    QWidget window;
    LanguageMenu menu(kLanguages, QStringLiteral("en"), &window);
    window.show();
    // Listens before the menu is opened, so the count of 1 at the end also proves that opening,
    // searching and closing announce nothing.
    QSignalSpy chosen(&menu, &LanguageMenu::chosen);
    EXPECT_EQ(menu.text(), QStringLiteral("English"));
    menu.click();
    ASSERT_NE(menu.popover(), nullptr);
    auto *search = menu.popover()->findChild<QLineEdit *>(QStringLiteral("languageMenu.search"));
    auto *list = menu.popover()->findChild<QListWidget *>(QStringLiteral("languageMenu.list"));
    ASSERT_NE(search, nullptr);
    ASSERT_NE(list, nullptr);
    search->setText(QStringLiteral("deu"));
    ASSERT_EQ(list->count(), 1);
    // Closing otherwise keeps the search for the next opening.
    menu.setOpen(false);
    EXPECT_EQ(menu.query(), QStringLiteral("deu"));
    // The popover is already closed here, yet choosing still clears the query that closing had
    // kept.
    menu.choose(kLanguages[1]);
    EXPECT_EQ(menu.selection(), QStringLiteral("pt-BR"));
    EXPECT_EQ(menu.text(), QStringLiteral("Português (Brasil)"));
    EXPECT_TRUE(menu.query().isEmpty());
    // Must hold before front() is read, which needs an entry.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().toString(), QStringLiteral("pt-BR"));
}
