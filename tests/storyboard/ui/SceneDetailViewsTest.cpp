// The scene editor as drawn, offscreen over fake services: the sheet's size, header and summary following the
// edits, the media column's buttons by the media the scene has and the assets they open, the tab bar's selection,
// the prices on the media tab, and the deletion's confirmation (Cancel sends nothing, a failure keeps the sheet, a
// success closes it); the embedded form's Escape closes it.
#include "Tessary/media/CachedImageView.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailSections.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QPushButton>
#include <QCoroFuture>
#include <QFuture>
#include <QImage>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The frame and clip flags set the URL and the matching hasImage or hasVideo together, so the two
// can't disagree. The other values reappear in the expected texts: position 0 reads "Scene 1",
// duration 6 reads "6 seconds", and the single name in inFrame reads "1 cast".
StoryboardScene viewedScene(bool frame, bool clip)
{
    StoryboardScene scene;
    scene.uid = QStringLiteral("s7");
    scene.id = scene.uid;
    scene.position = 0;
    scene.imagePrompt = QStringLiteral("A lighthouse at dusk");
    scene.videoPrompt = QStringLiteral("Slow push in");
    scene.duration = 6;
    // The cast is held by name here, while the edits hold IDs. This name has to match the
    // character that services() returns, or the cast chip would not start ticked.
    scene.inFrame = {QStringLiteral("Ada")};
    if (frame)
        scene.imageURL = QUrl(QStringLiteral("https://127.0.0.1:1/media/frame.png"));
    if (clip)
        scene.videoURL = QUrl(QStringLiteral("https://127.0.0.1:1/media/clip.mp4"));
    scene.hasImage = frame;
    scene.hasVideo = clip;
    // Shown by the media column as "Audio: queued", next to the "ready" of a frame and a clip that
    // exist.
    scene.audioStatus = QStringLiteral("QUEUED");
    return scene;
}

GenerationSourceOption engineOption()
{
    GenerationSourceOption made;
    // A fixed ID, not a fresh one: the tests call this function again to select a source by
    // identity(), and that copy has to match the one given to the model at setup.
    made.providerID = QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    made.toolName = QString::fromLatin1(kProjectEngineToolName);
    return made;
}

// Same provider as the engine, with another tool name and a model. The tool name is what
// videoCapabilities in the fake looks at, so choosing this option is what brings up the file
// inputs.
GenerationSourceOption framesToolOption()
{
    GenerationSourceOption made = engineOption();
    made.toolName = QStringLiteral("frames_tool");
    made.model = QStringLiteral("m");
    return made;
}

// Stands in for the program behind a SceneDetailModel: it records what the model asks for and
// answers from its public fields, which a test may change between two clicks. The lambdas made by
// services() hold this object's address, so it must outlive each model built from it; the tests
// declare it before the sheet for that reason.
struct FakeSceneServices {
    std::vector<StoryboardScene> scenes;
    int deletes = 0;
    bool deleteAnswer = true;
    std::vector<SceneSave> saves;
    bool saveAnswer = true;
    // The path handed back by the next file choice. Left as nullopt, the choice ends without a
    // file.
    std::optional<QString> chosen;

