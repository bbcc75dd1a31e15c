// What the assembly step reckons of a film: the shot share and its per cent, the scenes still waiting (all of them
// behind the disclosure, the first 24 and "…" on the blocking list), the paid assemblies offered for each state of
// the film with their own targets, the finished film's follow-ups, and the script failure's reason as the service
// words it.
#include "Tessary/storyboard/ui/production/AssemblyRules.h"
#include "Tessary/storyboard/ui/production/ProductionFailures.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Checks the assembly rules as plain functions over values, with no widgets or services involved.
// Scenes made here carry just what the rules read: a position counted from zero, whether a video
// exists, and an optional "in_film" field. That field is left out unless a value is passed, which
// keeps "not said" apart from an explicit false. The counts taken from such scenes are the kind of
// numbers the percentage, text and button tests then pass in directly, mostly as tables with one
// row per case.
StoryboardScene scene(qint64 position, bool shot, std::optional<JSONValue> inFilm = std::nullopt)
{
    StoryboardScene made;
    made.id = made.uid = QStringLiteral("s%1").arg(position);
    made.position = position;
    made.hasVideo = shot;
    if (inFilm)
        made.cardFields.emplace(QStringLiteral("in_film"), *inFilm);
    return made;
}

} // namespace

// The shares are checked as a fraction taken from scenes and as a whole per cent taken from two
// counts.
TEST(AssemblyRules, TheProgressCountsOnlyFilmScenesAndRoundsItsShare)
{
    // Three of four film scenes shot; a scene out of the film counts nowhere; "false" as text stays in the film.
    const std::vector<StoryboardScene> film{scene(0, true), scene(1, true, JSONValue(QStringLiteral("false"))),
        scene(2, false, JSONValue(false)), scene(3, true), scene(4, false)};
    // Scene 2 drops out through its boolean false, leaving 0, 1, 3 and 4. Of these, 4 has no
    // video, so 3 of 4 gives 0.75.
    const AssemblyProgress progress = assemblyProgress(film);
    EXPECT_EQ(progress.total, 4);
    EXPECT_EQ(progress.shot, 3);
    ASSERT_EQ(progress.missingCount(), 1);
    EXPECT_EQ(progress.missing.front().id, QStringLiteral("s4"));
    EXPECT_DOUBLE_EQ(progress.fraction(), 0.75);
    // With no scenes the fraction is 0 and not the result of dividing zero by zero.
    EXPECT_EQ(assemblyProgress({}).fraction(), 0.0);

    // Rounds to the nearest whole number with halves going up: 1 of 3 is 33.3 and gives 33, 2 of 3
    // is 66.7 and gives 67, 1 of 8 is 12.5 and gives 13. A total of zero gives 0.
    const struct {
        qint64 shot, total, percent;
    } cases[] = {{3, 4, 75}, {1, 3, 33}, {2, 3, 67}, {1, 8, 13}, {0, 0, 0}, {0, 5, 0}, {5, 5, 100}};
    for (const auto &c : cases)
        EXPECT_EQ(assemblyPercent(c.shot, c.total), c.percent) << c.shot << " of " << c.total;
}

// A count of one reads in the singular ("1 clips in, 4 waiting" before); the numbers fill the "%lld"s in order.
TEST(AssemblyRules, TheTimelineCountsReadInTheSingularForOne)
{
    // Puts each number in place of the first "%lld" still left, so "%lld of %lld" with 1 and 5
    // becomes "1 of 5". A placeholder too many stays in the text and fails the comparison.
    const auto filled = [](QString format, std::initializer_list<qint64> numbers) {
        for (const qint64 number : numbers)
            format.replace(format.indexOf(QStringLiteral("%lld")), 4, QString::number(number));
        return format;
    };
    // In the progress text the noun follows the total and the verb is singular when either count
    // is one: "1 of 5 scenes is", "0 of 1 scene is", "4 of 5 scenes are". An empty notShot or
    // waiting means that the row does not check that text.
    const struct {
        qint64 shot, total;
        const char *progress, *clips, *notShot, *waiting;
    } cases[] = {
        {1, 5, "1 of 5 scenes is shot", "1 clip in, 4 waiting",
            "4 scenes are not shot yet — they will be skipped. You can assemble again later.", "4 scenes waiting"},
        {4, 5, "4 of 5 scenes are shot", "4 clips in, 1 waiting",
            "1 scene is not shot yet — it will be skipped. You can assemble again later.", "1 scene waiting"},
        {1, 1, "1 of 1 scene is shot", "1 clip in", "", ""},
        {0, 1, "0 of 1 scene is shot", "0 clips in, 1 waiting", "", "1 scene waiting"},
        {3, 3, "3 of 3 scenes are shot", "3 clips in", "", ""},
    };
    for (const auto &c : cases) {
        const qint64 waiting = c.total - c.shot;
        const AssemblyCountTexts texts = assemblyCountTexts(c.shot, c.total, waiting);
        EXPECT_EQ(filled(texts.progress, {c.shot, c.total}), QString::fromUtf8(c.progress));
        // With nothing waiting the clips text has a single placeholder, so it is filled with the
        // shot count alone.
        EXPECT_EQ(waiting > 0 ? filled(texts.clips, {c.shot, waiting}) : filled(texts.clips, {c.shot}),
            QString::fromUtf8(c.clips));
        // Tests the first character, which is the terminating zero in an empty string.
        if (*c.notShot)
            EXPECT_EQ(filled(texts.notShot, {waiting}), QString::fromUtf8(c.notShot));
        if (*c.waiting)
            EXPECT_EQ(filled(texts.waiting, {waiting}), QString::fromUtf8(c.waiting));
    }
}

