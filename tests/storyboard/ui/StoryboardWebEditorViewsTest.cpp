// The web-style editor's pieces offscreen: the stage stepper's cells, connectors and presses, the statistic pills,
// and the filmstrip's arrows, insert buttons, tile, cards made once per scene and kept across reloads. Pictures of
// each when TESSARY_UI_SCREENSHOTS is set.
#include "Tessary/storyboard/ui/workspace/StoryboardFilmstrip.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/storyboard/ui/workspace/StoryboardStatPills.h"
#include "Tessary/storyboard/ui/workspace/StoryboardWebStepper.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/NamedColors.h"

#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <map>

using namespace tessary;

namespace {

void settleEditor()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

void darkEditor()
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    Appearance::instance().setReduceMotion(true);
}

std::vector<StoryboardStage> fourStages()
{
    return {
        {QStringLiteral("script"), QStringLiteral("Script"), QStringLiteral("doc"), QStringLiteral("8 scenes"),
            QStringLiteral("Write")},
        {QStringLiteral("cast"), QStringLiteral("Cast"), QStringLiteral("person"), QStringLiteral("3 of 3 drawn"),
            QStringLiteral("Draw")},
        {QStringLiteral("frames"), QStringLiteral("Frames"), QStringLiteral("photo"), QStringLiteral("3 of 8 drawn"),
            QStringLiteral("Draw frames")},
        {QStringLiteral("video"), QStringLiteral("Video"), QStringLiteral("film"), QStringLiteral("0 of 8 shot"),
            QStringLiteral("Shoot")},
    };
}

StoryboardScene sceneAt(int position, const QString &prompt = {})
{
    StoryboardScene scene;
    scene.uid = QStringLiteral("scene-%1").arg(position);
    scene.id = scene.uid;
    scene.position = position;
    scene.promptPreview = prompt.isEmpty() ? QStringLiteral("A rainy street at night, scene %1").arg(position + 1) : prompt;
    return scene;
}

std::vector<StoryboardScene> scenes(int count)
{
    std::vector<StoryboardScene> made;
    for (int position = 0; position < count; ++position)
        made.push_back(sceneAt(position));
    return made;
}

QColor pixelAt(QWidget &window, const QWidget *child, QPoint offset)
{
    const QImage image = window.grab().toImage();
    const QPoint where = child->mapTo(&window, offset);
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(where.x() * ratio), int(where.y() * ratio)));
}

