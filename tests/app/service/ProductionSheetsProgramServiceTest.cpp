// The production view's sheets in the program as main() puts it together, signed in to the seeded stand-in: with
// "Rainy Street" open on the storyboards destination, a slides scene with two dialogue lines is inserted after scene
// 1 through the add-scene sheet; a picture chosen from the disk is uploaded and put on the board through the
// add-reference sheet; and two pictures of the seeded library are applied to a scene through the scene references
// sheet and read back from the service. A character edited in its sheet (voice and a long appearance) is held whole
// by the service when the sheet opens again; its portrait, without a priced image source, cannot be drawn, and a
// picture uploaded from its sheet becomes the character's main picture.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/media/CachedImageView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/editing/SceneReferences.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/sheets/AddReferenceSheet.h"
#include "Tessary/storyboard/ui/sheets/AddSceneSheet.h"
#include "Tessary/storyboard/ui/sheets/CharacterDetailSheet.h"
#include "Tessary/storyboard/ui/sheets/SceneReferencesSheet.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

template<typename Sheet>
Sheet *sheetIn(StoryboardProductionView &production, ProductionSheet which)
{
    SheetDialog *dialog = production.sheets().sheet(which);
    return dialog ? dialog->findChild<Sheet *>() : nullptr;
}

} // namespace

TEST(ProductionSheetsProgramService, InsertsAScenePutsAnUploadOnTheBoardAndAppliesLibraryReferences)
{
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("Sunset.png"));
    QImage sunset(64, 40, QImage::Format_RGB32);
    sunset.fill(QColor(240, 140, 60));
    ASSERT_TRUE(sunset.save(picture));
    auto chooser = std::make_shared<ScriptedFileChooser>();
    chooser->answers.push_back(picture);

    StartedProgramOnStandIn started;
    started.chooseFilesFrom(chooser);
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && requests);

    StoryboardProductionView *opened = openStreet(started);
    ASSERT_NE(opened, nullptr);
    StoryboardProductionView &production = *opened;

    // A slides scene with two dialogue lines after scene 1.
    const StoryboardScene first = projects->storyboardScenes().front();
    production.state().editSheets([&](ProductionState::Sheets &sheets) { sheets.insertion = SceneInsertion{.after = first}; });
    AddSceneSheet *addScene = sheetIn<AddSceneSheet>(production, ProductionSheet::insertion);
    ASSERT_NE(addScene, nullptr);
    ASSERT_NE(addScene->sceneTypePicker(), nullptr);
    addScene->sceneTypePicker()->segment(1)->click();
    addScene->addLineButton()->click();
    QTest::keyClicks(addScene->lineFields()[0], QStringLiteral("Where did he go?"));
    addScene->addLineButton()->click();
    QTest::keyClicks(addScene->lineFields()[1], QStringLiteral("To the bakery, as always."));
    addScene->primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return projects->storyboardScenes().size() == 7; }, std::chrono::seconds(30)));
    EXPECT_TRUE(waitUntil([&] { return production.sheets().sheet(ProductionSheet::insertion) == nullptr; }));
    const StoryboardScene inserted = projects->storyboardScenes().at(1);
    EXPECT_EQ(inserted.sceneType, QStringLiteral("image_voiceover"));
    EXPECT_EQ(inserted.duration, 10);
    const auto inserts = started.qa.toolArguments(QLatin1String("insert_scene"));
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].value(QStringLiteral("dialogue")).toArray().size(), 2);
    EXPECT_EQ(inserts[0].value(QStringLiteral("scene_type")).toString(), QStringLiteral("image_voiceover"));

    // An uploaded picture on the board.
    const size_t cards = projects->storyboardReferenceBoard().cards.size();
    production.state().editSheets([](ProductionState::Sheets &sheets) { sheets.showingAddReference = true; });
    AddReferenceSheet *addReference = sheetIn<AddReferenceSheet>(production, ProductionSheet::addReference);
    ASSERT_NE(addReference, nullptr);
    run(addReference->chooseImage());
    EXPECT_EQ(addReference->labelField()->text(), QStringLiteral("Sunset"));
    EXPECT_TRUE(addReference->primaryButton()->isEnabled());
    addReference->primaryButton()->click();
    const bool added = waitUntil([&] { return projects->storyboardReferenceBoard().cards.size() == cards + 1; },
        std::chrono::seconds(30));
    ASSERT_TRUE(added) << model.activityText().toStdString() << " add calls "
                       << started.qa.toolCalls(QLatin1String("add_board_reference"));
    EXPECT_EQ(projects->storyboardReferenceBoard().cards.back().title, QStringLiteral("Sunset"));
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("add_board_reference")), 1);

    // Two library pictures applied to the tram scene, read back from the service.
    const StoryboardScene tram = projects->storyboardScenes().at(3);
    ASSERT_EQ(tram.uid, QStringLiteral("scene-street-3"));
    production.state().editSheets([&](ProductionState::Sheets &sheets) { sheets.cardReferencesScene = tram; });
    SceneReferencesSheet *references = sheetIn<SceneReferencesSheet>(production, ProductionSheet::cardReferences);
    ASSERT_NE(references, nullptr);
    ASSERT_TRUE(waitUntil([&] { return references->contentState() == QStringLiteral("grid"); }, std::chrono::seconds(30)));
    ASSERT_GE(references->tiles().size(), 2u);
    const QSet<QString> before = references->selection().selectedIDs;
    references->tiles()[0]->click();
    references->tiles()[1]->click();
    const QSet<QString> chosen = references->selection().selectedIDs;
    EXPECT_EQ(chosen.size(), before.size() + 2);
    references->primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return production.sheets().sheet(ProductionSheet::cardReferences) == nullptr; },
        std::chrono::seconds(30)));
    SceneReferences *sceneReferences = SceneReferences::of(model);
    ASSERT_NE(sceneReferences, nullptr);
    EXPECT_EQ(run(sceneReferences->readSceneReferences(tram)), chosen);

    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    for (int turn = 0; turn < 20; ++turn)
        QTest::qWait(50);
}

