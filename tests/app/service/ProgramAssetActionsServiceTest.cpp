// The actions on one piece in the program as main() puts it together, against the stand-in: "Copy link" sends the
// site one share notice without credentials (opening and closing the Share menu sends none), and Download of a
// stand-in video writes "<title>.mp4", then "<title> 2.mp4" into the downloads folder; the detail sheet over the
// program's model downloads a stand-in picture to the place chosen, whole or not at all.
#include "Tessary/app/Program.h"
#include "Tessary/library/ui/AssetActions.h"
#include "Tessary/library/ui/AssetDetailView.h"
#include "Tessary/media/LocalMediaFiles.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/FileBytes.h"
#include "tests/support/RefusedPictureFiles.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QSslConfiguration>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

namespace {

int shareNotices(const QAService &qa, const char *path)
{
    return int(qa.log(0, QString::fromLatin1(path)).size());
}

} // namespace

TEST(ProgramAssetActionsService, CopyLinkSendsOneNoticeAndDownloadsTakeFreeNames)
{
    QAService qa;
    qa.reset();
    // Test builds trust the stand-in's CA; the program's own builds never do this.
    QSslConfiguration::setDefaultConfiguration(qa.sslConfigurationTrustingTestCa());
    (void)qa.controlRequest("POST", QStringLiteral("/__media/objects/harbour-clip.mp4?bytes=4096"));

    const RuntimeFolder runtime;
    QTemporaryDir folder;
    QTemporaryDir downloads;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    // The site is the stand-in's https listener.
    MemoryDefaults siteChoice;
    const QString site = QStringLiteral("127.0.0.1:%1").arg(qa.httpsBase().port());
    environment.siteDomain = std::make_shared<SiteDomain>(siteChoice, SiteDomain::Domains{site, site});
    environment.standardDefaults->setValue(QStringLiteral("downloads.folder"), downloads.path());

    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    const AssetActionServices services = AssetActionServices::of(*program.model());
    ASSERT_TRUE(services.network);

    GeneratedAsset video;
    video.id = QUuid::createUuid();
    video.kind = MediaKind::video;
    video.title = QStringLiteral("Harbour");
    video.remoteID = QStringLiteral("abc123");
    video.sourceURL = QUrl(qa.httpBase().toString() + QStringLiteral("/media/harbour-clip.mp4"));
    AssetPrimaryActions block(video, services);
    block.show();

    const char *noticePath = "/api/media_share/abc123/shared";
    QMenu *share = block.shareMenu();
    ASSERT_NE(share, nullptr);
    share->popup(QPoint(10, 10));
    QApplication::processEvents();
    share->hide();
    QApplication::processEvents();
    QAction *copyLink = nullptr;
    for (QAction *action : share->actions()) {
        if (action->text() == QLatin1String("Copy link"))
            copyLink = action;
    }
    ASSERT_NE(copyLink, nullptr);
    copyLink->trigger();
    ASSERT_TRUE(waitUntil([&] { return shareNotices(qa, noticePath) == 1 && qa.log(0, QString::fromLatin1(noticePath)).front().status == 204; }));
    const QAServiceLogEntry notice = qa.log(0, QString::fromLatin1(noticePath)).front();
    EXPECT_EQ(notice.method, QStringLiteral("POST"));
    EXPECT_EQ(notice.scheme, QStringLiteral("https"));
    EXPECT_TRUE(notice.body.isEmpty());
    EXPECT_FALSE(notice.header(QStringLiteral("Authorization")).has_value());
    EXPECT_FALSE(notice.header(QStringLiteral("Cookie")).has_value());

    for (const char *name : {"Harbour.mp4", "Harbour 2.mp4"}) {
        SCOPED_TRACE(name);
        block.download();
        const QString path = QDir(downloads.path()).filePath(QString::fromLatin1(name));
        ASSERT_TRUE(waitUntil([&] { return !block.isSaving() && QFileInfo::exists(path); }, std::chrono::seconds(20)));
        EXPECT_EQ(QFileInfo(path).size(), 4096);
        EXPECT_FALSE(block.failure().has_value());
    }
    EXPECT_EQ(shareNotices(qa, noticePath), 1);
}

