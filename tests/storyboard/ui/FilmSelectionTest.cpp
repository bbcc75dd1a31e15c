// What every production step counts and words alike, without a screen: the film's scenes by their in-film marker,
// the drawn frames and their fallback to the snapshot, the unshot scenes, the source in effect for a stored choice,
// the priced label's calculating mark, the balance share in two locales, the finished film's asset, the unsupported
// titles by mode and the status chip's words.
#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/storyboard/ui/production/ProductionLabels.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"

#include <gtest/gtest.h>


#include <cmath>
#include <limits>

using namespace tessary;

namespace {

// Without inFilm the field is left out altogether, which is a different input from a stored JSON
// null.
StoryboardScene filmScene(const char *uid, std::optional<JSONValue> inFilm = std::nullopt, bool frame = false,
    bool clip = false)
{
    StoryboardScene scene;
    scene.id = scene.uid = QString::fromLatin1(uid);
    if (inFilm)
        scene.cardFields.emplace(QStringLiteral("in_film"), *inFilm);
    scene.hasImage = frame;
    scene.hasVideo = clip;
    return scene;
}

// Keeps the order of the scenes, so comparing the result checks the sequence as well as the
// choice.
QStringList uidsOf(const std::vector<StoryboardScene> &scenes)
{
    QStringList uids;
    for (const StoryboardScene &scene : scenes)
        uids.append(scene.uid);
    return uids;
}

// Provider and model are the same in each option, so the tool name is what tells the keys apart:
// two options with one tool share a key even when their labels differ.
GenerationSourceOption sourceOption(const char *tool, const char *label = "")
{
    GenerationSourceOption option;
    option.providerID = QUuid::fromString(QStringLiteral("{0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}"));
    option.providerName = QStringLiteral("North");
    option.toolName = QString::fromLatin1(tool);
    option.model = QStringLiteral("m1");
    option.label = QString::fromLatin1(label);
    return option;
}

StoryboardProjectSnapshot snapshotWithPictures(qint64 pictures)
{
    StoryboardProjectSnapshot snapshot;
    snapshot.imageCount = pictures;
    return snapshot;
}

} // namespace

TEST(FilmSelection, OnlyTheBooleanFalseLeavesASceneOutOfTheFilm)
{
    // The near misses of a false marker: the text "false", the number 0, null and an object that
    // holds a false of the same name inside. None of them is the boolean itself, so those scenes
    // stay in the film.
    const std::vector<StoryboardScene> scenes{
        filmScene("true", JSONValue(true)),
        filmScene("false", JSONValue(false)),
        filmScene("text", JSONValue("false")),
        filmScene("zero", JSONValue(0)),
        filmScene("null", JSONValue(nullptr)),
        filmScene("missing"),
        filmScene("object", JSONValue(JSONValue::Object{{QStringLiteral("in_film"), JSONValue(false)}})),
    };
    EXPECT_EQ(uidsOf(filmScenes(scenes)),
        (QStringList{"true", "text", "zero", "null", "missing", "object"}));
    // None has a clip: every film scene is unshot, in storyboard order, the scene left out is not.
    EXPECT_EQ(uidsOf(unshotFilmScenes(scenes)), uidsOf(filmScenes(scenes)));
}

