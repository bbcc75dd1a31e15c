// The Music page in the program put together on the stand-in: a song described in the form and created with the
// page's Create controls is confirmed, the run panel beside the form follows it, and the finished track shows as
// the run's result with its actions.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/config/RemoteConfigurationStore.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/screen/CreateHomeView.h"
#include "Tessary/create/screen/MusicPage.h"
#include "Tessary/create/screen/MusicRunPanel.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/music/creation/MusicStudioForm.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

// The test acts through the form's text field, the controls' submit() and confirmQuote() on the
// runs object, and before each step it waits for the state that step needs: a sound route, inputs
// that can be submitted, a quote on show, then a visible result. ASSERT guards the pointers and
// states that later lines rely on, while EXPECT lets the remaining checks still report.
TEST(MusicRunProgramService, ASongCreatedOnTheMusicPageShowsAsTheRunsResult)
{
    const QSslConfiguration tls = QAService().sslConfigurationTrustingTestCa();
    ProgramOnStandIn standIn(ProgramOnStandIn::Setup{
        QJsonObject{{"rawGenerationTools", true}, {"musicToolSchema", "full"}, {"generationPrice", 30},
            {"generationReply", "media"}},
        [tls](AppEnvironment &environment) {
            // The program's own configuration: its routing, quotes and results.
            environment.configurationSource =
                std::make_shared<FakeConfigurationSource>(RemoteConfigurationStore::bundledConfiguration());
            // The sleeper is borrowed: systemSleeper() hands out an object this pointer must not
            // delete, hence the deleter that does nothing.
            environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
            // The factory keeps its own copy of the TLS settings, so it can still be called after
            // the setup lambda has returned.
            environment.makeNetworkAccess = [tls](QObject *parent) { return new TestCATrustingNetwork(tls, parent); };
        },
        {}});
    ASSERT_TRUE(standIn.showSignedIn());
    Program &program = *standIn.program;
    AppModel &model = *program.model();
    GenerationRuns *runs = GenerationRuns::of(model);
    ASSERT_NE(runs, nullptr);
    // Both must be there before the page opens: a provider chosen and a route for sound. The wait
    // gives up after 20 seconds.
    ASSERT_TRUE(waitUntil([&] { return !model.selectedProviderID().isNull() && runs->soundRoute().has_value(); },
        std::chrono::seconds(20)));
    RootView &root = program.window().root();
    root.navigator().open(AppTool::music);
    auto *screen = qobject_cast<CreateHomeView *>(root.detail());
    ASSERT_NE(screen, nullptr);
    MusicPage *page = nullptr;
    // The lookup runs again at each poll and leaves what it found in page, which is therefore not
    // null once the assertion holds.
    ASSERT_TRUE(waitUntil([&] { return (page = screen->currentPage()->findChild<MusicPage *>()) != nullptr; }));
    MusicRunPanel *panel = page->runPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->resultPanel()->isVisible()) << "nothing made yet";
    EXPECT_FALSE(page->continueButton()->isVisible());

    auto *description = page->form()->findChild<QPlainTextEdit *>(QStringLiteral("MusicStudioForm.songDescription"));
    ASSERT_NE(description, nullptr);
    description->setPlainText(QStringLiteral("A sea shanty about the harbour lights"));
    CreateControls *controls = page->controls();
    // The inputs are read afresh at each poll, so submit() runs only once the description and the
    // rest of the form are accepted.
    ASSERT_TRUE(waitUntil([&] { return canSubmit(controls->buttonInputs()); }, std::chrono::seconds(20)));
    controls->submit();
    // The streamed state and text are read only on failure, so they show where the run stood when
    // the wait ended.
    ASSERT_TRUE(waitUntil([&] { return model.showingQuote(); }, std::chrono::seconds(20)))
        << int(model.generationState().which) << " " << model.generationState().text.toStdString();
    runs->confirmQuote();
    // A Qt widget counts as visible only while its ancestors are shown too, so this also needs the
    // music page to be still on screen.
    ASSERT_TRUE(waitUntil([&] { return panel->resultPanel()->isVisible(); }, std::chrono::seconds(30)))
        << int(model.generationState().which) << " " << model.generationState().text.toStdString();
    ASSERT_TRUE(panel->result().has_value());
    EXPECT_EQ(panel->result()->kind, MediaKind::audio);
    ASSERT_NE(panel->preview(), nullptr);
    EXPECT_EQ(panel->preview()->face().symbol, QStringLiteral("waveform"));
    EXPECT_FALSE(panel->progressCard()->isVisible()) << "the run is over";
    EXPECT_FALSE(page->continueButton()->isVisible());
    EXPECT_TRUE(panel->downloadButton()->isEnabled());
    // Only the start of the label is compared, so text after these words does not matter.
    EXPECT_TRUE(panel->variantButton()->text().startsWith(QStringLiteral("Another variant")))
        << panel->variantButton()->text().toStdString();
}
