// The add-scene sheet as drawn, offscreen in the program's look over a fake insert: Save stays off until something
// is described, the scene type changes the quick durations and the stepper's range, new dialogue lines take the last
// speaker, and "Add scene" sends the form's values (the cast in cast order, the scene type only where the insert tool
// takes one), closing on success and keeping every input on failure. A picture of the sheet with two dialogue lines
// for `make screens`.
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/ui/sheets/AddSceneSheet.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

void addSceneLook(ColorScheme scheme = ColorScheme::dark)
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(scheme);
    Appearance::instance().setReduceMotion(true);
}

// The sheet's services over a cast of two and an insert that answers when the test says.
struct FakeInsert {
    AddSceneSheet::Services services(bool sceneTypes)
    {
        AddSceneSheet::Services made;
        made.characters = [this] { return characters; };
        made.supportsSceneTypes = [sceneTypes] { return sceneTypes; };
        made.insert = [this](AddSceneForm::InsertRequest request) -> QCoro::Task<bool> {
            requests.push_back(request);
            co_return co_await answer;
        };
        return made;
    }

    std::vector<StoryboardCharacter> characters = [] {
        StoryboardCharacter mara;
        mara.id = QStringLiteral("c-mara");
        mara.name = QStringLiteral("Mara");
        StoryboardCharacter theo;
        theo.id = QStringLiteral("c-theo");
        theo.name = QStringLiteral("Theo");
        return std::vector<StoryboardCharacter>{mara, theo};
    }();
    std::vector<AddSceneForm::InsertRequest> requests;
    Completion<bool> answer;
};

StoryboardScene sceneAt(qint64 position)
{
    StoryboardScene scene;
    scene.id = scene.uid = QStringLiteral("scene-%1").arg(position);
    scene.position = position;
    return scene;
}

} // namespace

TEST(AddSceneSheet, SaveWaitsForADescriptionAndTheSceneTypeSetsTheDurations)
{
    addSceneLook();
    QObject owner;
    FakeInsert fake;
    AddSceneSheet sheet(std::nullopt, fake.services(false), new SheetOperation(&owner));
    sheet.show();
    EXPECT_EQ(sheet.subtitleLabel()->text(), QStringLiteral("The scene is inserted after scene 0. You can render it later."));
    // Without scene types in the insert tool: no picker, the video durations.
    EXPECT_EQ(sheet.sceneTypePicker(), nullptr);
    EXPECT_EQ(sheet.durationChips().front()->title(), QStringLiteral("3s"));
    EXPECT_EQ(sheet.durationStepper()->maximum(), 30);
    EXPECT_EQ(sheet.durationStepper()->value(), 5);
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    sheet.framePromptEditor()->editor()->setPlainText(QStringLiteral("  \n "));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    sheet.motionPromptEditor()->editor()->setPlainText(QStringLiteral("The tram passes"));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());

    AddSceneSheet typed(sceneAt(2), fake.services(true), new SheetOperation(&owner));
    typed.show();
    EXPECT_EQ(typed.subtitleLabel()->text(), QStringLiteral("The scene is inserted after scene 3. You can render it later."));
    ASSERT_NE(typed.sceneTypePicker(), nullptr);
    typed.sceneTypePicker()->segment(1)->click();
    EXPECT_EQ(typed.form().sceneType, QStringLiteral("image_voiceover"));
    EXPECT_EQ(typed.durationStepper()->value(), 10);
    EXPECT_EQ(typed.durationStepper()->maximum(), 120);
    EXPECT_EQ(typed.durationChips().back()->title(), QStringLiteral("30s"));
    typed.durationChips().back()->click();
    EXPECT_EQ(typed.form().duration, 30);
    typed.sceneTypePicker()->segment(0)->click();
    EXPECT_EQ(typed.durationStepper()->value(), 5);
    EXPECT_EQ(typed.durationStepper()->maximum(), 30);
}

