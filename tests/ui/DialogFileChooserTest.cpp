// The program's file chooser over the file dialog: what the dialog is opened with, what each kind of panel gives
// back (what the person chose whatever its name, several files, a save name completed with its extension, a
// folder), and that a cancel, or the window going away under the dialog, gives nothing.
#include "Tessary/ui/DialogFileChooser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

using namespace tessary;

namespace {

class DialogFileChooserTest : public ::testing::Test {
protected:
    // QTemporaryDir has made its folder by the time this body runs, so the files can go straight
    // into it.
    DialogFileChooserTest()
    {
        // A window left active by an earlier test would become the dialog's parent.
        QApplication::setActiveWindow(nullptr);
        // The two spellings of the extension let the tests see that case does not matter, and
        // notes.mp4 stands for a file outside the requested type. The save test counts exactly
        // these three files, so adding one here changes its expected number.
        for (const char *name : {"a.srt", "B.SRT", "notes.mp4"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QDir(folder.path()).mkdir(QStringLiteral("Films"));
    }

    // What the last dialog was like when it opened.
    struct Opened {
        bool visible = false;
        Qt::WindowModality modality = Qt::NonModal;
        // Kept to be compared with a window the test made, and not followed as a pointer.
        QWidget *parent = nullptr;
        QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
        QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
        QFileDialog::Options options;
        QString title;
        QString acceptLabel;
        QStringList nameFilters;
        QString directory;
        // Read before the answer runs, so this holds what the dialog itself suggested and not what
        // the test then picked.
        QStringList selected;
    };

    // A chooser whose dialogs are answered on the next turn of the event loop by `answer`, after what the dialog
    // was like on opening was kept in `opened`.
    DialogFileChooser chooser(std::function<void(QFileDialog &)> answer)
    {
        // The opener keeps its own copy of `answer`, because it is called after this method has
        // returned. It also holds `this`, so a chooser must not outlive the fixture.
        return DialogFileChooser([this, answer](QFileDialog &dialog) {
            // A QPointer turns null when its dialog is destroyed, which is how the tests tell that
            // a dialog has gone without touching it.
            dialogs.append(&dialog);
            // The values are given by position, so their order must match the declaration order in
            // Opened. Each new dialog overwrites the record of the one before it.
            opened = Opened{dialog.isVisible(), dialog.windowModality(), dialog.parentWidget(), dialog.fileMode(),
                            dialog.acceptMode(), dialog.options(), dialog.windowTitle(),
                            dialog.labelText(QFileDialog::Accept), dialog.nameFilters(),
                            dialog.directory().absolutePath(), dialog.selectedFiles()};
            // The zero timer lets this callback return before the dialog is answered. With the
            // dialog as its context, the timer is dropped if the dialog is destroyed first, so the
            // captured reference is not used after that.
            QTimer::singleShot(0, &dialog, [&dialog, answer] { answer(dialog); });
        });
    }
    // The text may be a full path, a bare name that is resolved in the dialog's folder, or several
    // names in quotes.
    static std::function<void(QFileDialog &)> pick(const QString &text)
    {
        return [text](QFileDialog &dialog) {
            dialog.selectFile(text);
            // The call is virtual, so the cast only gets past the access rule: QFileDialog's own
            // accept still runs and checks the text as it would a typed name.
            static_cast<QDialog &>(dialog).accept(); // QFileDialog::accept is protected
        };
    }
    [[nodiscard]] QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
    Opened opened;
    QList<QPointer<QFileDialog>> dialogs;
};

} // namespace

TEST_F(DialogFileChooserTest, AnOpenPanelIsWindowModalOverTheActiveWindowAndGivesTheChosenFile)
{
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    // Without an active window the parent check below would have nothing to compare, so the test
    // stops here.
    ASSERT_EQ(QApplication::activeWindow(), &window);

    FileChooserRequest request;
    request.message = QStringLiteral("Choose an .srt subtitle file");
    request.prompt = QStringLiteral("Import");
    request.startFolder = folder.path();
    request.fileTypes = {QStringLiteral("srt")};
    DialogFileChooser panels = chooser(pick(path("a.srt")));
    // The answer sits on a timer, so the event loop has to turn before the chooser can finish.
    EXPECT_EQ(test::run(panels.openFile(request)), path("a.srt"));
    EXPECT_TRUE(opened.visible);
    EXPECT_EQ(opened.modality, Qt::WindowModal);
    EXPECT_EQ(opened.parent, &window);
    EXPECT_EQ(opened.fileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(opened.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(opened.title, request.message);
    // The one type "srt" becomes a label in capitals with a pattern for each spelling, so B.SRT is
    // listed too on a file system that tells case apart.
    EXPECT_EQ(opened.nameFilters, QStringList{QStringLiteral("SRT (*.srt *.SRT)")});
    EXPECT_EQ(opened.acceptLabel, QStringLiteral("Import"));
    EXPECT_EQ(opened.directory, QDir(folder.path()).absolutePath());
    // The dialog went with the answer.
    ASSERT_EQ(dialogs.size(), 1);
    // The dialog may be deleted a little after the result is delivered, hence a wait and not a
    // direct check.
    EXPECT_TRUE(test::waitUntil([this] { return dialogs.front().isNull(); }));

    // A file of another type typed in is what the person chose: it comes back, for the road to judge by its contents.
    DialogFileChooser otherType = chooser(pick(path("notes.mp4")));
    EXPECT_EQ(test::run(otherType.openFile(request)), path("notes.mp4"));
}

TEST_F(DialogFileChooserTest, SeveralFilesComeBackAsChosenWhateverTheirNames)
{
    FileChooserRequest request;
    request.startFolder = folder.path();
    request.fileTypes = {QStringLiteral("srt")};
    // Quotes around each name are how a file dialog's name field takes several files at once.
    DialogFileChooser panels = chooser(pick(QStringLiteral("\"a.srt\" \"B.SRT\"")));
    const std::optional<QStringList> chosen = test::run(panels.openFiles(request));
    ASSERT_TRUE(chosen);
    // Compared as sets, so the order in which the files come back is not part of the check.
    EXPECT_EQ(QSet<QString>(chosen->cbegin(), chosen->cend()), (QSet<QString>{path("a.srt"), path("B.SRT")}));
    EXPECT_EQ(opened.fileMode, QFileDialog::ExistingFiles);
    // The types steer only what the dialog lists.
    EXPECT_EQ(opened.nameFilters, QStringList{QStringLiteral("SRT (*.srt *.SRT)")});

    DialogFileChooser onlyOthers = chooser(pick(QStringLiteral("\"notes.mp4\"")));
    EXPECT_EQ(test::run(onlyOthers.openFiles(request)), QStringList{path("notes.mp4")});
}

TEST_F(DialogFileChooserTest, ASavePanelOffersTheSuggestedNameAndAddsTheFirstTypesExtension)
{
    FileChooserRequest request;
    request.startFolder = folder.path();
    request.suggestedName = QStringLiteral("Sea.mp4");
    request.fileTypes = {QStringLiteral("mp4"), QStringLiteral("mov")};
    // "Film" has no extension and gets the first type, mp4. "Film.mov" already has one, and
    // "Film.cut" keeps its own although cut is not among the types.
    const struct {
        const char *typed;
        const char *saved;
    } cases[] = {{"Film", "Film.mp4"}, {"Film.mov", "Film.mov"}, {"Film.cut", "Film.cut"}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.typed);
        DialogFileChooser panels = chooser(pick(QString::fromLatin1(row.typed)));
        EXPECT_EQ(test::run(panels.saveFile(request)), path(row.saved));
        // Still the suggested name, whatever the row types afterwards, because the record is made
        // on opening.
        EXPECT_EQ(opened.selected, QStringList{path("Sea.mp4")});
        EXPECT_EQ(opened.acceptMode, QFileDialog::AcceptSave);
        // Both types share a single filter, so the person sees files of either without switching
        // between entries.
        EXPECT_EQ(opened.nameFilters, QStringList{QStringLiteral("MP4, MOV (*.mp4 *.MP4 *.mov *.MOV)")});
    }
    // The three are the constructor's files. QDir::Files leaves out the Films folder, and a saved
    // name that had been created would raise the count.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 3) << "a save panel writes nothing itself";
}

// savePath is static and works on the text alone, so these paths need not exist and no dialog is
// opened.
TEST_F(DialogFileChooserTest, SavePathAddsTheExtensionOnlyToANameWithoutOne)
{
    const QStringList mp4{QStringLiteral("mp4")};
    // The rows mark the edges of the rule. A dot in a folder's name (/films.d/Sea) does not count
    // as an extension, nor does the leading dot of .hidden. With no types the name stays as it is,
    // and a type with a dot inside it is added whole.
    const struct {
        const char *chosen;
        QStringList types;
        const char *saved;
    } cases[] = {
        {"/films/Sea", mp4, "/films/Sea.mp4"},
        {"/films/Sea.mp4", mp4, "/films/Sea.mp4"},
        {"/films/Sea.mov", mp4, "/films/Sea.mov"},
        {"/films.d/Sea", mp4, "/films.d/Sea.mp4"},
        {"/films/.hidden", mp4, "/films/.hidden.mp4"},
        {"/films/Sea", {}, "/films/Sea"},
        {"/films/Sea", {QStringLiteral("editlab.json")}, "/films/Sea.editlab.json"},
    };
    for (const auto &row : cases) {
        EXPECT_EQ(DialogFileChooser::savePath(QString::fromLatin1(row.chosen), row.types), QString::fromLatin1(row.saved))
            << row.chosen;
    }
}

TEST_F(DialogFileChooserTest, AFolderPanelGivesTheFolder)
{
    FileChooserRequest request;
    request.startFolder = folder.path();
    request.canCreateFolders = true;
    DialogFileChooser panels = chooser(pick(path("Films")));
    EXPECT_EQ(test::run(panels.chooseFolder(request)), path("Films"));
    EXPECT_EQ(opened.fileMode, QFileDialog::Directory);
    EXPECT_TRUE(opened.options.testFlag(QFileDialog::ShowDirsOnly));
    // Permission to make folders shows up as the absence of ReadOnly, since that option is what
    // turns off creating them in the dialog.
    EXPECT_FALSE(opened.options.testFlag(QFileDialog::ReadOnly)) << "the person may make a folder";
}

TEST_F(DialogFileChooserTest, APanelWithoutAFolderOpensInVideosOrHomeNeverTheWorkingFolder)
{
    // A home of the test's own, with and without a Videos folder.
    QTemporaryDir home;
    // Both values are read before either is changed, so the guard below can put them back for the
    // tests that follow in the same process.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldVideos = qgetenv("XDG_VIDEOS_DIR");
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_VIDEOS_DIR");
    // A failed ASSERT returns from the test early, and the guard runs then as well. It is declared
    // after `home`, so HOME is put back before the temporary folder is removed.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        // A variable that was not set reads as empty. It is then left unset, not set to an empty
        // value.
        if (!oldVideos.isEmpty())
            qputenv("XDG_VIDEOS_DIR", oldVideos);
    });
    // If the two were the same folder, the checks below could not tell home from the working
    // folder.
    ASSERT_NE(QDir::currentPath(), home.path());
    const auto cancel = [](QFileDialog &dialog) { static_cast<QDialog &>(dialog).reject(); };
    // The same chooser opens both dialogs, so the second check also shows that the folder is
    // looked up at each opening and not remembered from the first.
    DialogFileChooser panels = chooser(cancel);
    (void)test::run(panels.openFiles(FileChooserRequest{}));
    EXPECT_EQ(opened.directory, QDir(home.path()).absolutePath()) << "no Videos folder: home";
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Videos")));
    (void)test::run(panels.openFiles(FileChooserRequest{}));
    EXPECT_EQ(opened.directory, QDir(home.path()).absoluteFilePath(QStringLiteral("Videos")));
}

TEST_F(DialogFileChooserTest, CancelOrTheWindowGoingAwayGivesNothing)
{
    FileChooserRequest request;
    request.startFolder = folder.path();
    // One chooser serves all four kinds of panel, so a cancelled dialog must leave it ready for
    // the next.
    DialogFileChooser cancelled = chooser([](QFileDialog &dialog) { dialog.reject(); });
    EXPECT_EQ(test::run(cancelled.openFile(request)), std::nullopt);
    EXPECT_EQ(test::run(cancelled.openFiles(request)), std::nullopt);
    EXPECT_EQ(test::run(cancelled.saveFile(request)), std::nullopt);
    EXPECT_EQ(test::run(cancelled.chooseFolder(request)), std::nullopt);

    // On the heap, because the answer below deletes it while the dialog is open.
    auto *window = new QWidget;
    window->show();
    QApplication::setActiveWindow(window);
    // Deleting the window deletes the dialog as its child, so neither accept nor reject is called.
    // The chooser has to notice the destruction itself, or the run below would have no result to
    // return.
    DialogFileChooser closed = chooser([window](QFileDialog &) { delete window; });
    EXPECT_EQ(test::run(closed.openFile(request)), std::nullopt);
    EXPECT_EQ(opened.parent, window);
    EXPECT_TRUE(dialogs.back().isNull());
}
