/*
 * Checks saving media to a place the user picks, from the save panel through the transfer to
 * showing the file in its folder. A scripted chooser stands in for the panel, QAService for the
 * media host, and a fake object on a private session bus for the file manager. saveWithPanel asks
 * the chooser first, then downloads, and reports through progress, saved and error, with the
 * changed signal in between. The tests watch that state, the request log and the files left in a
 * temporary folder. The last test uses real host names to follow the move from one candidate
 * address to the next.
 */
#include "Tessary/media/MediaDownload.h"
#include "tests/media/support/FakeFileManager.h"
#include "tests/media/support/MediaHostsNetworkNamespace.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/support/ListedPackages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTemporaryDir>

using namespace tessary;
using tessary::test::MediaHostsNetworkNamespace;
using tessary::test::QAService;

namespace {

// Returns void because ASSERT_TRUE can be used only in such functions. The file is flushed and
// closed when it goes out of scope.
void writeDownloadFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The chooser, the network manager and the list of opened folders belong to the fixture, so a test
// can look at them after handing settings to a download.
class MediaDownloadService : public ::testing::Test {
protected:
    void SetUp() override { m_service.reset(); }

    // Settings whose save panel answers with `chosen` (none: cancelled) and keeps what it was asked.
    MediaDownload::Settings settings(std::optional<QString> chosen)
    {
        MediaDownload::Settings made;
        made.media.storage = ContentStorage::service();
        made.media.interfaceLanguage = [] { return QStringLiteral("en"); };
        made.network = &m_network;
        // There is one chooser per test, so calling settings again also changes the answer for
        // downloads made earlier.
        m_chooser->standing = std::move(chosen);
        made.chooser = m_chooser;
        // No connection was made under this name, so it is a disconnected one. Asking for a file
        // manager fails there, and the folder opener below is used, whatever desktop the test runs
        // on.
        made.bus = QDBusConnection(QStringLiteral("no bus"));
        made.openFolder = [this](const QUrl &folder) {
            m_opened << folder;
            return true;
        };
        return made;
    }
    // Stores the body and returns the address it is served at, so a test needs one call to set up
    // a source.
    [[nodiscard]] QUrl object(const QString &key, const QByteArray &body) const
    {
        m_service.controlRequest("PUT", QStringLiteral("/__media/objects/") + key, body);
        return m_service.httpBase().resolved(QUrl(QStringLiteral("/media/") + key));
    }
    void rule(const QJsonObject &rule) const
    {
        m_service.controlRequest("POST", QStringLiteral("/__media/rules"),
                                 QJsonDocument(rule).toJson(QJsonDocument::Compact));
    }