QString schemeName(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

TEST(StoryboardWebStepper, CurrentTwoOfFour)
{
    darkEditor();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *stepper = new StoryboardWebStepper;
    layout->addWidget(stepper);
    std::vector<QString> ran;
    stepper->setRun([&ran](const StoryboardStage &stage) { ran.push_back(stage.id); });
    stepper->setStages(fourStages(), 2);
    window.resize(1000, StoryboardWebStepper::kHeight);
    window.show();
    settleEditor();

    using enum StepperCellState;
    const StepperCellState expected[] = {done, done, current, locked};
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(stepper->cellState(index), expected[index]) << index;
    EXPECT_EQ(stepper->height(), 64);

    // Connectors: none before the first, then green, coral and faint white, drawn in those colours.
    EXPECT_EQ(stepper->connector(0), nullptr);
    EXPECT_EQ(stepper->connectorColor(1), withOpacity(StoryboardPalette::green(), 0.6));
    EXPECT_EQ(stepper->connectorColor(2), withOpacity(StoryboardPalette::coral(), 0.6));
    EXPECT_EQ(stepper->connectorColor(3), withOpacity(QColor(255, 255, 255), 0.08));
    const QColor green = pixelAt(window, stepper->connector(1), QPoint(13, 1));
    const QColor coral = pixelAt(window, stepper->connector(2), QPoint(13, 1));
    const QColor faint = pixelAt(window, stepper->connector(3), QPoint(13, 1));
    EXPECT_GT(green.green(), green.red() + 40);
    EXPECT_GT(coral.red(), coral.green() + 40);
    EXPECT_LT(std::abs(faint.red() - faint.green()), 8);
    EXPECT_LT(faint.lightness(), coral.lightness());

    // The cells stand in order along the bar, with their tooltips.
    for (int index = 1; index < 4; ++index)
        EXPECT_LT(stepper->cell(index - 1)->x(), stepper->cell(index)->x());
    EXPECT_EQ(stepper->cell(0)->toolTip(), QStringLiteral("Script · Write again"));
    EXPECT_EQ(stepper->cell(2)->toolTip(), QString());
    EXPECT_EQ(stepper->cell(3)->toolTip(), QStringLiteral("Video unlocks when the step before it is done"));

    // A done cell and the current cell's button run their stage once; a locked cell and the current cell outside
    // its button take no press.
    EXPECT_NE(qobject_cast<QAbstractButton *>(stepper->cell(1)), nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton *>(stepper->cell(2)), nullptr);
    EXPECT_EQ(qobject_cast<QAbstractButton *>(stepper->cell(3)), nullptr);
    QTest::mouseClick(stepper->cell(1), Qt::LeftButton, {}, stepper->cell(1)->rect().center());
    QTest::mouseClick(stepper->cell(3), Qt::LeftButton, {}, stepper->cell(3)->rect().center());
    QTest::mouseClick(stepper->cell(2), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_NE(stepper->actionButton(), nullptr);
    QTest::mouseClick(stepper->actionButton(), Qt::LeftButton, {}, stepper->actionButton()->rect().center());
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("cast"), QStringLiteral("frames")}));

    // The bar keeps its dark ground in the light appearance.
    Appearance::instance().setColorScheme(ColorScheme::light);
    settleEditor();
    EXPECT_LT(pixelAt(window, stepper, QPoint(stepper->width() - 10, 10)).lightness(), 40);
    Appearance::instance().setColorScheme(ColorScheme::dark);

    // Every stage done: no current cell, every connector green.
    stepper->setStages(fourStages(), 4);
    EXPECT_EQ(stepper->actionButton(), nullptr);
    for (int index = 1; index < 4; ++index)
        EXPECT_EQ(stepper->connectorColor(index), withOpacity(StoryboardPalette::green(), 0.6));
    // No stages: the bar alone.
    stepper->setStages({}, 0);
    EXPECT_EQ(stepper->cell(0), nullptr);
    EXPECT_EQ(stepper->height(), 64);
}

TEST(StoryboardStatPills, NoScenesIsNeverCompleteAndAFullCountTurnsGreen)
{
    darkEditor();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *pills = new StoryboardStatPills;
    layout->addWidget(pills);
    window.show();
    settleEditor();

    pills->setCounts(0, 3, 3);
    for (const StoryboardStatPill &pill : pills->pills())
        EXPECT_FALSE(pill.finished) << pill.text.toStdString();
    EXPECT_EQ(pills->pills()[0].text, QStringLiteral("0 scenes"));

    pills->setCounts(3, 3, 1);
    EXPECT_FALSE(pills->pills()[0].finished);
    EXPECT_TRUE(pills->pills()[1].finished);
    EXPECT_FALSE(pills->pills()[2].finished);
    EXPECT_EQ(pills->pills()[1].text, QStringLiteral("3/3 images"));
    settleEditor();
    // The images pill is drawn green, the videos pill is not.
    const QColor images = pixelAt(window, pills->pill(1), QPoint(3, pills->pill(1)->height() / 2));
    const QColor videos = pixelAt(window, pills->pill(2), QPoint(3, pills->pill(2)->height() / 2));
    EXPECT_GT(images.green(), images.red() + 6);
    EXPECT_LT(std::abs(videos.green() - videos.red()), 4);
    // The pills stand in a row, 6 px apart.
    EXPECT_EQ(pills->pill(1)->x(), pills->pill(0)->geometry().right() + 1 + 6);
}