    SceneDetailModel::Services services()
    {
        SceneDetailModel::Services made;
        made.selectScene = [](QString) {};
        made.reloadScene = [](StoryboardScene) -> QCoro::Task<> { co_return; };
        made.scenes = [this] { return scenes; };
        made.characters = [] {
            StoryboardCharacter ada;
            ada.id = QStringLiteral("c-ada");
            ada.name = QStringLiteral("Ada");
            return std::vector<StoryboardCharacter>{ada};
        };
        // The price depends on the media kind alone: 4 for a frame and 30 for a clip, which become
        // "4 cr." and "30 cr." on the buttons.
        made.quoteSceneStart = [](StoryboardScene, StoryboardMediaType kind) -> QCoro::Task<double> {
            co_return kind == StoryboardMediaType::image ? 4.0 : 30.0;
        };
        made.deleteScene = [this](StoryboardScene) -> QCoro::Task<bool> {
            // Counted before the answer, so a refused deletion counts too. A test that has one
            // failure and one success ends with 2.
            ++deletes;
            co_return deleteAnswer;
        };
        made.saveScene = [this](StoryboardScene, SceneSave save) -> QCoro::Task<bool> {
            // Stored even when saveAnswer is false; after a failed save and a good one, the good
            // one is saves[1].
            saves.push_back(save);
            co_return saveAnswer;
        };
        made.generate = [](StoryboardScene, StoryboardMediaType, GenerationSourceOption, SceneModelInputs) {};
        made.videoCapabilities = [](GenerationSourceOption option) -> std::optional<VideoToolCapabilities> {
            // Any other tool, the project engine included, reports no capabilities, and the media
            // page then offers no file inputs for it.
            if (option.toolName != QLatin1String("frames_tool"))
                return std::nullopt;
            VideoToolCapabilities tool;
            // Each supported kind gives one button: reference images "Images", reference audios
            // "Audio", first frame "First frame". Native audio gives the switch instead of a
            // button.
            tool.supportsReferenceImages = true;
            tool.maximumReferenceImages = 2;
            tool.supportsReferenceAudios = true;
            tool.maximumReferenceAudios = 1;
            tool.supportsFirstFrame = true;
            tool.supportsNativeAudio = true;
            return tool;
        };
        // The list passed in is ignored, so the same path can answer for any role.
        made.chooseFile = [this](QStringList) -> QCoro::Task<std::optional<QString>> {
            // A copy: a member named in co_return is moved from.
            std::optional<QString> answer = chosen;
            co_return answer;
        };
        return made;
    }

    // Builds a model on the media tab with the engine listed before the frames tool. Calling it
    // again replaces the scene list but keeps the counters and saves, so counts run on across
    // several sheets of one test. The model is returned without a parent, for the caller to hand
    // to a view.
    SceneDetailModel *model(const StoryboardScene &scene, bool embedded = false)
    {
        scenes = {scene};
        SceneDetailModel::Setup setup;
        setup.scene = scene;
        setup.project.id = QStringLiteral("p1");
        setup.project.aspectRatio = QStringLiteral("16:9");
        setup.imageSources = {engineOption()};
        setup.videoSources = {engineOption(), framesToolOption()};
        setup.tab = SceneInspectorTab::media;
        setup.embedded = embedded;
        return new SceneDetailModel(setup, services());
    }
};

} // namespace

TEST(SceneDetailDialog, ShowsTheSceneItsMediaAndPrices)
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    FakeSceneServices fake;
    std::vector<GeneratedAsset> opened;
    SceneDetailDialog sheet(fake.model(viewedScene(true, true)),
        [&](const GeneratedAsset &asset) { opened.push_back(asset); });
    // Checked before show(), so the size comes from the construction of the sheet and not from a
    // later layout.
    EXPECT_EQ(sheet.size(), QSize(1120, 760));
    EXPECT_EQ(sheet.mediaColumn()->width(), 420);
    sheet.show();
    // Details and prices come from coroutines, and the button texts below contain the prices, so
    // both price loads must be over before the texts are read.
    ASSERT_TRUE(waitUntil([&] {
        return sheet.model().detailsLoaded() && !sheet.model().imagePriceLoading() && !sheet.model().videoPriceLoading();
    }));
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Scene 1"));
    EXPECT_EQ(sheet.summaryLabel()->text(), QStringLiteral("6 seconds · 16:9 · 1 cast"));
    SceneMediaPage *media = sheet.body().mediaPage();
    // The argument picks the medium: false is the frame, true the video. versionStrip() uses the
    // same convention.
    EXPECT_EQ(media->regenerateButton(false)->text(), QStringLiteral("Regenerate frame · 4 cr."));
    EXPECT_EQ(media->regenerateButton(true)->text(), QStringLiteral("Regenerate video · 30 cr."));
    QStringList statuses;
    for (QLabel *label : sheet.mediaColumn()->statusLabels())
        statuses.append(label->text());
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Frame: ready"), QStringLiteral("Video: ready"),
                            QStringLiteral("Audio: queued")}));

    // The summary follows the edits; the clip opens with the motion prompt as edited.
    sheet.model().setDuration(9);
    // Together with the duration set just before, this takes the summary from 6 seconds and 1 cast
    // to 9 seconds and 0 cast. The checks follow with no wait, so the labels must update within
    // the setter calls.
    sheet.model().setCastIDs({});
    EXPECT_EQ(sheet.summaryLabel()->text(), QStringLiteral("9 seconds · 16:9 · 0 cast"));
    EXPECT_EQ(media->regenerateButton(true)->text(), QStringLiteral("Regenerate video · price unavailable"));
    // Changed in the model and not saved. The opened clip has to carry this text, while the frame
    // keeps the prompt the scene came with.
    sheet.model().setVideoPrompt(QStringLiteral("Edited motion"));
    // The clip is opened before the frame, which fixes the order in opened: index 0 is the video,
    // index 1 the image.
    sheet.mediaColumn()->openVideoButton()->click();
    sheet.mediaColumn()->openFrameButton()->click();
    // An ASSERT, because the lines below index into the vector and would read past its end if a
    // click had opened nothing.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].kind, MediaKind::video);
    EXPECT_EQ(opened[0].prompt, QStringLiteral("Edited motion"));
    EXPECT_EQ(opened[0].title, QStringLiteral("Scene 1"));
    EXPECT_EQ(opened[1].kind, MediaKind::image);
    EXPECT_EQ(opened[1].prompt, QStringLiteral("A lighthouse at dusk"));

    // The tab bar: the pressed tab is selected and described so.
    SceneTabBar *tabs = sheet.body().tabBar();
    EXPECT_EQ(tabs->button(SceneInspectorTab::media)->accessibleDescription(), QStringLiteral("Selected"));
    tabs->button(SceneInspectorTab::audio)->click();
    EXPECT_EQ(sheet.model().selectedTab(), SceneInspectorTab::audio);
    EXPECT_EQ(sheet.body().contents()->currentIndex(), 2);
    EXPECT_EQ(tabs->button(SceneInspectorTab::audio)->accessibleDescription(), QStringLiteral("Selected"));
    EXPECT_EQ(tabs->button(SceneInspectorTab::media)->accessibleDescription(), QString());
    // Back to the media tab, so that the picture shows the page its name promises.
    tabs->button(SceneInspectorTab::media)->click();
    saveUiScreenshot(sheet, QStringLiteral("SceneDetailDialog-Media"));
}

