// The settings rows the shell owns: the interface language (its menu, the restart question, a failing restart),
// every window following a switch, and the chat model's sites and folders.
#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/ModelFileAccess.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/InterfaceLanguage.h"
#include "Tessary/ui/ModelAccessRows.h"
#include "Tessary/ui/SettingsLanguageRow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

using namespace tessary;

namespace {

// Puts the process-wide language state into a known condition for one test and takes it back at
// the end. Tests declare it ahead of their row or window, so the widgets are destroyed first and
// never outlive the languages they were built with.
struct RowLanguages {
    explicit RowLanguages(QStringList ids)
    {
        installApplicationUi(false);
        AppLanguage::setLanguagesForTesting(std::move(ids));
        AppLanguage::setChosen(QStringLiteral("en"));
        AppLanguage::setRelaunchHandler([this](std::function<void()> onFailure) {
            ++relaunches;
            failRelaunch = std::move(onFailure);
        });
    }
    ~RowLanguages()
    {
        // Cleared because the handler captured this object; a relaunch requested after the
        // destructor would otherwise write into a dead fixture.
        AppLanguage::setRelaunchHandler({});
        AppLanguage::setLanguagesForTesting(std::nullopt);
        AppLanguage::setChosen(std::nullopt);
        // Default locale and layout direction belong to the whole process. Without these two lines
        // a test that ends while a right-to-left language is in force would turn the widgets of
        // later tests.
        QLocale::setDefault(QLocale::system());
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
    int relaunches = 0;
    // Empty until the handler has run, and calling an empty std::function throws. A test therefore
    // waits for relaunches to reach 1 before it calls this.
    std::function<void()> failRelaunch;
};

// Reads the menu as a user would find it on opening. Emitting aboutToShow by hand runs whatever
// the row does at that moment without a popup on screen. A separator is reported as a dash, so its
// position is compared along with the texts.
QStringList menuTexts(const SettingsLanguageRow &row)
{
    Q_EMIT row.menu()->aboutToShow();
    QStringList texts;
    for (QAction *action : row.menu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

// Looks an action up by object name, which is the language id or kSystemChoice. The result is null
// when the menu has no such action, and callers trigger it unchecked, so pass only ids given to
// RowLanguages or the system choice.
QAction *menuItem(const SettingsLanguageRow &row, const QString &id)
{
    Q_EMIT row.menu()->aboutToShow();
    return row.menu()->findChild<QAction *>(id);
}

// Counts the language changes a widget is told about.
class LanguageCountingLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // Total since construction, never reset; a test compares it after each switch.
    int changes = 0;

protected:
    // Counts the event and then hands it on, so QLabel still does its own handling of every
    // change.
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++changes;
        QLabel::changeEvent(event);
    }
};

// Records what the list widget asks for and changes nothing in response. Removing a folder neither
// shortens the list nor emits foldersChanged, so a line stays in place after its button is
// clicked, and a test that wants a redraw edits the data and emits the signal itself.
class FakeFileAccess final : public ModelFileAccess {
public:
    [[nodiscard]] std::vector<ModelFolder> folders() const override { return list; }
    void addFolder() override { ++adds; }
    void removeFolder(const ModelFolder &folder) override { removed.push_back(folder.path); }
    void forgetAlways(const QString &path) override { forgotten.push_back(path); }
    // Matched by path alone; the folder's name plays no part.
    [[nodiscard]] bool isUnreadable(const ModelFolder &folder) const override { return unreadable.contains(folder.path); }
    std::vector<ModelFolder> list;
    QStringList unreadable;
    int adds = 0;
    std::vector<QString> removed;
    std::vector<QString> forgotten;
};

// Returns the first tool button found anywhere below the named line. Null means either that the
// line is missing or that it has no button, so a test that cares which must look up the line
// itself.
QToolButton *buttonIn(QWidget &parent, const QString &lineName)
{
    QWidget *line = parent.findChild<QWidget *>(lineName);
    return line ? line->findChild<QToolButton *>() : nullptr;
}

} // namespace

// Even with a single table installed the menu has three entries: the system choice, a separator
// and that language. The menu text joins two names with a dot, while the button shows only the
// first of them.
TEST(SettingsLanguageRow, MenuOffersTheSystemLanguageThenTheTables)
{
    const RowLanguages languages({QStringLiteral("en")});
    SettingsLanguageRow row;
    EXPECT_EQ(row.menuButton()->objectName(), QStringLiteral("settings.language.menu"));
    EXPECT_EQ(menuTexts(row), (QStringList{QStringLiteral("System language"), QStringLiteral("—"),
                                  QStringLiteral("American English · English")}));
    EXPECT_EQ(row.menuButton()->text(), QStringLiteral("American English"));
    EXPECT_EQ(row.statusText(), QStringLiteral("Vemaris restarts to switch the language."));
}

TEST(SettingsLanguageRow, AsksBeforeARestartAndShowsAFailedOne)
{
    const RowLanguages languages({QStringLiteral("en"), QStringLiteral("de")});
    SettingsLanguageRow row;
    // With no delay the relaunch is due as soon as the event loop runs, which is why the test
    // still has to wait for it further down.
    row.restartDelayMilliseconds = 0;

    // The language in force asks nothing.
    menuItem(row, QStringLiteral("en"))->trigger();
    EXPECT_EQ(row.alert(), nullptr);
    // The system language always asks, even when it is the one in force; Cancel changes nothing.
    menuItem(row, QString::fromLatin1(SettingsLanguageRow::kSystemChoice))->trigger();
    ASSERT_NE(row.alert(), nullptr);
    EXPECT_EQ(row.alert()->text(), QStringLiteral("Vemaris will restart to switch the language."));
    row.alert()->button(QMessageBox::Cancel)->click();
    // Cancel has to clear the pending question as well as leave the language alone; the relaunch
    // count of 0 shows that nothing was started behind the dialog.
    EXPECT_EQ(row.asking(), std::nullopt);
    EXPECT_EQ(AppLanguage::current(), QStringLiteral("en"));
    EXPECT_EQ(languages.relaunches, 0);

    // Restart: the switch happens at once, the menu is disabled while the restart is under way.
    menuItem(row, QStringLiteral("de"))->trigger();
    ASSERT_NE(row.alert(), nullptr);
    EXPECT_EQ(row.alert()->button(QMessageBox::Ok)->text(), QStringLiteral("Restart"));
    row.alert()->button(QMessageBox::Ok)->click();
    // Already "de" before the relaunch has been asked for: the choice is applied first and the
    // restart follows.
    EXPECT_EQ(AppLanguage::current(), QStringLiteral("de"));
    EXPECT_EQ(row.switching(), QStringLiteral("Deutsch"));
    EXPECT_EQ(row.statusText(), QStringLiteral("Switching to Deutsch…"));
    EXPECT_FALSE(row.menuButton()->isEnabled());
    // Calls the row directly, since the disabled menu only stops clicks. A choice made during a
    // switch is dropped without a question, so "de" stays the target.
    row.choose(QStringLiteral("en"));
    EXPECT_EQ(row.asking(), std::nullopt);
    // Also guarantees that failRelaunch holds a callback, because the handler increments the count
    // and stores the callback in the same call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return languages.relaunches == 1; }, 2000));

    // The new instance did not start: the row says so and the menu works again.
    languages.failRelaunch();
    // A failed restart does not roll the language back. The button keeps showing Deutsch and the
    // status asks for a manual restart, so only the restart itself is left to do.
    EXPECT_TRUE(row.failed());
    EXPECT_EQ(row.statusText(), QStringLiteral("Restart Vemaris to finish switching the language."));
    EXPECT_TRUE(row.menuButton()->isEnabled());
    EXPECT_EQ(row.menuButton()->text(), QStringLiteral("Deutsch"));
}

TEST(InterfaceLanguage, ARightToLeftLanguageTurnsOpenWindowsAndResendsTheirTexts)
{
    const RowLanguages languages({QStringLiteral("en"), QStringLiteral("ar")});
    // Called before the first switch, so that the open window is already being followed when "ar"
    // is applied.
    followInterfaceLanguage();
    QWidget window;
    // Owned by the window, which deletes it; the test only keeps the pointer for reading the
    // counter.
    auto *label = new LanguageCountingLabel(QStringLiteral("Text"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.layoutDirection(), Qt::LeftToRight);

    ASSERT_TRUE(AppLanguage::apply(QStringLiteral("ar"), false));
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(label->layoutDirection(), Qt::RightToLeft);
    // Exactly one event per switch. The turn of the layout reaches widgets as a different event
    // type, so it does not add to this count, and a second language event would mean the texts
    // were sent twice.
    EXPECT_EQ(label->changes, 1);

    ASSERT_TRUE(AppLanguage::apply(QStringLiteral("en"), false));
    EXPECT_EQ(window.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(label->changes, 2);
}

TEST(ModelBrowserRow, SitesAreListedSortedAndTheLastRemovalWritesAnEmptyList)
{
    auto defaults = std::make_shared<MemoryDefaults>();
    // The key is first left unset: the row must then list no sites and leave out the heading. The
    // inner scope ends that row before the value is written, so the second row reads the sites as
    // it is built.
    const QString key = QString::fromLatin1(kModelBrowserSitesKey);
    {
        ModelBrowserRow row(defaults, nullptr, QStringLiteral("/home/a/Downloads"));
        EXPECT_TRUE(row.sites().isEmpty());
        EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("settings.modelBrowser.allowedHeading")), nullptr);
    }
    defaults->setValue(key, QStringList{QStringLiteral("b.example"), QStringLiteral("A.example")});
    ModelBrowserRow row(defaults, nullptr, QStringLiteral("/home/a/Downloads"));
    EXPECT_EQ(row.sites(), (QStringList{QStringLiteral("A.example"), QStringLiteral("b.example")}));
    EXPECT_NE(row.findChild<QLabel *>(QStringLiteral("settings.modelBrowser.allowedHeading")), nullptr);
    QToolButton *remove = buttonIn(row, QStringLiteral("site:b.example"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove"));
    // The tooltip only says "Remove", so the accessible name carries the site to tell the lines
    // apart for a screen reader.
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove b.example"));
    remove->click();
    // Polls with the event loop running, so the removal may finish after the click has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.sites().size() == 1; }, 1000));
    EXPECT_EQ(defaults->value(key).toStringList(), QStringList{QStringLiteral("A.example")});
    row.removeSite(QStringLiteral("A.example"));
    // Removing the last site leaves the key in place with an empty list. That state differs from a
    // key that was never written, although the row shows no heading in either case.
    ASSERT_TRUE(defaults->contains(key));
    EXPECT_TRUE(defaults->value(key).toStringList().isEmpty());
    EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("settings.modelBrowser.allowedHeading")), nullptr);
}

TEST(ModelBrowserRow, SitesToReadAreAListOfTheirOwnRemovedWithoutTouchingTheSitesToOpen)
{
    auto defaults = std::make_shared<MemoryDefaults>();
    const QString openKey = QString::fromLatin1(kModelBrowserSitesKey);
    const QString readKey = QString::fromLatin1(kModelBrowserReadSitesKey);
    defaults->setValue(openKey, QStringList{QStringLiteral("bank.example")});
    // Unsorted and with a repeat on purpose: three stored entries must show as two lines,
    // bank.example before mail.example.
    defaults->setValue(readKey, QStringList{QStringLiteral("mail.example"), QStringLiteral("bank.example"),
        QStringLiteral("mail.example")});
    ModelBrowserRow row(defaults, nullptr, QStringLiteral("/home/a/Downloads"));
    EXPECT_EQ(row.sites(), QStringList{QStringLiteral("bank.example")});
    EXPECT_EQ(row.readSites(), (QStringList{QStringLiteral("bank.example"), QStringLiteral("mail.example")}));
    EXPECT_NE(row.findChild<QLabel *>(QStringLiteral("settings.modelBrowser.allowedHeading")), nullptr);
    EXPECT_NE(row.findChild<QLabel *>(QStringLiteral("settings.modelBrowser.readHeading")), nullptr);

    // The same site in both lists has a line in each; removing it from reading leaves opening as it was.
    QToolButton *remove = buttonIn(row, QStringLiteral("readSite:bank.example"));
    ASSERT_NE(remove, nullptr);
    // The prefixes "site:" and "readSite:" keep the two lines of the same site apart, so each
    // button can be found and clicked on its own.
    EXPECT_NE(buttonIn(row, QStringLiteral("site:bank.example")), nullptr);
    remove->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.readSites().size() == 1; }, 1000));
    // Removal also writes the list back without its repeat: from mail, bank, mail only one
    // mail.example is left.
    EXPECT_EQ(defaults->value(readKey).toStringList(), QStringList{QStringLiteral("mail.example")});
    EXPECT_EQ(defaults->value(openKey).toStringList(), QStringList{QStringLiteral("bank.example")});
    row.removeReadSite(QStringLiteral("mail.example"));
    ASSERT_TRUE(defaults->contains(readKey));
    EXPECT_TRUE(defaults->value(readKey).toStringList().isEmpty());
    EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("settings.modelBrowser.readHeading")), nullptr);
    EXPECT_EQ(row.sites(), QStringList{QStringLiteral("bank.example")});
}

