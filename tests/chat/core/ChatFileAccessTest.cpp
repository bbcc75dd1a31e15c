// The chat model's folders: the decision whether it may use one (modes, answers kept always or once, one question
// at a time), the folders in reach, adding and removing, the identity check of a folder at each use, the stored
// list and the texts of the question.
#include "Tessary/chat/core/ChatFileAccess.h"
#include "Tessary/platform/Defaults.h"

#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessary;
using namespace tessary::GeneralChat;
using tessary::test::waitUntil;

namespace {

// The keys under which the access object stores its state. The tests use them to put values in
// place beforehand and to look at what was written.
const QString alwaysKey = QString::fromLatin1(kModelFoldersAlwaysKey);
const QString modeKey = QString::fromLatin1(kModelFilesModeKey);
const QString foldersKey = QString::fromLatin1(kModelFoldersKey);

// A home folder with its Downloads folder and a work folder, in a temporary folder.
struct FolderPlaces {
    // Has to be declared first, because the paths below are built from it in order of declaration.
    // The folder is deleted with this object, so it must outlive whatever still uses the paths.
    QTemporaryDir root;
    QString home = root.filePath(QStringLiteral("home"));
    QString downloads = home + QStringLiteral("/Downloads");
    QString work = root.filePath(QStringLiteral("work"));

    FolderPlaces()
    {
        // Creates the home folder as well, since mkpath makes missing parents.
        QDir().mkpath(downloads);
        QDir().mkpath(work);
    }
    // Only builds a path; nothing is created there, so a test can also use it for something that
    // should be missing.
    [[nodiscard]] QString path(const char *name) const { return root.filePath(QString::fromUtf8(name)); }
};

struct FolderAccessFixture {
    // Shared with the access object, so stored values survive when make builds a new one over
    // them, which is how a later launch is imitated.
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<test::ScriptedFileChooser> chooser = std::make_shared<test::ScriptedFileChooser>();
    std::unique_ptr<ChatFileAccess> files;

    explicit FolderAccessFixture(const FolderPlaces &places) { make(places.downloads, places.home); }
    // Replaces the access object but keeps the defaults and the chooser. Tests call it again after
    // storing values by hand or changing the Downloads path.
    void make(const QString &downloads, const QString &home)
    {
        files = std::make_unique<ChatFileAccess>(defaults, chooser, downloads, home);
    }
    // A key that was not stored gives an empty list, so this alone does not tell missing from
    // empty.
    [[nodiscard]] QStringList always() const { return defaults->value(alwaysKey).toStringList(); }
};

// A call of mayUse that runs on while the test answers; `result` is set when it ends.
struct FolderAsking {
    // Must stay declared before the task. The task starts during construction and may set the
    // result at once; in the other order, initialising the result afterwards would wipe it.
    std::optional<bool> result;
    QCoro::Task<> task;

    // QCoro tasks run at once up to their first suspension, so when the constructor returns the
    // question is already up or the result is already set. The tests rely on this when they look
    // at consent() or call answer() straight away.
    FolderAsking(ChatFileAccess &files, const ModelFolder &folder, const QString &what = QStringLiteral("a.txt"),
        bool reading = true)
        : task(record(files.mayUse(folder, what, reading), result))
    {
    }
    // Tests wait here before they read the result, so they do not depend on answer() resuming the
    // coroutine within the same call.
    bool finished() { return waitUntil([this] { return result.has_value(); }); }

private:
    // Takes the task by value so that the coroutine frame owns it while it is suspended. The
    // result is a reference into the FolderAsking object, which therefore has to stay in place
    // until the call has ended.
    static QCoro::Task<> record(QCoro::Task<bool> asking, std::optional<bool> &result)
    {
        result = co_await asking;
    }
};

QStringList paths(const std::vector<ModelFolder> &folders)
{
    QStringList list;
    for (const ModelFolder &folder : folders)
        list << folder.path;
    return list;
}

// Compares paths as exact text, so the caller must spell the path the way the list does. If none
// matches, it returns a stand-alone entry named "missing" without an identity instead of failing
// here.
ModelFolder folderAt(const ChatFileAccess &files, const QString &path)
{
    for (const ModelFolder &folder : files.folders()) {
        if (folder.path == path)
            return folder;
    }
    return ModelFolder{QStringLiteral("missing"), path, {}};
}

} // namespace

