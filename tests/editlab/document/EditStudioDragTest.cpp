// Studio drags and drops: only the item of the latest drag can be placed (as often as it is dropped), file drags
// count as files even with text, and the placement rules of each kind of item on a live document. The hand-over
// slot: taken once, a replaced document's pending save written first.

#include "Tessary/editlab/document/EditStudioDrag.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::DocumentRig;
using test::MediaRig;

// The argument is the inside of a JSON object without its outer braces, which are added here, so a
// test writes only the members it cares about. `"segments": []` becomes `{"segments": []}` and is
// then read like a project file.
EditRecipe recipeOf(const QByteArray &members)
{
    return EditRecipe::fromProjectFile(QByteArray("{" + members + "}"));
}

// An absent list and an empty one come out the same, so a test can count items without first
// asking whether the recipe has the list at all. The result is a copy: an element must be copied
// or used within the same expression, because a reference into it dies with the temporary list.
template <typename T>
QList<T> listOf(const std::optional<QList<T>> &list)
{
    return list.value_or(QList<T>());
}
QList<EditRecipe::Adjustment> adjustmentsOf(const EditLabDocument &document)
{
    return listOf(document.recipe().adjustments);
}
QList<EditRecipe::Layer> layersOf(const EditLabDocument &document)
{
    return listOf(document.recipe().layers);
}
QList<EditRecipe::Overlay> overlaysOf(const EditLabDocument &document)
{
    return listOf(document.recipe().overlays);
}

EditStudioDragItem titleItem()
{
    return {EditStudioDragItem::Title{}};
}

// Each call builds an equal item from scratch, so a test can drop one and compare the result with
// the look of another.
EditStudioDragItem filterItem()
{
    EditRecipe::Look look;
    look.contrast = 1.2;
    return {EditStudioDragItem::Filter{QStringLiteral("Punch"), look}};
}

// Each drag carries a text token, and only the newest token leads back to an item. Present and
// loadable are separate answers: an outdated or foreign text still counts as present, and the load
// then returns nothing.
TEST(EditStudioDrag, OnlyTheLatestDragIsPlaceableAndFilesWinOverText)
{
    // The registry is shared by the whole process, so an item registered by an earlier test is
    // dropped before this one starts.
    EditStudioDrag::clearRegistry();
    // The returned data belongs to the caller here, hence the owning pointer. The second call
    // below makes this first token outdated while its data still exists.
    std::unique_ptr<QMimeData> first(EditStudioDrag::mimeData(titleItem()));
    const EditStudioDragItem effect{EditStudioDragItem::Effect{QStringLiteral("shake")}};
    std::unique_ptr<QMimeData> second(EditStudioDrag::mimeData(effect));
    EXPECT_TRUE(first->text().startsWith(QStringLiteral("vemaris-studio-item:")));
    // The prefix has 20 characters and a UUID without braces has 36: 32 hexadecimal digits and 4
    // hyphens.
    EXPECT_EQ(first->text().size(), 20 + 36);
    // The identifier is written in capitals; digits and hyphens are unchanged by the conversion,
    // so the comparison covers the whole of it.
    EXPECT_EQ(first->text().mid(20), first->text().mid(20).toUpper());

    // The older drag is still recognised as a studio drag, but its item was replaced when the
    // second one was made.
    EXPECT_TRUE(EditStudioDrag::isPresent(first.get()));
    EXPECT_FALSE(EditStudioDrag::load(first.get()).has_value());
    // Dropped twice, the latest item is there both times.
    EXPECT_EQ(EditStudioDrag::load(second.get()), effect);
    EXPECT_EQ(EditStudioDrag::load(second.get()), effect);

    // The token alone (a drag from a peer that offers only text) is read as well.
    QMimeData tokenOnly;
    tokenOnly.setText(second->text());
    EXPECT_EQ(EditStudioDrag::load(&tokenOnly), effect);

    struct Case {
        const char *name;
        QString text;
        QList<QUrl> urls;
        bool present;
    };
    // No case may load an item. The fourth is the strictest: its token belongs to the latest item
    // and would load alone, yet a file address beside it makes the drag a file drag.
    const QList<Case> cases = {
        {"unknown identifier", QStringLiteral("vemaris-studio-item:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), {}, true},
        {"other text", QStringLiteral("hello"), {}, true},
        {"prefix without identifier", QStringLiteral("vemaris-studio-item:"), {}, true},
        {"files with the token", second->text(), {QUrl::fromLocalFile(QStringLiteral("/tmp/a.mov"))}, false},
        {"files only", {}, {QUrl::fromLocalFile(QStringLiteral("/tmp/a.mov"))}, false},
    };
    for (const Case &c : cases) {
        QMimeData data;
        // A null text means that no text is set at all, which differs from setting an empty one.
        // Only the files-only case leaves it null.
        if (!c.text.isNull())
            data.setText(c.text);
        if (!c.urls.isEmpty())
            data.setUrls(c.urls);
        EXPECT_EQ(EditStudioDrag::isPresent(&data), c.present) << c.name;
        EXPECT_FALSE(EditStudioDrag::load(&data).has_value()) << c.name;
    }

    QMimeData files;
    files.setText(QStringLiteral("some text"));
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.mov")), QUrl(QStringLiteral("https://example.org/c.mov")),
        QUrl::fromLocalFile(QStringLiteral("/tmp/a.png"))});
    // The web address is left out, the local paths keep the order of the drag and are not sorted,
    // and the accompanying text has no influence. Null data gives an empty list.
    EXPECT_EQ(EditStudioDrag::droppedFiles(&files),
              (QStringList{QStringLiteral("/tmp/b.mov"), QStringLiteral("/tmp/a.png")}));
    EXPECT_TRUE(EditStudioDrag::droppedFiles(nullptr).isEmpty());
}

