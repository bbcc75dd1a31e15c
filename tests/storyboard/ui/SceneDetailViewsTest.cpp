// The scene editor as drawn, offscreen over fake services: the sheet's size, header and summary following the
// edits, the media column's buttons by the media the scene has and the assets they open, the tab bar's selection,
// the prices on the media tab, and the deletion's confirmation (Cancel sends nothing, a failure keeps the sheet, a
// success closes it); the embedded form's Escape closes it.
#include "Tessary/media/CachedImageView.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

StoryboardScene viewedScene(bool frame, bool clip)
{
    StoryboardScene scene;
    scene.uid = QStringLiteral("s7");
    scene.id = scene.uid;
    scene.position = 0;
    scene.imagePrompt = QStringLiteral("A lighthouse at dusk");
    scene.videoPrompt = QStringLiteral("Slow push in");
    scene.duration = 6;
    scene.inFrame = {QStringLiteral("Ada")};
    if (frame)
        scene.imageURL = QUrl(QStringLiteral("https://127.0.0.1:1/media/frame.png"));
    if (clip)
        scene.videoURL = QUrl(QStringLiteral("https://127.0.0.1:1/media/clip.mp4"));
    scene.hasImage = frame;
    scene.hasVideo = clip;
    scene.audioStatus = QStringLiteral("QUEUED");
    return scene;
}

GenerationSourceOption engineOption()
{
    GenerationSourceOption made;
    made.providerID = QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    made.toolName = QString::fromLatin1(kProjectEngineToolName);
    return made;
}

struct FakeSceneServices {
    std::vector<StoryboardScene> scenes;
    int deletes = 0;
    bool deleteAnswer = true;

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
        made.quoteSceneStart = [](StoryboardScene, StoryboardMediaType kind) -> QCoro::Task<double> {
            co_return kind == StoryboardMediaType::image ? 4.0 : 30.0;
        };
        made.deleteScene = [this](StoryboardScene) -> QCoro::Task<bool> {
            ++deletes;
            co_return deleteAnswer;
        };
        return made;
    }

    SceneDetailModel *model(const StoryboardScene &scene, bool embedded = false)
    {
        scenes = {scene};
        SceneDetailModel::Setup setup;
        setup.scene = scene;
        setup.project.id = QStringLiteral("p1");
        setup.project.aspectRatio = QStringLiteral("16:9");
        setup.imageSources = {engineOption()};
        setup.videoSources = {engineOption()};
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
    EXPECT_EQ(sheet.size(), QSize(1120, 760));
    EXPECT_EQ(sheet.mediaColumn()->width(), 420);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] {
        return sheet.model().detailsLoaded() && !sheet.model().imagePriceLoading() && !sheet.model().videoPriceLoading();
    }));
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Scene 1"));
    EXPECT_EQ(sheet.summaryLabel()->text(), QStringLiteral("6 seconds · 16:9 · 1 cast"));
    EXPECT_EQ(sheet.body().imagePriceLabel()->text(), QStringLiteral("Frame · 4 cr."));
    EXPECT_EQ(sheet.body().videoPriceLabel()->text(), QStringLiteral("Clip · 30 cr."));
    QStringList statuses;
    for (QLabel *label : sheet.mediaColumn()->statusLabels())
        statuses.append(label->text());
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Frame: ready"), QStringLiteral("Video: ready"),
                            QStringLiteral("Audio: queued")}));

    // The summary follows the edits; the clip opens with the motion prompt as edited.
    sheet.model().setDuration(9);
    sheet.model().setCastIDs({});
    EXPECT_EQ(sheet.summaryLabel()->text(), QStringLiteral("9 seconds · 16:9 · 0 cast"));
    EXPECT_EQ(sheet.body().videoPriceLabel()->text(), QStringLiteral("Clip · price unavailable"));
    sheet.model().setVideoPrompt(QStringLiteral("Edited motion"));
    sheet.mediaColumn()->openVideoButton()->click();
    sheet.mediaColumn()->openFrameButton()->click();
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
    bool confirm = false;
    QString asked;
    SceneDetailDialog sheet(fake.model(viewedScene(true, false)), {},
        [&](QWidget *, const QString &title, const QString &) {
            asked = title;
            return confirm;
        });
    int closes = 0;
    QObject::connect(&sheet, &SceneDetailDialog::closeRequested, [&] { ++closes; });

    sheet.body().deleteButton()->click();
    EXPECT_EQ(asked, QStringLiteral("Delete scene 1?"));
    EXPECT_EQ(fake.deletes, 0);

    confirm = true;
    fake.deleteAnswer = false;
    sheet.body().deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return fake.deletes == 1 && !sheet.model().isDeleting(); }));
    EXPECT_EQ(closes, 0);

    fake.deleteAnswer = true;
    sheet.body().deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    EXPECT_EQ(fake.deletes, 2);
}

TEST(SceneDetailEmbedded, EscapeClosesItAndItHasNoHeader)
{
    installApplicationUi(false);
    FakeSceneServices fake;
    SceneDetailEmbedded embedded(fake.model(viewedScene(true, false), true), {});
    int closes = 0;
    QObject::connect(&embedded.model(), &SceneDetailModel::closeRequested, [&] { ++closes; });
    embedded.show();
    ASSERT_TRUE(waitUntil([&] { return embedded.model().detailsLoaded(); }));
    EXPECT_EQ(embedded.findChild<QLabel *>(QStringLiteral("sceneDetailTitle")), nullptr);
    QTest::keyClick(&embedded, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}
