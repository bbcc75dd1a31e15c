// Home's kinds of work in the program put together on the stand-in: the configured reels show with their posters
// (one with a clear-text poster skipped), the product photo card hands its prompt to the Image page, whose file
// panel attaches the picked picture, and a reel's
// "Make one like this" opens the films destination. Its own process: the pictures of the pages it opens load through
// the shared image pipeline, whose network objects only the slow unwind matches to their suppressions.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/create/home/HomeReels.h"
#include "Tessary/create/home/HomeResults.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/HomeOnStandIn.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(HomeKindsOfWorkProgramService, ConfiguredReelsAndTheKindsOfWorkLeadIntoTheirWaysOfWorking)
{
    const QSslConfiguration tls = QAService().sslConfigurationTrustingTestCa();
    QAService qa;
    // Posters by another name of the stand-in's TLS listener than the earlier tests of this process used: the shared
    // image pipeline may keep their connection, made before the stand-in's certificate was trusted.
    QUrl posterBase = qa.httpsBase();
    posterBase.setHost(posterBase.host() == u"localhost" ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost"));
    const QString base = posterBase.toString();
    TessaryRemoteConfiguration configuration = storyboardConfiguration();
    // Reels on the stand-in's media route, one of them skipped for its clear-text poster.
    configuration.ui.homeReels = JSONValue::parse(QStringLiteral(R"([
        {"id":"ferry","title":"Night ferry","idea":"A ferry crossing a dark harbour","director":"default","seconds":40,
         "poster":"%1/media/reels/ferry.png"},
        {"id":"plain","title":"Never shown","poster":"http://example.com/p.png"}
    ])").arg(base).toUtf8());
    // The product's picture the person picks when the Image page offers the file panel.
    QTemporaryDir pictures;
    const QString product = pictures.filePath(QStringLiteral("kettle.png"));
    QImage(16, 16, QImage::Format_RGB32).save(product);
    const auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->fileListAnswers.push_back(QStringList{product});
    ProgramOnStandIn standIn(ProgramOnStandIn::Setup{{}, [tls, configuration, chooser](AppEnvironment &environment) {
                                                         environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration);
                                                         environment.fileChooser = chooser;
                                                         environment.makeNetworkAccess = [tls](QObject *parent) {
                                                             return new TestCATrustingNetwork(tls, parent);
                                                         };
                                                     },
        {}});
    QImage still(40, 70, QImage::Format_RGB32);
    still.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    still.save(&buffer, "PNG");
    (void)standIn.service.controlRequest("PUT", QStringLiteral("/__media/objects/reels/ferry.png"), png);
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(tls);
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    HomeView *home = startOnHome(program);
    ASSERT_NE(home, nullptr);
    RootView &root = program.window().root();
    HomeReelWall *wall = home->reelWall();
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->isVisible());
    ASSERT_EQ(wall->reels().size(), 1u);
    EXPECT_EQ(wall->reels().front().id, QStringLiteral("ferry"));
    auto *poster = wall->cards().front()->findChild<CachedImageView *>();
    ASSERT_NE(poster, nullptr);
    EXPECT_TRUE(waitUntil([&] { return poster->hasImage(); }, std::chrono::seconds(20))) << "the reel's poster";

    // The continue strip: a piece of the library's leads to My work.
    GeneratedAsset piece;
    piece.id = QUuid::createUuid();
    piece.kind = MediaKind::image;
    piece.title = QStringLiteral("Kettle on marble");
    piece.thumbnailURL = QUrl(base + QStringLiteral("/media/reels/ferry.png"));
    model.library().setAssets({piece});
    ASSERT_TRUE(waitUntil([&] { return home->recentThumbnails().size() == 1u; }));
    EXPECT_EQ(home->recentThumbnails().front()->toolTip(), QStringLiteral("Kettle on marble"));
    home->recentThumbnails().front()->click();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("library"); })) << root.detailID().toStdString();
    model.library().setAssets({});
    ShellRequests::of(model)->requestTool(AppTool::home);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<HomeView *>(root.detail()) != nullptr; }));
    home = qobject_cast<HomeView *>(root.detail());
    ASSERT_NE(home->storyboardEntry(), nullptr);

    // The kinds of work stand by the block's own width.
    ASSERT_GE(home->resultCards().size(), 5u);
    QWidget *block = home->findChild<QWidget *>(QStringLiteral("HomeView.results"));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(waitUntil([&] {
        return home->resultLayout() == homeResultLayout(int(home->resultCards().size()), block->width());
    })) << block->width();

    // The product photo hands its prompt to the Image page, which offers to attach the product.
    home->resultCards()[4]->click();
    EXPECT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("image"); })) << root.detailID().toStdString();
    EXPECT_TRUE(model.draft().prompt.startsWith(QStringLiteral("A product photo of my product")));
    ASSERT_TRUE(waitUntil([&] { return !model.draft().references.empty(); }, std::chrono::seconds(30)))
        << "the page offers the file panel and attaches the picked picture";
    EXPECT_EQ(chooser->count(ScriptedFileChooser::Panel::openFiles), 1);
    EXPECT_EQ(model.draft().references.front().url, QUrl::fromLocalFile(product));

    // Back home, a reel's "Make one like this" opens the films destination.
    ShellRequests::of(model)->requestTool(AppTool::home);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<HomeView *>(root.detail()) != nullptr; }));
    home = qobject_cast<HomeView *>(root.detail());
    wall = home->reelWall();
    wall->makeButton(0)->click();
    EXPECT_TRUE(waitUntil([&] { return root.detailID() == QStringLiteral("films"); })) << root.detailID().toStdString();

    QSslConfiguration::setDefaultConfiguration(previous);
}
