// The software updater against the stand-in's signed feed: the newest newer build downloaded, verified and put in
// the downloads folder without execute bits, each fault of the feed ending in an error with nothing kept (and the
// window telling it), and redirects followed within the feed's origin only.
#include "Tessary/settings/SignedFeedUpdater.h"
#include "Tessary/settings/SoftwareUpdateWindow.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestCATrustingNetwork.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessary {
namespace {

using test::QAService;

// Every test gets its own temporary folder, and the updaters it makes write only below that
// folder. The updaters are locals of the test bodies, so they are gone before the members their
// callbacks use.
class SignedFeedUpdaterServiceTest : public ::testing::Test {
protected:
    SignedFeedUpdaterServiceTest()
    {
        qa.reset();
        // Within the constructor this local hides the member of the same name, which holds paths
        // and is not touched here.
        const QJsonObject shown = QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__appcast"))).object();
        publicKey = shown[QStringLiteral("publicKey")].toString();
    }

    std::unique_ptr<SignedFeedUpdater> makeUpdater(QString feed = {})
    {
        SignedFeedUpdater::Services services;
        services.values = {publicKey, feed.isEmpty() ? qa.httpsBase().toString() + QStringLiteral("/appcast.xml") : feed};
        // Build 1 is what the feed's builds are compared with, so build 3 counts as newer. The
        // version text below serves for display: the window names it when nothing newer is found.
        services.currentBuild = QStringLiteral("1");
        services.currentVersion = QStringLiteral("1.0.0");
        services.makeNetworkAccess = [tls = qa.sslConfigurationTrustingTestCa()](QObject *parent) {
            return new test::TestCATrustingNetwork(tls, parent);
        };
        // Neither folder is created here; only their parent exists when the updater starts.
        services.workFolder = folder.filePath(QStringLiteral("work"));
        services.downloadsFolder = folder.filePath(QStringLiteral("Downloads"));
        // Records the path in place of opening a file manager. It captures the fixture, so an
        // updater must not outlive the test.
        services.showInFolder = [this](const QString &path) { shown << path; };
        return SignedFeedUpdater::create(std::move(services));
    }

    // Hidden files are included so that a leftover with a leading dot is noticed too. A folder
    // that does not exist gives an empty list, just as an empty one does. Names come back sorted.
    [[nodiscard]] QStringList filesIn(const char *name) const
    {
        return QDir(folder.filePath(QString::fromLatin1(name))).entryList(QDir::Files | QDir::Hidden);
    }
    // Counts the logged requests by the start of their path. The prefix "/appcast/files/" matches
    // package downloads but not "/appcast.xml", so feed and package requests are told apart.
    [[nodiscard]] int requests(const QString &pathPrefix) const
    {
        int count = 0;
        for (const test::QAServiceLogEntry &entry : qa.log()) {
            if (entry.path.startsWith(pathPrefix))
                ++count;
        }
        return count;
    }

    QAService qa;
    QTemporaryDir folder;
    QString publicKey;
    // The paths handed to the show-in-folder callback, in order of the calls.
    QStringList shown;
};

TEST_F(SignedFeedUpdaterServiceTest, TheNewestNewerBuildIsDownloadedVerifiedAndShownNeverExecutable)
{
    auto updater = makeUpdater();
    ASSERT_NE(updater, nullptr);
    EXPECT_TRUE(updater->canCheck());
    // The phase is read straight after this line, so the check has to have run to its end here.
    test::run(updater->check());
    ASSERT_EQ(updater->phase(), SignedFeedUpdater::Phase::available) << updater->errorText().toStdString();
    EXPECT_EQ(updater->offered()->build, QStringLiteral("3"));
    EXPECT_EQ(updater->offered()->shortVersion, QStringLiteral("1.3.0"));
    // The notes' picture is dropped with the tags: nothing remote is loaded.
    EXPECT_EQ(updater->offered()->releaseNotes, QStringLiteral("What is new in 1.3.0."));

    test::run(updater->fetchPackage());
    ASSERT_EQ(updater->phase(), SignedFeedUpdater::Phase::verified) << updater->errorText().toStdString();
    const QString saved = folder.filePath(QStringLiteral("Downloads/vemaris_1.3.0_amd64.deb"));
    EXPECT_EQ(updater->savedPath(), saved);
    EXPECT_EQ(QFileInfo(saved).size(), 48 * 1024);
    const QFileDevice::Permissions permissions = QFile::permissions(saved);
    // ExeUser is tested beside ExeOwner because Qt reports the current user's rights separately
    // from the owner's. One set bit of the four is enough to fail.
    EXPECT_FALSE(permissions & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther | QFileDevice::ExeUser));
    EXPECT_TRUE(filesIn("work").isEmpty());
    // Both counts are taken before the second round below, which asks for the feed and the package
    // again.
    EXPECT_EQ(requests(QStringLiteral("/appcast.xml")), 1);
    EXPECT_EQ(requests(QStringLiteral("/appcast/files/")), 1);
    updater->showPackage();
    EXPECT_EQ(shown, QStringList({saved}));

