// The chat model's folders as the program assembles them: the settings window's General tab lists them through the
// program's file access, adds one through the folder panel and removes it again, taking back its "always"; the
// model's file tools read through the same access, after the person's answer.
#include "Tessary/app/AppController.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/SettingsWindow.h"
#include "Tessary/browser/ChatBrowsers.h"
#include "Tessary/browser/ModelBrowserModeChip.h"
#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/chat/core/LocalFileTools.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/ui/ModelAccessRows.h"
#include "tests/app/ProgramOnTestFolder.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

// These tests build a whole Program on a temporary folder and work it through its own widgets and
// file tools, with a fake configuration source and scripted answers in place of the person. The
// environment is filled in first, since the Program is made from it; afterwards the shared file
// access is fetched from the model, so the test and the settings window look at the same folders.
// Here a folder is added, allowed always, removed, added again and finally replaced on disk, and
// the list is awaited after each step because it may follow later.
TEST(ProgramChatFiles, TheGeneralSettingsListTheModelsFoldersThroughTheProgramsFileAccess)
{
    // Declared ahead of the program, this and the temporary folder are destroyed after it, so the
    // program still has both while it shuts down.
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment given = AppEnvironment::forTests(folder.path());
    given.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    auto chooser = std::make_shared<ScriptedFileChooser>();
    const QString work = QDir(folder.path()).filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    // The add button's question gets this folder as its answer, with no panel shown.
    chooser->answers = {work};
    given.fileChooser = chooser;
    Program program(given);
    ASSERT_NE(program.model(), nullptr);
    GeneralChat::ChatFileAccess *files = GeneralChat::ChatFileAccess::of(*program.model());
    ASSERT_NE(files, nullptr);
    // Rows are named by canonical path, so a temporary folder reached through a link would not be
    // found by its plain path. The canonical path of a folder that does not exist is empty, so
    // both folders must be there by now.
    const QString downloads = QFileInfo(given.downloadsFolder).canonicalFilePath();
    const QString workPath = QFileInfo(work).canonicalFilePath();

    program.controller().openSettingsWindow(QStringLiteral("general"));
    SettingsWindow *window = program.controller().settingsWindow();
    ASSERT_NE(window, nullptr);
    auto *list = window->tabs().widget(0)->findChild<ModelFoldersList *>();
    ASSERT_NE(list, nullptr);
    // Looks up the list and the row afresh at each call, so no pointer is kept across a rebuild of
    // the list. It gives null when either is absent, which the waits below use as their sign that
    // a row has gone.
    const auto line = [&window](const QString &path) {
        auto *found = window->tabs().widget(0)->findChild<ModelFoldersList *>();
        return found ? found->findChild<QWidget *>(QStringLiteral("folder:") + path) : nullptr;
    };
    EXPECT_NE(line(downloads), nullptr);
    // Shows that the row is not there beforehand, so its later appearance is the work of the
    // click.
    EXPECT_EQ(line(workPath), nullptr);

    // "Give the model access to a folder…" asks the program's chooser; the folder joins the list.
    auto *add = list->findChild<QAbstractButton *>(QStringLiteral("settings.modelFolders.add"));
    ASSERT_NE(add, nullptr);
    // A click on a disabled button does nothing, and the test would then only run into the end of
    // its wait.
    ASSERT_TRUE(add->isEnabled());
    add->click();
    ASSERT_TRUE(waitUntil([&] { return line(workPath) != nullptr; }));
    EXPECT_EQ(chooser->requests.size(), 1);
    EXPECT_EQ(chooser->requests[0].prompt, QStringLiteral("Give access"));
    // The Downloads folder and the one just added.
    ASSERT_EQ(files->folders().size(), 2u);

    // Allowed always, then removed there: its "always" goes with it, and the list follows.
    files->remember(workPath);
    // The row is looked up twice within the condition, so the null check comes first: the list may
    // have no such row at that moment.
    ASSERT_TRUE(waitUntil([&] { return line(workPath) && line(workPath)->findChild<QLabel *>(QStringLiteral("always")); }));
    const QString alwaysKey = QString::fromLatin1(kModelFoldersAlwaysKey);
    // The list of folders allowed always is kept in the standard store; an environment without a
    // separate one uses its ordinary store for both.
    const std::shared_ptr<Defaults> defaults = given.standardDefaults ? given.standardDefaults : given.defaults;
    EXPECT_EQ(defaults->value(alwaysKey).toStringList(), QStringList{workPath});
    // Takes the first tool button found in the row, which has to be the one that removes the
    // folder.
    line(workPath)->findChild<QToolButton *>()->click();
    ASSERT_TRUE(waitUntil([&] { return line(workPath) == nullptr; }));
    // An absent key reads as an empty list too, so this holds whether the entry is emptied or
    // deleted.
    EXPECT_EQ(defaults->value(alwaysKey).toStringList(), QStringList());
    EXPECT_NE(line(downloads), nullptr);
    EXPECT_EQ(files->folders().size(), 1u);

    // A folder replaced since it was added is flagged there until added again.
    chooser->answers = {work};
    // The button is fetched again through a row that is still listed, because the earlier pointer
    // may belong to widgets that were replaced.
    add = line(downloads)->parentWidget()->findChild<QAbstractButton *>(QStringLiteral("settings.modelFolders.add"));
    ASSERT_NE(add, nullptr);
    add->click();
    ASSERT_TRUE(waitUntil([&] { return line(workPath) != nullptr; }));
    EXPECT_EQ(line(workPath)->findChild<QLabel *>(QStringLiteral("unreadable")), nullptr);
    // After these two steps the path exists again but leads to another directory. Access belongs
    // to the directory that was chosen, not to the text of its path, so opening it gives nothing
    // although the new folder is readable.
    ASSERT_TRUE(QDir().rename(work, work + QStringLiteral("-moved")));
    ASSERT_TRUE(QDir().mkpath(work));
    EXPECT_EQ(files->open(files->folders().back()), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return line(workPath) && line(workPath)->findChild<QLabel *>(QStringLiteral("unreadable")); }));
}