TEST(StoryboardFilmstrip, WithoutScenesOnlyTheTileAsksForTheFirstScene)
{
    darkEditor();
    StoryboardFilmstrip strip;
    std::vector<std::optional<QString>> asked;
    strip.setInsertAfter([&asked](const std::optional<StoryboardScene> &after) {
        asked.push_back(after ? std::optional(after->uid) : std::nullopt);
    });
    strip.resize(800, strip.sizeHint().height());
    strip.show();
    settleEditor();
    EXPECT_FALSE(strip.backArrow()->isVisible());
    EXPECT_FALSE(strip.backArrow()->isEnabled());
    EXPECT_FALSE(strip.forwardArrow()->isVisible());
    EXPECT_FALSE(strip.forwardArrow()->isEnabled());
    EXPECT_EQ(strip.addSceneTile()->size(), QSize(160, 300));
    QTest::mouseClick(strip.addSceneTile(), Qt::LeftButton, {}, strip.addSceneTile()->rect().center());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::nullopt);

    // One scene: still no arrows; its insert button and the tile both ask for a scene after it.
    strip.setScenes(scenes(1));
    settleEditor();
    EXPECT_FALSE(strip.backArrow()->isVisible());
    EXPECT_FALSE(strip.forwardArrow()->isVisible());
    QAbstractButton *insert = strip.insertButton(QStringLiteral("scene-0"));
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->toolTip(), QStringLiteral("Add scene"));
    // Only the dashed circle 120 px down takes the press.
    QTest::mouseClick(insert, Qt::LeftButton, {}, QPoint(14, 10));
    QTest::mouseClick(insert, Qt::LeftButton, {}, QPoint(14, 134));
    strip.addSceneTile()->click();
    EXPECT_EQ(asked, (std::vector<std::optional<QString>>{std::nullopt, QStringLiteral("scene-0"), QStringLiteral("scene-0")}));

    // A scene without a picture shows the placeholder card.
    auto *card = qobject_cast<StoryboardFilmstripCard *>(strip.card(QStringLiteral("scene-0")));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->showsPlaceholder());
    QWidget *placeholder = card->findChild<QWidget *>(QStringLiteral("placeholder"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->isVisible());
}

