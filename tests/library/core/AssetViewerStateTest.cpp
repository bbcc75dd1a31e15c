// The asset viewer's list and shown piece, and the rules of its action rail.
#include "Tessary/library/core/AssetViewerState.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// The number is padded to the twelve digits of the id's last group, so 9 gives "000000000009". The
// same number always gives the same id, and so a piece made a second time with piece(2) is
// recognised as the one already in the list. A random id would break these tests.
GeneratedAsset piece(int number, MediaKind kind = MediaKind::image)
{
    GeneratedAsset asset;
    asset.id = QUuid(QStringLiteral("{00000000-0000-0000-0000-%1}").arg(number, 12, 10, QLatin1Char('0')));
    asset.kind = kind;
    asset.title = QStringLiteral("Piece %1").arg(number);
    return asset;
}

std::vector<GeneratedAsset> pieces(std::initializer_list<int> numbers)
{
    std::vector<GeneratedAsset> made;
    for (int number : numbers)
        made.push_back(piece(number));
    return made;
}

// "Piece " has six characters, so what follows them is the number. -1 stands for a closed viewer,
// which the tests tell apart from any piece because they use no negative numbers.
int shownNumber(const AssetViewerState &state)
{
    return state.current() ? state.current()->title.mid(6).toInt() : -1;
}

} // namespace

TEST(AssetViewerState, StepsWithinTheListAndNeverWraps)
{
    AssetViewerState state;
    state.setAssets(pieces({1, 2, 3}));
    EXPECT_FALSE(state.step(1)); // closed: nothing
    // Showing a piece opens the viewer, and its index is found from the list already set.
    state.setCurrent(piece(1));
    EXPECT_EQ(state.currentIndex(), 0);
    EXPECT_FALSE(state.canStep(-1));
    EXPECT_FALSE(state.step(-1));
    EXPECT_EQ(shownNumber(state), 1);
    // A step can be longer than one: from index 0 to index 2.
    EXPECT_TRUE(state.step(2));
    EXPECT_EQ(shownNumber(state), 3);
    EXPECT_FALSE(state.step(1));
    // A step past either end is refused whole and not shortened to the first or last piece. From
    // index 2, five back would be -3, so piece 3 stays.
    EXPECT_FALSE(state.step(-5));
    EXPECT_EQ(shownNumber(state), 3);
    EXPECT_TRUE(state.step(-1));
    EXPECT_EQ(state.currentIndex(), 1);
    EXPECT_TRUE(state.close());
    EXPECT_FALSE(state.isOpen());
    EXPECT_EQ(state.currentIndex(), std::nullopt);
}

TEST(AssetViewerState, APieceOutsideTheListStaysUntilOneIsChosen)
{
    AssetViewerState state;
    state.setAssets(pieces({1, 2}));
    // Piece 9 is shown although the list does not have it. It has no index, and without one there
    // is no neighbour to step to.
    state.setCurrent(piece(9));
    EXPECT_EQ(state.currentIndex(), std::nullopt);
    EXPECT_FALSE(state.canStep(1));
    EXPECT_FALSE(state.step(1));
    // A new list does not move it: it was never in one.
    EXPECT_FALSE(state.setAssets(pieces({1, 2, 3})));
    EXPECT_EQ(shownNumber(state), 9);
    // Choosing a piece of the list gives the viewer an index again, and stepping with it.
    EXPECT_TRUE(state.setCurrent(piece(2)));
    EXPECT_EQ(state.currentIndex(), 1);
}

// The old index decides what follows when the shown piece is gone. Piece 2 stood at index 1, and
// in {1, 3} that index holds piece 3. Piece 3 stood at index 2, which {1, 2} no longer has, so the
// index falls back to the last one, 1.
TEST(AssetViewerState, AListChangingUnderTheShownPieceMovesToItsNeighbourOrCloses)
{
    const struct {
        std::vector<GeneratedAsset> before;
        int shown;
        std::vector<GeneratedAsset> after;
        int expected; // -1: closed
        std::optional<int> index;
    } cases[] = {
        // Still there: re-indexed.
        {pieces({1, 2, 3}), 2, pieces({0, 1, 2, 3}), 2, 2},
        // Gone from the middle: the piece that took its place.
        {pieces({1, 2, 3}), 2, pieces({1, 3}), 3, 1},
        // Gone from the end: the new last one.
        {pieces({1, 2, 3}), 3, pieces({1, 2}), 2, 1},
        // Nothing left: closed.
        {pieces({1}), 1, {}, -1, std::nullopt},
    };
    // Each row gets a new state, so no index is carried over from the row before.
    for (const auto &each : cases) {
        AssetViewerState state;
        state.setAssets(each.before);
        state.setCurrent(piece(each.shown));
        state.setAssets(each.after);
        EXPECT_EQ(shownNumber(state), each.expected) << each.shown;
        EXPECT_EQ(state.currentIndex(), each.index) << each.shown;
    }
}

