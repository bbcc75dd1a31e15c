// The rules of the Create screen's gallery and of the tile of a running generation: which pieces a kind lists
// (merged, hidden, cut at the limit), the running work of a kind, captions, the fresh mark, the selection order, the
// loading placeholders and "Show more", clicks, the tiles' shapes, the timer and status lines, the clipped prompt;
// and the pieces put into the draft as reference pictures.
#include "Tessary/library/core/CreationGalleryRules.h"

#include "Tessary/library/core/LibraryActions.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/generation/runs/RunsTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::creationgallery;
using namespace tessary::test;

namespace {

// A fixed present: ages are counted back from it and it is passed to the functions under test, so
// times and limits come out exact.
const QDateTime kNow = QDateTime(QDate(2026, 5, 4), QTime(12, 0), Qt::UTC);

// The name serves as both title and remote id, which lets names() tell the pieces apart while
// their ids are random. A larger minutesAgo means an older piece and so a later place in the
// gallery.
GeneratedAsset piece(const char *name, MediaKind kind, int minutesAgo, const char *prompt = "")
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.kind = kind;
    asset.remoteID = QString::fromLatin1(name);
    asset.title = QString::fromLatin1(name);
    asset.prompt = QString::fromUtf8(prompt);
    asset.createdAt = kNow.addSecs(-60 * minutesAgo);
    asset.sourceURL = QUrl(QStringLiteral("https://cdn.example.com/%1.bin").arg(QString::fromLatin1(name)));
    return asset;
}

QStringList names(const std::vector<workfeed::Item> &items)
{
    QStringList listed;
    for (const workfeed::Item &item : items)
        listed.append(item.asset.title);
    return listed;
}

// A negative secondsAgo puts the start into the future, which the timer test uses.
PendingGeneration running(CreationKind kind, int secondsAgo, std::optional<QString> ratio = std::nullopt)
{
    PendingGeneration pending;
    pending.id = QUuid::createUuid();
    pending.kind = kind;
    pending.createdAt = kNow.addSecs(-secondsAgo);
    pending.aspectRatio = std::move(ratio);
    return pending;
}

} // namespace

TEST(CreationGalleryRules, AKindListsItsOwnPiecesNewestFirstWithoutHiddenOnesUpToTheLimit)
{
    const GeneratedAsset mineNew = piece("mine-new", MediaKind::image, 1);
    const GeneratedAsset mineClip = piece("mine-clip", MediaKind::video, 2);
    const GeneratedAsset libraryOld = piece("library-old", MediaKind::image, 60);
    const GeneratedAsset kindOnly = piece("kind-only", MediaKind::image, 5);
    const GeneratedAsset hidden = piece("hidden", MediaKind::image, 3);
    const std::vector<GeneratedAsset> local{mineNew, mineClip};
    const std::vector<GeneratedAsset> library{libraryOld, hidden};
    // Pieces are hidden by their key and not by their position or title, so the set is built with
    // assetKey, the function this rule shares with the library.
    const QSet<QString> hiddenKeys{assetKey(hidden)};

    struct Case {
        CreationKind kind;
        std::optional<std::vector<GeneratedAsset>> kindLibrary;
        qsizetype limit;
        QStringList listed;
    };
    // In the second row the kind's own library holds a video as well, and it must still be left
    // out of the picture gallery. In the last row the limit of 1 leaves the newest piece, so the
    // cut comes after the sorting.
    const Case cases[] = {
        // Without the kind's own library, the merged library's pieces of that kind.
        {CreationKind::image, std::nullopt, 36, {"mine-new", "library-old"}},
        // With it, the kind's library takes the merged library's place.
        {CreationKind::image, std::vector<GeneratedAsset>{kindOnly, mineClip}, 36, {"mine-new", "kind-only"}},
        {CreationKind::video, std::nullopt, 36, {"mine-clip"}},
        // Music has no gallery of its own: it reads as the picture gallery.
        {CreationKind::music, std::nullopt, 36, {"mine-new", "library-old"}},
        {CreationKind::image, std::nullopt, 1, {"mine-new"}},
    };
    for (const Case &each : cases) {
        EXPECT_EQ(names(items(each.kind, local, library, each.kindLibrary, hiddenKeys, each.limit)), each.listed)
            << int(each.kind) << " limit " << each.limit;
    }
    // The same call with nothing hidden. The piece comes back at its place by age: 1, 3 and 60
    // minutes.
    EXPECT_EQ(names(items(CreationKind::image, local, library, std::nullopt, {}, 36)),
        (QStringList{"mine-new", "hidden", "library-old"}))
        << "unhidden, it is listed";
}