// Two 4 s clips at 0-4 and 4-8, a third at 8-12, so cuts lie at 4 s and 8 s.
std::unique_ptr<EditLabDocument> clipsDocument(const MediaRig &rig, int clips)
{
    // Every clip gets its own file name, since the source length is set per file. Two clips give
    // `{"file": "c0.mp4"},{"file": "c1.mp4"}`, with the comma before each clip but the first.
    QByteArray segments;
    for (int i = 0; i < clips; ++i)
        segments += (i ? "," : "") + QByteArray(R"({"file": "c)") + QByteArray::number(i) + R"(.mp4"})";
    auto document = rig.makeWithMedia(recipeOf(R"("segments": [)" + segments + "]"));
    for (int i = 0; i < clips; ++i)
        document->setSourceDuration(QStringLiteral("c%1.mp4").arg(i), 4);
    return document;
}

// A cut is named by the index of the clip before it, and that clip stores the transition. With
// three clips, cut 0 lies at 4 s and cut 1 at 8 s.
TEST(EditStudioDrag, TransitionsGoToTheNearestCutTheEarlierOnATie)
{
    MediaRig rig;
    const EditStudioDragItem dissolve{EditStudioDragItem::Transition{QStringLiteral("dissolve")}};
    // One clip has no cut, so the drop changes nothing and must not leave an undo step either.
    auto single = clipsDocument(rig, 1);
    placeDroppedItem(*single, dissolve, {QStringLiteral("main"), 0, std::nullopt, 3});
    EXPECT_FALSE(single->recipe().segments[0].transition.has_value());
    EXPECT_FALSE(single->canUndo());

    struct Case {
        double time;
        qsizetype cut;
    };
    // 6 s is 2 s from both cuts, so the earlier one wins; 6.01 s is 2.01 s from the first and 1.99
    // s from the second. Times outside the film go to the cut at that end, and a time that is not
    // a number goes to the first.
    for (const Case c : {Case{6, 0}, Case{6.01, 1}, Case{-5, 0}, Case{100, 1}, Case{std::nan(""), 0}}) {
        auto document = clipsDocument(rig, 3);
        // The drop names no lane, only a point on the player, so the time alone decides the cut.
        placeDroppedItem(*document, dissolve, {std::nullopt, 0, QPointF(0.5, 0.5), c.time});
        // All three clips are checked, so a transition set on a second clip by mistake would show
        // as well.
        for (qsizetype i = 0; i < 3; ++i) {
            EXPECT_EQ(document->recipe().segments[i].transition.has_value(), i == c.cut) << c.time << " " << i;
        }
        EXPECT_EQ(document->selection(), EditLabSelection::transition(c.cut)) << c.time;
    }
}

TEST(EditStudioDrag, FiltersReachTheClipOrLayerUnderTheTimeElseBecomeAnAdjustment)
{
    MediaRig rig;
    auto document = clipsDocument(rig, 2);
    // On a clip of the main lane: the clip takes the look.
    placeDroppedItem(*document, filterItem(), {QStringLiteral("main"), 0, std::nullopt, 5});
    // 5 s lies in the second clip, which covers 4 to 8 s. The drop replaces the look of that clip
    // and selects it, without adding an adjustment.
    EXPECT_EQ(document->recipe().segments[1].look,
              std::optional(std::get<EditStudioDragItem::Filter>(filterItem().value).look));
    EXPECT_EQ(document->selection(), EditLabSelection::segment(1));
    EXPECT_TRUE(adjustmentsOf(*document).isEmpty());

    // After the last clip: a 3 s adjustment on the first free adjustment track from 0, not the main lane's track.
    placeDroppedItem(*document, filterItem(), {QStringLiteral("main"), 7, std::nullopt, 9});
    ASSERT_EQ(adjustmentsOf(*document).size(), 1);
    // The drop named track 7, but that number belongs to the main lane and is not carried over. An
    // adjustment without a track counts as track 0.
    EXPECT_EQ(adjustmentsOf(*document)[0].track.value_or(0), 0);
    EXPECT_DOUBLE_EQ(adjustmentsOf(*document)[0].at, 9);
    EXPECT_DOUBLE_EQ(adjustmentsOf(*document)[0].duration, 3);
    EXPECT_EQ(document->selection(), EditLabSelection::adjustment(0));

    // On the filter lane: the lane's own track.
    placeDroppedItem(*document, filterItem(), {QStringLiteral("filter"), 2, std::nullopt, 1});
    ASSERT_EQ(adjustmentsOf(*document).size(), 2);
    EXPECT_EQ(adjustmentsOf(*document)[1].track.value_or(0), 2);
}

// A filter drop on a layer lane looks for a layer on the same track whose time span contains the
// drop. The start is included and the end is not; a miss adds an adjustment instead.
TEST(EditStudioDrag, FiltersOnALayerLaneMatchTheTrackAndTheLayersLength)
{
    MediaRig rig;
    // The tracks are deliberately irregular: missing, 0 and -4 are all matched by lane track 1, so
    // only the third layer sits on track 2.
    auto document = rig.makeWithMedia(recipeOf(R"("segments": [], "layers": [
        {"file": "p.png", "at": 0},
        {"file": "q.png", "at": 10, "track": 0},
        {"file": "v.mp4", "at": 20, "track": 2, "speed": 20},
        {"file": "w.mp4", "at": 30, "track": -4, "start": 1}])"));
    // Only this clip gets a length. The fourth layer's clip stays unknown on purpose, to reach the
    // assumed 5 s.
    document->setSourceDuration(QStringLiteral("v.mp4"), 20);
    struct Case {
        qint64 track;
        double time;
        std::optional<qsizetype> layer;
    };
    // A picture without a duration lasts 5 s; a 20 s clip at speed 20 counts at speed 8 (2.5 s); an unknown clip
    // counts 5 s less its start.
    const QList<Case> cases = {{1, 4.9, 0}, {1, 5, std::nullopt}, {1, 12, 1}, {2, 12, std::nullopt},
        {2, 22.4, 2}, {2, 22.5, std::nullopt}, {1, 33.9, 3}, {1, 34, std::nullopt}};
    for (const Case &c : cases) {
        const qsizetype adjustments = adjustmentsOf(*document).size();
        placeDroppedItem(*document, filterItem(), {QStringLiteral("layer"), c.track, std::nullopt, c.time});
        if (c.layer) {
            EXPECT_TRUE(layersOf(*document)[*c.layer].look.has_value()) << c.time;
            EXPECT_EQ(document->selection(), EditLabSelection::layer(*c.layer)) << c.time;
            EXPECT_EQ(adjustmentsOf(*document).size(), adjustments) << c.time;
        } else {
            EXPECT_EQ(adjustmentsOf(*document).size(), adjustments + 1) << c.time;
        }
        // A filter drop is a single undo step, so this restores the starting recipe and no case
        // sees a look or an adjustment left by an earlier one.
        document->undo();
    }
}

TEST(EditStudioDrag, TitlesAndStickersFindTheirTrackAndThePointOnThePlayer)
{
    MediaRig rig;
    auto document = rig.makeWithMedia(recipeOf(R"("segments": [], "overlays": [{"text": "A", "start": 0, "duration": 3, "track": 0}])"));
    // A title on an effect lane goes to the first free text track counted from 0; a time before 0 places at 0.
    placeDroppedItem(*document, titleItem(), {QStringLiteral("effect"), 3, std::nullopt, -2});
    ASSERT_EQ(overlaysOf(*document).size(), 2);
    // The existing title fills track 0 from 0 to 3 s, and the new one is moved from -2 to 0 s,
    // where both would overlap. Track 1 is the first free one; the effect lane's track 3 plays no
    // part.
    EXPECT_EQ(overlaysOf(*document)[1].track, 1);
    EXPECT_DOUBLE_EQ(overlaysOf(*document)[1].start, 0);
    EXPECT_EQ(overlaysOf(*document)[1].text, QStringLiteral("Default text"));
    // On a text lane: that track.
    placeDroppedItem(*document, titleItem(), {QStringLiteral("text"), 4, std::nullopt, 1});
    EXPECT_EQ(overlaysOf(*document)[2].track, 4);

    struct Case {
        QPointF point;
        double x;
        double y;
    };
    // Each coordinate is limited to 0 to 1 and rounded to three decimals: 1.2 becomes 1, -0.3
    // becomes 0, 0.12345 becomes 0.123 and 0.0005 becomes 0.001. A coordinate that is not a number
    // becomes 0.
    for (const Case &c : {Case{{1.2, -0.3}, 1, 0}, Case{{0.12345, 0.5}, 0.123, 0.5}, Case{{0.0005, std::nan("")}, 0.001, 0}}) {
        const qsizetype steps = document->historySize();
        const EditStudioDragItem sticker{EditStudioDragItem::Sticker{QStringLiteral("star.fill"), std::nullopt}};
        placeDroppedItem(*document, sticker, {std::nullopt, 0, c.point, 2});
        // This has to be a copy, because the list it comes from is a temporary.
        const EditRecipe::Overlay placed = overlaysOf(*document).back();
        EXPECT_EQ(placed.kind, QStringLiteral("sticker"));
        EXPECT_EQ(placed.symbol, QStringLiteral("star.fill"));
        EXPECT_EQ(placed.size, 0.22);
        EXPECT_EQ(placed.x, c.x) << c.point.x();
        EXPECT_EQ(placed.y, c.y) << c.point.y();
        // Added, then moved: two undo steps.
        EXPECT_EQ(document->historySize(), steps + 2);
    }
    // Without a symbol the emoji is stored as the overlay's text, and the size is on another scale
    // than the 0.22 of a symbol sticker.
    const EditRecipe::Overlay emoji = stickerOverlay(std::nullopt, QStringLiteral("🎉"), 2);
    EXPECT_EQ(emoji.size, 160);
    EXPECT_EQ(emoji.text, QStringLiteral("🎉"));
    EXPECT_EQ(emoji.animIn, (EditRecipe::Animation{QStringLiteral("pop"), 0.4}));
}

// The slot owns the posted document until it is taken or replaced.
TEST(EditStudioHandOff, TakenOnceAndAReplacedDocumentIsSavedFirst)
{
    DocumentRig rig;
    EditStudioHandOff handOff;
    QSignalSpy requests(&handOff, &EditStudioHandOff::openRequested);
    EXPECT_EQ(handOff.take(), nullptr);

    const QString firstFile = rig.path(QStringLiteral("first.editlab.json"));
    auto first = rig.make(EditRecipe(), firstFile);
    first->addText(std::nullopt, QStringLiteral("Hello"), std::nullopt, 0);
    // Both conditions are needed for the later check: the change is waiting and no file exists
    // yet, so a file found after the posts was written by the hand-over.
    ASSERT_TRUE(first->hasPendingSave());
    ASSERT_FALSE(QFile::exists(firstFile));
    handOff.post(std::move(first));
    auto second = rig.make(EditRecipe());
    // The address is noted before the move, since the local pointer is empty afterwards.
    EditLabDocument *secondAddress = second.get();
    handOff.post(std::move(second));
    // Every post asks for opening, including the one that replaces a waiting document.
    EXPECT_EQ(requests.count(), 2);
    EXPECT_TRUE(QFile::exists(firstFile));

    // Taking passes ownership to the caller and empties the slot, so a second take returns null.
    std::unique_ptr<EditLabDocument> taken = handOff.take();
    EXPECT_EQ(taken.get(), secondAddress);
    EXPECT_FALSE(handOff.isPending());
    EXPECT_EQ(handOff.take(), nullptr);
}

} // namespace
} // namespace tessary::editlab