// Positions count from zero and the numbers shown from one, so positions 0 and 6 read "1, 7".
TEST(AssemblyRules, WaitingScenesAreNumberedFromOneAndTheBlockingListStopsAt24)
{
    std::vector<StoryboardScene> missing;
    for (qint64 position = 0; position < 30; ++position)
        missing.push_back(scene(position, false));
    EXPECT_EQ(waitingNumbers({scene(0, false), scene(6, false)}), QStringLiteral("1, 7"));
    // Without a limit all 30 numbers are listed.
    const QString all = waitingNumbers(missing);
    EXPECT_TRUE(all.endsWith(QStringLiteral("29, 30"))) << all.toStdString();
    const QString blocked = waitingNumbers(missing, kBlockedNumbersShown);
    EXPECT_TRUE(blocked.startsWith(QStringLiteral("1, 2, ")));
    // The ellipsis follows the last number directly, with no comma or blank between them.
    EXPECT_TRUE(blocked.endsWith(QStringLiteral("23, 24…"))) << blocked.toStdString();
    // Exactly 24: nothing is left out, so no ellipsis.
    missing.resize(24);
    EXPECT_FALSE(waitingNumbers(missing, kBlockedNumbersShown).endsWith(QChar(0x2026)));
    EXPECT_EQ(waitingNumbers({}), QString());
}

// The first count is the scenes shot, the second the film's total. Zero of zero fits both "all
// shot" and "none shot", and the full pair must win there, or a film without scenes would offer no
// button.
TEST(AssemblyRules, TheTimelineOffersTheFullPairNothingOrThePartialPairEachWithItsOwnTarget)
{
    EXPECT_EQ(assembleArea(4, 4), AssembleArea::fullPair);
    EXPECT_EQ(assembleArea(0, 0), AssembleArea::fullPair) << "a film without scenes offers the full pair";
    EXPECT_EQ(assembleArea(0, 3), AssembleArea::nothingShot);
    EXPECT_EQ(assembleArea(3, 4), AssembleArea::partialPair);
    EXPECT_TRUE(assemblyButtons(0, 3).empty());

    // Takes the full pair from the film without scenes, which ties the buttons to the area checked
    // above.
    const std::vector<AssembleButton> full = assemblyButtons(0, 0);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0].title, QStringLiteral("Assemble film"));
    EXPECT_EQ(full[0].target, QStringLiteral("film"));
    EXPECT_FALSE(full[0].withoutNarration);
    EXPECT_EQ(full[1].target, QStringLiteral("film.silent"));
    EXPECT_TRUE(full[1].withoutNarration);
    EXPECT_EQ(full[1].symbol, QStringLiteral("speaker.slash"));

    const std::vector<AssembleButton> partial = assemblyButtons(3, 4);
    ASSERT_EQ(partial.size(), 2u);
    // The title keeps its placeholders; the counts 3 and 4 choose the pair but are not written
    // into the text here.
    EXPECT_EQ(partial[0].title, QStringLiteral("Assemble what's shot · %lld of %lld"));
    EXPECT_EQ(partial[0].target, QStringLiteral("film.partial"));
    EXPECT_FALSE(partial[0].withoutNarration);
    EXPECT_EQ(partial[1].title, QStringLiteral("Assemble without narration"));
    // Differs from "film.silent" above, so the four buttons have four separate targets.
    EXPECT_EQ(partial[1].target, QStringLiteral("film.partial.silent"));
    EXPECT_TRUE(partial[1].withoutNarration);
}

// The list is compared whole, so the order of the actions counts as well as their presence.
TEST(AssemblyRules, AFinishedFilmOffersOpenShareUpscaleAndTrailerAndNothingBefore)
{
    EXPECT_TRUE(finishedFilmActions(false).empty());
    EXPECT_EQ(finishedFilmActions(true), (std::vector<FinishedFilmAction>{FinishedFilmAction::openFilm,
        FinishedFilmAction::share, FinishedFilmAction::upscale, FinishedFilmAction::trailer}));
    EXPECT_EQ(filmFollowUp(FinishedFilmAction::upscale).action, QStringLiteral("upscale_film"));
    EXPECT_EQ(filmFollowUp(FinishedFilmAction::trailer).action, QStringLiteral("generate_trailer"));
}

// A metadata object decides alone, even when it holds no usable reason; otherwise the document's
// own "error" is read. The text found is trimmed, and blank text counts as none. A number is
// turned into text, so 42 gives "42", while a list or null gives no reason. A document that is
// itself a list gives none either.
TEST(ScriptFailure, TheReasonComesFromTheMetadataElseTheDocumentAndBlanksGiveNone)
{
    const struct {
        const char *document;
        std::optional<QString> reason;
    } cases[] = {
        {R"({"metadata": {"error": "The story was too long."}, "error": "outer"})", QStringLiteral("The story was too long.")},
        {R"({"error": "  No scenes came back.  "})", QStringLiteral("No scenes came back.")},
        {R"({"metadata": {"error": "   "}})", std::nullopt},
        // A metadata object without a reason hides the document's own.
        {R"({"metadata": {}, "error": "outer"})", std::nullopt},
        // A metadata member that is no object leaves the document in force.
        {R"({"metadata": "x", "error": "outer"})", QStringLiteral("outer")},
        {R"({"metadata": {"error": 42}})", QStringLiteral("42")},
        {R"({"metadata": {"error": ["a"]}})", std::nullopt},
        {R"({"metadata": {"error": null}})", std::nullopt},
        {R"(["error"])", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(scriptFailureReason(JSONValue::parse(QByteArray(c.document))), c.reason) << c.document;
    }
}
