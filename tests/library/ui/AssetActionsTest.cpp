// The views of the actions on one piece, offscreen: which menu entries a piece gets, "Copy link" as the one thing
// that sends a share notice (opening and closing the menu sends none), the drag's data and actions, and the primary
// actions' download with its 6 s "Saved to" row on the test clock.
#include "Tessary/library/ui/AssetActions.h"

#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// Keeps every request it is asked to send (they go nowhere: the domain is a closed local port).
class RecordingNetwork final : public QNetworkAccessManager {
public:
    // A copy of one request taken while it is being made, so a test can still look at its address,
    // headers and body after the caller's request and body device are gone.
    struct Sent {
        Operation operation;
        QNetworkRequest request;
        QByteArray body;
    };
    std::vector<Sent> sent;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *body) override
    {
        // peek leaves the bytes in the device, so the base class below still has the whole body to
        // send. At most 1 << 20 bytes (1 MiB) are kept; a request without a body device is
        // recorded with an empty array.
        sent.push_back({operation, request, body ? body->peek(1 << 20) : QByteArray()});
        // The caller needs a reply object, so the base class makes one as usual; recording comes
        // first and does not depend on how that reply ends.
        return QNetworkAccessManager::createRequest(operation, request, body);
    }
};

// The services hold a raw pointer to network and callbacks that capture this, so the fixture must
// stay where it was built and outlive what uses the services. The tests declare it first, which
// makes it the last to be destroyed.
struct ActionsFixture {
    ActionsFixture()
    {
        // The downloads go to a temporary folder. Its last name is what the menu entry is expected
        // to end in ("Save to " and that name), and saved copies are looked for inside it.
        settings->setValue(QStringLiteral("downloads.folder"), folder.path());
        services.settings = settings;
        services.sleeper = sleeper;
        // Host and port without a scheme; the tests expect the https scheme to be put in front
        // when links and notices are built.
        services.siteDomain = [] { return QStringLiteral("127.0.0.1:1"); };
        services.network = &network;
        services.showInFolder = [this](const QStringList &paths) { shown.append(paths); };
        // With this tool on offer, whose schema has a video_urls property, the tests expect "Make
        // a soundtrack" for videos of 20 and 30 s but not for one of 300 s.
        services.musicTool = [] {
            return std::optional(MCPTool{QStringLiteral("make_music"), std::nullopt,
                JSONValue::parse(R"({"type":"object","properties":{"video_urls":{}}})")});
        };
        services.makeSoundtrack = [this](const QUrl &video, const QString &, const std::optional<QUrl> &) { soundtracks << video; };
        services.showFailure = [this](const QString &text) { failures << text; };
    }

    // A piece known only by its remote address: localURL stays unset, and the source ends in the
    // id, so "abc123" gives abc123.bin. Both texts are read as Latin-1, so characters beyond that
    // do not belong in the arguments.
    GeneratedAsset piece(MediaKind kind, const char *remoteID, const char *title = "Harbour")
    {
        GeneratedAsset asset;
        asset.id = QUuid::createUuid();
        asset.kind = kind;
        asset.title = QString::fromLatin1(title);
        asset.remoteID = QString::fromLatin1(remoteID);
        asset.sourceURL = QUrl(QStringLiteral("https://cdn.example/%1.bin").arg(QString::fromLatin1(remoteID)));
        return asset;
    }

    // A piece whose media is a file here already.
    GeneratedAsset localPiece(MediaKind kind)
    {
        // The title stays "Harbour", which is why the copies of this piece are expected under the
        // name Harbour.mp4.
        GeneratedAsset asset = piece(kind, "local1");
        asset.sourceURL = QUrl(QStringLiteral("https://cdn.example/local1.mp4"));
        const QString path = QDir(media.path()).filePath(QStringLiteral("piece.mp4"));
        QFile file(path);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // cannot stand in a function that returns a piece.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // QFile buffers the five bytes; they are on disk once file is destroyed at the return. The
        // Save As test knows the finished copy by this size.
        file.write("bytes");
        asset.localURL = QUrl::fromLocalFile(path);
        return asset;
    }

    // Picks the share notices out of the recorded requests by the start of their path, so requests
    // for anything else do not disturb the count.
    [[nodiscard]] int notices() const
    {
        return int(std::count_if(network.sent.begin(), network.sent.end(), [](const RecordingNetwork::Sent &sent) {
            return sent.request.url().path().startsWith(QLatin1String("/api/media_share/"));
        }));
    }