TEST(SceneDetailDialog, OpenButtonsFollowTheMediaTheSceneHas)
{
    installApplicationUi(false);
    FakeSceneServices fake;
    struct Case {
        bool frame;
        bool clip;
    };
    // The three cases besides "both", which the previous test covers. A medium the scene lacks
    // gives a null button, not a disabled one. The preview follows the frame alone: with a clip
    // and no frame it has no URL.
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        SceneDetailDialog sheet(fake.model(viewedScene(c.frame, c.clip)), {});
        EXPECT_EQ(sheet.mediaColumn()->openFrameButton() != nullptr, c.frame);
        EXPECT_EQ(sheet.mediaColumn()->openVideoButton() != nullptr, c.clip);
        EXPECT_EQ(sheet.mediaColumn()->preview()->url().has_value(), c.frame);
    }
}

TEST(SceneDetailDialog, DeletionAsksFirstAndClosesOnlyOnSuccess)
{
    installApplicationUi(false);
    FakeSceneServices fake;
    // Read by the callback at each click, so the same sheet can be answered with Cancel first and
    // with Delete later.
    bool confirm = false;
    QString asked;
    SceneDetailDialog sheet(fake.model(viewedScene(true, false)), {},
        [&](QWidget *, const QString &title, const QString &, const std::function<void()> &remove) {
            // The callback replaces the real question. Not calling remove is the Cancel answer;
            // calling it starts the deletion within the click.
            asked = title;
            if (confirm)
                remove();
        });
    int closes = 0;
    QObject::connect(&sheet, &SceneDetailDialog::closeRequested, [&] { ++closes; });

    sheet.body().deleteButton()->click();
    EXPECT_EQ(asked, QStringLiteral("Delete scene 1?"));
    EXPECT_EQ(fake.deletes, 0);

    confirm = true;
    fake.deleteAnswer = false;
    sheet.body().deleteButton()->click();
    // Both conditions are needed: deletes goes up as soon as the service is called, but the model
    // has dealt with the answer once isDeleting() is false. Checking closes earlier could pass
    // before a wrong close had happened.
    ASSERT_TRUE(waitUntil([&] { return fake.deletes == 1 && !sheet.model().isDeleting(); }));
    EXPECT_EQ(closes, 0);

    fake.deleteAnswer = true;
    sheet.body().deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    // One refused deletion and one accepted: the refusal left the button usable for a second try.
    EXPECT_EQ(fake.deletes, 2);
}