TEST(ProductionSheetsProgramService, ACharacterSavedInItsSheetReopensWholeAndItsUploadedPictureLands)
{
    QTemporaryDir pictures;
    const QString picture = pictures.filePath(QStringLiteral("Theo.png"));
    QImage portrait(40, 50, QImage::Format_RGB32);
    portrait.fill(QColor(200, 170, 120));
    ASSERT_TRUE(portrait.save(picture));
    auto chooser = std::make_shared<ScriptedFileChooser>();
    StartedProgramOnStandIn started;
    started.chooseFilesFrom(chooser);
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && requests);

    StoryboardProductionView *opened = openStreet(started, [&](StoryboardProductionView &) { return projects->storyboardCharacters().size() == 3; });
    ASSERT_NE(opened, nullptr);
    StoryboardProductionView &production = *opened;
    const auto theo = [&]() -> std::optional<StoryboardCharacter> {
        for (const StoryboardCharacter &each : projects->storyboardCharacters()) {
            if (each.id == QLatin1String("char-street-theo"))
                return each;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(theo().has_value());
    const auto open = [&]() -> CharacterDetailSheet * {
        production.state().editSheets([&](ProductionState::Sheets &sheets) { sheets.presentedCharacter = theo(); });
        CharacterDetailSheet *sheet = sheetIn<CharacterDetailSheet>(production, ProductionSheet::character);
        if (!sheet || !waitUntil([&] { return sheet->controller().editable(); }, std::chrono::seconds(30)))
            return nullptr;
        return sheet;
    };

    // A long appearance and a voice, saved.
    CharacterDetailSheet *sheet = open();
    ASSERT_NE(sheet, nullptr);
    // The stand-alone view works on the main picture only.
    EXPECT_EQ(sheet->extraViewsSection(), nullptr);
    const QString appearance = QStringLiteral("A broad-shouldered baker in his forties, ").repeated(6).trimmed();
    sheet->appearanceEditor()->editor()->setPlainText(appearance);
    sheet->voiceEditor()->directionEditor()->editor()->setPlainText(QStringLiteral("Warm, unhurried, a low laugh"));
    sheet->voiceEditor()->selectVoice(QStringLiteral("voice-theo"), QStringLiteral("Theo's voice"));
    const CharacterForm typed = sheet->controller().form();
    ASSERT_EQ(typed.appearance, appearance);
    ASSERT_EQ(typed.voiceID, QStringLiteral("voice-theo"));
    sheet->primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return production.sheets().sheet(ProductionSheet::character) == nullptr; },
        std::chrono::seconds(30))) << model.activityText().toStdString();
    const auto edits = started.qa.toolArguments(QLatin1String("edit_character"));
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].value(QStringLiteral("patch")).toObject().keys(),
        (QStringList{QStringLiteral("appearance_prompt"), QStringLiteral("description"), QStringLiteral("name"),
            QStringLiteral("voice_description"), QStringLiteral("voice_id"), QStringLiteral("voice_name"),
            QStringLiteral("voice_provider")}));

    // The cast list has the prompt shortened; the sheet reads it whole and shows what was saved.
    ASSERT_TRUE(waitUntil([&] { return theo() && theo()->appearanceTruncated; }, std::chrono::seconds(30)));
    sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->controller().form(), typed);
    EXPECT_EQ(sheet->appearanceEditor()->text(), appearance);

    // The project engine is the only image source here, and it gives no price preview: the portrait cannot be
    // drawn, and the button says why instead of offering it free.
    ASSERT_TRUE(waitUntil([&] { return !sheet->controller().portraitPricing(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(sheet->controller().portraitPrice().has_value());
    EXPECT_FALSE(sheet->generateButton()->isEnabled());
    EXPECT_EQ(sheet->generateButton()->text(), QStringLiteral("Check price before generating"));
    EXPECT_FALSE(sheet->priceErrorLabel()->isHidden());

    // A picture uploaded from the disk becomes the character's main picture.
    chooser->answers.push_back(picture);
    const std::optional<QUrl> before = theo()->imageURL;
    sheet->uploadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return theo() && theo()->imageURL && theo()->imageURL != before; },
        std::chrono::seconds(60))) << model.activityText().toStdString();
    EXPECT_TRUE(waitUntil([&] { return sheet->previewImage()->url() == theo()->imageURL; }));
    sheet->cancelButton()->click();
    EXPECT_TRUE(waitUntil([&] { return production.sheets().sheet(ProductionSheet::character) == nullptr; }));

    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    for (int turn = 0; turn < 20; ++turn)
        QTest::qWait(50);
}