    // A second download of the same version takes a free name beside the first.
    test::run(updater->check());
    test::run(updater->fetchPackage());
    // The numbered name comes first because the list is sorted and a space sorts before a dot.
    EXPECT_EQ(filesIn("Downloads"),
        QStringList({QStringLiteral("vemaris_1.3.0_amd64 (2).deb"), QStringLiteral("vemaris_1.3.0_amd64.deb")}));
}

TEST_F(SignedFeedUpdaterServiceTest, EachFaultOfTheFeedEndsInAnErrorWithNothingKept)
{
    struct Case {
        const char *fault;
        SignedFeedUpdater::Phase phase;
        const char *error; // the start of the error text
        int packageRequests;
    };
    using Phase = SignedFeedUpdater::Phase;
    // A wrong signature or length shows only once the package is there, so those cases cost one
    // package request. The next two are refused from the feed alone and must cost none. A feed
    // with only older builds is no error, hence the empty text.
    const Case cases[] = {
        {"bad-signature", Phase::failed, "The downloaded update is not signed by Vemaris", 1},
        {"wrong-length", Phase::failed, "The downloaded update has the wrong size", 1},
        {"missing-signature", Phase::failed, "The newer version is not signed", 0},
        {"oversize", Phase::failed, "The list of updates is too large", 0},
        {"older-only", Phase::upToDate, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case starts from a fresh request log: the first two both expect exactly one package
        // request, and without the reset the second would count two. The fault is set after the
        // reset and before any request is made.
        qa.reset();
        qa.setScenario({{QStringLiteral("appcastFault"), QString::fromLatin1(c.fault)}});
        auto updater = makeUpdater();
        // Built before the check, so the texts below prove that the window follows the updater's
        // changes. It is declared after the updater and so destroyed before it, which matters as
        // it is given a bare pointer.
        const SoftwareUpdateWindow window(updater.get(), nullptr);
        test::run(updater->check());
        test::run(updater->fetchPackage()); // nothing unless a version is offered
        EXPECT_EQ(updater->phase(), c.phase);
        const bool upToDate = c.phase == Phase::upToDate;
        EXPECT_EQ(window.heading()->text(),
            upToDate ? QStringLiteral("You're up to date") : QStringLiteral("The update did not go through"));
        EXPECT_EQ(window.detail()->text(),
            upToDate ? QStringLiteral("Vemaris 1.0.0 is the newest version.") : updater->errorText());
        // The window is not shown in this test, so isVisible would be false for any button.
        // isVisibleTo tells whether the button would appear if the window did.
        EXPECT_FALSE(window.downloadButton()->isVisibleTo(&window));
        EXPECT_FALSE(window.showButton()->isVisibleTo(&window));
        const QString error = QString::fromLatin1(c.error);
        // An empty expectation is compared exactly, since every text starts with the empty string
        // and startsWith would accept any error.
        EXPECT_TRUE(error.isEmpty() ? updater->errorText().isEmpty() : updater->errorText().startsWith(error))
            << updater->errorText().toStdString();
        EXPECT_TRUE(updater->savedPath().isEmpty());
        EXPECT_EQ(requests(QStringLiteral("/appcast/files/")), c.packageRequests);
        EXPECT_TRUE(filesIn("Downloads").isEmpty());
        EXPECT_TRUE(filesIn("work").isEmpty());
        EXPECT_TRUE(updater->canCheck());
    }
}

TEST_F(SignedFeedUpdaterServiceTest, TheFeedFollowsRedirectsWithinItsOriginOnly)
{
    // This address redirects to the feed on the same origin, so the check ends with an offer as if
    // the feed had been asked directly.
    auto same = makeUpdater(qa.httpsBase().toString() + QStringLiteral("/appcast/moved/same"));
    test::run(same->check());
    EXPECT_EQ(same->phase(), SignedFeedUpdater::Phase::available) << same->errorText().toStdString();
    auto elsewhere = makeUpdater(qa.httpsBase().toString() + QStringLiteral("/appcast/moved/host"));
    test::run(elsewhere->check());
    EXPECT_EQ(elsewhere->phase(), SignedFeedUpdater::Phase::failed);
    // The refused redirect is reported with its own status, 302, since its target is not fetched.
    EXPECT_EQ(elsewhere->errorText(), QStringLiteral("The list of updates could not be read. (HTTP 302)"));
    EXPECT_EQ(requests(QStringLiteral("/appcast.xml")), 1); // only the same-origin one reached the feed
}

TEST_F(SignedFeedUpdaterServiceTest, AMissingFeedIsAnErrorAndAnotherCheckMayFollow)
{
    auto updater = makeUpdater(qa.httpsBase().toString() + QStringLiteral("/no-such-appcast.xml"));
    test::run(updater->check());
    EXPECT_EQ(updater->phase(), SignedFeedUpdater::Phase::failed);
    EXPECT_EQ(updater->errorText(), QStringLiteral("The list of updates could not be read. (HTTP 404)"));
    // A failure is not final: the same updater may check again without being made anew.
    EXPECT_TRUE(updater->canCheck());
}

} // namespace
} // namespace tessary
