// A piece's detail sheet offscreen: a local picture shows through the pipeline, Download writes the chosen file whole
// ("Saved") or nothing ("Download failed"), Copy and Reuse prompt, and the third button reveals only the program's
// own files.
#include "Tessary/library/ui/AssetDetailView.h"

#include "Tessary/media/ImagePipeline.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// Runs the event loop a fixed number of times, so that work which queues further work gets
// through. It is for checks with no condition to wait for, such as that a cancelled panel changed
// nothing.
void turns(int count = 20)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

// The callbacks from services() write into these members through this, so the fixture must outlive
// the views; the tests declare it before them.
struct DetailFixture {
    QTemporaryDir folder;
    std::shared_ptr<ScriptedFileChooser> chooser = std::make_shared<ScriptedFileChooser>();
    std::unique_ptr<ImagePipeline> pipeline = std::make_unique<ImagePipeline>(ImagePipeline::programSettings());
    QStringList copied;
    QStringList revealed;
    std::vector<QUrl> opened;
    std::vector<std::pair<QString, MediaKind>> reused;
    int closes = 0;

    DetailFixture() { installApplicationUi(false); }

    [[nodiscard]] QString path(const char *name) const { return QDir(folder.path()).filePath(QString::fromLatin1(name)); }

    // A new set of callbacks for each call, all recording in this one fixture, so several views in
    // a test add to the same lists.
    [[nodiscard]] AssetDetailServices services()
    {
        AssetDetailServices made;
        made.fileChooser = chooser;
        // One folder plays both parts: the place where the panel starts and the program's own
        // folder from which files may be revealed. A file outside it tests the refusal.
        made.downloadsFolder = [this] { return folder.path(); };
        made.revealFolders = [this] { return QStringList{folder.path()}; };
        made.showInFolder = [this](const QString &file) { revealed.append(file); };
        made.openInBrowser = [this](const QUrl &url) { opened.push_back(url); };
        made.reusePrompt = [this](const QString &prompt, MediaKind kind) { reused.emplace_back(prompt, kind); };
        made.copyText = [this](const QString &text) { copied.append(text); };
        made.language = [] { return QStringLiteral("en"); };
        made.close = [this] { ++closes; };
        return made;
    }
};

// The file need not exist; the failure test passes a path where nothing was written. The colon in
// the title is there for the proposed file name, which must come out without it.
GeneratedAsset localPicture(const QString &file)
{
    GeneratedAsset asset;
    asset.kind = MediaKind::image;
    asset.title = QStringLiteral("Harbour: dusk");
    asset.prompt = QStringLiteral("A quiet harbour at dusk");
    asset.providerName = QStringLiteral("Vemaris");
    asset.modelName = QStringLiteral("North Star");
    asset.createdAt = QDateTime(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC);
    asset.localURL = QUrl::fromLocalFile(file);
    return asset;
}

} // namespace