// The program's deletion question opens without a loop of its own, over the editor: a sheet that goes while it is open
// takes the question with it and nothing is removed; Escape removes nothing; Delete on a live sheet removes the scene
// once.
TEST(SceneDetailDialog, TheDeletionQuestionGoesWithItsSheetAndDeletesOnlyOnDelete)
{
    installApplicationUi(false);
    FakeSceneServices fake;
    // Declared before the stack-allocated sheet further down, so that sheet is destroyed first. A
    // Qt parent that goes first deletes its children, which must not happen to an object on the
    // stack.
    QWidget window;
    window.show();
    // Searches the sheet's descendants by object name and gives null when no question is open.
    // Finding it there also shows that the question belongs to the sheet, which is why it goes
    // with it.
    const auto question = [](QWidget &sheet) {
        return sheet.findChild<QMessageBox *>(QStringLiteral("sceneDeletionQuestion"));
    };
    // Matches the whole button text and gives null when no button has it, so the caller asserts on
    // the result before clicking.
    const auto button = [](QMessageBox &box, const QString &label) -> QAbstractButton * {
        for (QAbstractButton *each : box.buttons()) {
            if (each->text() == label)
                return each;
        }
        return nullptr;
    };

    // The sheet goes while its question is open (its scene removed elsewhere, its film closed).
    auto *gone = new SceneDetailDialog(fake.model(viewedScene(true, false)), {}, askSceneDeletion, &window);
    // This sheet lives on the heap because the test deletes it in the middle, with the question
    // still open.
    gone->show();
    gone->body().deleteButton()->click();
    // A QPointer, because it turns null when the box is destroyed; a plain pointer would dangle
    // after the delete below and could not be tested.
    const QPointer<QMessageBox> open = question(*gone);
    ASSERT_FALSE(open.isNull());
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(open->windowModality(), Qt::WindowModal);
    EXPECT_EQ(open->text(), QStringLiteral("Delete scene 1?"));
    delete gone;
    // Lets queued work run before the checks, so a callback left behind by the question would show
    // up as a deletion.
    QCoreApplication::processEvents();
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(fake.deletes, 0);

    SceneDetailDialog sheet(fake.model(viewedScene(true, false)), {}, askSceneDeletion, &window);
    sheet.show();
    int closes = 0;
    QObject::connect(&sheet, &SceneDetailDialog::closeRequested, [&] { ++closes; });
    // Escape: nothing removed.
    sheet.body().deleteButton()->click();
    QMessageBox *asked = question(sheet);
    ASSERT_NE(asked, nullptr);
    // The key goes to the message box, not to the sheet, which has its own use for Escape.
    QTest::keyClick(asked, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.deletes, 0);
    // The closed box must be gone before Delete is pressed again, or the next search by name could
    // find the old one.
    ASSERT_TRUE(waitUntil([&] { return question(sheet) == nullptr; }));
    // Delete: removed once, and the sheet closes.
    sheet.body().deleteButton()->click();
    asked = question(sheet);
    ASSERT_NE(asked, nullptr);
    QAbstractButton *remove = button(*asked, QStringLiteral("Delete"));
    ASSERT_NE(remove, nullptr);
    remove->click();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    // The count covers the whole test, both sheets included, so 1 also proves that the abandoned
    // question and the Escape sent nothing.
    EXPECT_EQ(fake.deletes, 1);
}

