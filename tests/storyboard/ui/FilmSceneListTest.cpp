/*
 * Checks how a film's scenes become rows and cards on screen. The first test calls the plain
 * functions that pick the blocks, the picture ratio and the rows; the others fill a list widget
 * with card data again and again and compare what it holds before and after. Scenes are recognised
 * by uid, so the tests keep card pointers from one filling to see whether the next reuses them.
 * Where layout or late card making matters, the event loop is turned a few times between the
 * filling and the checks.
 */
#include "Tessary/storyboard/ui/production/FilmSceneList.h"
#include "Tessary/storyboard/ui/production/SceneListWidget.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace tessary;

namespace {

// The id and uid get the same text, so two calls with one uid make a duplicate that differs in
// position. The prompt counts from one: position 0 reads "Scene 1.".
StoryboardScene scene(const char *uid, qint64 position, bool drawn = false)
{
    StoryboardScene made;
    made.id = made.uid = QString::fromLatin1(uid);
    made.position = position;
    made.hasImage = drawn;
    made.imagePrompt = QStringLiteral("Scene %1.").arg(position + 1);
    return made;
}

} // namespace

TEST(FilmSceneList, TheStepsBlocksAndTheFilmsRatio)
{
    struct Case {
        const char *stage;
        bool embedded;
        SceneListBlocks blocks;
    };
    // The stage and the embedded flag decide together: "videos" swaps its second block for the
    // third when not embedded, "frames" shows its block only when not embedded, and "export" shows
    // none either way.
    for (const Case &each : std::vector<Case>{{"videos", true, {true, true, false, false}},
             {"videos", false, {true, false, true, false}}, {"frames", false, {false, false, false, true}},
             {"frames", true, {false, false, false, false}}, {"export", false, {false, false, false, false}}}) {
        EXPECT_EQ(sceneListBlocks(QString::fromLatin1(each.stage), each.embedded), each.blocks)
            << each.stage << " " << each.embedded;
    }
    const double wide = 16.0 / 9.0;
    // 9 / 16 is 0.5625: a readable first ratio wins over the second one.
    EXPECT_DOUBLE_EQ(filmAspectRatio(QStringLiteral("9:16"), QStringLiteral("16:9")), 0.5625);
    EXPECT_DOUBLE_EQ(filmAspectRatio(QStringLiteral("1:1"), QStringLiteral("9:16")), 1.0);
    // A first ratio that is present but unreadable gives 16:9, not the second argument's 9:16. The
    // second argument takes over when the first is absent, as the check below the loop shows.
    for (const char *unreadable : {"4:3:1", "0:9", "wide", ""})
        EXPECT_DOUBLE_EQ(filmAspectRatio(QString::fromLatin1(unreadable), QStringLiteral("9:16")), wide) << unreadable;
    EXPECT_DOUBLE_EQ(filmAspectRatio(std::nullopt, QStringLiteral("9:16")), 0.5625) << "no snapshot: the project's";

    StoryboardScene out = scene("b", 1);
    out.cardFields.insert_or_assign(QStringLiteral("in_film"), JSONValue(false));
    // Three scenes give two rows: the later "a" at position 2 is dropped as a duplicate, while "b"
    // keeps its row although it is marked out of the film.
    const std::vector<StoryboardScene> rows = sceneListRows({scene("a", 0), out, scene("a", 2)});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].position, 0) << "a repeated uid keeps its first scene";
    EXPECT_EQ(sceneListCount({scene("a", 0), out}), 2) << "scenes out of the film count";
}