    // Two folders kept apart: folder receives the downloads and has its contents listed, while
    // media holds the source file and the files chosen in the panel. A file written to media
    // therefore cannot be mistaken for a download.
    QTemporaryDir folder;
    QTemporaryDir media;
    std::shared_ptr<MemoryDefaults> settings = std::make_shared<MemoryDefaults>();
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    // Time moves only when a test calls advance. The initialiser dereferences clock, so clock has
    // to be declared above it.
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    RecordingNetwork network;
    // Declared after network, so it is destroyed before the object its raw pointer leads to.
    AssetActionServices services;
    QStringList shown;
    QList<QUrl> soundtracks;
    QStringList failures;
};

// The texts in menu order, with " >" added where an entry opens a submenu, so a plain "Share" and
// one with a submenu compare as different.
QStringList titles(const QMenu &menu)
{
    QStringList names;
    for (QAction *action : menu.actions())
        names << (action->menu() ? action->text() + QStringLiteral(" >") : action->text());
    return names;
}

// The first entry with exactly this text, or null; submenus are not searched. The title is read as
// UTF-8 because "Save As…" holds a character outside Latin-1. The text is compared without the "
// >" that titles adds.
QAction *entry(const QMenu &menu, const char *title)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == QString::fromUtf8(title))
            return action;
    }
    return nullptr;
}

} // namespace

