// The Director's plan panel offscreen over the local stand-in: the ceiling saved through its confirmation once, a
// shared director forked, the film assigned, marks opening their scenes and a narrow header.
#include "Tessary/directors/AgentProductionReadiness.h"
#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/directors/DirectorPlanState.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/ui/FirstThatFits.h"
#include "tests/storychat/StoryChatServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

// Sets up one film of three scenes twice, in the local service and in the model's open storyboard,
// under the same film id and scene uids. A change to one side has to be made to the other.
struct PanelFixture : StoryChatServiceFixture {
    PanelFixture()
    {
        // Tests watch its agent revision to learn that a save or an assignment went through.
        changes = DirectorChanges::attach(*model);
        QJsonArray scenes;
        for (int position = 0; position < 3; ++position)
            scenes.append(QJsonObject{{QStringLiteral("uid"), QStringLiteral("p%1").arg(position)}});
        steer("/__storyboard", {{QStringLiteral("films"),
            QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("sb-plan")}, {QStringLiteral("scenes"), scenes}}}}});
        std::vector<StoryboardScene> open;
        for (int position = 0; position < 3; ++position) {
            StoryboardScene scene;
            scene.id = scene.uid = QStringLiteral("p%1").arg(position);
            // Positions 0, 2 and 4 leave gaps, so labels must come from the position plus one:
            // "Scene 1", "Scene 3" and "Scene 5", not 1, 2 and 3.
            scene.position = position * 2;
            // Only the first scene has a video, which leaves 2 of 3 to shoot and makes "p1" the
            // next one.
            scene.hasVideo = position == 0;
            open.push_back(scene);
        }
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("sb-plan"));
        model->openStoryboard().setStoryboardContent(open, {}, {});
    }

    std::unique_ptr<AgentProductionReadiness> makePanel()
    {
        // The callback writes into this fixture, so the fixture must outlive the panel. Tests
        // declare it first, and the panel is therefore destroyed before it.
        auto panel = std::make_unique<AgentProductionReadiness>(*model, QStringLiteral("sb-plan"),
            [this](const StoryboardScene &scene) { opened << scene.id; });
        // Wide enough for the header's first layout; the narrow test shrinks the panel from here.
        panel->resize(1100, 600);
        panel->show();
        return panel;
    }

    // Not loading is not enough on its own, since that can also be true with no director read; the
    // agent must be there too.
    [[nodiscard]] bool settled(const AgentProductionReadiness &panel) const
    {
        return !panel.state().loading() && panel.state().agent().has_value();
    }
    // Asks the service each time, so the list holds the edits recorded up to the moment of the
    // call.
    [[nodiscard]] QJsonArray edits() const { return shown("/__directors")[QStringLiteral("edits")].toArray(); }

    // A failed ASSERT here leaves only this helper, and the calling test runs on. The helper
    // returns nothing because ASSERT needs a void function.
    void confirmSave(AgentProductionReadiness &panel, const QString &text)
    {
        panel.openCeilingEditor();
        ASSERT_TRUE(panel.ceilingField());
        panel.ceilingField()->setText(text);
        ASSERT_TRUE(panel.saveCeilingButton()->isEnabled());
        panel.saveCeilingButton()->click();
        // The click returns with the confirmation still open, so its text can be read and its
        // button pressed from here.
        ASSERT_TRUE(panel.confirmation());
        EXPECT_EQ(panel.confirmation()->text(), QStringLiteral("This changes the agent's limit for automatic runs, not just this scene."));
        for (QAbstractButton *button : panel.confirmation()->buttons()) {
            if (button->text() == QLatin1String("Save changes"))
                button->click();
        }
    }

    DirectorChanges *changes = nullptr;
    QStringList opened;
};

} // namespace

