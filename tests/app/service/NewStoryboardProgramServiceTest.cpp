// The new-storyboard wizard in the program as main() puts it together, signed in to the seeded stand-in: with no
// storyboard open, the Ctrl+3 item (Go > Storyboard) shows the storyboard home with the wizard of the
// configuration's form at its top; an idea typed there is still there after the program is built again over the
// same folders.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/StoryboardDraft.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardCards.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardState.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The window's Ctrl+3 item (Go > Storyboard) chosen; the storyboard home's wizard once it shows its form with answers.
void wizardAfterCtrl3(StartedProgramOnStandIn &started, NewStoryboardView *&wizard)
{
    MainWindow &window = started.window();
    QAction *go = nullptr;
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->objectName() == QLatin1String("go.storyboards"))
            go = action;
    }
    if (!go) {
        for (QMenu *menu : window.findChildren<QMenu *>()) {
            for (QAction *action : menu->actions()) {
                if (action->objectName() == QLatin1String("go.storyboards"))
                    go = action;
            }
        }
    }
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    ASSERT_TRUE(go->isEnabled());
    go->trigger();
    RootView &root = window.root();
    ASSERT_TRUE(waitUntil([&] { return root.detailID() == QLatin1String("storyboards"); }, std::chrono::seconds(10)));
    auto *workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
    ASSERT_NE(workspace, nullptr);
    EXPECT_FALSE(workspace->showsProduction());
    wizard = workspace->wizard();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(waitUntil([wizard] { return wizard->isVisible(); }));
    ASSERT_TRUE(waitUntil([wizard] { return !wizard->state().answers().empty(); }));
}

} // namespace

TEST(NewStoryboardProgramService, CtrlThreeShowsTheWizardAndATypedIdeaSurvivesANewProgram)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    ASSERT_NE(projects, nullptr);
    ASSERT_FALSE(projects->storyboardWorkspaceProject());

    NewStoryboardView *wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(wizardAfterCtrl3(started, wizard));
    ASSERT_TRUE(wizard->isAvailable());
    // The form of the workspace in effect, its cards in step order, from the defaults.
    QStringList fieldIDs;
    for (const StoryboardCreationField &field : wizard->state().fields())
        fieldIDs << field.id;
    EXPECT_EQ(wizard->shownFieldIDs(), fieldIDs);
    ASSERT_FALSE(fieldIDs.isEmpty());
    ASSERT_TRUE(wizard->state().field(u"idea"));
    auto *ideaCard = qobject_cast<NewStoryboardFieldCard *>(wizard->card(QStringLiteral("idea")));
    ASSERT_NE(ideaCard, nullptr);
    ASSERT_NE(ideaCard->longTextEdit(), nullptr);
    EXPECT_TRUE(ideaCard->isVisible());

    ideaCard->longTextEdit()->setFocus();
    QTest::keyClicks(ideaCard->longTextEdit(), QStringLiteral("A lighthouse keeper at dawn"));
    EXPECT_EQ(wizard->state().answer(QStringLiteral("idea")), JSONValue("A lighthouse keeper at dawn"));
    EXPECT_EQ(StoryboardDraft::of(started.model())->answers(), wizard->state().answers());
    saveUiScreenshot(started.window(), QStringLiteral("StoryboardHome-Wizard"));

    // The same folders, a new program: the answer is back in the wizard. The service the person chose stays chosen
    // while it connects again, though Home reads the catalogue before it is connected.
    const QUuid chosen = started.model().selectedProviderID();
    started.program.reset();
    ASSERT_NO_FATAL_FAILURE(started.start());
    EXPECT_EQ(started.model().selectedProviderID(), chosen);
    NewStoryboardView *again = nullptr;
    ASSERT_NO_FATAL_FAILURE(wizardAfterCtrl3(started, again));
    EXPECT_EQ(again->state().answer(QStringLiteral("idea")), JSONValue("A lighthouse keeper at dawn"));
    auto *restored = qobject_cast<NewStoryboardFieldCard *>(again->card(QStringLiteral("idea")));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->longTextEdit()->toPlainText(), QStringLiteral("A lighthouse keeper at dawn"));
}