    QAService m_service;
    QNetworkAccessManager m_network;
    QTemporaryDir m_folder;
    // Shared with the settings, so the requests can still be read while a download holds the
    // chooser.
    std::shared_ptr<test::ScriptedFileChooser> m_chooser = std::make_shared<test::ScriptedFileChooser>();
    QList<QUrl> m_opened;
};

TEST(MediaDownloadNames, SuggestedFileNames)
{
    struct Case {
        QString title;
        QString extension;
        QString name;
    };
    // One character more than the longest title that is kept.
    const QString long121 = QString(121, u'a');
    // Each forbidden character becomes one space, so two slashes leave two spaces; spaces at the
    // ends are trimmed, and a title with nothing left gets a fixed name. Titles are cut at 120
    // characters as a reader counts them: after 119 letters the thumb with its skin tone, four
    // UTF-16 units, is the 120th and stays whole, and the x is dropped. An empty extension still
    // leaves the dot.
    for (const Case &row : {Case{QStringLiteral("My film"), QStringLiteral("mp4"), QStringLiteral("My film.mp4")},
                            Case{QStringLiteral("a/b\\c:d?e%f*g|h\"i<j>k"), QStringLiteral("mp3"),
                                 QStringLiteral("a b c d e f g h i j k.mp3")},
                            Case{QStringLiteral("a//b"), QStringLiteral("mp4"), QStringLiteral("a  b.mp4")},
                            Case{QStringLiteral(" /night: "), QStringLiteral("mp4"), QStringLiteral("night.mp4")},
                            Case{QString(), QStringLiteral("mp4"), QStringLiteral("Vemaris.mp4")},
                            Case{QStringLiteral(" / ? * "), QStringLiteral("mp3"), QStringLiteral("Vemaris.mp3")},
                            Case{QStringLiteral("Track"), QString(), QStringLiteral("Track.")},
                            Case{long121, QStringLiteral("mp4"), QString(120, u'a') + QStringLiteral(".mp4")},
                            Case{QString(119, u'b') + QStringLiteral("👍🏽x"), QStringLiteral("mp4"),
                                 QString(119, u'b') + QStringLiteral("👍🏽.mp4")}})
        EXPECT_EQ(suggestedFileName(row.title, row.extension), row.name) << row.title.toStdString();

    struct Percent {
        double fraction;
        const char *text;
    };
    // Halves go up: 0.005 is 0.5 % and shows 1%, 0.125 is 12.5 % and shows 13%. Rounding halves to
    // the even number would give 0 and 12. 0.994 must stay at 99%, so 100% is not shown for a
    // transfer that far from its end.
    for (const Percent row : {Percent{0, "0%"}, Percent{0.005, "1%"}, Percent{0.125, "13%"}, Percent{0.994, "99%"},
                              Percent{1, "100%"}})
        EXPECT_EQ(DownloadFileButton::percentText(row.fraction), QString::fromLatin1(row.text)) << row.fraction;
    EXPECT_EQ(MediaDownload::fraction(50, 100), 0.5);
    // Qt gives -1 for a total it does not know; that has to read as no progress rather than as a
    // negative fraction.
    EXPECT_EQ(MediaDownload::fraction(50, -1), 0);
    EXPECT_EQ(MediaDownload::fraction(150, 100), 1) << "clamped";
}

TEST_F(MediaDownloadService, CancelledPanelChangesNothing)
{
    const QUrl source = object(QStringLiteral("u/film.mp4"), "FILM");
    // No chosen path stands for a cancelled panel.
    MediaDownload download(settings(std::nullopt));
    int changes = 0;
    QObject::connect(&download, &MediaDownload::changed, [&changes] { ++changes; });
    test::run(download.saveWithPanel(source, QStringLiteral("Film.mp4")));
    // Stops the test if no panel was opened, since the next lines read the first request.
    ASSERT_EQ(m_chooser->count(test::ScriptedFileChooser::Panel::save), 1);
    EXPECT_EQ(m_chooser->requests[0].suggestedName, QStringLiteral("Film.mp4"));
    // The type offered in the panel comes from the extension of the suggested name.
    EXPECT_EQ(m_chooser->requests[0].fileTypes, QStringList{QStringLiteral("mp4")});
    // Cancelling sends no signal at all, so a view bound to the download does not flicker. The
    // checks below show the same for its state, and the log shows the source was not touched.
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(download.progress());
    EXPECT_FALSE(download.saved());
    EXPECT_FALSE(download.error());
    EXPECT_EQ(m_service.log(0, QStringLiteral("/media/u/film.mp4")).size(), 0);
}

TEST_F(MediaDownloadService, ASecondSaveWhileThePanelIsOpenOpensNoOtherPanel)
{
    const QUrl source = object(QStringLiteral("u/film.mp4"), "FILM");
    MediaDownload download(settings(std::nullopt));
    // The chooser now keeps its panel open until release is called.
    m_chooser->holding = true;
    // The task runs at once, up to the point where it waits for the panel, so the panel is open
    // when the next line starts a second save.
    QCoro::Task<> first = download.saveWithPanel(source, QStringLiteral("Film.mp4"));
    // This finishes while the panel is still held, so the second call gives up at once instead of
    // queueing behind the first.
    test::run(download.saveWithPanel(source, QStringLiteral("Other.mp4")));
    EXPECT_EQ(m_chooser->requests.size(), 1);
    m_chooser->release();
    test::run(std::move(first));

    // Once the panel was cancelled, the next save asks again.
    m_chooser->holding = false;
    m_chooser->standing = m_folder.filePath(QStringLiteral("Film.mp4"));
    test::run(download.saveWithPanel(source, QStringLiteral("Film.mp4")));
    EXPECT_EQ(m_chooser->requests.size(), 2);
    EXPECT_EQ(test::fileBytes(m_folder.filePath(QStringLiteral("Film.mp4"))), QByteArray("FILM"));
    // The two earlier calls led to no transfer; only the last one did.
    EXPECT_EQ(m_service.log(0, QStringLiteral("/media/u/film.mp4")).size(), 1);
}

TEST_F(MediaDownloadService, SavesReplacingAnExistingFileAndShowsItInItsFolder)
{
    const QString destination = m_folder.filePath(QStringLiteral("Film.mp4"));
    writeDownloadFile(destination, "OLD");
    // Large enough to be told from the old content by size as well as by bytes.
    const QUrl source = object(QStringLiteral("u/film.mp4"), QByteArray(200'000, 'f'));
    MediaDownload download(settings(destination));
    QList<double> seen;
    QObject::connect(&download, &MediaDownload::changed, [&] {
        // The signal also covers changes in which progress is empty, so the value is checked
        // before it is read.
        if (download.progress())
            seen << *download.progress();
    });
    test::run(download.saveWithPanel(source, QStringLiteral("Film.mp4")));
    EXPECT_EQ(download.saved(), destination);
    EXPECT_FALSE(download.error());
    // Progress is empty again after the end; a finished save is told by saved, not by a progress
    // of 1.
    EXPECT_FALSE(download.progress());
    EXPECT_EQ(test::fileBytes(destination), QByteArray(200'000, 'f'));
    ASSERT_FALSE(seen.isEmpty());
    // The first value is 0 and the last is 1, so a view can show the whole range.
    EXPECT_EQ(seen.first(), 0);
    EXPECT_EQ(seen.last(), 1);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Film.mp4")}) << "no leftovers";

    // No file manager on the bus: its folder is opened instead.
    download.revealInFolder();
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_folder.path())});
}

TEST_F(MediaDownloadService, UnknownSizeShowsZeroAndFailuresShowTheirMessage)
{
    const QString destination = m_folder.filePath(QStringLiteral("track.mp3"));
    const QUrl source = object(QStringLiteral("u/track.mp3"), QByteArray(50'000, 't'));
    // The answer comes without its length, so no share of the whole can be worked out while it
    // arrives.
    rule({{"path", "/media/u/track.mp3"}, {"unknownLength", true}});
    MediaDownload download(settings(destination));
    QList<double> seen;
    QObject::connect(&download, &MediaDownload::changed, [&] {
        if (download.progress())
            seen << *download.progress();
    });
    test::run(download.saveWithPanel(source, QStringLiteral("track.mp3")));
    EXPECT_EQ(download.saved(), destination);
    // 0 % while the body arrives; Qt tells the size only with the last bytes.
    ASSERT_FALSE(seen.isEmpty());
    // Leaves out the last value, which the check below covers on its own.
    for (qsizetype index = 0; index + 1 < seen.size(); ++index)
        EXPECT_EQ(seen[index], 0) << index;
    EXPECT_TRUE(seen.last() == 0 || seen.last() == 1);

    const QUrl missing = m_service.httpBase().resolved(QUrl(QStringLiteral("/media/u/missing.mp3")));
    // The same object and the same destination are used again, so the failure has to clear the
    // earlier saved path. The old file survives because a failed transfer does not get as far as
    // replacing it.
    test::run(download.saveWithPanel(missing, QStringLiteral("track.mp3")));
    EXPECT_FALSE(download.saved());
    EXPECT_EQ(download.error(), QStringLiteral("The file could not be downloaded. Try again."));
    EXPECT_EQ(test::fileBytes(destination), QByteArray(50'000, 't')) << "the earlier file stays";
    EXPECT_FALSE(download.progress());
}

TEST_F(MediaDownloadService, FailedCommitKeepsWhatWasThereAndShowsTheSystemText)
{
    // A folder where the file should go: the rename over it fails, whoever runs the test.
    const QString destination = m_folder.filePath(QStringLiteral("taken"));
    // The folder is given a child, so it is not empty and a rename cannot quietly take its place.
    ASSERT_TRUE(QDir().mkpath(destination + QStringLiteral("/inside")));
    const QUrl source = object(QStringLiteral("u/film.mp4"), "FILM");
    MediaDownload download(settings(destination));
    test::run(download.saveWithPanel(source, QStringLiteral("taken")));
    EXPECT_FALSE(download.saved());
    ASSERT_TRUE(download.error());
    EXPECT_FALSE(download.error()->isEmpty());
    // The transfer itself went through, so the text must be the one about writing, not the general
    // message for a failed download.
    EXPECT_NE(*download.error(), QStringLiteral("The file could not be downloaded. Try again."));
    EXPECT_TRUE(QDir(destination + QStringLiteral("/inside")).exists());
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList()) << "no leftovers";
}

TEST_F(MediaDownloadService, SecondSaveIsRefusedWhileOneRuns)
{
    const QString destination = m_folder.filePath(QStringLiteral("Film.mp4"));
    const QUrl source = object(QStringLiteral("u/slow.mp4"), "SLOW");
    // The delay leaves time to look at the button while the transfer runs.
    rule({{"path", "/media/u/slow.mp4"}, {"delayMs", 300}});
    DownloadFileButton button(source, QStringLiteral("Film.mp4"), true, nullptr, settings(destination));
    // A child widget counts as visible only when its window is shown. Without this, the check that
    // the second button is hidden would pass for the wrong reason and the later one that it is
    // visible would fail.
    button.show();
    EXPECT_EQ(button.buttonText(), QStringLiteral("Download"));
    EXPECT_FALSE(button.showInFolderButton()->isVisible());
    button.button()->click();
    // Read straight after the click, before any events run: the scripted chooser answers at once,
    // so the download has already set its progress to 0.
    EXPECT_EQ(button.buttonText(), QStringLiteral("0%"));
    EXPECT_FALSE(button.button()->isEnabled());
    // Asked again while the first runs: refused before any panel opens.
    test::run(button.download().saveWithPanel(source, QStringLiteral("Film.mp4")));
    EXPECT_EQ(m_chooser->requests.size(), 1);
    // The click starts the save without giving the test a task to wait on, so the end is awaited
    // through the saved path.
    ASSERT_TRUE(test::waitUntil([&] { return button.download().saved().has_value(); }));
    EXPECT_EQ(button.buttonText(), QStringLiteral("Download"));
    EXPECT_TRUE(button.button()->isEnabled());
    EXPECT_TRUE(button.showInFolderButton()->isVisible());
    EXPECT_EQ(button.showInFolderButton()->text(), QStringLiteral("Show in Folder"));
    // One request in total: the refused call did not reach the service either.
    EXPECT_EQ(m_service.log(0, QStringLiteral("/media/u/slow.mp4")).size(), 1);
    EXPECT_FALSE(button.errorLabel()->isVisible());
}

TEST_F(MediaDownloadService, ShowInFolderAsksTheFileManager)
{
    // A bus of its own keeps the test away from the file manager of the desktop it runs on.
    test::PrivateSessionBus bus;
    ASSERT_LISTED_INSTALLED("dbus-daemon");
    ASSERT_TRUE(bus.isRunning()) << "a private session bus";
    // The fake and the program use separate connections, so the call really crosses the bus as it
    // would between two processes.
    QDBusConnection manager = bus.connect(QStringLiteral("file-manager"));
    test::FakeFileManager fake;
    ASSERT_TRUE(manager.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    // Only slots marked as scriptable are exported. The name and the object must both be
    // registered before showInFolder is called, or the call would find no one and fall back to
    // opening the folder.
    ASSERT_TRUE(manager.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake,
                                       QDBusConnection::ExportScriptableSlots));
    const QString path = m_folder.filePath(QStringLiteral("a film.mp4"));
    showInFolder(path, bus.connect(QStringLiteral("program")), [this](const QUrl &folder) {
        m_opened << folder;
        return true;
    });
    // The call is answered later through the event loop, so the result is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return !fake.shown.isEmpty(); }));
    // The address is fully encoded, so the space in the name arrives as %20. The file itself does
    // not exist; only its address is passed on.
    EXPECT_EQ(fake.shown, (QList<QStringList>{{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}}));
    EXPECT_TRUE(m_opened.isEmpty());

    // A bus without the service: the folder is opened.
    test::PrivateSessionBus empty;
    showInFolder(path, empty.connect(QStringLiteral("lonely")), [this](const QUrl &folder) {
        m_opened << folder;
        return true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return !m_opened.isEmpty(); }));
    EXPECT_EQ(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_folder.path())});

    // Several files: one request selecting them all; without the service each folder opens once.
    QDir(m_folder.path()).mkpath(QStringLiteral("other"));
    const QStringList paths{path, m_folder.filePath(QStringLiteral("b.png")), m_folder.filePath(QStringLiteral("other/c.mp3"))};
    // Cleared, because the wait below would otherwise end at once on the earlier call.
    fake.shown.clear();
    showInFolder(paths, bus.connect(QStringLiteral("program-2")), [](const QUrl &) { return true; });
    ASSERT_TRUE(test::waitUntil([&] { return !fake.shown.isEmpty(); }));
    QStringList shown;
    // Built in the order the paths were given, which the request has to keep.
    for (const QString &one : paths)
        shown << QUrl::fromLocalFile(one).toString(QUrl::FullyEncoded);
    EXPECT_EQ(fake.shown, QList<QStringList>{shown});
    // Still holds the folder from the earlier fallback, which would spoil the count.
    m_opened.clear();
    showInFolder(paths, empty.connect(QStringLiteral("lonely-2")), [this](const QUrl &folder) {
        m_opened << folder;
        return true;
    });
    // Three paths lie in two folders, so two openings are expected, in the order in which the
    // folders first appear.
    ASSERT_TRUE(test::waitUntil([&] { return m_opened.size() == 2; }));
    EXPECT_EQ(m_opened, (QList<QUrl>{QUrl::fromLocalFile(m_folder.path()), QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("other")))}));
}

