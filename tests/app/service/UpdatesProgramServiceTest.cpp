// The program's software updates against the stand-in's signed feed, in a test build whose update values name the
// stand-in: the Help menu's "Check for Updates…" opens the update window, which offers the newer build; its
// Download puts the verified package in the environment's Downloads folder, never executable.
#include "Tessary/app/AppController.h"
#include "Tessary/app/CommandRegistry.h"
#include "Tessary/app/Program.h"
#include "Tessary/settings/SignedFeedUpdater.h"
#include "Tessary/settings/SoftwareUpdateWindow.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestCATrustingNetwork.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(UpdatesProgramService, CheckForUpdatesDownloadsAndVerifiesTheNewerBuildIntoDownloads)
{
    QAService qa;
    qa.reset();
    const QJsonObject appcast = QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__appcast"))).object();
    setUpdaterBuildValuesForTesting(UpdaterBuildValues{appcast[QStringLiteral("publicKey")].toString(),
        qa.httpsBase().toString() + QStringLiteral("/appcast.xml")});
    const auto restore = qScopeGuard([] { setUpdaterBuildValuesForTesting(std::nullopt); });

    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<FakeConfigurationSource>(storyboardConfiguration());
    // The running build has to be lower than the feed's, or no update would be offered.
    environment.appInfo.build = QStringLiteral("1");
    // The TLS configuration is captured by value, so the factory can be called whenever the
    // program needs a network object.
    environment.makeNetworkAccess = [tls = qa.sslConfigurationTrustingTestCa()](QObject *parent) {
        return new TestCATrustingNetwork(tls, parent);
    };
    Program program(environment);
    QAction *check = program.controller().commands().action(QStringLiteral("help.checkForUpdates"));
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->isEnabled());

    check->trigger();
    SoftwareUpdateWindow *window = program.updateWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    SignedFeedUpdater &updater = *program.updater();
    // Waits for the end of checking rather than for available, so a failed check reaches the next
    // line and prints its error text.
    ASSERT_TRUE(waitUntil([&] { return updater.phase() != SignedFeedUpdater::Phase::checking; }));
    ASSERT_EQ(updater.phase(), SignedFeedUpdater::Phase::available) << updater.errorText().toStdString();
    EXPECT_EQ(window->heading()->text(), QStringLiteral("Vemaris 1.3.0 is available"));
    EXPECT_EQ(window->notes()->toPlainText(), QStringLiteral("What is new in 1.3.0."));
    ASSERT_TRUE(window->downloadButton()->isVisible());

    window->downloadButton()->click();
    // Failure ends the wait too, so a bad download is reported at once instead of after 20
    // seconds.
    ASSERT_TRUE(waitUntil([&] {
        return updater.phase() == SignedFeedUpdater::Phase::verified || updater.phase() == SignedFeedUpdater::Phase::failed;
    }, std::chrono::seconds(20)));
    ASSERT_EQ(updater.phase(), SignedFeedUpdater::Phase::verified) << updater.errorText().toStdString();
    const QString saved = QDir(environment.downloadsFolder).filePath(QStringLiteral("vemaris_1.3.0_amd64.deb"));
    EXPECT_EQ(updater.savedPath(), saved);
    ASSERT_TRUE(QFile::exists(saved));
    // The mask holds the four execute bits: mode 0644 leaves zero and passes, 0755 does not.
    EXPECT_FALSE(QFile::permissions(saved)
        & (QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    EXPECT_EQ(window->detail()->text(), QStringLiteral("Open it with your package manager to install."));
    EXPECT_TRUE(window->showButton()->isVisible());
    EXPECT_FALSE(window->downloadButton()->isVisible());

    // Closing the window leaves the updater ready for the next check.
    window->close();
    // Read without waiting, so closing must reset the phase before it returns.
    EXPECT_EQ(updater.phase(), SignedFeedUpdater::Phase::idle);
    EXPECT_TRUE(check->isEnabled());
}