TEST(DirectorPlanPanelService, TheCeilingIsSavedOnceThroughItsConfirmation)
{
    PanelFixture fixture;
    auto panel = fixture.makePanel();
    ASSERT_TRUE(waitUntil([&] { return fixture.settled(*panel); }));
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Noir shoots this film"));
    EXPECT_TRUE(panel->ceilingChip()->text().contains(QStringLiteral("250 cr")));
    EXPECT_EQ(panel->accessibleName(), QStringLiteral("Director's plan: 2 of 3 scenes left"));
    // Taken before the save, so that the later check counts only the reads that the save causes.
    const int reads = fixture.service.toolCalls(QLatin1String("read_agent"));

    panel->openCeilingEditor();
    EXPECT_EQ(panel->ceilingField()->text(), QStringLiteral("250"));
    EXPECT_FALSE(panel->saveCeilingButton()->isEnabled()); // unchanged
    EXPECT_FALSE(panel->sharedNote()->isVisible());
    // The field takes a number in exponent form: "1e3" is saved as 1000.
    fixture.confirmSave(*panel, QStringLiteral("1e3"));
    ASSERT_TRUE(waitUntil([&] { return fixture.changes->agentRevision() == 1; }));
    // The new budget is part of the condition because the panel may still look settled with the
    // old plan before the reload begins.
    ASSERT_TRUE(waitUntil([&] { return fixture.settled(*panel) && panel->state().budget() == 1000.0; }));
    const QJsonArray edits = fixture.edits();
    ASSERT_EQ(edits.size(), 1);
    // The patch is compared whole: nothing but the ceiling may be sent.
    EXPECT_EQ(edits[0].toObject()[QStringLiteral("patch")].toObject(),
        (QJsonObject{{QStringLiteral("budget_credits"), 1000}}));
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("read_agent")), reads + 1); // the reload
    EXPECT_FALSE(panel->state().savingBudget());
    EXPECT_FALSE(panel->state().personalCopy());

    // Closing the passport without saving still reads the plan again, once.
    // (The reads themselves may come from the client's few seconds of shared answers.)
    int loads = 0;
    bool wasLoading = false;
    // The signal can fire several times during one load, so only the step from idle to loading is
    // counted. The panel is the context object, which ends the connection along with it.
    QObject::connect(&panel->state(), &DirectorPlanState::changed, panel.get(), [&] {
        if (panel->state().loading() && !wasLoading)
            ++loads;
        wasLoading = panel->state().loading();
    });
    panel->openCeilingEditor();
    ASSERT_TRUE(panel->passportButton()->isEnabled());
    panel->passportButton()->click();
    ASSERT_TRUE(panel->passportSheet());
    // Rejecting the dialog closes it without a save.
    static_cast<QDialog *>(panel->passportSheet())->reject();
    ASSERT_TRUE(waitUntil([&] { return loads == 1 && fixture.settled(*panel); }));
    // Handles events once more, so that a second load already waiting in the queue would show in
    // the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(loads, 1);
}

TEST(DirectorPlanPanelService, ASharedDirectorIsForkedIntoAPersonalCopy)
{
    PanelFixture fixture;
    // Steered before the panel is made, so that its first load already finds the shared director.
    fixture.steer("/__director-runs", {{QStringLiteral("films"),
        QJsonObject{{QStringLiteral("sb-plan"), QJsonObject{{QStringLiteral("agentID"), QStringLiteral("agent-mirel")}}}}}});
    auto panel = fixture.makePanel();
    ASSERT_TRUE(waitUntil([&] { return fixture.settled(*panel); }));
    EXPECT_TRUE(panel->ceilingChip()->text().contains(QStringLiteral("off")));
    panel->openCeilingEditor();
    // The same ceiling reads "off" on the chip and "0" in the field.
    EXPECT_EQ(panel->ceilingField()->text(), QStringLiteral("0"));
    // Visibility is asked relative to the popover, so the answer does not depend on the popover
    // itself being on screen.
    EXPECT_TRUE(panel->sharedNote()->isVisibleTo(panel->ceilingPopover()));
    EXPECT_FALSE(panel->copyNote()->isVisibleTo(panel->ceilingPopover()));
    fixture.confirmSave(*panel, QStringLiteral("40"));
    ASSERT_TRUE(waitUntil([&] { return panel->state().personalCopy() && !panel->state().savingBudget(); }));
    // The edit names the shared director's id, not that of a copy.
    EXPECT_EQ(fixture.edits()[0].toObject()[QStringLiteral("agent_id")].toString(), QStringLiteral("agent-mirel"));
    ASSERT_TRUE(waitUntil([&] { return fixture.settled(*panel); }));
    // The editor is opened again after the reload; now the note about the copy is the one to show.
    panel->openCeilingEditor();
    EXPECT_TRUE(panel->copyNote()->isVisibleTo(panel->ceilingPopover()));
}