TEST(FilmSelection, DrawnFramesCountFilmScenesWithAFrameOrAClip)
{
    // 9 is unlike any count the scenes below can give, so a result of 9 can come from the snapshot
    // alone.
    const StoryboardProjectSnapshot snapshot = snapshotWithPictures(9);
    // A clip alone counts; a scene out of the film never does, frame or not.
    const std::vector<StoryboardScene> scenes{
        filmScene("frame", std::nullopt, true),
        filmScene("clip only", std::nullopt, false, true),
        filmScene("nothing"),
        filmScene("out with frame", JSONValue(false), true, true),
    };
    // "frame" and "clip only" make 2. The scene left out has both a frame and a clip and adds
    // nothing, and the snapshot's 9 is neither added nor preferred while the film has scenes of
    // its own.
    EXPECT_EQ(drawnFrameCount(scenes, snapshot), 2);
    EXPECT_EQ(drawnFrameCount(scenes, std::nullopt), 2);
    // Unshot goes by the clip alone: a scene with a drawn frame still waits to be shot, and a
    // scene with a clip but no frame does not.
    EXPECT_EQ(uidsOf(unshotFilmScenes(scenes)), (QStringList{"frame", "nothing"}));

    // Every scene out of the film: the snapshot's count of pictures, 0 without a snapshot.
    const std::vector<StoryboardScene> allOut{filmScene("a", JSONValue(false), true), filmScene("b", JSONValue(false))};
    EXPECT_TRUE(filmScenes(allOut).empty());
    // The frame drawn for "a" does not count, since "a" is out of the film; with no film scene
    // left the answer is the snapshot's. An empty list of scenes takes the same way.
    EXPECT_EQ(drawnFrameCount(allOut, snapshot), 9);
    EXPECT_EQ(drawnFrameCount(allOut, std::nullopt), 0);
    EXPECT_EQ(drawnFrameCount({}, snapshot), 9);
    EXPECT_TRUE(unshotFilmScenes(allOut).empty());

    // Every film scene shot: nothing left unshot.
    EXPECT_TRUE(unshotFilmScenes({filmScene("a", std::nullopt, true, true)}).empty());
}

TEST(FilmSelection, TheFinalFilmIsTheSnapshotsAddressUnchanged)
{
    EXPECT_EQ(finalVideoURL(std::nullopt), std::nullopt);
    StoryboardProjectSnapshot snapshot;
    // A snapshot without an address answers like a missing snapshot, so callers have one empty
    // case to handle.
    EXPECT_EQ(finalVideoURL(snapshot), std::nullopt);
    // The escaped space and the query are the parts that taking the address apart and building it
    // again could change.
    snapshot.finalVideoURL = QUrl(QStringLiteral("https://cdn.example.com/films/a%20b.mp4?sig=1"));
    EXPECT_EQ(finalVideoURL(snapshot), snapshot.finalVideoURL);
}

TEST(FilmSelection, TheSourceInEffectFallsBackToTheFirstWithoutRewritingTheStoredKey)
{
    // The order matters for the cases below: the first entry is the fallback, entries 1 and 2
    // share a key but not a label, and entry 3 has a key of its own.
    const std::vector<GenerationSourceOption> options{sourceOption(kProjectEngineToolName, "Project engine"),
        sourceOption("draw", "First"), sourceOption("draw", "Same key, second"), sourceOption("paint")};
    ProductionState state;
    // One stored key matches the last option and the other matches none, so the cases cover a
    // choice that holds and one that has gone stale.
    state.editSources([&](ProductionState::Sources &sources) {
        sources.imageSourceID = options[3].identity();
        sources.videoSourceID = QStringLiteral("00000000-0000-0000-0000-000000000000|gone|m1");
    });

    struct Case {
        const char *name;
        QString storedKey;
        std::vector<GenerationSourceOption> options;
        std::optional<GenerationSourceOption> expected;
    };
    // The stored key is compared as it stands, letter case included, and the first option that has
    // it wins. A key that matches nothing gives the first option, and an empty list gives no
    // option at all.
    const Case cases[] = {
        {"a stored key that matches", state.sources().imageSourceID, options, options[3]},
        {"two options with one key: the first", options[1].identity(), options, options[1]},
        {"a stale key: the first", state.sources().videoSourceID, options, options[0]},
        {"an empty key: the first", QString(), options, options[0]},
        {"another letter case is another key", options[3].identity().toLower(), options, options[0]},
        {"no option: none", state.sources().imageSourceID, {}, std::nullopt},
    };
    for (const Case &testCase : cases)
        EXPECT_EQ(sourceInEffect(testCase.storedKey, testCase.options), testCase.expected) << testCase.name;
    // Reading changed nothing stored.
    EXPECT_EQ(state.sources().imageSourceID, options[3].identity());
    // The stale key is still stored after the fallback, so it would take effect again if an option
    // with that key came back.
    EXPECT_EQ(state.sources().videoSourceID, QStringLiteral("00000000-0000-0000-0000-000000000000|gone|m1"));
}