// A reload keeps the cards of the scenes still there (the same widgets), drops the others and follows the order;
// a card's action goes out with its scene, and nothing is drawn without a source or while a generation runs.
TEST(FilmSceneList, AReloadKeepsTheCardsOfTheScenesStillThere)
{
    QStringList asked;
    CompactSceneCard::Actions actions;
    // The hook receives the button's id with the scene, so one function serves several tools; here
    // the frame tool alone is recorded.
    actions.tools.button = [&](SceneToolButton::Id id, const StoryboardScene &each) {
        if (id == SceneToolButton::Id::frame)
            asked << QStringLiteral("draw ") + each.uid;
    };
    actions.open = [&](const StoryboardScene &each) { asked << QStringLiteral("open ") + each.uid; };
    bool added = false;
    // The callbacks hold references to the locals above, which must therefore be declared before
    // the list and outlive it.
    SceneListWidget list(nullptr, actions, [&] { added = true; });
    // By default a card can be drawn: nothing is running and a source exists. One flag sets both
    // the frame and the video source, so the helper also serves the "videos" stage.
    const auto data = [](StoryboardScene each, bool busy = false, bool source = true, const char *stage = "frames") {
        CompactSceneCard::Data card{std::move(each), QString::fromLatin1(stage)};
        card.tools.generationBusy = busy;
        card.tools.hasFrameSource = card.tools.hasVideoSource = source;
        return card;
    };
    // The second argument governs the add button: false here leaves it disabled, and the later
    // fillings with true make its click count.
    list.setCards({data(scene("a", 0)), data(scene("b", 1)), data(scene("c", 2))}, false);
    ASSERT_EQ(list.cards().size(), 3u);
    CompactSceneCard *a = list.card(QStringLiteral("a"));
    CompactSceneCard *c = list.card(QStringLiteral("c"));
    EXPECT_EQ(a->numberLabel()->text(), QStringLiteral("01"));
    EXPECT_TRUE(a->generateButton()->accessibleName().startsWith(QStringLiteral("Create frame")));
    EXPECT_EQ(a->generateButton()->accessibleName(), a->generateButton()->text()) << "as the screen shows it";
    EXPECT_FALSE(list.addSceneButton()->isEnabled());

    // One reload tests four things: "c" moves to the front, "b" goes, "a" now has an image, and
    // the repeated "a" at position 2 makes no third card.
    list.setCards({data(scene("c", 0)), data(scene("a", 1, true)), data(scene("a", 2))}, true);
    ASSERT_EQ(list.cards().size(), 2u);
    EXPECT_EQ(list.cards()[0], c);
    EXPECT_EQ(list.cards()[1], a);
    EXPECT_EQ(list.card(QStringLiteral("b")), nullptr);
    EXPECT_TRUE(a->generateButton()->accessibleName().startsWith(QStringLiteral("Redo frame")));
    EXPECT_FALSE(a->setData(a->data())) << "equal data changes nothing";

    // The clicks come after the reload, so they show that reused cards still send their own scene
    // to the actions.
    a->generateButton()->click();
    c->openButton()->click();
    list.addSceneButton()->click();
    EXPECT_EQ(asked, (QStringList{"draw a", "open c"}));
    EXPECT_TRUE(added);

    // Each card has just one of the two obstacles: "c" is busy but has a source, "a" is idle
    // without one. Either is enough to disable the button.
    list.setCards({data(scene("c", 0), true), data(scene("a", 1, true), false, false)}, true);
    EXPECT_FALSE(c->generateButton()->isEnabled()) << "a generation is under way";
    EXPECT_FALSE(a->generateButton()->isEnabled()) << "no source";
    // The same widget changes stage in place. "a" is no longer in the film, so its pointer must
    // not be used from here on.
    list.setCards({data(scene("c", 0), false, true, "videos")}, true);
    EXPECT_TRUE(c->generateButton()->accessibleName().startsWith(QStringLiteral("Animate"))) << "the Video step's clip cell";
    EXPECT_EQ(c->generateButton()->accessibleName(), c->generateButton()->text());
}