TEST(ModelFoldersList, DownloadsCannotBeRemovedAndAlwaysCanBeTakenBack)
{
    auto defaults = std::make_shared<MemoryDefaults>();
    FakeFileAccess files;
    const QString downloads = QStringLiteral("/home/a/Downloads");
    const QString films = QStringLiteral("/home/a/Films");
    files.list = {{QStringLiteral("Downloads"), downloads}, {QStringLiteral("Films"), films}};
    ModelFoldersList list(defaults, &files, downloads);
    // Looks the line up anew on each call. A redraw may replace the line widgets, so a pointer
    // kept from before foldersChanged must not be used after it.
    const auto line = [&list](const QString &path) { return list.findChild<QWidget *>(QStringLiteral("folder:") + path); };

    // Not allowed always: Downloads has no button, another folder "Remove".
    ASSERT_NE(line(downloads), nullptr);
    // The list recognises Downloads by the path given to its constructor, and this line gets no
    // button while there is nothing to take back.
    EXPECT_EQ(line(downloads)->findChild<QToolButton *>(), nullptr);
    EXPECT_EQ(line(downloads)->findChild<QLabel *>(QStringLiteral("always")), nullptr);
    QToolButton *remove = buttonIn(list, QStringLiteral("folder:") + films);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove"));
    remove->click();
    // The click reaches the access object with the folder's path. The fake keeps Films in its
    // list, which the second half of the test relies on.
    EXPECT_EQ(files.removed, std::vector<QString>{films});

    // Both allowed always: Downloads offers "Ask again"; the other folder shows "always" and keeps "Remove".
    defaults->setValue(QString::fromLatin1(kModelFoldersAlwaysKey), QStringList{downloads, films});
    Q_EMIT files.foldersChanged();
    // Downloads had no button before, so the appearance of one is the sign that the redraw has
    // happened; everything below reads the new lines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return line(downloads)->findChild<QToolButton *>() != nullptr; }, 1000));
    QToolButton *askAgain = line(downloads)->findChild<QToolButton *>();
    EXPECT_EQ(askAgain->toolTip(), QStringLiteral("Ask again"));
    EXPECT_NE(line(downloads)->findChild<QLabel *>(QStringLiteral("always")), nullptr);
    askAgain->click();
    // "Ask again" goes to forgetAlways and not to removeFolder, so Downloads loses the standing
    // permission and stays in the list.
    EXPECT_EQ(files.forgotten, std::vector<QString>{downloads});
    EXPECT_NE(line(films)->findChild<QLabel *>(QStringLiteral("always")), nullptr);
    EXPECT_EQ(line(films)->findChild<QToolButton *>()->toolTip(), QStringLiteral("Remove"));

    list.findChild<QAbstractButton *>(QStringLiteral("settings.modelFolders.add"))->click();
    EXPECT_EQ(files.adds, 1);
}