TEST(AddSceneSheet, AddSceneSendsTheFormAndAFailureKeepsEveryInput)
{
    addSceneLook();
    QObject owner;
    FakeInsert fake;
    AddSceneSheet sheet(sceneAt(0), fake.services(true), new SheetOperation(&owner));
    int closes = 0;
    QObject::connect(&sheet, &EditingSheet::closeRequested, [&] { ++closes; });
    sheet.show();

    // Two lines: the first spoken by the narrator, the second by the speaker picked before it.
    sheet.addLineButton()->click();
    ASSERT_EQ(sheet.speakerPickers().size(), 1u);
    EXPECT_EQ(sheet.speakerPickers()[0]->currentText(), QStringLiteral("Narrator"));
    EXPECT_EQ(sheet.speakerPickers()[0]->count(), 3);
    sheet.speakerPickers()[0]->setCurrentIndex(1);
    emit sheet.speakerPickers()[0]->activated(1);
    QTest::keyClicks(sheet.lineFields()[0], QStringLiteral("He said he would wait."));
    sheet.addLineButton()->click();
    ASSERT_EQ(sheet.speakerPickers().size(), 2u);
    EXPECT_EQ(sheet.speakerPickers()[1]->currentText(), QStringLiteral("Mara"));
    QTest::keyClicks(sheet.lineFields()[1], QStringLiteral("By the bakery."));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());

    // The cast chosen in reverse order goes in cast order.
    sheet.castChips()[1]->click();
    sheet.castChips()[0]->click();
    sheet.sceneTypePicker()->segment(1)->click();
    sheet.motionPromptEditor()->editor()->setPlainText(QStringLiteral("The umbrella tilts back."));
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(sheet.lineFields()[1]->isVisible());
    saveUiScreenshot(sheet, QStringLiteral("AddSceneSheet-TwoLines"));

    sheet.primaryButton()->click();
    ASSERT_EQ(fake.requests.size(), 1u);
    const AddSceneForm::InsertRequest &sent = fake.requests.front();
    EXPECT_EQ(sent.after, sceneAt(0));
    EXPECT_EQ(sent.characterIDs, (QStringList{"c-mara", "c-theo"}));
    EXPECT_EQ(sent.sceneType, QStringLiteral("image_voiceover"));
    EXPECT_EQ(sent.duration, 10);
    ASSERT_EQ(sent.dialogue.size(), 2u);
    EXPECT_EQ(sent.dialogue[0].speaker, QStringLiteral("Mara"));
    EXPECT_EQ(sent.dialogue[0].text, QStringLiteral("He said he would wait."));
    EXPECT_EQ(sent.dialogue[1].text, QStringLiteral("By the bakery."));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());

    fake.answer.complete(false);
    ASSERT_TRUE(waitUntil([&] { return !sheet.isSaving(); }));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(sheet.form().lines.size(), 2u);
    EXPECT_EQ(sheet.lineFields()[1]->text(), QStringLiteral("By the bakery."));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());

    // Removing the first line leaves the second.
    const QUuid second = sheet.form().lines[1].id;
    auto *remove = sheet.lineFields()[0]->parentWidget()->findChild<QToolButton *>();
    ASSERT_NE(remove, nullptr);
    remove->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.lineFields().size() == 1; }));
    EXPECT_EQ(sheet.form().lines.front().id, second);
}

TEST(AddSceneSheet, ASuccessfulInsertClosesTheSheet)
{
    addSceneLook(ColorScheme::light);
    QObject owner;
    FakeInsert fake;
    fake.answer.complete(true);
    AddSceneSheet sheet(std::nullopt, fake.services(false), new SheetOperation(&owner));
    int closes = 0;
    QObject::connect(&sheet, &EditingSheet::closeRequested, [&] { ++closes; });
    sheet.show();
    sheet.framePromptEditor()->editor()->setPlainText(QStringLiteral("Dawn over the quay"));
    sheet.primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests.front().sceneType, std::nullopt);
    EXPECT_EQ(fake.requests.front().after, std::nullopt);
    EXPECT_TRUE(fake.requests.front().characterIDs.isEmpty());
}