TEST(SceneDetailEmbedded, EscapeClosesItAndItHasNoHeader)
{
    installApplicationUi(false);
    FakeSceneServices fake;
    SceneDetailEmbedded embedded(fake.model(viewedScene(true, false), true), {});
    int closes = 0;
    // The close request is taken from the model here, where the dialog tests listen to the dialog.
    QObject::connect(&embedded.model(), &SceneDetailModel::closeRequested, [&] { ++closes; });
    embedded.show();
    ASSERT_TRUE(waitUntil([&] { return embedded.model().detailsLoaded(); }));
    // The title label is looked up by its object name; null means it was not created at all, which
    // is stronger than hidden.
    EXPECT_EQ(embedded.findChild<QLabel *>(QStringLiteral("sceneDetailTitle")), nullptr);
    QTest::keyClick(&embedded, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST(SceneDetailDialog, ContentTabEditsAndSaveClosesOnlyWhenSaved)
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    FakeSceneServices fake;
    StoryboardScene scene = viewedScene(true, false);
    // One line already present, so the test covers both changing an existing line and adding a new
    // one.
    scene.dialogue = {{QUuid::createUuid(), QStringLiteral("Ada"), QStringLiteral("Look.")}};
    SceneDetailDialog sheet(fake.model(scene), {});
    int closes = 0;
    QObject::connect(&sheet, &SceneDetailDialog::closeRequested, [&] { ++closes; });
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.model().detailsLoaded(); }));
    sheet.body().tabBar()->button(SceneInspectorTab::content)->click();
    SceneContentPage *content = sheet.body().contentPage();

    // The cast: Ada is in frame; ticking her off and saving sends nobody.
    ASSERT_EQ(content->castChips().size(), 1);
    // The chip is ticked because the scene's "Ada" was matched to the character with ID "c-ada".
    // The click then empties castIDs, the list that the save is built from.
    EXPECT_TRUE(content->castChips()[0]->isChecked());
    content->castChips()[0]->click();
    EXPECT_TRUE(sheet.model().edits().castIDs.isEmpty());
    EXPECT_EQ(content->noReferencesLabel()->text(), QStringLiteral("No library references attached to this scene."));
    EXPECT_EQ(content->referencesButton()->text(), QStringLiteral("Add references"));

    // A line typed, one added and filled.
    ASSERT_EQ(content->lineFields().size(), 1);
    // Cleared first, because typed keys add to the text already in the field. Typing, unlike
    // setting the model, also tests the path from the field to the edits.
    content->lineFields()[0]->clear();
    QTest::keyClicks(content->lineFields()[0], QStringLiteral("Look there."));
    content->addLineButton()->click();
    // The fields are fetched again through content after each change and not kept, since adding a
    // line changes the list. Index 1 is the new line.
    ASSERT_EQ(content->lineFields().size(), 2);
    QTest::keyClicks(content->speakerFields()[1], QStringLiteral("Bo"));
    QTest::keyClicks(content->lineFields()[1], QStringLiteral("Where?"));
    ASSERT_TRUE(waitUntil([&] { return content->lineFields()[1]->isVisible(); }));
    saveUiScreenshot(sheet, QStringLiteral("SceneDetailDialog-Content"));

    // A failed save keeps the sheet and the edits; then it saves and closes.
    fake.saveAnswer = false;
    sheet.body().saveButton()->click();
    // The save is recorded when the service is called, before its answer is handled. Waiting for
    // saving() to end as well makes sure the refusal has been processed before closes is checked.
    ASSERT_TRUE(waitUntil([&] { return fake.saves.size() == 1 && !sheet.model().saving(); }));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(content->lineFields()[1]->text(), QStringLiteral("Where?"));
    fake.saveAnswer = true;
    sheet.body().saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    ASSERT_EQ(fake.saves.size(), 2u);
    // saves[0] is the refused attempt; this one is the retry, and it has to contain the same edits
    // without anything being typed again.
    const SceneSave &saved = fake.saves[1];
    EXPECT_TRUE(saved.cast.empty());
    ASSERT_EQ(saved.dialogue.size(), 2u);
    EXPECT_EQ(saved.dialogue[0].text, QStringLiteral("Look there."));
    EXPECT_EQ(saved.dialogue[1].speaker, QStringLiteral("Bo"));
    EXPECT_EQ(saved.dialogue[1].text, QStringLiteral("Where?"));

    // A blank frame prompt: no save.
    sheet.model().setImagePrompt(QStringLiteral(" "));
    // A single space counts as blank. The sheet is still alive after its close request, because
    // nothing in this test destroys it when the signal comes.
    EXPECT_FALSE(sheet.body().saveButton()->isEnabled());
}