TEST(ChatFileAccess, ModesAndAnswersDecideWhetherTheModelMayUseAFolder)
{
    // The two After fields are checked against the stored list and onceFolders() separately,
    // because one answer can end up in either depending on the mode.
    struct Case {
        const char *label;
        const char *mode; // stored raw value; null: none stored
        bool storedAlways;
        bool allowedOnceBefore;
        std::optional<FileDecision> answer; // none: no question is expected
        bool allowed;
        bool alwaysAfter;
        bool onceAfter;
    };
    using enum FileDecision;
    // The mode decides first: noFiles refuses a folder although it is stored as allowed, and
    // leaves that entry alone. In ask mode "once" goes to the temporary list, while in
    // rememberFolders the same answer is stored for good. The answer "everything" changes the mode
    // and adds the folder to neither list.
    const Case cases[] = {
        {"no files refuses even a folder allowed always", "noFiles", true, false, std::nullopt, false, true, false},
        {"allow everything asks nothing", "allowEverything", false, false, std::nullopt, true, false, false},
        {"ask: allowed always", "ask", true, false, std::nullopt, true, true, false},
        {"ask: allowed once before", "ask", false, true, std::nullopt, true, false, true},
        {"remember folders: allowed always", "rememberFolders", true, false, std::nullopt, true, true, false},
        {"no stored mode asks; once is kept until the next message", nullptr, false, false, once, true, false, true},
        {"an unknown mode asks like ask", "everything", false, false, once, true, false, true},
        {"ask: always is stored", "ask", false, false, always, true, true, false},
        {"remember folders: once is stored for good", "rememberFolders", false, false, once, true, true, false},
        {"remember folders: always", "rememberFolders", false, false, always, true, true, false},
        {"ask: everything", "ask", false, false, everything, true, false, false},
        {"ask: don't allow", "ask", false, false, deny, false, false, false},
        {"remember folders: don't allow", "rememberFolders", false, false, deny, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Every row gets its own folders and settings, so no answer carries over to the next row.
        const FolderPlaces places;
        FolderAccessFixture access(places);
        ChatFileAccess &files = *access.files;
        ASSERT_TRUE(files.add(places.work));
        const ModelFolder work = folderAt(files, places.work);
        // Another folder allowed always: the list stays sorted and without repeats.
        const QString other = QStringLiteral("/elsewhere");
        QStringList storedAlways{other};
        if (c.storedAlways)
            storedAlways << places.work;
        std::sort(storedAlways.begin(), storedAlways.end());
        access.defaults->setValue(alwaysKey, storedAlways);
        // The earlier answer is given before the row's mode is stored, while the object still asks
        // by default. Under rememberFolders the same answer would land in the stored list instead.
        if (c.allowedOnceBefore) {
            FolderAsking first(files, work);
            files.answer(once);
            ASSERT_TRUE(first.finished());
        }
        // Written after the access object was made, so the row passes only if the mode is read at
        // the time of the call.
        if (c.mode)
            access.defaults->setValue(modeKey, QString::fromLatin1(c.mode));

        FolderAsking asking(files, work, QStringLiteral("Invoices/march.pdf"), true);
        if (c.answer) {
            // No waiting is needed: the call has already run up to its question.
            ASSERT_TRUE(files.consent().has_value());
            EXPECT_EQ(files.consent()->what, QStringLiteral("Invoices/march.pdf"));
            EXPECT_EQ(files.consent()->folder, QStringLiteral("work"));
            EXPECT_TRUE(files.consent()->reading);
            files.answer(*c.answer);
            // The question disappears with the answer itself, before the waiting call is known to
            // have finished, so it cannot be answered twice.
            EXPECT_FALSE(files.consent().has_value());
        } else {
            EXPECT_FALSE(files.consent().has_value());
        }
        ASSERT_TRUE(asking.finished());
        EXPECT_EQ(*asking.result, c.allowed);
        // The other folder must survive every row. The expectation is sorted because the temporary
        // path may come before or after "/elsewhere".
        QStringList expectedAlways{other};
        if (c.alwaysAfter)
            expectedAlways = QStringList{other, places.work};
        std::sort(expectedAlways.begin(), expectedAlways.end());
        EXPECT_EQ(access.always(), expectedAlways);
        EXPECT_EQ(files.onceFolders().contains(places.work), c.onceAfter);
        // A row without an answer compares unequal here, so the stored mode is checked just for
        // the answer that changes it.
        if (c.answer == everything) {
            EXPECT_EQ(access.defaults->string(modeKey), QStringLiteral("allowEverything"));
        }
    }
}

TEST(ChatFileAccess, OnceLastsUntilTheNextMessageAndANewQuestionRefusesTheWaitingOne)
{
    const FolderPlaces places;
    FolderAccessFixture access(places);
    ChatFileAccess &files = *access.files;
    const ModelFolder downloads = folderAt(files, files.downloadsPath());
    ASSERT_EQ(downloads.name, QStringLiteral("Downloads"));

    // The Downloads folder can be asked about without having been added.
    FolderAsking first(files, downloads);
    files.answer(FileDecision::once);
    ASSERT_TRUE(first.finished());
    EXPECT_TRUE(*first.result);
    // Further calls of this answer go through without a question.
    FolderAsking again(files, downloads);
    ASSERT_TRUE(again.finished());
    EXPECT_TRUE(*again.result);
    // The next message asks again.
    files.clearOnceFolders();
    FolderAsking older(files, downloads, QStringLiteral("old.txt"));
    ASSERT_TRUE(files.consent().has_value());
    // Kept to show that the later question is a new one, and not the old one with its text
    // replaced.
    const QUuid olderID = files.consent()->id;
    FolderAsking newer(files, downloads, QStringLiteral("new.txt"), false);
    // Nobody answered the older question: the newer one ended it with a refusal. Otherwise its
    // call would wait for an answer that can no longer be given.
    ASSERT_TRUE(older.finished());
    EXPECT_FALSE(*older.result);
    ASSERT_TRUE(files.consent().has_value());
    EXPECT_NE(files.consent()->id, olderID);
    EXPECT_EQ(files.consent()->what, QStringLiteral("new.txt"));
    EXPECT_FALSE(files.consent()->reading);
    // The refusal must reach the older call alone; the newer one is still waiting.
    EXPECT_FALSE(newer.result.has_value());

    // The turn ends (or the screen goes): the waiting question is refused and nothing is kept.
    files.denyWaitingQuestion();
    ASSERT_TRUE(newer.finished());
    EXPECT_FALSE(*newer.result);
    EXPECT_FALSE(files.consent().has_value());
    // A refusal leaves no trace in either list, so the same folder is asked about again next time.
    EXPECT_TRUE(files.onceFolders().isEmpty());
    EXPECT_TRUE(access.always().isEmpty());

    // The access object going away refuses what still waits.
    FolderAsking orphan(files, downloads);
    // The object is destroyed while the call is suspended. The call still has to end, with a
    // refusal, or its caller would hang.
    access.files.reset();
    ASSERT_TRUE(orphan.finished());
    EXPECT_FALSE(*orphan.result);
}

TEST(ChatFileAccess, AddingKeepsOneEntryPerFolderAndRemovingForgetsItsAlways)
{
    const FolderPlaces places;
    FolderAccessFixture access(places);
    ChatFileAccess &files = *access.files;
    int changes = 0;
    // Connected through the base class signal, so it counts what any listener of ModelFileAccess
    // would hear.
    QObject::connect(&files, &ModelFileAccess::foldersChanged, [&changes] { ++changes; });
    // The list holds canonical paths, and the temporary folder itself may lie behind a link, so
    // the expected paths are resolved as well.
    const QString downloads = QFileInfo(places.downloads).canonicalFilePath();
    const QString work = QFileInfo(places.work).canonicalFilePath();
    const QString other = places.path("other");
    QDir().mkpath(other);

    // Downloads is listed from the start although nobody added it.
    EXPECT_EQ(paths(files.folders()), QStringList{downloads});
    ASSERT_TRUE(files.add(places.work));
    ASSERT_TRUE(files.add(other));
    // Added again (its path written another way): one entry, at the end, with the identity it has now.
    ASSERT_TRUE(files.add(places.work + QStringLiteral("/./")));
    // The Downloads folder added through the panel is not listed twice.
    ASSERT_TRUE(files.add(places.downloads));
    // Downloads stays first. Adding the work folder again moved it behind "other" instead of
    // giving it a second line.
    EXPECT_EQ(paths(files.folders()), (QStringList{downloads, other, work}));
    EXPECT_EQ(files.folders()[2].name, QStringLiteral("work"));
    EXPECT_FALSE(files.folders()[2].bookmark.isEmpty());
    // The added list does contain Downloads, so it has three entries, and the visible list also
    // has three because the two Downloads entries are shown as one.
    EXPECT_EQ(files.added().size(), 3u);
    // All four successful additions are announced, including the repeated one, since it renews the
    // identity and changes the order.
    EXPECT_EQ(changes, 4);

    // Kept across launches.
    FolderAccessFixture reopened(places);
    // The constructor has already built an object on its own empty settings. Swapping the settings
    // is not enough; make must run again to build one that reads them.
    reopened.defaults = access.defaults;
    reopened.make(places.downloads, places.home);
    EXPECT_EQ(reopened.files->added(), files.added());

    // Remembering the work folder twice leaves one entry, and the list comes out sorted rather
    // than in the order of the calls.
    files.remember(work);
    files.remember(downloads);
    files.remember(work);
    EXPECT_EQ(access.always(), (QStringList{downloads, work}));
    // Removing a folder also takes back its standing permission; otherwise adding it later would
    // let the model in without a question.
    files.removeFolder(folderAt(files, work));
    EXPECT_EQ(paths(files.folders()), (QStringList{downloads, other}));
    EXPECT_EQ(access.always(), QStringList{downloads});
    EXPECT_EQ(readModelFolders(access.defaults->value(foldersKey))->size(), 2u);
    files.forgetAlways(downloads);
    EXPECT_EQ(access.always(), QStringList());
    // Forgetting the last entry stores an empty list instead of deleting the key.
    EXPECT_TRUE(access.defaults->contains(alwaysKey));

    // Not folders: nothing is added.
    QFile file(places.path("note.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Opening a FIFO for reading normally blocks until someone writes to it, so this also shows
    // that the refusal comes without hanging.
    ASSERT_EQ(::mkfifo(QFile::encodeName(places.path("pipe")).constData(), 0600), 0);
    for (const QString &notAFolder : QStringList{file.fileName(), places.path("pipe"), QStringLiteral("/dev/null"),
             places.path("missing")}) {
        SCOPED_TRACE(notAFolder.toStdString());
        EXPECT_FALSE(files.add(notAFolder));
    }
    EXPECT_EQ(paths(files.folders()), (QStringList{downloads, other}));
}

TEST(ChatFileAccess, TheDownloadsFolderIsInReachOnlyWhenItIsAFolderOtherThanHomeOrTheRoot)
{
    const FolderPlaces places;
    const QString home = QFileInfo(places.home).canonicalFilePath();
    // A link whose text does not look like the home folder although it leads there, so comparing
    // the spelled paths would not be enough.
    const QString linkToHome = places.path("linkToHome");
    ASSERT_TRUE(QFile::link(places.home, linkToHome));
    const QString linkToDownloads = places.path("linkToDownloads");
    ASSERT_TRUE(QFile::link(places.downloads, linkToDownloads));
    QFile file(places.path("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_EQ(downloadsInReach(places.downloads, places.home), QFileInfo(places.downloads).canonicalFilePath());
    // A Downloads folder that is a link is taken where it leads.
    EXPECT_EQ(downloadsInReach(linkToDownloads, places.home), QFileInfo(places.downloads).canonicalFilePath());
    // Downloads is in reach without being chosen, so one that resolves to the home folder or the
    // root would open far more than was meant. The home folder is tried plainly, with a trailing
    // slash and through a link; the missing path, the file and the empty path are no folders at
    // all.
    for (const QString &downloads : QStringList{places.home, places.home + QStringLiteral("/"), linkToHome, QStringLiteral("/"),
             places.path("missing"), file.fileName(), QString()}) {
        SCOPED_TRACE(downloads.toStdString());
        EXPECT_EQ(downloadsInReach(downloads, places.home), std::nullopt);
    }

    // Through the access object: no Downloads line, and nothing to open in its place.
    FolderAccessFixture access(places);
    access.make(home, home);
    EXPECT_TRUE(access.files->folders().empty());
    EXPECT_TRUE(access.files->downloadsPath().isEmpty());
    // An entry made up by hand with the name Downloads does not open, because the folder has to be
    // in the list.
    EXPECT_EQ(access.files->open(ModelFolder{QStringLiteral("Downloads"), home, {}}), std::nullopt);
    access.make(places.path("missing"), places.home);
    EXPECT_TRUE(access.files->folders().empty());
}

TEST(ChatFileAccess, AFolderThatIsNoLongerTheOneChosenIsUnreadableUntilAddedAgain)
{
    // The change receives the canonical path of the work folder and alters what is found there
    // after the folder was chosen.
    struct Case {
        const char *label;
        std::function<void(const FolderPlaces &, const QString &)> change;
    };
    // Used by several cases to clear the path while the chosen folder lives on elsewhere. An
    // ASSERT in here leaves just the lambda, not the whole test.
    const auto moveAway = [](const FolderPlaces &places, const QString &folder) {
        ASSERT_TRUE(QDir().rename(folder, places.path("moved")));
    };
    const Case cases[] = {
        {"unchanged", [](const FolderPlaces &, const QString &) {}},
        {"deleted and made again",
            [](const FolderPlaces &places, const QString &folder) {
                // Made while the first still exists, so that it cannot get the same inode.
                ASSERT_TRUE(QDir().mkpath(places.path("fresh")));
                ASSERT_TRUE(QDir(folder).removeRecursively());
                ASSERT_TRUE(QDir().rename(places.path("fresh"), folder));
            }},
        {"deleted and made again at once (the inode number may come back)",
            [](const FolderPlaces &, const QString &folder) {
                ASSERT_TRUE(QDir(folder).removeRecursively());
                ASSERT_TRUE(QDir().mkpath(folder));
            }},
        {"renamed away", moveAway},
        {"replaced by a link to another folder",
            [moveAway](const FolderPlaces &places, const QString &folder) {
                moveAway(places, folder);
                ASSERT_TRUE(QFile::link(places.downloads, folder));
            }},
        {"replaced by a link to itself moved",
            [moveAway](const FolderPlaces &places, const QString &folder) {
                moveAway(places, folder);
                // The link leads to the very folder that was chosen, so its identity still
                // matches. It must be refused all the same, because a link now stands at the path.
                ASSERT_TRUE(QFile::link(places.path("moved"), folder));
            }},
        {"replaced by a FIFO",
            [moveAway](const FolderPlaces &places, const QString &folder) {
                moveAway(places, folder);
                ASSERT_EQ(::mkfifo(QFile::encodeName(folder).constData(), 0600), 0);
            }},
        {"replaced by a link to a device",
            [moveAway](const FolderPlaces &places, const QString &folder) {
                moveAway(places, folder);
                ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), folder));
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const FolderPlaces places;
        FolderAccessFixture access(places);
        ChatFileAccess &files = *access.files;
        const QString work = QFileInfo(places.work).canonicalFilePath();
        ASSERT_TRUE(files.add(work));
        // Taken before the change, so it carries the identity recorded when the folder was added.
        const ModelFolder chosen = folderAt(files, work);
        int changes = 0;
        QObject::connect(&files, &ModelFileAccess::foldersChanged, [&changes] { ++changes; });

        // Identities only: a descriptor held open would keep the old inode from being reused.
        const auto identityNow = [&work]() -> std::optional<FolderIdentity> {
            // The opened folder is closed again when the lambda returns, and only its identity
            // leaves.
            const std::optional<OpenedFolder> opened = OpenedFolder::open(work);
            return opened ? std::optional<FolderIdentity>(opened->identity()) : std::nullopt;
        };
        const std::optional<FolderIdentity> before = identityNow();
        c.change(places, work);
        // Compares the text of the label; comparing the two char pointers directly would depend on
        // how the literals are placed.
        const bool unchanged = std::string_view(c.label) == "unchanged";
        // Without birth times a reused inode number cannot be told from the old folder.
        const std::optional<FolderIdentity> after = identityNow();
        if (!unchanged && before && after && !before->birth && after->inode == before->inode)
            continue;
        // Asked before the folder is opened, so the check has to find the difference on its own
        // and not from an earlier failed open.
        EXPECT_EQ(files.isUnreadable(chosen), !unchanged);
        const std::optional<OpenedFolder> opened = files.open(chosen);
        EXPECT_EQ(opened.has_value(), unchanged);
        // The settings hear of it once.
        EXPECT_EQ(changes, unchanged ? 0 : 1);
        // The second attempt fails in the same way but must not announce again, or a settings view
        // that reloads on the signal could keep triggering itself.
        EXPECT_EQ(files.open(chosen).has_value(), unchanged);
        EXPECT_EQ(changes, unchanged ? 0 : 1);
        if (unchanged)
            continue;
        // Still listed (the settings flag it), read again only once added again.
        EXPECT_EQ(paths(files.folders()).contains(work), true);
        // True where a real folder stands at the path again, as in the two cases that remake it.
        // Adding it then records the new identity and makes it readable.
        if (QFileInfo(work).isDir() && !QFileInfo(work).isSymLink()) {
            ASSERT_TRUE(files.add(work));
            EXPECT_FALSE(files.isUnreadable(folderAt(files, work)));
            EXPECT_TRUE(files.open(folderAt(files, work)).has_value());
        } else {
            // Here the path is missing, a link or a FIFO. The add call does not follow a link at
            // the path itself, even when it leads to a folder.
            EXPECT_FALSE(files.add(work));
        }
    }

    // A folder without an identity record (stored by hand) is never read; nor is one no longer listed.
    const FolderPlaces places;
    FolderAccessFixture access(places);
    // The empty third field is the missing identity. The value is stored first and make follows,
    // so that the new object reads it.
    access.defaults->setValue(foldersKey, modelFoldersJSON({ModelFolder{QStringLiteral("work"), places.work, {}}}));
    access.make(places.downloads, places.home);
    EXPECT_TRUE(access.files->isUnreadable(folderAt(*access.files, places.work)));
    EXPECT_EQ(access.files->open(ModelFolder{QStringLiteral("other"), places.path("other"), {}}), std::nullopt);
}

TEST(ChatFileAccess, TheFolderPanelAsksAgainBeforeTheHomeFolderOrTheRoot)
{
    const FolderPlaces places;
    FolderAccessFixture access(places);
    ChatFileAccess &files = *access.files;
    QStringList asked;
    bool agree = false;
    // Notes each question and answers with the current value of agree, so the test can change its
    // mind between two calls. Both variables are captured by reference and must outlive the
    // callback.
    files.confirmWideFolder = [&asked, &agree](QString message) -> QCoro::Task<bool> {
        asked << message;
        co_return agree;
    };
    const QString link = places.path("linkToWork");
    ASSERT_TRUE(QFile::link(places.work, link));
    // One answer for each chooseFolder call, in this order: cancelled, home refused, home agreed
    // to, the root, a link and a device.
    access.chooser->answers = {std::nullopt, places.home, places.home, QStringLiteral("/"), link,
        QStringLiteral("/dev/null")};

    // Cancelled.
    EXPECT_FALSE(test::run(files.chooseFolder()));
    ASSERT_EQ(access.chooser->requests.size(), 1);
    EXPECT_EQ(access.chooser->requests[0].prompt, QStringLiteral("Give access"));
    EXPECT_EQ(access.chooser->requests[0].message,
        QStringLiteral("The chat model may list, read and search this folder. It never changes or deletes anything."));
    // The home folder: asked again, refused, then agreed to.
    EXPECT_FALSE(test::run(files.chooseFolder()));
    // The cancelled panel asked nothing, so this is the first question.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("This gives the model every file in your home folder.")));
    agree = true;
    EXPECT_TRUE(test::run(files.chooseFolder()));
    EXPECT_TRUE(paths(files.folders()).contains(QFileInfo(places.home).canonicalFilePath()));
    // The root: asked in its own words.
    EXPECT_TRUE(test::run(files.chooseFolder()));
    // Home was asked about twice and the root once. Agreeing to the home folder earlier does not
    // cover the root.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_TRUE(asked[2].startsWith(QStringLiteral("This gives the model every file on this computer.")));
    // The root has no last path part to use as a name, so it is shown by its path.
    EXPECT_EQ(files.added().back().name, QStringLiteral("/"));
    // A link chosen gives the folder it leads to; a device gives nothing.
    EXPECT_TRUE(test::run(files.chooseFolder()));
    EXPECT_EQ(files.added().back().path, QFileInfo(places.work).canonicalFilePath());
    EXPECT_FALSE(test::run(files.chooseFolder()));
    // Neither the link nor the device brought up the wide folder question, so the count is still
    // three.
    EXPECT_EQ(asked.size(), 3);

    // Without anyone to ask, a wide folder is never added.
    files.confirmWideFolder = {};
    // Removed first, so that its absence at the end proves the refusal and not merely a missing
    // second entry.
    files.removeFolder(folderAt(files, QStringLiteral("/")));
    access.chooser->answers = {QStringLiteral("/")};
    EXPECT_FALSE(test::run(files.chooseFolder()));
    EXPECT_FALSE(paths(files.folders()).contains(QStringLiteral("/")));
}

TEST(ChatFileAccess, StoredListAndModeAreReadStrictlyAndAnUnreadableListIsKeptAside)
{
    // A bookmark is the JSON form of a folder's identity, stored as base64 inside the list.
    const QByteArray bookmark = FolderIdentity{1, 2, FolderIdentity::Kind::Folder, 1000}.toJSON();
    const std::vector<ModelFolder> folders{{QStringLiteral("a"), QStringLiteral("/x/a"), bookmark},
        {QStringLiteral("b"), QStringLiteral("/x/b"), {}}};
    const QByteArray stored = modelFoldersJSON(folders);
    // The stored form is pinned byte for byte: compact, with the keys in alphabetical order, and
    // without a bookmark key for the folder that has none.
    EXPECT_EQ(stored, QByteArray(R"([{"bookmark":")") + bookmark.toBase64()
            + R"(","name":"a","path":"/x/a"},{"name":"b","path":"/x/b"}])");
    EXPECT_EQ(readModelFolders(stored), folders);
    // The same list is accepted as bytes and as text.
    EXPECT_EQ(readModelFolders(QString::fromUtf8(stored)), folders);
    // Nothing stored is a valid empty list, while an unreadable value gives no list at all. The
    // difference decides whether an old value has to be kept aside.
    EXPECT_EQ(readModelFolders(QVariant()), std::vector<ModelFolder>{});
    // Paths come back standardized.
    EXPECT_EQ(readModelFolders(QByteArray(R"([{"name":"b","path":"/x/a/../b//"}])"))->front().path,
        QStringLiteral("/x/b"));
    // One bad entry makes the whole list unreadable. Skipping it instead would drop a folder for
    // good at the next write, without anyone noticing.
    for (const char *unreadable : {"", "{}", "not json", R"([1])", R"([{"path":"/x"}])", R"([{"name":"x"}])",
             R"([{"name":"x","path":"x/relative"}])", R"([{"name":"x","path":7}])",
             R"([{"name":"x","path":"/x","bookmark":"*not base64*"}])", R"([{"name":"x","path":"/x","bookmark":3}])"}) {
        SCOPED_TRACE(unreadable);
        EXPECT_EQ(readModelFolders(QByteArray(unreadable)), std::nullopt);
    }
    EXPECT_EQ(readModelFolders(QVariant(42)), std::nullopt);

    const FolderPlaces places;
    FolderAccessFixture access(places);
    // JSON that breaks off in the middle, put in place before the access object is made.
    access.defaults->setValue(foldersKey, QByteArray("[{\"name\":"));
    access.defaults->setValue(modeKey, QStringLiteral("sometimes"));
    access.make(places.downloads, places.home);
    EXPECT_TRUE(access.files->added().empty());
    // An unknown stored mode falls back to asking, which neither opens the folders nor shuts them
    // off.
    EXPECT_EQ(access.files->mode(), FileAccessMode::ask);
    // Nothing is written until the list changes; then the unreadable value is kept aside first.
    EXPECT_FALSE(access.defaults->contains(QString::fromLatin1(kModelFoldersUnreadableKey)));
    // The first change to the list, and so the first write, which would overwrite the broken
    // value.
    ASSERT_TRUE(access.files->add(places.work));
    EXPECT_EQ(access.defaults->value(QString::fromLatin1(kModelFoldersUnreadableKey)), QByteArray("[{\"name\":"));
    EXPECT_EQ(readModelFolders(access.defaults->value(foldersKey))->size(), 1u);

    // The mode is stored behind the object's back and read without rebuilding it, so each pass
    // also shows that it is not cached.
    for (const FileAccessMode mode : kAllFileAccessModes) {
        access.defaults->setValue(modeKey, fileAccessModeRawValue(mode));
        EXPECT_EQ(access.files->mode(), mode);
    }
    // Raw values match by exact case, so a capital letter makes the value unknown.
    EXPECT_EQ(fileAccessModeFromRawValue(QStringLiteral("Ask")), std::nullopt);
    EXPECT_EQ(fileAccessModeTitle(FileAccessMode::rememberFolders), QStringLiteral("Remember folders"));
    EXPECT_EQ(fileAccessModeSummary(FileAccessMode::noFiles),
        QStringLiteral("The chat model does not see files on this computer"));
}

TEST(ChatFileAccess, TheQuestionShowsWhatWasAskedForCleanedAndShortened)
{
    // This character turns the display direction of what follows: "report", the override and
    // "fdp.exe" would appear as "reportexe.pdf" and hide the real ending.
    const QString rightToLeftOverride = QString(QChar(0x202E));
    struct Case {
        QString what;
        QString shown;
    };
    const QString longName = QString(60, u'a') + QString(60, u'b');
    // A character outside the basic plane (two UTF-16 units) where the cut falls stays whole.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // The cut after 39 units would fall between the two halves of the emoji. It is dropped whole,
    // so the result has 38 + 1 + 40 = 79 units instead of 80.
    const QString longWithEmoji = QString(38, u'c') + emoji + QString(80, u'd');
    // Line breaks, tabs and direction marks are removed without leaving a space, so the third row
    // gives "abcde". The 120 letters of the long name become 39 in front, the ellipsis and 40 at
    // the end, exactly 80, which keeps the file ending in view.
    const Case cases[] = {
        {QStringLiteral("Invoices/march.pdf"), QStringLiteral("Invoices/march.pdf")},
        {QStringLiteral("report") + rightToLeftOverride + QStringLiteral("fdp.exe"), QStringLiteral("reportfdp.exe")},
        {QStringLiteral(" a\nb\tc\u2028d\u2066e\u200F "), QStringLiteral("abcde")},
        {longName, QString(39, u'a') + QStringLiteral("…") + QString(40, u'b')},
        {longWithEmoji, QString(38, u'c') + QStringLiteral("…") + QString(40, u'd')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        EXPECT_EQ(consentSubject(c.what), c.shown);
        EXPECT_LE(consentSubject(c.what).size(), 80);
    }

    const FileConsent reading{QUuid::createUuid(), QStringLiteral("Invoices/march.pdf"), QStringLiteral("Downloads"), true};
    EXPECT_EQ(fileConsentTitle(reading), QStringLiteral("Allow Vemaris's model to read “Invoices/march.pdf”?"));
    // A copy that differs in one flag, so the changed verb in the title can come from nothing
    // else.
    FileConsent listing = reading;
    listing.reading = false;
    EXPECT_EQ(fileConsentTitle(listing), QStringLiteral("Allow Vemaris's model to list “Invoices/march.pdf”?"));
    EXPECT_EQ(fileConsentDetail(reading), QStringLiteral("In Downloads. It only reads; it never changes or deletes "
                                                         "files. Allow once covers this folder until this answer ends."));
}
