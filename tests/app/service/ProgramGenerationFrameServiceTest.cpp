// The chat's generation frame with the program's services, against the stand-in: Download of a stand-in picture
// writes "x.png", then "x 2.png" into the downloads folder, a missing picture shows the failure and frees the
// button; Copy link puts the page link on the clipboard and sends the site one notice; Animate hands the picture to
// the Create screen's draft.
#include "Tessary/app/Program.h"
#include "Tessary/chat/ui/ChatGenerationFrame.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/ui/GenerationFrameServices.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSslConfiguration>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

TEST(ProgramGenerationFrameService, DownloadsTakeFreeNamesFailuresFreeTheButtonAndCopyLinkSendsOneNotice)
{
    QAService qa;
    qa.reset();
    // Test builds trust the stand-in's CA; the program's own builds never do this.
    QSslConfiguration::setDefaultConfiguration(qa.sslConfigurationTrustingTestCa());
    (void)qa.controlRequest("POST", QStringLiteral("/__media/objects/x.png?bytes=2048"));

    const RuntimeFolder runtime;
    QTemporaryDir folder;
    QTemporaryDir downloads;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(configuration("1"));
    MemoryDefaults siteChoice;
    const QString site = QStringLiteral("127.0.0.1:%1").arg(qa.httpsBase().port());
    environment.siteDomain = std::make_shared<SiteDomain>(siteChoice, SiteDomain::Domains{site, site});
    environment.standardDefaults->setValue(QStringLiteral("downloads.folder"), downloads.path());
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();

    GeneralChat::ChatGenerationFrameServices services = generationFrameServices(model);
    TestClock clock;
    services.sleeper = std::make_shared<TestSleeper>(clock);
    GeneralChat::GenerationFrameInputs inputs;
    inputs.generation.state = QStringLiteral("completed");
    inputs.aspect = QStringLiteral("16:9");
    const QUrl picture(qa.httpsBase().toString() + QStringLiteral("/media/x.png"));
    inputs.images = {picture};
    inputs.mediaIDs.insert(picture, QStringLiteral("abc123"));
    GeneralChat::ChatGenerationFrame frame(inputs, services);
    frame.show();

    for (const char *name : {"x.png", "x 2.png"}) {
        SCOPED_TRACE(name);
        frame.downloadButton()->click();
        const QString path = QDir(downloads.path()).filePath(QString::fromLatin1(name));
        ASSERT_TRUE(waitUntil([&] { return !frame.saving() && QFileInfo::exists(path); }));
        EXPECT_EQ(QFileInfo(path).size(), 2048);
        EXPECT_FALSE(frame.downloadFailure().has_value());
    }

    const char *noticePath = "/api/media_share/abc123/shared";
    frame.copyLinkButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://%1/p/abc123").arg(site));
    ASSERT_TRUE(waitUntil([&] { return qa.log(0, QString::fromLatin1(noticePath)).size() == 1; }));

    frame.animateButton()->click();
    EXPECT_EQ(model.draft().kind, CreationKind::video);

    // A picture the server does not have: the failure shows under the row and the button is free again.
    inputs.images = {QUrl(qa.httpsBase().toString() + QStringLiteral("/media/missing.png"))};
    inputs.mediaIDs.clear();
    GeneralChat::ChatGenerationFrame missing(inputs, services);
    missing.show();
    missing.downloadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !missing.saving(); }));
    ASSERT_TRUE(missing.downloadFailure().has_value());
    EXPECT_TRUE(missing.downloadFailureLabel()->isVisible());
    EXPECT_FALSE(missing.downloadFailureLabel()->text().isEmpty());
    EXPECT_TRUE(missing.downloadButton()->isEnabled());
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files).size(), 2);
    // The frames' picture fetches end before the program goes.
    EXPECT_TRUE(waitUntil([] { return ImagePipeline::shared().inFlightCount() == 0; }));
}