TEST(DirectorPlanPanelService, AssigningTheDirectorReloadsTheTitle)
{
    PanelFixture fixture;
    fixture.steer("/__director-runs", {{QStringLiteral("films"),
        QJsonObject{{QStringLiteral("sb-plan"), QJsonObject{{QStringLiteral("assigned"), false}}}}}});
    auto panel = fixture.makePanel();
    // Waits for the unassigned state as well, since the title and the button depend on it.
    ASSERT_TRUE(waitUntil([&] { return fixture.settled(*panel) && panel->state().assigned() == false; }));
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Director's plan"));
    ASSERT_TRUE(panel->assignButton()->isVisible());
    EXPECT_EQ(panel->assignButton()->text(), QStringLiteral("Assign Noir"));
    panel->assignButton()->click();
    ASSERT_TRUE(waitUntil([&] { return fixture.changes->agentRevision() == 1; }));
    // The revision tells that the assignment went through; the title changes only with the plan
    // read after it.
    ASSERT_TRUE(waitUntil([&] { return fixture.settled(*panel) && panel->state().assigned() == true; }));
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Noir shoots this film"));
    EXPECT_FALSE(panel->assignButton()->isVisible());
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("set_film_agent")), 1);
}

TEST(DirectorPlanPanelService, MarksOpenTheirScenesAndANarrowHeaderWraps)
{
    PanelFixture fixture;
    auto panel = fixture.makePanel();
    ASSERT_TRUE(waitUntil([&] { return fixture.settled(*panel); }));
    const std::vector<PipelineMark *> marks = panel->marks();
    ASSERT_EQ(marks.size(), 3u);
    // The mark at index 1 stands for position 2, hence "Scene 3".
    EXPECT_EQ(marks[1]->toolTip(), QStringLiteral("Scene 3 · Not prepared · next in the queue"));
    EXPECT_EQ(marks[2]->accessibleName(), QStringLiteral("Scene 5"));
    EXPECT_TRUE(marks[1]->isNext());
    marks[2]->click();
    panel->openScenePill()->click();
    // The last mark opens its own scene, while the pill opens the next one in the queue; the order
    // of the list shows which click did what.
    EXPECT_EQ(fixture.opened, (QStringList{QStringLiteral("p2"), QStringLiteral("p1")}));
    EXPECT_EQ(panel->openScenePill()->text(), QStringLiteral("Open scene 3"));

    EXPECT_EQ(panel->header()->currentIndex(), 0);
    panel->resize(260, 700);
    // The header changes its layout some time after the resize, so the index is waited for.
    ASSERT_TRUE(waitUntil([&] { return panel->header()->currentIndex() == 1; }));
    QPushButton *counter = panel->sceneCounter();
    QPushButton *refresh = panel->refreshButton();
    // Vertical positions grow downwards, so a larger top means that the refresh button sits on a
    // row below the counter.
    const bool wrapped = waitUntil([&] { return refresh->isVisible() && refresh->geometry().top() > counter->geometry().top(); });
    ASSERT_TRUE(wrapped);

    // The counter opens the details, and the choice is kept.
    EXPECT_FALSE(panel->details()->isVisible());
    counter->click();
    EXPECT_TRUE(panel->details()->isVisible());
    // The choice is written to the defaults, where it can outlast this panel.
    EXPECT_TRUE(fixture.environment.defaults->boolean(DirectorPlanState::kDetailsOpenKey));
}

TEST(DirectorPlanPanelService, TheInstalledBoardReferencesControlFillsItsSlotForThePanelsFilm)
{
    PanelFixture fixture;
    QStringList madeFor;
    // The control maker is static and shared by panels made after this call. It refers to a local
    // list, so it must not stay installed beyond this test.
    AgentProductionReadiness::setBoardReferencesControl([&madeFor](AppModel &, const QString &projectID, QWidget *parent) {
        madeFor << projectID;
        // The parent owns the label, so nobody has to delete it.
        return new QLabel(QStringLiteral("switch"), parent);
    });
    auto panel = fixture.makePanel();
    // Cleared as soon as the panel is built, so later panels and tests do not get it; the panel
    // already made keeps its control.
    AgentProductionReadiness::setBoardReferencesControl({});
    EXPECT_EQ(madeFor, QStringList{QStringLiteral("sb-plan")});
    auto *control = panel->boardReferencesSlot()->findChild<QLabel *>();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->text(), QStringLiteral("switch"));
    // Without one the slot stays empty.
    auto bare = fixture.makePanel();
    EXPECT_EQ(bare->boardReferencesSlot()->findChild<QLabel *>(), nullptr);
    // Lets both panels finish loading before the test ends and the fixture goes away.
    ASSERT_TRUE(waitUntil([&] { return fixture.settled(*panel) && fixture.settled(*bare); }));
}