TEST(FilmSelection, EveryOpeningOfTheFinalFilmIsANewVideoAsset)
{
    const QUrl film(QStringLiteral("https://cdn.example.com/final.mp4"));
    const QUrl poster(QStringLiteral("https://cdn.example.com/frame-1.png"));
    // The time is handed in, not read from a clock, so the creation dates can be compared exactly.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    const GeneratedAsset first = finalFilmAsset(film, QStringLiteral("Rainy Street"), poster, now);
    const GeneratedAsset second = finalFilmAsset(film, QStringLiteral("Rainy Street, recut"), std::nullopt, now.addSecs(5));

    // Both assets point to the same film, yet the ids differ: the id is made anew for each call
    // and not derived from the address.
    EXPECT_NE(first.id, second.id);
    EXPECT_FALSE(first.id.isNull());
    for (const GeneratedAsset *asset : {&first, &second}) {
        EXPECT_EQ(asset->kind, MediaKind::video);
        EXPECT_EQ(asset->sourceURL, film);
        EXPECT_EQ(asset->providerName, QStringLiteral("Vemaris Storyboard"));
        // The film did not come from a single generation, so the fields that would tie it to one,
        // or to a stored copy, stay empty.
        EXPECT_EQ(asset->generationID, std::nullopt);
        EXPECT_EQ(asset->remoteID, std::nullopt);
        EXPECT_EQ(asset->downloadURL, std::nullopt);
        EXPECT_EQ(asset->localURL, std::nullopt);
        EXPECT_EQ(asset->status, std::nullopt);
        EXPECT_EQ(asset->favorite, std::nullopt);
    }
    EXPECT_EQ(first.title, QStringLiteral("Rainy Street"));
    EXPECT_EQ(second.title, QStringLiteral("Rainy Street, recut"));
    // The viewer names the piece by its prompt: the film's own title, never a fixed phrase.
    EXPECT_EQ(first.prompt, QStringLiteral("Rainy Street"));
    EXPECT_EQ(second.prompt, QStringLiteral("Rainy Street, recut"));
    EXPECT_EQ(first.thumbnailURL, poster);
    EXPECT_EQ(second.thumbnailURL, std::nullopt);
    EXPECT_EQ(first.createdAt, now);
    EXPECT_EQ(second.createdAt, now.addSecs(5));
}

TEST(ProductionLabels, APricedLabelSaysCalculatingOnlyWhilePricingRunsWithoutAFailure)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString title = QStringLiteral("Draw frame");
    struct Case {
        const char *name;
        // The three flags, as the cases read them: a pricing pass has finished, one is running,
        // and the last one failed.
        PricingProgress progress;
        bool showsPrice;
        std::optional<double> credits;
        const char *expected;
    };
    // The order of decisions: a hidden price leaves the bare title, then a known price is shown
    // even while loading, then comes the calculating mark, and what remains is unavailable. {true,
    // false, false} without credits has nothing running and a pass behind it, so it reads "price
    // unavailable", while {false, false, false} still reads "calculating…".
    const Case cases[] = {
        {"loading and failed: the failure wins", {false, true, true}, true, std::nullopt, "Draw frame · price unavailable"},
        {"loading", {true, true, false}, true, std::nullopt, "Draw frame · calculating…"},
        {"no pass finished yet", {false, false, false}, true, std::nullopt, "Draw frame · calculating…"},
        {"finished without this price", {true, false, false}, true, std::nullopt, "Draw frame · price unavailable"},
        {"failed after a snapshot", {true, false, true}, true, std::nullopt, "Draw frame · price unavailable"},
        {"a price whatever the loading", {true, true, false}, true, 12.0, "Draw frame · 12 cr."},
        {"a price with a fraction", {true, false, false}, true, 4.5, "Draw frame · 4.5 cr."},
        {"the price hidden", {false, true, false}, false, 12.0, "Draw frame"},
    };
    for (const Case &testCase : cases) {
        // The locale is passed in, so the machine's settings do not matter. The expected text is
        // read as UTF-8, because the ellipsis does not exist in Latin-1.
        EXPECT_EQ(pricedActionLabel(title, testCase.showsPrice, testCase.credits, testCase.progress, english),
            QString::fromUtf8(testCase.expected))
            << testCase.name;
    }
    EXPECT_TRUE(isPriceCalculating({false, false, false}));
    EXPECT_FALSE(isPriceCalculating({false, true, true}));
}