TEST(StoryboardFilmstrip, CardsAreMadeNearTheViewOnceAndKeptAcrossReloads)
{
    darkEditor();
    int made = 0;
    StoryboardFilmstrip::Cards cards;
    cards.make = [&made](const StoryboardScene &scene) {
        ++made;
        return new StoryboardFilmstripCard(scene);
    };
    cards.update = [](QWidget *card, const StoryboardScene &scene) {
        static_cast<StoryboardFilmstripCard *>(card)->setScene(scene);
    };
    StoryboardFilmstrip strip(cards);
    strip.setScenes(scenes(40));
    strip.resize(700, strip.sizeHint().height());
    strip.show();
    settleEditor();
    // A 700 px strip shows about three cards: a handful are made, not forty.
    EXPECT_GE(made, 3);
    EXPECT_LE(made, 8);
    EXPECT_EQ(strip.madeCardCount(), made);
    EXPECT_EQ(strip.card(QStringLiteral("scene-39")), nullptr);

    // Scrolling to the end makes the last ones.
    QScrollBar *bar = strip.scrollArea()->horizontalScrollBar();
    bar->setValue(bar->maximum());
    settleEditor();
    EXPECT_NE(strip.card(QStringLiteral("scene-39")), nullptr);
    EXPECT_LE(made, 16);

    // A reload with the same scenes (one renamed, one new at the front) keeps every card made and updates it.
    std::map<QString, QWidget *> before;
    for (int position = 0; position < 40; ++position) {
        const QString uid = QStringLiteral("scene-%1").arg(position);
        if (QWidget *card = strip.card(uid))
            before[uid] = card;
    }
    std::vector<StoryboardScene> reloaded = scenes(40);
    reloaded[39].promptPreview = QStringLiteral("The last shot, rewritten");
    reloaded.insert(reloaded.begin(), sceneAt(100, QStringLiteral("A new opening")));
    strip.setScenes(reloaded);
    settleEditor();
    for (const auto &[uid, card] : before)
        EXPECT_EQ(strip.card(uid), card) << uid.toStdString();
    EXPECT_EQ(static_cast<StoryboardFilmstripCard *>(before.at(QStringLiteral("scene-39")))->scene().promptPreview,
        QStringLiteral("The last shot, rewritten"));
    // Each card made so far was made once.
    EXPECT_EQ(strip.madeCardCount(), made);
    // Scenes that left the strip take their cards with them.
    strip.setScenes(scenes(2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(strip.madeCardCount(), 2);
    EXPECT_EQ(strip.scrollArea()->widget()->findChildren<StoryboardFilmstripCard *>().size(), 2);
}

TEST(StoryboardFilmstrip, ArrowsStepOneSceneAtATime)
{
    darkEditor();
    StoryboardFilmstrip strip;
    strip.setScenes(scenes(6));
    strip.resize(700, strip.sizeHint().height());
    strip.show();
    settleEditor();
    EXPECT_EQ(strip.index(), 0);
    EXPECT_FALSE(strip.backArrow()->isVisible());
    EXPECT_TRUE(strip.forwardArrow()->isVisible());
    // The arrows stand over the strip's edges, centred on the cards.
    EXPECT_EQ(strip.backArrow()->x(), 0);
    EXPECT_EQ(strip.forwardArrow()->geometry().right(), strip.width() - 1);

    QTest::mouseClick(strip.forwardArrow(), Qt::LeftButton, {}, strip.forwardArrow()->rect().center());
    settleEditor();
    EXPECT_EQ(strip.index(), 1);
    // Card 1 now starts at the strip's leading edge.
    const QWidget *second = strip.card(QStringLiteral("scene-1"))->parentWidget();
    EXPECT_EQ(strip.scrollArea()->horizontalScrollBar()->value(), second->x());
    EXPECT_TRUE(strip.backArrow()->isVisible());

    // Forward to the last scene: the forward arrow goes.
    for (int step = 0; step < 8; ++step)
        strip.stepForward();
    settleEditor();
    EXPECT_EQ(strip.index(), 5);
    EXPECT_FALSE(strip.forwardArrow()->isVisible());
    EXPECT_EQ(strip.scrollArea()->horizontalScrollBar()->value(), strip.scrollArea()->horizontalScrollBar()->maximum());

    // The list shrinks under the index: forward stays hidden, back lands on the last scene.
    strip.setScenes(scenes(4));
    settleEditor();
    EXPECT_FALSE(strip.forwardArrow()->isVisible());
    EXPECT_TRUE(strip.backArrow()->isVisible());
    strip.stepBack();
    EXPECT_EQ(strip.index(), 3);

    // Scrolling by hand leaves the index where the arrows put it.
    strip.scrollArea()->horizontalScrollBar()->setValue(0);
    settleEditor();
    EXPECT_EQ(strip.index(), 3);

    // Wide enough for every card: nothing to step through.
    strip.resize(2000, strip.height());
    settleEditor();
    EXPECT_FALSE(strip.backArrow()->isVisible());
    EXPECT_FALSE(strip.forwardArrow()->isVisible());
}

TEST(StoryboardWebEditorViews, Pictures)
{
    if (qEnvironmentVariableIsEmpty("TESSARY_UI_SCREENSHOTS"))
        GTEST_SKIP() << "pictures only when TESSARY_UI_SCREENSHOTS names a folder";
    darkEditor();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&sheet);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(24);
        for (const int current : {0, 2, 4}) {
            auto *stepper = new StoryboardWebStepper;
            stepper->setStages(fourStages(), current);
            column->addWidget(stepper);
        }
        auto *pills = new QWidget;
        auto *pillRow = new QVBoxLayout(pills);
        pillRow->setContentsMargins(0, 0, 0, 0);
        const std::array<std::array<qint64, 3>, 3> counts{{{0, 0, 0}, {8, 3, 0}, {8, 8, 8}}};
        for (const auto &count : counts) {
            auto *row = new StoryboardStatPills;
            row->setCounts(count[0], count[1], count[2]);
            pillRow->addWidget(row);
        }
        column->addWidget(pills);
        auto *empty = new StoryboardFilmstrip;
        column->addWidget(empty);
        auto *strip = new StoryboardFilmstrip;
        strip->setScenes(scenes(6));
        column->addWidget(strip);
        sheet.resize(1100, sheet.sizeHint().height());
        sheet.show();
        settleEditor();
        strip->stepForward();
        settleEditor();
        EXPECT_FALSE(test::saveUiScreenshot(sheet, QStringLiteral("StoryboardWebEditor.") + schemeName(scheme)).isEmpty());
    }
    Appearance::instance().setColorScheme(ColorScheme::dark);
}