TEST(SceneDetailDialog, MediaTabShowsTheChosenToolsInputs)
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    FakeSceneServices fake;
    SceneDetailDialog sheet(fake.model(viewedScene(true, false)), {});
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.model().detailsLoaded(); }));
    SceneMediaPage *media = sheet.body().mediaPage();
    // The part before the separator is compared, since this test does not wait for the price. With
    // a frame and no clip the text is "Animate frame"; once a clip exists it is "Regenerate
    // video".
    EXPECT_EQ(media->regenerateButton(true)->text().section(QStringLiteral(" · "), 0, 0), QStringLiteral("Animate frame"));
    // The project engine takes no files.
    EXPECT_TRUE(media->modelInputs()->isHidden());
    EXPECT_TRUE(media->modelInputs()->roleButtons().isEmpty());

    sheet.model().setVideoSourceID(framesToolOption().identity());
    SceneModelInputsView *inputs = media->modelInputs();
    // isHidden() reports the widget's own hidden state, so the result does not depend on whether
    // its parents are on screen.
    EXPECT_FALSE(inputs->isHidden());
    QStringList titles;
    for (TessaryButton *button : inputs->roleButtons())
        titles.append(button->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Images"), QStringLiteral("Audio"), QStringLiteral("First frame")}));
    ASSERT_NE(inputs->nativeAudioSwitch(), nullptr);

    // Two pictures picked; the switch flips the model.
    QTemporaryDir folder;
    // A real image file on disk, in a folder that is removed when the test ends.
    const QString picture = folder.filePath(QStringLiteral("angle.png"));
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(picture));
    }
    fake.chosen = picture;
    // Button 0 is "Images" and button 2 "First frame", in the order of the titles checked above.
    // Both picks return the same path and still count as two references, because they fill
    // different roles.
    inputs->roleButtons()[0]->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.model().modelInputs().references.size() == 1; }));
    ASSERT_EQ(inputs->roleButtons().size(), 3);
    EXPECT_TRUE(inputs->roleButtons()[2]->isEnabled());
    EXPECT_EQ(inputs->roleButtons()[2]->text(), QStringLiteral("First frame"));
    inputs->roleButtons()[2]->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.model().modelInputs().references.size() == 2; }));
    EXPECT_EQ(inputs->referenceChips().size(), 2);
    inputs->nativeAudioSwitch()->click();
    EXPECT_TRUE(sheet.model().modelInputs().nativeAudio);
    for (QLabel *mark : inputs->unusedMarks())
        EXPECT_TRUE(mark->isHidden());
    // The inspector's scroll area gives the inputs their full height; the picture shows them.
    QScrollArea *inspector = nullptr;
    // Climbs from the inputs to the nearest enclosing scroll area, so the test does not depend on
    // how many containers lie between them.
    for (QWidget *up = inputs->parentWidget(); up && !inspector; up = up->parentWidget())
        inspector = qobject_cast<QScrollArea *>(up);
    ASSERT_NE(inspector, nullptr);
    // Layout settles over later events. Without this wait the scroll position would be worked out
    // from old heights and the picture could cut the inputs off.
    ASSERT_TRUE(waitUntil([&] {
        return inspector->widget()->height() >= inspector->widget()->minimumSizeHint().height()
            && inputs->height() >= inputs->sizeHint().height();
    }));
    inspector->ensureWidgetVisible(inputs, 0, 0);
    saveUiScreenshot(sheet, QStringLiteral("SceneDetailDialog-MediaInputs"));

    // Back to the engine: the files stay, marked unused, and are named under them; the clip does not start until
    // they are removed.
    const QString said = QStringLiteral("This engine takes no reference images or first frame: remove them or choose another engine.");
    // Checked before the switch, so the button being disabled afterwards can be put down to the
    // change of engine.
    EXPECT_TRUE(media->regenerateButton(true)->isEnabled());
    sheet.model().setVideoSourceID(engineOption().identity());
    ASSERT_EQ(inputs->referenceChips().size(), 2);
    for (QLabel *mark : inputs->unusedMarks())
        EXPECT_FALSE(mark->isHidden());
    EXPECT_EQ(inputs->nativeAudioSwitch(), nullptr);
    ASSERT_NE(inputs->untakenLabel(), nullptr);
    // Two roles are held, so the message names both and says "them". With one file left it names
    // that role and says "it".
    EXPECT_EQ(inputs->untakenLabel()->text(), said);
    EXPECT_FALSE(media->regenerateButton(true)->isEnabled());
    EXPECT_EQ(media->regenerateButton(true)->toolTip(), said);
    // The chip's signal is emitted directly in place of a click. The first chip is the reference
    // image, so the first frame is what remains, and it becomes index 0 for the second removal.
    emit inputs->referenceChips()[0]->removeRequested();
    ASSERT_TRUE(waitUntil([&] { return inputs->referenceChips().size() == 1; }));
    EXPECT_EQ(inputs->untakenLabel()->text(),
        QStringLiteral("This engine takes no first frame: remove it or choose another engine."));
    emit inputs->referenceChips()[0]->removeRequested();
    ASSERT_TRUE(waitUntil([&] { return inputs->referenceChips().isEmpty(); }));
    // With no files left over the label is gone, and the button is enabled again without a new
    // choice of engine.
    EXPECT_EQ(inputs->untakenLabel(), nullptr);
    EXPECT_TRUE(media->regenerateButton(true)->isEnabled());
}