TEST(AssetFileActionsMenu, EachPieceGetsTheEntriesItCanUse)
{
    ActionsFixture fixture;
    const QString saveTo = QStringLiteral("Save to ") + QDir(fixture.folder.path()).dirName();
    struct Case {
        const char *name;
        GeneratedAsset asset;
        QStringList entries;
        QStringList share;
    };
    // Two videos alike but for their random ids and the duration, so a difference between their
    // menus comes from 300 s against 30 s.
    GeneratedAsset longVideo = fixture.piece(MediaKind::video, "abc123");
    longVideo.duration = 300;
    GeneratedAsset shortVideo = fixture.piece(MediaKind::video, "abc123");
    shortVideo.duration = 30;
    const Case cases[] = {
        {"a picture with a page", fixture.piece(MediaKind::image, "abc123"),
            {"Share >", saveTo, "Save As…", "Show in Folder"}, {"Copy link", "Copy file"}},
        {"a short video", shortVideo, {"Share >", saveTo, "Save As…", "Make a soundtrack", "Show in Folder"},
            {"Copy link", "Copy file"}},
        {"a long video", longVideo, {"Share >", saveTo, "Save As…", "Show in Folder"}, {"Copy link", "Copy file"}},
        {"a sound", fixture.piece(MediaKind::audio, "abc123"), {"Share >", saveTo, "Save As…", "Show in Folder"},
            {"Copy file"}},
        {"an id that cannot go into a link", fixture.piece(MediaKind::image, "a-b"),
            {"Share >", saveTo, "Save As…", "Show in Folder"}, {"Copy file"}},
        {"a piece of unknown kind", fixture.piece(MediaKind::unknown, "abc123"), {saveTo, "Save As…", "Show in Folder"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMenu menu;
        addAssetFileActions(&menu, c.asset, fixture.services);
        EXPECT_EQ(titles(menu), c.entries);
        // A piece of unknown kind has no Share entry, so its empty share list is not compared
        // here; an unexpected Share would already fail the check of the entries above.
        if (QAction *share = entry(menu, "Share"))
            EXPECT_EQ(titles(*share->menu()), c.share);
    }

    QMenu menu;
    addAssetFileActions(&menu, shortVideo, fixture.services);
    // The callback runs inside trigger, so the result can be checked with no turn of the event
    // loop between.
    entry(menu, "Make a soundtrack")->trigger();
    EXPECT_EQ(fixture.soundtracks, QList<QUrl>{*shortVideo.sourceURL});
    // Covers the menus built in the loop as well: neither building them nor starting a soundtrack
    // sent a notice.
    EXPECT_EQ(fixture.notices(), 0);
}

TEST(AssetFileActionsMenu, SaveToShowsTheNewFileAndSaveAsReplacesTheChosenOne)
{
    ActionsFixture fixture;
    auto chooser = std::make_shared<ScriptedFileChooser>();
    fixture.services.fileChooser = chooser;
    const GeneratedAsset piece = fixture.localPiece(MediaKind::video);
    QMenu menu;
    addAssetFileActions(&menu, piece, fixture.services);

    // The temporary byte array lives to the end of the whole statement, so the pointer from
    // constData stays valid while entry compares the title.
    entry(menu, ("Save to " + QDir(fixture.folder.path()).dirName()).toUtf8().constData())->trigger();
    const QString saved = QDir(fixture.folder.path()).filePath(QStringLiteral("Harbour.mp4"));
    // The copy goes on after trigger returns; showInFolder being called with the new path is the
    // sign that it is finished.
    ASSERT_TRUE(waitUntil([&] { return fixture.shown == QStringList{saved}; }));

    // The panel opens in the downloads folder with the piece's name; the file chosen is replaced by the copy.
    const QString chosen = QDir(fixture.media.path()).filePath(QStringLiteral("chosen.mp4"));
    // The old content is three bytes and the piece five, so the wait for a size of 5 below cannot
    // be met by the file as it was before.
    QFile old(chosen);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // Answers for the two "Save As…" below, in order: the first names the file, the second
    // (nullopt) cancels the panel.
    chooser->answers = {chosen, std::nullopt};
    entry(menu, "Save As…")->trigger();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(chosen).size() == 5; }));
    ASSERT_EQ(chooser->requests.size(), 1);
    EXPECT_EQ(chooser->requests[0].suggestedName, QStringLiteral("Harbour.mp4"));
    EXPECT_EQ(chooser->requests[0].startFolder, QDir::cleanPath(fixture.folder.path()));
    EXPECT_TRUE(chooser->requests[0].canCreateFolders);
    // A cancelled panel saves nothing.
    entry(menu, "Save As…")->trigger();
    // The second request shows only that the panel was asked for. The extra pass of the event loop
    // gives the cancelled save a chance to go on before the folder is listed.
    ASSERT_TRUE(waitUntil([&] { return chooser->requests.size() == 2; }));
    QApplication::processEvents();
    // The one file here comes from "Save to"; the file chosen in the panel lies in media.
    EXPECT_EQ(QDir(fixture.folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Harbour.mp4")});
    EXPECT_TRUE(fixture.failures.isEmpty());
}

TEST(AssetFileActionsButtons, TheRailAndTheIconsDisableWhileASaveCopiesAndShowTheFailure)
{
    ActionsFixture fixture;
    auto chooser = std::make_shared<ScriptedFileChooser>();
    fixture.services.fileChooser = chooser;
    GeneratedAsset video = fixture.localPiece(MediaKind::video);
    // Short enough for the soundtrack button, which the rail's list below expects.
    video.duration = 20;
    // Reads the accessible names, so one helper serves the icons as well as the rail.
    const auto texts = [](const AssetFileActionsView &view) {
        QStringList shown;
        for (TessaryButton *button : view.buttons())
            shown << button->accessibleName();
        return shown;
    };
    const QString saveTo = QStringLiteral("Save to ") + QDir(fixture.folder.path()).dirName();

    AssetFileActionsView icons(video, fixture.services, AssetFileActionsView::Form::icons);
    EXPECT_EQ(texts(icons), (QStringList{"Save As…", "Show in Folder"}));
    EXPECT_EQ(icons.buttons().front()->shortcut(), QKeySequence(QKeySequence::Save));

    AssetFileActionsView rail(video, fixture.services, AssetFileActionsView::Form::rail);
    EXPECT_EQ(texts(rail), (QStringList{"Share", saveTo, "Save As…", "Make a soundtrack", "Show in Folder"}));
    ASSERT_NE(rail.buttons().front()->menu(), nullptr);
    EXPECT_EQ(titles(*rail.buttons().front()->menu()), (QStringList{"Copy link", "Copy file"}));

    // While the chosen copy is written every button is disabled.
    chooser->answers = {QDir(fixture.media.path()).filePath(QStringLiteral("copy.mp4"))};
    // Index 2 is "Save As…" in the list of five checked above; a change to the rail's order has to
    // be followed here.
    rail.buttons()[2]->click();
    // The save begins after the click has been handled, so the test waits in two stages: first for
    // isWorking to become true, then for it to fall back to false.
    ASSERT_TRUE(waitUntil([&] { return rail.isWorking(); }));
    for (TessaryButton *button : rail.buttons())
        EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !rail.isWorking(); }));
    EXPECT_TRUE(rail.buttons()[2]->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(QDir(fixture.media.path()).filePath(QStringLiteral("copy.mp4"))));

    // A piece that cannot be had: the failure shows under the buttons, and goes with another piece.
    GeneratedAsset missing = fixture.piece(MediaKind::image, "gone1");
    // With neither a local file nor a source address there is nothing to copy from. The kind is
    // still known, so Share stays while the soundtrack button goes.
    missing.sourceURL.reset();
    rail.setAsset(missing);
    EXPECT_EQ(texts(rail), (QStringList{"Share", saveTo, "Save As…", "Show in Folder"}));
    // Index 1 is "Save to", which needs no answer from the chooser.
    rail.buttons()[1]->click();
    ASSERT_TRUE(waitUntil([&] { return rail.failure().has_value(); }));
    EXPECT_EQ(*rail.failure(), QStringLiteral("The file doesn't exist."));
    EXPECT_FALSE(rail.isWorking());
    rail.setAsset(fixture.piece(MediaKind::unknown, "other"));
    EXPECT_FALSE(rail.failure().has_value());
    EXPECT_EQ(texts(rail), (QStringList{saveTo, "Save As…", "Show in Folder"}));
    // The view keeps this failure itself, so the services' showFailure was not called.
    EXPECT_TRUE(fixture.failures.isEmpty());
}