TEST(ModelFoldersList, AFolderTheAccessFindsUnreadableIsFlaggedAndCanStillBeRemoved)
{
    auto defaults = std::make_shared<MemoryDefaults>();
    FakeFileAccess files;
    const QString films = QStringLiteral("/home/a/Films");
    files.list = {{QStringLiteral("Downloads"), QStringLiteral("/home/a/Downloads")}, {QStringLiteral("Films"), films}};
    // Set before the list is built, since the flag is expected in the very first drawing.
    files.unreadable = {films};
    ModelFoldersList list(defaults, &files, QStringLiteral("/home/a/Downloads"));
    QWidget *line = list.findChild<QWidget *>(QStringLiteral("folder:") + films);
    ASSERT_NE(line, nullptr);
    auto *flag = line->findChild<QLabel *>(QStringLiteral("unreadable"));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->text(), QStringLiteral("Could not be read. Add it again to give access."));
    // The flag belongs to one line; its readable neighbour must stay without it.
    EXPECT_EQ(list.findChild<QWidget *>(QStringLiteral("folder:/home/a/Downloads"))->findChild<QLabel *>(
                  QStringLiteral("unreadable")),
        nullptr);
    buttonIn(list, QStringLiteral("folder:") + films)->click();
    EXPECT_EQ(files.removed, std::vector<QString>{films});

    // Added again: the flag goes when the list is drawn again.
    files.unreadable.clear();
    Q_EMIT files.foldersChanged();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The line can be missing while the list is being rebuilt. Requiring it to exist keeps
            // a missing line from passing for one whose flag has gone.
            QWidget *redrawn = list.findChild<QWidget *>(QStringLiteral("folder:") + films);
            return redrawn && !redrawn->findChild<QLabel *>(QStringLiteral("unreadable"));
        },
        1000));
}