TEST(AssetDetailView, ALocalPictureShowsDownloadsWholeAndRevealsOnlyTheProgramsOwnFiles)
{
    DetailFixture fixture;
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString file = fixture.path("harbour.png");
    ASSERT_TRUE(image.save(file));
    AssetDetailView view(localPicture(file), fixture.services());
    // The view gets a plain pointer; the fixture, declared first, keeps the pipeline until the
    // view is gone.
    view.preview()->setPipeline(fixture.pipeline.get());
    view.resize(1000, 680);
    view.show();
    // The picture is loaded in the background, hence the wait, with a limit of 10 s.
    ASSERT_TRUE(waitUntil([&] { return view.preview()->showsFullPicture(); }, 10s));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("asset.detail.title"))->text(), QStringLiteral("Harbour: dusk"));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("asset.detail.fact.Model"))->text(), QStringLiteral("North Star"));
    // localPicture sets no duration, and a fact without a value gets no label at all, so the
    // lookup gives null.
    EXPECT_FALSE(view.findChild<QLabel *>(QStringLiteral("asset.detail.fact.Duration")));
    saveUiScreenshot(view, QStringLiteral("AssetDetailView-picture"));

    // Download: the panel proposes the cleaned name in the downloads folder; the file is written whole.
    const QString chosen = fixture.path("saved/copy.png");
    ASSERT_TRUE(QDir().mkpath(fixture.path("saved")));
    fixture.chooser->answers.push_back(chosen);
    view.downloadButton()->click();
    // The message label is hidden until there is something to tell, so its appearing marks the end
    // of the download, good or bad; the text then says which.
    ASSERT_TRUE(waitUntil([&] { return view.messageLabel()->isVisibleTo(&view); }, 10s));
    EXPECT_EQ(view.messageLabel()->text(), QStringLiteral("Saved"));
    ASSERT_FALSE(fixture.chooser->requests.empty());
    // "Harbour: dusk" becomes "Harbour- dusk": the colon is replaced by a hyphen, and the ending
    // is that of the local file.
    EXPECT_EQ(fixture.chooser->requests.back().suggestedName, QStringLiteral("Harbour- dusk.png"));
    EXPECT_EQ(fixture.chooser->requests.back().startFolder, fixture.folder.path());
    QFile original(file);
    QFile copy(chosen);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    EXPECT_TRUE(view.downloadButton()->isEnabled());

    // A cancelled panel changes nothing.
    fixture.chooser->answers.push_back(std::nullopt);
    view.downloadButton()->click();
    // A cancelled panel gives no sign to wait for, so the loop is simply run for a while. The text
    // compared next is left over from the download before.
    turns();
    EXPECT_EQ(view.messageLabel()->text(), QStringLiteral("Saved"));

    // Copy, then the third button: the file lies in the program's folder, so it is shown.
    view.findChild<QToolButton *>(QStringLiteral("asset.detail.copyPrompt"))->click();
    EXPECT_EQ(fixture.copied, QStringList{"A quiet harbour at dusk"});
    EXPECT_EQ(view.messageLabel()->text(), QStringLiteral("Prompt copied"));
    ASSERT_TRUE(view.revealButton());
    EXPECT_EQ(view.revealButton()->text(), QStringLiteral("Show in Folder"));
    view.revealButton()->click();
    EXPECT_EQ(fixture.revealed, QStringList{file});

    // Reuse prompt: the prompt for its kind, and the sheet closes.
    view.findChild<QAbstractButton *>(QStringLiteral("asset.detail.reuse"))->click();
    // ASSERT, so that the element read next is sure to exist.
    ASSERT_EQ(fixture.reused.size(), 1u);
    EXPECT_EQ(fixture.reused[0], std::make_pair(QStringLiteral("A quiet harbour at dusk"), MediaKind::image));
    EXPECT_EQ(fixture.closes, 1);
}

