// The actions on one piece in the program as main() puts it together, against the stand-in: "Copy link" sends the
// site one share notice without credentials (opening and closing the Share menu sends none), and Download of a
// stand-in video writes "<title>.mp4", then "<title> 2.mp4" into the downloads folder.
#include "Tessary/app/Program.h"
#include "Tessary/library/ui/AssetActions.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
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