// A card whose making fills the list again before the first filling ends (its narration row answers at once): the
// list still lays every card out in its column, and no card is left over at its corner.
TEST(FilmSceneList, ACardThatRefillsTheListWhileMadeStillEndsUpInItsColumn)
{
    // Declared before the hook that captures it by reference and assigned further down; the hook
    // needs it first when a filling makes cards.
    SceneListWidget *list = nullptr;
    std::vector<CompactSceneCard::Data> film;
    for (const char *uid : {"a", "b", "c"}) {
        CompactSceneCard::Data card{scene(uid, qint64(film.size())), QStringLiteral("videos")};
        card.narrationLane = true;
        film.push_back(std::move(card));
    }
    int refills = 0;
    CompactSceneCard::Actions actions;
    actions.narrationLane = [&](const StoryboardScene &, QWidget *parent) -> QWidget * {
        // The counter rises before the nested filling starts, so the calls made inside it see 1 or
        // more and do not refill. Without this guard the fillings would nest without end.
        if (refills++ == 0)
            list->setCards(film, true);
        return new QLabel(QStringLiteral("Narration"), parent);
    };
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    list = new SceneListWidget(nullptr, actions, {}, &window);
    column->addWidget(list);
    window.resize(900, 2400);
    list->setCards(film, true);
    window.show();
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    ASSERT_EQ(list->cards().size(), 3u);
    const QList<CompactSceneCard *> made = list->findChildren<CompactSceneCard *>();
    // A dropped card can still be a child of the list while it waits to be deleted, so the count
    // takes the cards not hidden.
    EXPECT_EQ(std::count_if(made.begin(), made.end(), [](CompactSceneCard *card) { return !card->isHidden(); }), 3)
        << "the cards of the inner filling went";
    // Starting at -1 lets the first card lie at 0. Each next one must lie strictly lower, which
    // cards piled up at one corner would fail.
    int below = -1;
    for (CompactSceneCard *card : list->cards()) {
        EXPECT_EQ(card->width(), list->width()) << card->data().scene.uid.toStdString();
        EXPECT_GT(card->y(), below) << card->data().scene.uid.toStdString();
        below = card->y();
    }
}

// A long film in a scroll area: the first cards are made at once, the others wait as rows of a card's height until
// the person scrolls near them; a reload meanwhile hands a waiting row its new data, and a scene that went takes
// its waiting row with it.
TEST(FilmSceneList, ALongFilmMakesItsCardsAsTheyComeNearTheViewport)
{
    constexpr int kScenes = 60;
    const auto film = [](const QString &changedPrompt) {
        std::vector<CompactSceneCard::Data> cards;
        for (int index = 0; index < kScenes; ++index) {
            StoryboardScene each = scene("s", index);
            // The helper gave every scene the uid "s"; without distinct uids the film would shrink
            // to a single row as duplicates.
            each.id = each.uid = QStringLiteral("s%1").arg(index);
            if (index == kScenes - 1 && !changedPrompt.isEmpty())
                each.imagePrompt = changedPrompt;
            cards.push_back(CompactSceneCard::Data{std::move(each), QStringLiteral("frames"), false, true});
        }
        return cards;
    };
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *list = new SceneListWidget(nullptr, {}, {});
    area.setWidget(list);
    area.resize(900, 700);
    list->setCards(film({}), true);
    area.show();
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    // Rows count the waiting places too, while cards() holds just the cards already made.
    EXPECT_EQ(list->rowCount(), kScenes);
    const std::size_t first = list->cards().size();
    // How many cards fit near the viewport depends on their height, so the test sets bounds
    // instead of an exact number.
    EXPECT_GE(first, std::size_t(SceneListWidget::kEagerCards));
    EXPECT_LT(first, std::size_t(kScenes)) << "the far end of the film waits";
    EXPECT_EQ(list->card(QStringLiteral("s59")), nullptr);
    EXPECT_EQ(list->cards().front()->data().scene.uid, QStringLiteral("s0"));

    // A reload while the last row waits: it keeps the new data for its card.
    list->setCards(film(QStringLiteral("The last shot, redone.")), true);
    EXPECT_EQ(list->cards().size(), first) << "a reload makes no card of its own";
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    // The end is asked for again, because cards made after the first jump may differ in height
    // from their waiting rows and move the maximum.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    CompactSceneCard *last = list->card(QStringLiteral("s59"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->data().scene.imagePrompt, QStringLiteral("The last shot, redone."));
    // The order holds with cards made late.
    const std::vector<CompactSceneCard *> made = list->cards();
    // The jump to the end may leave rows in the middle without cards, so positions can skip
    // numbers; they must still rise.
    for (std::size_t index = 1; index < made.size(); ++index)
        EXPECT_LT(made[index - 1]->data().scene.position, made[index]->data().scene.position);

    // Fewer scenes: the rows of the gone ones go, made or waiting.
    std::vector<CompactSceneCard::Data> shorter = film({});
    // Keeps s0 to s19, so the card of s59 made above goes as well and its pointer is not used
    // again.
    shorter.resize(20);
    list->setCards(shorter, true);
    EXPECT_EQ(list->rowCount(), 20);
    EXPECT_EQ(list->card(QStringLiteral("s59")), nullptr);
}