TEST(SceneDetailDialog, AudioTabShowsTheVoiceTrackOfTheEditedLines)
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    FakeSceneServices fake;
    StoryboardScene scene = viewedScene(true, false);
    // Two speakers, of whom "narrator" is not among the characters of the fake. The page must list
    // the name as written in the line.
    scene.dialogue = {{QUuid::createUuid(), QStringLiteral("Ada"), QStringLiteral("The lamp is out.")},
        {QUuid::createUuid(), QStringLiteral("narrator"), QStringLiteral("Nobody answered.")}};
    SceneDetailDialog sheet(fake.model(scene), {});
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.model().detailsLoaded(); }));
    sheet.body().tabBar()->button(SceneInspectorTab::audio)->click();
    SceneAudioPage *audio = sheet.body().audioPage();
    // A film of another mode: a frame, no clip and spoken lines make a voice track; no speech source yet.
    EXPECT_EQ(audio->heading()->text(), QStringLiteral("Voiceover"));
    EXPECT_EQ(audio->cardTitle()->text(), QStringLiteral("Dialogue becomes the voice track"));
    EXPECT_EQ(audio->lineCount()->text(), QStringLiteral("2 lines"));
    ASSERT_EQ(audio->speakerLabels().size(), 2);
    EXPECT_EQ(audio->speakerLabels()[1]->text(), QStringLiteral("narrator"));
    ASSERT_NE(audio->voiceoverButton(), nullptr);
    // The button exists but is disabled, with the hint giving the reason. Uploading a finished
    // track needs no speech source and stays available.
    EXPECT_FALSE(audio->voiceoverButton()->isEnabled());
    ASSERT_NE(audio->hint(), nullptr);
    EXPECT_EQ(audio->hint()->text(), QStringLiteral("Connect a speech service to render this voiceover, or upload a finished track."));
    EXPECT_TRUE(audio->uploadButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return audio->lineCount()->isVisible(); }));
    saveUiScreenshot(sheet, QStringLiteral("SceneDetailDialog-Audio"));

    // Lines cleared in Content: clip sound, with the switch for the clip's own sound.
    sheet.model().setDialogue({});
    EXPECT_EQ(audio->heading()->text(), QStringLiteral("Clip sound"));
    ASSERT_NE(audio->ownAudioSwitch(), nullptr);
    audio->ownAudioSwitch()->click();
    EXPECT_TRUE(sheet.model().edits().ownAudio);
    // The voice track button is removed, not disabled, once no lines are left to speak.
    EXPECT_EQ(audio->voiceoverButton(), nullptr);
}