TEST(AssetViewerState, RemovalShowsTheFollowingPieceTheLastOneOrCloses)
{
    AssetViewerState state;
    state.setAssets(pieces({1, 2, 3}));
    state.setCurrent(piece(2));
    // Removal also takes the piece out of the state's own list, without a new setAssets. Piece 3
    // moves up to index 1 and is shown.
    EXPECT_TRUE(state.remove(piece(2)));
    EXPECT_EQ(shownNumber(state), 3);
    EXPECT_EQ(state.assets().size(), 2u);
    // Piece 3 is now the last of {1, 3}, so the viewer goes back to piece 1. Removing that one
    // empties the list and closes the viewer.
    EXPECT_TRUE(state.remove(piece(3)));
    EXPECT_EQ(shownNumber(state), 1);
    EXPECT_TRUE(state.remove(piece(1)));
    EXPECT_FALSE(state.isOpen());

    // A shown piece that is not in the list closes the viewer when removed.
    AssetViewerState outside;
    outside.setAssets(pieces({1, 2}));
    outside.setCurrent(piece(7));
    // Returns true because the viewer changed, though the list keeps its two pieces.
    EXPECT_TRUE(outside.remove(piece(7)));
    EXPECT_FALSE(outside.isOpen());
    EXPECT_EQ(outside.assets().size(), 2u);
}

TEST(AssetViewerState, RailChildrenFollowTheKindAndWhatIsOffered)
{
    using C = RailChild;
    // Sets the kind and leaves the other inputs at their defaults, so each case below names just
    // what it turns on.
    const auto inputs = [](MediaKind kind) {
        RailInputs made;
        made.kind = kind;
        return made;
    };
    RailInputs savedPicture = inputs(MediaKind::image);
    savedPicture.saved = true;
    savedPicture.hasUpscaleRequest = true;
    savedPicture.canReportContent = true;
    savedPicture.hasPrompt = true;
    RailInputs chatVideo = inputs(MediaKind::video);
    chatVideo.fromChat = true;
    chatVideo.offersSoundtrack = true;
    chatVideo.hasUpscaleRequest = true;
    chatVideo.canReportContent = true; // not saved: no report
    RailInputs sound = inputs(MediaKind::audio);
    sound.hasPrompt = true;
    // The lists are compared in order, so a row that moves fails as well as one that is missing.
    // The picture gets variations, animate, edit and the reference row; the video does not, and
    // shows upscale and the soundtrack because it offers them. The prompt row appears in the two
    // cases that set hasPrompt, while the date closes all three.
    const struct {
        const char *name;
        RailInputs inputs;
        std::vector<RailChild> children;
    } cases[] = {
        {"saved picture with tools", savedPicture,
            {C::primaryActions, C::divider, C::variations, C::animate, C::edit, C::upscale, C::useAsReference, C::divider,
                C::iconRow, C::divider, C::removal, C::report, C::prompt, C::date}},
        {"video from a chat", chatVideo,
            {C::primaryActions, C::divider, C::upscale, C::soundtrack, C::divider, C::iconRow, C::divider, C::removal,
                C::date}},
        // A sound: no creation action, so two dividers follow each other.
        {"sound", sound,
            {C::primaryActions, C::divider, C::divider, C::iconRow, C::divider, C::removal, C::prompt, C::date}},
    };
    for (const auto &each : cases)
        EXPECT_EQ(railChildren(each.inputs), each.children) << each.name;
}

TEST(AssetViewerState, RemovalAndFavouriteRules)
{
    // A piece from a chat can be removed when it is saved and the service deletes; if either is
    // missing, the action is shown disabled. A piece from elsewhere falls back to being hidden
    // instead. Favouring is off in just one combination, a chat piece that is not saved.
    const struct {
        bool fromChat, saved, deletes;
        RailRemoval removal;
        bool favorite;
    } cases[] = {
        {true, false, true, RailRemoval::deleteDisabled, false},
        {true, true, false, RailRemoval::deleteDisabled, true},
        {true, true, true, RailRemoval::remove, true},
        {false, true, true, RailRemoval::remove, true},
        // A piece of this computer is only hidden, even where the service deletes.
        {false, false, true, RailRemoval::hide, true},
        {false, true, false, RailRemoval::hide, true},
    };
    for (const auto &each : cases) {
        EXPECT_EQ(railRemoval(each.fromChat, each.saved, each.deletes), each.removal)
            << each.fromChat << each.saved << each.deletes;
        EXPECT_EQ(railFavoriteEnabled(each.fromChat, each.saved), each.favorite) << each.fromChat << each.saved;
    }
    // A letter for the kind goes before the id, "m" for media and "c" for a message, so "abc"
    // becomes "mabc" and "m1" becomes "cm1". A media piece and a message with the same id thus
    // stay two different items.
    EXPECT_EQ((ReportItem{{ReportTarget::Kind::media, QStringLiteral("abc")}}).id(), QStringLiteral("mabc"));
    EXPECT_EQ((ReportItem{{ReportTarget::Kind::message, QStringLiteral("m1")}}).id(), QStringLiteral("cm1"));
}

TEST(AssetViewerState, StripPictureIsTheThumbnailElseAPicturesPreview)
{
    GeneratedAsset picture = piece(1);
    picture.sourceURL = QUrl(QStringLiteral("https://h/p.png"));
    // A picture without a thumbnail can stand in for itself.
    EXPECT_EQ(stripPictureURL(picture), QUrl(QStringLiteral("https://h/p.png")));
    picture.thumbnailURL = QUrl(QStringLiteral("https://h/t.jpg"));
    EXPECT_EQ(stripPictureURL(picture), QUrl(QStringLiteral("https://h/t.jpg")));
    GeneratedAsset clip = piece(2, MediaKind::video);
    clip.sourceURL = QUrl(QStringLiteral("https://h/c.mp4"));
    // A video's source is a clip and not a picture, so without a thumbnail there is nothing to
    // show in the strip.
    EXPECT_EQ(stripPictureURL(clip), std::nullopt);
    GeneratedAsset sound = piece(3, MediaKind::audio);
    EXPECT_EQ(stripPictureURL(sound), std::nullopt);
}