TEST(ProgramAssetActionsService, TheDetailSheetDownloadsAStandInPictureWholeOrNotAtAll)
{
    QAService qa;
    qa.reset();
    const QByteArray picture = noisePicture(1200, 900, "PNG");
    ASSERT_GT(picture.size(), 3 << 20) << "the body must span several reads";
    (void)qa.controlRequest("PUT", QStringLiteral("/__media/objects/u/quay.png"), picture);
    (void)qa.controlRequest("POST", QStringLiteral("/__media/objects/u/cut.png?bytes=2000000"));
    (void)qa.controlRequest("POST", QStringLiteral("/__media/rules"),
                            QJsonDocument(QJsonObject{{"path", "/media/u/cut.png"}, {"dropAfterBytes", 700000}}).toJson());

    const RuntimeFolder runtime;
    QTemporaryDir folder;
    QTemporaryDir downloads;
    QTemporaryDir chosenFolder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    environment.standardDefaults->setValue(QStringLiteral("downloads.folder"), downloads.path());
    const auto chooser = std::make_shared<ScriptedFileChooser>();
    environment.fileChooser = chooser;
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);

    const auto media = [&qa](const char *key) { return QUrl(qa.httpBase().toString() + QStringLiteral("/media/") + QLatin1String(key)); };
    const QString mediaCache = localMediaFileSettings().folder;
    const auto entries = [](const QString &path) { return QDir(path).entryList(QDir::Files | QDir::Hidden); };
    const auto downloadTo = [&](AssetDetailView &view, const QString &destination) {
        chooser->answers.push_back(destination);
        view.download();
        EXPECT_TRUE(waitUntil([&] { return view.downloadButton()->isEnabled() && view.messageLabel()->isVisibleTo(&view); },
                              std::chrono::seconds(30)));
        return view.messageLabel()->text();
    };

    GeneratedAsset quay;
    quay.id = QUuid::createUuid();
    quay.kind = MediaKind::image;
    quay.title = QStringLiteral("Quay: noon");
    quay.prompt = QStringLiteral("A stone quay at noon");
    quay.sourceURL = media("u/quay.png");
    AssetDetailView view(quay, AssetDetailServices::of(*program.model()));
    view.resize(1000, 680);
    view.show();
    // The sheet shows the picture it is about to download.
    ASSERT_TRUE(waitUntil([&] { return view.preview()->showsFullPicture(); }, std::chrono::seconds(30)));

    // The panel opens in the program's downloads folder under the cleaned name; the chosen place gets every byte.
    const QString destination = QDir(chosenFolder.path()).filePath(QStringLiteral("quay.png"));
    EXPECT_EQ(downloadTo(view, destination), QStringLiteral("Saved"));
    ASSERT_EQ(chooser->requests.size(), 1u);
    EXPECT_EQ(chooser->requests.back().startFolder, QDir::cleanPath(downloads.path()));
    EXPECT_EQ(chooser->requests.back().suggestedName, QStringLiteral("Quay- noon.png"));
    EXPECT_EQ(test::fileBytes(destination), picture);
    EXPECT_EQ(entries(chosenFolder.path()), QStringList{QStringLiteral("quay.png")}) << "nothing left beside it";

    // A piece the media server does not have (404) and one whose body is cut short: "Download failed", the file
    // already at the chosen place is kept as it was, and no partial file is left there or in the media cache.
    const QStringList cachedBefore = entries(mediaCache);
    for (const char *key : {"u/missing.png", "u/cut.png"}) {
        SCOPED_TRACE(key);
        GeneratedAsset broken = quay;
        broken.id = QUuid::createUuid();
        broken.sourceURL = media(key);
        AssetDetailView failing(broken, AssetDetailServices::of(*program.model()));
        failing.show();
        EXPECT_EQ(downloadTo(failing, destination), QStringLiteral("Download failed"));
        EXPECT_EQ(test::fileBytes(destination), picture);
        EXPECT_EQ(entries(chosenFolder.path()), QStringList{QStringLiteral("quay.png")});
        EXPECT_EQ(entries(mediaCache), cachedBefore);
        EXPECT_FALSE(qa.log(0, QStringLiteral("/media/") + QLatin1String(key)).isEmpty());
    }
}