TEST_F(MediaHostsNetworkNamespace, DownloadMovesOnFromAFailedCandidate)
{
    QTemporaryDir folder;
    service().controlRequest("PUT", QStringLiteral("/__media/objects/u/final.mp4"), "CONTENT-HOST-FILM");
    // The rule names the storage host, so only the first candidate fails; the same object is still
    // served under the media host.
    service().controlRequest("POST", QStringLiteral("/__media/rules"),
                           R"({"path": "/vemaris/u/final.mp4", "host": "storage.vemaris.com", "status": 404})");
    MediaDownload::Settings settings;
    settings.media.storage = ContentStorage::service();
    settings.media.interfaceLanguage = [] { return QStringLiteral("ru"); };
    const QString destination = folder.filePath(QStringLiteral("final.mp4"));
    auto chooser = std::make_shared<test::ScriptedFileChooser>();
    chooser->standing = destination;
    settings.chooser = chooser;
    MediaDownload download(settings);
    test::run(download.saveWithPanel(QUrl(QStringLiteral("https://media.vemaris.com/u/final.mp4")),
                                     QStringLiteral("final.mp4")));
    // The first candidate's 404 leaves no trace in the outcome: the save counts as done and no
    // error is shown.
    EXPECT_EQ(download.saved(), destination);
    EXPECT_FALSE(download.error());
    EXPECT_EQ(test::fileBytes(destination), QByteArray("CONTENT-HOST-FILM"));
    const auto requests = service().log();
    // Exactly two requests, the failed one and the one that worked; the count also guards the
    // index reads below.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).host, QStringLiteral("storage.vemaris.com"));
    EXPECT_EQ(requests.at(0).status, 404);
    EXPECT_EQ(requests.at(1).host, QStringLiteral("media.vemaris.com"));
}