TEST(CreationGalleryRules, RunningWorkOfTheKindNewestFirstWithoutStoryboardScenes)
{
    const PendingGeneration older = running(CreationKind::image, 90);
    const PendingGeneration newer = running(CreationKind::image, 10);
    const PendingGeneration clip = running(CreationKind::video, 5);
    PendingGeneration scene = running(CreationKind::image, 1);
    // A target that is set, even an empty one, marks the work as a storyboard's scene. The scene
    // is a picture and the newest of the four, so without the exclusion it would be first.
    scene.storyboardTarget = StoryboardAttachmentTarget{};
    // The older work is passed before the newer one, so the order checked below must come from the
    // sorting.
    const auto shown = pendingOfKind({older, clip, scene, newer}, CreationKind::image);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].id, newer.id);
    EXPECT_EQ(shown[1].id, older.id);
    EXPECT_EQ(pendingOfKind({older, clip}, CreationKind::video).size(), 1u);
}

TEST(CreationGalleryRules, CaptionsFreshMarkAndSelectionOrder)
{
    // The caption takes the first line of the prompt that is not blank, trims it and adds the age.
    // The empty lines before it and the second line do not appear.
    workfeed::Item single{piece("harbour", MediaKind::image, 5, "\n\n  A harbour at dawn\nsecond line"), std::nullopt, std::nullopt};
    EXPECT_EQ(caption(single, kNow), QStringLiteral("A harbour at dawn · 5 min ago"));
    // A prompt of nothing but blanks counts as none, and the item's ordinary subtitle is used.
    workfeed::Item blank{piece("blank", MediaKind::image, 5, "   \t "), std::nullopt, std::nullopt};
    EXPECT_EQ(caption(blank, kNow), blank.subtitle(kNow));
    // A film keeps its subtitle although its piece has a prompt, so the prompt's text must not
    // show through.
    workfeed::Item film{piece("film", MediaKind::video, 5, "3 clips of a secret prompt"), QStringLiteral("Night Train"), 3};
    EXPECT_EQ(caption(film, kNow), film.subtitle(kNow));
    EXPECT_FALSE(caption(film, kNow).contains(QStringLiteral("secret")));

    GeneratedAsset result = piece("result", MediaKind::image, 0);
    // The mark lasts for less than 30 seconds: 29.9 seconds still counts, exactly 30 does not.
    result.createdAt = kNow.addMSecs(-29'900);
    EXPECT_TRUE(isFresh(result, result.id, kNow));
    result.createdAt = kNow.addMSecs(-30'000);
    EXPECT_FALSE(isFresh(result, result.id, kNow));
    result.createdAt = kNow;
    // Being new is not enough, the piece also has to be the latest result. Without a latest result
    // no piece is fresh.
    EXPECT_FALSE(isFresh(result, QUuid::createUuid(), kNow)) << "another piece is the latest result";
    EXPECT_FALSE(isFresh(result, std::nullopt, kNow));

    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const QUuid c = QUuid::createUuid();
    std::vector<QUuid> selection;
    // Traced: b, a and c give {b, a, c}; the fourth toggle takes b out and leaves {a, c}; the
    // fifth puts it back at the end. The order is thus the order of choosing, and a piece chosen
    // again loses its old place.
    for (const QUuid &id : {b, a, c, b, b})
        toggleSelection(selection, id);
    EXPECT_EQ(selection, (std::vector<QUuid>{a, c, b}));
}

TEST(CreationGalleryRules, PlaceholdersShowMoreEmptyStateAndClicks)
{
    struct Count {
        bool loading;
        qsizetype items;
        qsizetype placeholders;
    };
    // While loading, placeholders fill the grid up to nine tiles: 8 pieces leave 1, and 9 or more
    // leave none. The count must stop at zero, since 9 - 40 would be negative.
    for (const Count &each : {Count{true, 0, 9}, Count{true, 8, 1}, Count{true, 9, 0}, Count{true, 40, 0}, Count{false, 0, 0}})
        EXPECT_EQ(placeholderCount(each.loading, each.items), each.placeholders) << each.loading << " " << each.items;

    // A full list is the sign that more may follow: as many pieces as the limit offers the button,
    // one fewer does not.
    EXPECT_TRUE(showsMore(36, 36)) << "the feed was cut at the limit";
    EXPECT_FALSE(showsMore(35, 36));
    EXPECT_TRUE(showsMore(72, 72));
    EXPECT_FALSE(showsMore(40, 72)) << "nothing more after the last piece";

    // The empty state needs all three: no pieces, no running work and no loading.
    EXPECT_TRUE(showsEmptyState(0, 0, false));
    EXPECT_FALSE(showsEmptyState(0, 0, true)) << "placeholders while the library loads";
    EXPECT_FALSE(showsEmptyState(0, 1, false)) << "a running tile";
    EXPECT_FALSE(showsEmptyState(1, 0, false));

    EXPECT_EQ(clickAction(true, false, false), ClickAction::ignore) << "a click that ends a scroll";
    EXPECT_EQ(clickAction(false, false, false), ClickAction::open);
    // Either of the last two flags turns the click from opening the piece into selecting it.
    EXPECT_EQ(clickAction(false, true, false), ClickAction::toggle);
    EXPECT_EQ(clickAction(false, false, true), ClickAction::toggle);

    // Both the gallery and the piece have to be of the picture kind; one of them alone is not
    // enough.
    EXPECT_TRUE(offersReference(CreationKind::image, piece("p", MediaKind::image, 0)));
    EXPECT_FALSE(offersReference(CreationKind::image, piece("c", MediaKind::video, 0)));
    EXPECT_FALSE(offersReference(CreationKind::video, piece("p", MediaKind::image, 0)));
}

TEST(CreationGalleryRules, TileShapes)
{
    // Shapes are kept between 0.4 and 2.5, so a very wide or very tall piece cannot distort the
    // grid.
    EXPECT_DOUBLE_EQ(tileAspect(3.2), 2.5);
    EXPECT_DOUBLE_EQ(tileAspect(0.25), 0.4);
    EXPECT_DOUBLE_EQ(tileAspect(0.75), 0.75);
    EXPECT_DOUBLE_EQ(tileAspect(std::nullopt), 1);
    // NaN needs its own check: comparisons with it are false, so a plain clamp would hand it on
    // into the layout.
    EXPECT_DOUBLE_EQ(tileAspect(std::numeric_limits<double>::quiet_NaN()), 1);

    struct Case {
        CreationKind kind;
        std::optional<QString> ratio;
        double aspect;
    };
    // The ratio is width by height, held within the tile limits: 9:16 is 0.5625, 1:4 would be 0.25
    // and becomes 0.4, 32:9 would be about 3.56 and becomes 2.5. A text that is no ratio, or one
    // that would divide by zero, gives a square even for a video. A missing or empty one gives the
    // kind's own shape, 16:9 for video and square for pictures.
    const Case cases[] = {
        {CreationKind::image, QStringLiteral("9:16"), 0.5625},
        {CreationKind::image, QStringLiteral("1:4"), 0.4},
        {CreationKind::image, QStringLiteral("32:9"), 2.5},
        {CreationKind::video, QStringLiteral("portrait"), 1},
        {CreationKind::video, QStringLiteral("4:0"), 1},
        {CreationKind::video, std::nullopt, 16.0 / 9.0},
        {CreationKind::video, QString(), 16.0 / 9.0},
        {CreationKind::image, std::nullopt, 1},
    };
    for (const Case &each : cases) {
        PendingGeneration pending = running(each.kind, 0, each.ratio);
        EXPECT_DOUBLE_EQ(pendingAspect(pending), each.aspect) << each.ratio.value_or(QStringLiteral("none")).toStdString();
    }
}

TEST(CreationGalleryRules, StatusAndTimerLines)
{
    const QString creating = QStringLiteral("Creating…");
    // Without a ratio the line is the given text alone, with no dangling separator.
    EXPECT_EQ(statusLine(running(CreationKind::image, 0), creating), creating);
    EXPECT_EQ(statusLine(running(CreationKind::video, 0, QStringLiteral("16:9")), creating), QStringLiteral("Creating… · 16:9"));

    // 83 seconds are 1:23. The minutes do not roll over into hours, so 75 minutes and 3 seconds
    // read 75:03, and the seconds keep two digits. The usual time depends on the kind of work.
    EXPECT_EQ(timerLine(running(CreationKind::image, 83), kNow, QStringLiteral("en")), QStringLiteral("1:23 · usually about 1 min"));
    EXPECT_EQ(timerLine(running(CreationKind::video, 75 * 60 + 3), kNow, QStringLiteral("en")),
        QStringLiteral("75:03 · usually about 3 min"));
    // A start after the present, as two differing clocks can give, counts as zero and not as a
    // negative time.
    EXPECT_EQ(timerLine(running(CreationKind::image, -40), kNow, QStringLiteral("en")), QStringLiteral("0:00 · usually about 1 min"))
        << "a start in the future";
}

TEST(CreationGalleryRules, PromptsAreClippedToOneLineBetweenWords)
{
    struct Case {
        QString text;
        QString clipped;
    };
    const QString exact = QStringLiteral("A quiet street of red brick houses at noon"); // 42 characters
    // The rows below are built around a text of exactly the limit's length, so a change to it must
    // stop the test here.
    ASSERT_EQ(exact.size(), 42);
    // The first 42 characters of the lighthouse prompt end in "violent s", inside a word, so it is
    // cut back to "violent" and gets the ellipsis. The row of x has no blank to go back to and is
    // cut hard at 42. The ellipsis comes on top of the limit. In the row with line breaks, U+2028
    // counts as one too, and the first line with text is used.
    const Case cases[] = {
        {QStringLiteral("A lighthouse on a cliff during a violent storm at night"), QStringLiteral("A lighthouse on a cliff during a violent…")},
        {exact, exact},
        {QString(60, QLatin1Char('x')), QString(42, QLatin1Char('x')) + QChar(0x2026)},
        // The 43rd character is a letter: cut back to the last space, the trailing comma and dash dropped.
        {QStringLiteral("Harbour at dawn, boats and gulls — calm, -seawater"), QStringLiteral("Harbour at dawn, boats and gulls — calm…")},
        // A blank right after the limit: the head is used whole.
        {exact + QStringLiteral(" and more"), exact + QChar(0x2026)},
        {QStringLiteral("\r\n\u2028  \t first line  \nsecond"), QStringLiteral("first line")},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
    };
    for (const Case &each : cases)
        EXPECT_EQ(clippedPrompt(each.text, 42), each.clipped) << each.text.toStdString();
}

TEST(CreationGalleryRules, PiecesBecomeReferencePicturesOnlyByTheirWebAddresses)
{
    RunsFixture fixture;
    // The shell's requests hang on the model, so the flag read below is set by
    // useAssetsAsReferences through the model alone.
    ShellRequests *shell = ShellRequests::attach(*fixture.model);
    // The draft begins as a video, which makes the change to a picture draft, or its absence,
    // visible.
    fixture.editDraft([](GenerationDraft &draft) { draft.kind = CreationKind::video; });

    // Neither piece has an https address: one has plain http, the other just a local file.
    GeneratedAsset plain = piece("plain", MediaKind::image, 1);
    plain.sourceURL = QUrl(QStringLiteral("http://cdn.example.com/plain.png"));
    GeneratedAsset local = piece("local", MediaKind::image, 1);
    local.sourceURL.reset();
    local.localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/local.png"));
    // The result is the number of pictures added. With zero usable addresses the kind, the
    // references and the focus all stay as they were.
    EXPECT_EQ(useAssetsAsReferences(*fixture.model, {plain, local}), 0);
    EXPECT_EQ(fixture.model->draft().kind, CreationKind::video) << "nothing changes without a web address";
    EXPECT_TRUE(fixture.model->draft().references.empty());
    EXPECT_FALSE(shell->composerFocusRequested);

    GeneratedAsset thumbnailOnly = piece("thumb", MediaKind::image, 1);
    thumbnailOnly.sourceURL = QUrl(QStringLiteral("http://cdn.example.com/thumb-source.png"));
    // The source is http, so the piece gets in by its thumbnail, and that address becomes the
    // reference.
    thumbnailOnly.thumbnailURL = QUrl(QStringLiteral("https://cdn.example.com/thumb.png"));
    const GeneratedAsset first = piece("first", MediaKind::image, 1);
    // The unusable piece in the middle is skipped and does not stop the one after it. The order of
    // the pieces is kept in the references.
    EXPECT_EQ(useAssetsAsReferences(*fixture.model, {first, plain, thumbnailOnly}), 2);
    EXPECT_EQ(fixture.model->draft().kind, CreationKind::image) << "the draft became a picture draft";
    ASSERT_EQ(fixture.model->draft().references.size(), 2u);
    EXPECT_EQ(fixture.model->draft().references[0].url, *first.sourceURL);
    EXPECT_EQ(fixture.model->draft().references[1].url, *thumbnailOnly.thumbnailURL);
    EXPECT_EQ(fixture.model->draft().references[0].role, ReferenceRole::reference);
    EXPECT_TRUE(shell->composerFocusRequested);

    // An engine taking three pictures, two of them already there: one more fits; then none, focus still asked.
    fixture.connectTools({runsTool("make_image", R"({"type":"object","properties":{"prompt":{"type":"string"},
      "model":{"type":"string","default":"m1","x-model-inputs":{"m1":{"reference_image_urls":3}}}}})")});
    // Shows that the limit was read from the tool's schema, where the default model m1 takes three
    // pictures; the counts below rest on it.
    ASSERT_EQ(fixture.runs->referenceImageLimit(), 3);
    // Two are offered, but 3 - 2 leaves one place, so one is added and the other is dropped
    // without an error.
    EXPECT_EQ(useAssetsAsReferences(*fixture.model, {piece("a", MediaKind::image, 1), piece("b", MediaKind::image, 1)}), 1);
    EXPECT_EQ(fixture.model->draft().references.size(), 3u);
    // The earlier calls have already set the flag, so it is cleared to show that the next call
    // sets it again.
    shell->composerFocusRequested = false;
    // Zero here differs from zero for want of an address: the piece could be used and there was no
    // place, so the composer is still asked to take the focus.
    EXPECT_EQ(useAssetsAsReferences(*fixture.model, {piece("c", MediaKind::image, 1)}), 0);
    EXPECT_EQ(fixture.model->draft().references.size(), 3u);
    EXPECT_TRUE(shell->composerFocusRequested) << "asked also when no place was free";
}