TEST(AssetDetailView, AFailedDownloadLeavesNoFileAndAFileElsewhereIsNotRevealed)
{
    DetailFixture fixture;
    // A folder not among revealFolders. Nothing is written into it, so the one path makes the
    // download fail and the reveal be refused.
    QTemporaryDir elsewhere;
    const QString missing = QDir(elsewhere.path()).filePath(QStringLiteral("gone.png"));
    AssetDetailView view(localPicture(missing), fixture.services());
    view.show();
    const QString chosen = fixture.path("copy.png");
    fixture.chooser->answers.push_back(chosen);
    view.downloadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view.messageLabel()->isVisibleTo(&view); }, 10s));
    EXPECT_EQ(view.messageLabel()->text(), QStringLiteral("Download failed"));
    EXPECT_FALSE(QFile::exists(chosen));
    // Hidden files are listed too, since a partial file could have a name that starts with a dot.
    EXPECT_TRUE(QDir(fixture.folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no partial file";
    // The button is there although the file may not be shown; the refusal comes at the click.
    view.revealButton()->click();
    EXPECT_TRUE(fixture.revealed.isEmpty());

    // A web source opens in the browser; a piece without any address cannot be downloaded.
    GeneratedAsset web = localPicture(missing);
    // Without a local file the third button turns from the folder to the source address.
    web.localURL.reset();
    web.sourceURL = QUrl(QStringLiteral("https://site.example/p/harbour"));
    AssetDetailView online(web, fixture.services());
    EXPECT_EQ(online.revealButton()->text(), QStringLiteral("Open original"));
    online.revealButton()->click();
    ASSERT_EQ(fixture.opened.size(), 1u);
    GeneratedAsset bare = web;
    // With both addresses gone the download button stays but is disabled, while the third button
    // is not made at all.
    bare.sourceURL.reset();
    AssetDetailView nothing(bare, fixture.services());
    EXPECT_FALSE(nothing.downloadButton()->isEnabled());
    EXPECT_EQ(nothing.revealButton(), nullptr);

    // A sound: its play button plays, then pauses, the same player.
    GeneratedAsset sound = localPicture(missing);
    sound.kind = MediaKind::audio;
    // No such file is written: the tooltip is expected to follow the clicks, not the sound
    // actually being heard.
    sound.localURL = QUrl::fromLocalFile(fixture.path("line.mp3"));
    AssetDetailView listening(sound, fixture.services());
    listening.resize(1000, 680);
    listening.show();
    QToolButton *play = listening.preview()->playButton();
    ASSERT_TRUE(play);
    saveUiScreenshot(listening, QStringLiteral("AssetDetailView-sound"));
    EXPECT_EQ(play->toolTip(), QStringLiteral("Play"));
    play->click();
    EXPECT_EQ(play->toolTip(), QStringLiteral("Pause"));
    play->click();
    EXPECT_EQ(play->toolTip(), QStringLiteral("Play"));
}

// A sound of the service is played from its local copy, fetched through the caches; the player is never given its
// address. No copy: the preview says the sound could not be played, and the button plays again.
TEST(AssetDetailView, ARemoteSoundPlaysOnlyFromItsLocalCopy)
{
    QTemporaryDir folder;
    // Only the path matters here; the file is not created, and the checks compare addresses.
    const QString copyPath = QDir(folder.path()).filePath(QStringLiteral("tide.mp3"));
    GeneratedAsset sound;
    sound.id = QUuid::createUuid();
    sound.kind = MediaKind::audio;
    sound.title = QStringLiteral("Tide");
    sound.sourceURL = QUrl(QStringLiteral("http://127.0.0.1:9/media/tide.mp3"));
    // Each round builds a new preview, so the failed round cannot inherit a player source from the
    // one with a copy.
    for (const bool copied : {true, false}) {
        SCOPED_TRACE(copied ? "a copy" : "no copy");
        AssetDetailPreview preview(sound);
        std::vector<QUrl> asked;
        // A coroutine: url is taken by value so that its frame has a copy of its own, and asked
        // records what the preview wanted fetched.
        preview.localCopy = [&](QUrl url) -> QCoro::Task<std::optional<QUrl>> {
            asked.push_back(url);
            co_return copied ? std::optional<QUrl>(QUrl::fromLocalFile(copyPath)) : std::nullopt;
        };
        preview.resize(400, 400);
        preview.show();
        preview.playButton()->click();
        // Waits for either outcome, a source given to the player or the failure shown, so one
        // condition serves both rounds.
        ASSERT_TRUE(waitUntil([&] { return !preview.playerSource().isEmpty() || preview.failureLabel()->isVisible(); }));
        // Comparing the whole vector also proves that a single click asks for the copy just once.
        EXPECT_EQ(asked, std::vector<QUrl>{*sound.sourceURL});
        if (copied) {
            EXPECT_EQ(preview.playerSource(), QUrl::fromLocalFile(copyPath));
        } else {
            EXPECT_TRUE(preview.playerSource().isEmpty());
            EXPECT_EQ(preview.failureLabel()->text(), QStringLiteral("This sound could not be played."));
            // The button is back at "Play" after the failure, not left at "Pause".
            EXPECT_EQ(preview.playButton()->toolTip(), QStringLiteral("Play"));
        }
    }
}