TEST(AssetShareMenu, OnlyCopyLinkSendsTheNotice)
{
    ActionsFixture fixture;
    QWidget window;
    window.show();
    const GeneratedAsset picture = fixture.piece(MediaKind::image, "abc123");
    QMenu *menu = makeAssetShareMenu(picture, fixture.services, &window);
    ASSERT_NE(menu, nullptr);
    // Unlike the Share submenu of the file actions, this menu has "Show in Folder" of its own.
    EXPECT_EQ(titles(*menu), (QStringList{"Copy link", "Copy file", "Show in Folder"}));
    EXPECT_EQ(entry(*menu, "Copy link")->toolTip(), QStringLiteral("https://127.0.0.1:1/p/abc123"));

    // Opened and closed: nothing is sent.
    menu->popup(QPoint(10, 10));
    QApplication::processEvents();
    menu->hide();
    QApplication::processEvents();
    EXPECT_EQ(fixture.notices(), 0);

    entry(*menu, "Copy link")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://127.0.0.1:1/p/abc123"));
    // ASSERT, because back() on an empty vector below would be undefined.
    ASSERT_EQ(fixture.notices(), 1);
    // A reference into the vector of sent requests: the next request may move its elements, so
    // notice must not be used after the second trigger below.
    const RecordingNetwork::Sent &notice = fixture.network.sent.back();
    EXPECT_EQ(notice.operation, QNetworkAccessManager::PostOperation);
    EXPECT_EQ(notice.request.url(), QUrl(QStringLiteral("https://127.0.0.1:1/api/media_share/abc123/shared")));
    EXPECT_TRUE(notice.body.isEmpty());
    // The notice carries no credentials: neither an authorization header nor a cookie set on the
    // request.
    EXPECT_FALSE(notice.request.hasRawHeader("Authorization"));
    EXPECT_FALSE(notice.request.hasRawHeader("Cookie"));
    EXPECT_EQ(notice.request.transferTimeout(), 10000);
    entry(*menu, "Copy link")->trigger();
    // Copying the same link again sends a second notice; repeats are not merged.
    EXPECT_EQ(fixture.notices(), 2);

    EXPECT_EQ(makeAssetShareMenu(fixture.piece(MediaKind::unknown, "abc123"), fixture.services, &window), nullptr);
}