TEST(ProductionLabels, TheBalanceShareHasAtMostOneFractionDigitInThePersonsLocale)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        double share;
        // A reference, so both locales must be declared before the table and outlive it.
        const QLocale &locale;
        std::optional<QString> expected;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // The share is rounded to one digit and a trailing zero is dropped: 12.34 gives 12.3, while
    // 12.04 rounds to 12.0 and shows as 12. The locale changes the separators and not the words.
    // Zero is a valid share; negative, not-a-number, infinite and enormous values give no text, so
    // the caller shows nothing.
    const Case cases[] = {
        {12.5, english, QStringLiteral("12.5% of balance")},
        {12, english, QStringLiteral("12% of balance")},
        {12.34, english, QStringLiteral("12.3% of balance")},
        {12.04, english, QStringLiteral("12% of balance")},
        {0, english, QStringLiteral("0% of balance")},
        {12.5, german, QStringLiteral("12,5% of balance")},
        {12345.6, english, QStringLiteral("12,345.6% of balance")},
        {12345.6, german, QStringLiteral("12.345,6% of balance")},
        {-0.5, english, std::nullopt},
        {std::nan(""), english, std::nullopt},
        {infinity, english, std::nullopt},
        {std::numeric_limits<double>::max(), english, std::nullopt},
    };
    for (const Case &testCase : cases)
        EXPECT_EQ(balanceShareText(testCase.share, testCase.locale), testCase.expected) << testCase.share;
}

TEST(ProductionLabels, UnsupportedTitlesMatchTheModeExactly)
{
    struct Case {
        const char *mode;
        const char *title;
        const char *symbol;
    };
    // The comparison respects letter case: "Music_Clip" and "GROUP" fall through to the general
    // title that "comic" gets. The symbol is chosen apart from the title, so "yarnloom" and
    // "group" have their own titles but the general symbol.
    const Case cases[] = {
        {"music_clip", "Continue this Music Clip on the web", "music.note.tv"},
        {"Music_Clip", "This project type is not available here yet", "rectangle.stack.badge.play"},
        {"yarnloom", "Continue this Yarnloom project on the web", "rectangle.stack.badge.play"},
        {"group", "This project uses a legacy scene layout", "rectangle.stack.badge.play"},
        {"GROUP", "This project type is not available here yet", "rectangle.stack.badge.play"},
        {"comic", "This project type is not available here yet", "rectangle.stack.badge.play"},
        {"", "This project type is not available here yet", "rectangle.stack.badge.play"},
    };
    for (const Case &testCase : cases) {
        const QString mode = QString::fromLatin1(testCase.mode);
        // The title is a plain C string, so it is compared by content; EXPECT_EQ would compare the
        // two pointers.
        EXPECT_STREQ(unsupportedTitle(mode), testCase.title) << testCase.mode;
        EXPECT_EQ(unsupportedSymbol(mode), QString::fromLatin1(testCase.symbol)) << testCase.mode;
    }
}

TEST(ProductionLabels, TheStatusChipWordsTheStatusWordByWord)
{
    struct Case {
        const char *status;
        const char *text;
        bool finished;
    };
    // Each underscore becomes a space, and each word gets a capital followed by small letters. Two
    // underscores in a row give two spaces, since the empty word between them is kept.
    const Case cases[] = {
        {"in_review", "In Review", false},
        {"READY", "Ready", true},
        {"completed", "Completed", true},
        {"exported", "Exported", true},
        {"needs_ATTENTION_now", "Needs Attention Now", false},
        {"draft__two", "Draft  Two", false},
        {"", "", false},
    };
    for (const Case &testCase : cases) {
        const QString status = QString::fromLatin1(testCase.status);
        EXPECT_EQ(statusChipText(status), QString::fromLatin1(testCase.text)) << testCase.status;
        // Finished is decided from the raw status without regard to letter case: "READY" counts
        // just as "completed" does.
        EXPECT_EQ(isFinishedStatus(status), testCase.finished) << testCase.status;
    }
}