TEST(SceneDetailDialog, VersionStripChoosesOneVersionAtATimeAndReadsAgain)
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    FakeSceneServices fake;
    // The service's takes: the first in the film; a choice answers when the test says so.
    int reads = 0;
    QString current = QStringLiteral("https://127.0.0.1:1/media/take-1.mp4");
    std::vector<QString> chosen;
    // Holds the promise of the choice in progress, through which the test decides when and how the
    // service answers. The service lambdas capture these locals by reference, so they are declared
    // before the sheet that uses them.
    std::shared_ptr<QPromise<std::optional<QString>>> answer;
    SceneDetailModel::Services services = fake.services();
    // Builds three takes at each read and marks the one whose URL equals current. After a
    // successful choice the mark therefore moves at the next read, and not before.
    services.sceneDetails = [&](StoryboardScene, bool) -> QCoro::Task<std::optional<JSONValue::Object>> {
        ++reads;
        JSONValue::Array takes;
        for (int number = 1; number <= 3; ++number) {
            const QString url = QStringLiteral("https://127.0.0.1:1/media/take-%1.mp4").arg(number);
            takes.push_back(JSONValue(JSONValue::Object{{QStringLiteral("url"), JSONValue(url)},
                {QStringLiteral("v"), JSONValue(double(number))}, {QStringLiteral("current"), JSONValue(url == current)}}));
        }
        co_return JSONValue::Object{{QStringLiteral("takes"), JSONValue(takes)}};
    };
    services.selectSceneTake = [&](StoryboardScene, QString url, bool frame) -> QCoro::Task<std::optional<QString>> {
        EXPECT_FALSE(frame);
        chosen.push_back(url);
        // A new promise for each choice, because a finished one can't take another answer.
        answer = std::make_shared<QPromise<std::optional<QString>>>();
        answer->start();
        QFuture<std::optional<QString>> future = answer->future();
        // Suspends here until the test finishes the promise, which keeps the strip in its choosing
        // state for as long as the test wants.
        co_await future;
        const std::optional<QString> result = future.result();
        // nullopt means success and a string is the failure's text. On failure current stays as it
        // was, so the next read still marks the old take.
        if (!result)
            current = url;
        co_return result;
    };
    SceneDetailModel::Setup setup;
    setup.scene = viewedScene(true, true);
    setup.imageSources = {engineOption()};
    setup.videoSources = {engineOption()};
    setup.tab = SceneInspectorTab::media;
    fake.scenes = {setup.scene};
    // Built by hand and not through model(), because the two service functions replaced above have
    // to be in place when the model is made.
    SceneDetailDialog sheet(new SceneDetailModel(setup, services), {});
    sheet.show();
    SceneVersionStrip *strip = sheet.body().mediaPage()->versionStrip(true);
    ASSERT_TRUE(waitUntil([&] { return strip->loaded(); }));
    ASSERT_EQ(strip->chips().size(), 3);
    EXPECT_EQ(strip->chips()[0]->property("current").toBool(), true);
    EXPECT_EQ(strip->chips()[1]->text(), QStringLiteral("v2"));
    // The strip for the frame has nothing to show: the faked detail lists takes of the clip alone.
    EXPECT_FALSE(sheet.body().mediaPage()->versionStrip(false)->showsVersions());
    EXPECT_TRUE(strip->showsVersions());

    // The one in the film: nothing. Another: one choice, the rest wait.
    strip->chips()[0]->click();
    EXPECT_TRUE(chosen.empty());
    strip->chips()[1]->click();
    // No wait after the click: the service call happens within it, up to the point where the
    // coroutine suspends.
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(strip->choosing().has_value());
    for (QAbstractButton *chip : strip->chips())
        EXPECT_FALSE(chip->isEnabled());
    // Calls choose() directly, since a disabled chip would swallow a click. The strip itself must
    // refuse a second choice while the first is waiting, so the count stays at 1.
    run(strip->choose(QStringLiteral("https://127.0.0.1:1/media/take-3.mp4")));
    EXPECT_EQ(chosen.size(), 1u);

    // A failure is said and the detail read again; a later success clears it.
    const int readsBefore = reads;
    answer->addResult(QStringLiteral("That take is gone."));
    answer->finish();
    ASSERT_TRUE(waitUntil([&] { return !strip->choosing(); }));
    // One read more, counted as soon as choosing() is empty: the strip stays busy until it has
    // read the detail again, after a failure too.
    EXPECT_EQ(reads, readsBefore + 1);
    EXPECT_EQ(strip->failureLabel()->text(), QStringLiteral("That take is gone."));
    EXPECT_EQ(strip->chips()[0]->property("current").toBool(), true);
    strip->chips()[2]->click();
    // The click just above has already replaced answer with a new promise, so this result goes to
    // the choice of take 3 and not to the finished one.
    answer->addResult(std::nullopt);
    answer->finish();
    ASSERT_TRUE(waitUntil([&] { return !strip->choosing(); }));
    EXPECT_EQ(reads, readsBefore + 2);
    EXPECT_TRUE(strip->failureLabel()->isHidden());
    // The mark moved from take 1 to take 3 through the second read, in which current was already
    // the new URL.
    EXPECT_EQ(strip->chips()[2]->property("current").toBool(), true);
    ASSERT_TRUE(waitUntil([&] { return strip->chips()[2]->isVisible(); }));
    // Finds the nearest scroll area around the strip, waits for its content to reach full height,
    // scrolls the strip into view for the picture, and stops there.
    for (QWidget *up = strip->parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            ASSERT_TRUE(waitUntil([&] { return scroll->widget()->height() >= scroll->widget()->minimumSizeHint().height(); }));
            scroll->ensureWidgetVisible(strip, 0, 0);
            break;
        }
    }
    saveUiScreenshot(sheet, QStringLiteral("SceneDetailDialog-Versions"));
}