TEST(AssetDragStart, ALocalFileGoesAsAFileElseTheLinkAndOnlyCopiesAreOffered)
{
    ActionsFixture fixture;
    QWidget source;
    struct Seen {
        QList<QUrl> urls;
        QString text;
        Qt::DropActions actions;
    };
    std::vector<Seen> seen;
    // Takes the place of QDrag::exec, which would run until a real drop. It copies the data while
    // the drag exists and answers as if a target had accepted a copy.
    const auto exec = [&seen](QDrag *drag, Qt::DropActions actions) {
        seen.push_back({drag->mimeData()->urls(), drag->mimeData()->text(), actions});
        return Qt::CopyAction;
    };

    const GeneratedAsset local = fixture.localPiece(MediaKind::video);
    ASSERT_TRUE(beginAssetDrag(&source, local, exec));
    ASSERT_EQ(seen.size(), 1u);
    // This piece has a source address too; the local file wins.
    EXPECT_EQ(seen[0].urls, QList<QUrl>{*local.localURL});
    EXPECT_EQ(seen[0].actions, Qt::DropActions(Qt::CopyAction));

    GeneratedAsset remote = fixture.piece(MediaKind::image, "abc123");
    remote.sourceURL = QUrl(QStringLiteral("https://127.0.0.1:1/none.png"));
    ASSERT_TRUE(beginAssetDrag(&source, remote, exec));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].urls, QList<QUrl>{*remote.sourceURL});
    EXPECT_EQ(seen[1].text, remote.sourceURL->toString());
    EXPECT_EQ(seen[1].actions, Qt::DropActions(Qt::CopyAction));

    // The piece has a source address but is of unknown kind: the drag is refused and exec is not
    // called, so the count stays at 2.
    EXPECT_FALSE(beginAssetDrag(&source, fixture.piece(MediaKind::unknown, "abc123"), exec));
    EXPECT_EQ(seen.size(), 2u);
}

TEST(AssetPrimaryActionsBlock, ADownloadShowsWhereItWentForSixSecondsAndAnotherPieceClearsIt)
{
    ActionsFixture fixture;
    AssetPrimaryActions block(fixture.localPiece(MediaKind::video), fixture.services);
    // The block is not shown in this test, so isVisible would be false for its children;
    // isVisibleTo asks whether the button would show along with the block.
    EXPECT_TRUE(block.shareButton()->isVisibleTo(&block));
    EXPECT_EQ(block.downloadButton()->text(), QStringLiteral("Download"));

    block.download();
    ASSERT_TRUE(waitUntil([&] { return block.saved().has_value(); }));
    EXPECT_EQ(*block.saved(), QDir(fixture.folder.path()).filePath(QStringLiteral("Harbour.mp4")));
    // The copy is done by now, but the block counts as saving, with its button disabled, for as
    // long as the "Saved to" row stands.
    EXPECT_TRUE(block.isSaving());
    EXPECT_FALSE(block.downloadButton()->isEnabled());
    EXPECT_EQ(block.downloadButton()->text(), QStringLiteral("Saving…"));
    // 5999 ms and then 1 ms test the limit from both sides: the row is there just before 6 s and
    // gone at exactly 6 s. After each step the event loop runs so that what was woken can act.
    fixture.sleeper->advance(5999ms);
    QApplication::processEvents();
    EXPECT_TRUE(block.saved().has_value());
    fixture.sleeper->advance(1ms);
    QApplication::processEvents();
    EXPECT_FALSE(block.saved().has_value());
    EXPECT_FALSE(block.isSaving());
    EXPECT_TRUE(block.downloadButton()->isEnabled());

    // The second save takes the next free name; showing another piece removes its row at once.
    block.download();
    ASSERT_TRUE(waitUntil([&] { return block.saved().has_value(); }));
    // Harbour.mp4 from the first download is still in the folder, so the copy gets a 2 instead of
    // replacing it.
    EXPECT_EQ(*block.saved(), QDir(fixture.folder.path()).filePath(QStringLiteral("Harbour 2.mp4")));
    block.setAsset(fixture.piece(MediaKind::unknown, "other"));
    EXPECT_FALSE(block.saved().has_value());
    EXPECT_FALSE(block.shareButton()->isVisibleTo(&block));
    // Runs out the six seconds begun by the second save, after which the block no longer counts as
    // saving although the piece was changed meanwhile.
    fixture.sleeper->advance(6s);
    QApplication::processEvents();
    EXPECT_FALSE(block.isSaving());

    // A piece without a file or a usable address: the failure shows under the buttons.
    GeneratedAsset missing = fixture.piece(MediaKind::image, "gone1");
    missing.sourceURL.reset();
    block.setAsset(missing);
    block.download();
    ASSERT_TRUE(waitUntil([&] { return block.failure().has_value(); }));
    EXPECT_EQ(*block.failure(), QStringLiteral("The file doesn't exist."));
    EXPECT_FALSE(block.isSaving());
    block.setAsset(fixture.piece(MediaKind::image, "next1"));
    EXPECT_FALSE(block.failure().has_value());
}