// The refused path is read first, while no question has been asked, so the count of 0 and then 1
// shows which read led to the question.
TEST(ProgramChatFiles, TheModelsFileToolsReadInTheDownloadsFolderAfterTheAnswerAndNeverAboveIt)
{
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment given = AppEnvironment::forTests(folder.path());
    given.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    // Set before the program is made. The folder's last part, "Downloads", is the name under which
    // the model addresses it and which the refusal lists.
    given.downloadsFolder = QDir(folder.path()).filePath(QStringLiteral("home/Downloads"));
    ASSERT_TRUE(QDir().mkpath(given.downloadsFolder));
    QFile note(QDir(given.downloadsFolder).filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("from the Downloads folder");
    // Closing writes out the buffered bytes; without it the tool could read an empty file.
    note.close();
    Program program(given);
    ASSERT_NE(program.model(), nullptr);
    GeneralChat::ChatFileAccess *files = GeneralChat::ChatFileAccess::of(*program.model());
    GeneralChat::LocalFileTools *tools = GeneralChat::LocalFileTools::of(*program.model());
    ASSERT_NE(files, nullptr);
    ASSERT_NE(tools, nullptr);
    // The count of questions rests on this mode: one that allows reading without asking would
    // leave it at 0.
    ASSERT_EQ(files->mode(), GeneralChat::FileAccessMode::ask);
    int questions = 0;
    QObject::connect(files, &GeneralChat::ChatFileAccess::consentChanged, [&] {
        // The person's answer, scripted: "Allow once".
        if (files->consent()) {
            // The signal also comes when a question closes, so only a change that leaves a
            // question open is counted and answered.
            ++questions;
            // Queued, so that the answer arrives once the signal's sender has returned and not in
            // the middle of its work. It needs a running event loop while the read is awaited.
            QMetaObject::invokeMethod(files, [files] { files->answer(GeneralChat::FileDecision::once); }, Qt::QueuedConnection);
        }
    });
    const auto read = [&](const char *id, const char *path) {
        return run(tools->runTool(GeneralChat::ClientToolCall{QString::fromLatin1(id), QStringLiteral("local_files_read"),
            JSONValue::Object{{QStringLiteral("path"), JSONValue(path)}}, std::nullopt, std::nullopt}));
    };

    EXPECT_EQ(read("escape", "../etc/passwd"),
        LocalToolResult::failure(QStringLiteral(
            "The model has no access to \"../etc/passwd\". Ask the person to add the folder (Add folder… in the chat). "
            "Folders it may use: Downloads.")));
    // The refusal comes before any question: the person is not asked about a path outside the
    // listed folders.
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(tools->missingFolderCalls().contains(QStringLiteral("escape")));

    EXPECT_EQ(read("note", "Downloads/note.txt"),
        LocalToolResult::success(QStringLiteral("from the Downloads folder")));
    EXPECT_EQ(questions, 1);
    // The single permission is held for the folder by its canonical path, not for the one file
    // that was read.
    EXPECT_EQ(files->onceFolders(), QSet<QString>{QFileInfo(given.downloadsFolder).canonicalFilePath()});
}

// The Access chip sits in the General tab's row of the model's browser, reads the program's stores and sets them: the
// browser's mode in the standard store, the connected services' in the model's own; an "Allow everything" answer in
// a consent sheet shows on it.
TEST(ProgramChatFiles, TheGeneralTabsBrowserRowCarriesTheAccessChipOverTheProgramsStores)
{
    ProgramOnTestFolder stand;
    const AppEnvironment &given = stand.environment;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    const std::shared_ptr<Defaults> standard = given.standardDefaults ? given.standardDefaults : given.defaults;

    program.controller().openSettingsWindow(QStringLiteral("general"));
    SettingsWindow *window = program.controller().settingsWindow();
    ASSERT_NE(window, nullptr);
    auto *row = window->tabs().widget(0)->findChild<ModelBrowserRow *>();
    ASSERT_NE(row, nullptr);
    // The row hands out its chip under a more general type; the cast gives null if another widget
    // sits there.
    auto *chip = qobject_cast<ModelBrowserModeChip *>(row->modeChip());
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(row->isAncestorOf(chip));
    EXPECT_EQ(chip->text(), QStringLiteral("Access: Ask"));

    // The menu is filled by hand because it is never opened here, and filled again before the
    // second choice so that its actions are current.
    chip->fillMenu();
    // Triggers the action of that object name among the menu's direct entries. An unknown name
    // triggers nothing, and the expectation after the call then fails.
    const auto pick = [chip](const QString &name) {
        for (QAction *action : chip->modesMenu()->actions()) {
            if (action->objectName() == name)
                action->trigger();
        }
    };
    pick(QStringLiteral("access.browser.rememberSites"));
    EXPECT_EQ(standard->string(QString::fromLatin1(kModelBrowserModeKey)), QStringLiteral("rememberSites"));
    EXPECT_EQ(chip->text(), QStringLiteral("Access: Remember sites"));
    chip->fillMenu();
    pick(QStringLiteral("access.services.allowEverything"));
    // The services' mode goes to the environment's own store, the browser's mode above to the
    // standard one; swapping the two would fail here or there.
    EXPECT_EQ(given.defaults->string(QString::fromLatin1(kServiceToolsModeKey)), QStringLiteral("allowEverything"));

    // A browser's question answered with everything elsewhere: the chip follows once the question closes.
    ChatBrowsers *browsers = ChatBrowsers::of(*program.model());
    ASSERT_NE(browsers, nullptr);
    // The mode is written straight to the store, past the chip, and the signal is then sent by
    // hand. The chip's text is checked at once, without a wait, so it has to read the store again
    // while the signal is being handled.
    storeModelBrowserMode(*standard, ModelBrowserMode::allowEverything);
    emit browsers->questionsChanged();
    EXPECT_EQ(chip->text(), QStringLiteral("Access: Allow everything"));
}
