// The production view's film header as rules: the length as minutes and seconds, the summary line from the snapshot
// or the project (an unreadable ratio left out), and the status pill's text and finish.
#include "Tessary/storyboard/ui/production/FilmHeader.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;

TEST(FilmHeader, TheSummaryLineCountsScenesLengthAndRatio)
{
    // 605 seconds are 10 minutes and 5 seconds. Minutes are not carried into hours, so 3600 gives
    // 60:00, and a negative length counts as zero.
    for (const auto &[seconds, text] : std::vector<std::pair<qint64, const char *>>{
             {605, "10:05"}, {95, "1:35"}, {0, "0:00"}, {-4, "0:00"}, {3600, "60:00"}})
        EXPECT_EQ(filmDurationText(seconds), QString::fromLatin1(text)) << seconds;
    // Readable means two numbers above zero with a colon between them; decimals and surrounding
    // spaces are accepted, while a zero side, a slash or a word is not.
    for (const auto &[ratio, readable] : std::vector<std::pair<const char *, bool>>{
             {"16:9", true}, {"2.39:1", true}, {" 9:16 ", true}, {"0:1", false}, {"wide", false}, {"16/9", false}, {"", false}})
        EXPECT_EQ(isReadableAspectRatio(QString::fromLatin1(ratio)), readable) << ratio;

    // The placeholders take the scene count, the length and the ratio, in that order.
    const QString format = QStringLiteral("%lld scenes · %@ · %@");
    StoryboardProject project;
    project.sceneCount = 4;
    project.aspectRatio = QStringLiteral("9:16");
    const QLocale english(QLocale::English);
    // Without a snapshot: the project's count and ratio, no length.
    EXPECT_EQ(filmSummary(format, project, std::nullopt, english), QStringLiteral("4 scenes · 0:00 · 9:16"));
    StoryboardProjectSnapshot snapshot;
    snapshot.sceneCount = 1200;
    snapshot.totalDuration = 605;
    snapshot.aspectRatio = QStringLiteral("16:9");
    // With a snapshot all three values come from it, although the project has its own count and
    // ratio. The count is grouped by the locale, hence the comma here and the point in German.
    EXPECT_EQ(filmSummary(format, project, snapshot, english), QStringLiteral("1,200 scenes · 10:05 · 16:9"));
    EXPECT_EQ(filmSummary(format, project, snapshot, QLocale(QLocale::German)), QStringLiteral("1.200 scenes · 10:05 · 16:9"));
    snapshot.aspectRatio = QStringLiteral("cinema");
    // The unreadable ratio goes together with its separator, and the project's readable 9:16 is
    // not put in its place.
    EXPECT_EQ(filmSummary(format, project, snapshot, english), QStringLiteral("1,200 scenes · 10:05"));
}

TEST(FilmHeader, AStatusWithoutAShapeShowsTheFilmListsAndNeverAMadeUpOne)
{
    const QString format = QStringLiteral("%lld scenes · %@ · %@");
    const QLocale english(QLocale::English);
    // The status reply carries no settings: its shape is unknown, not 16:9.
    const JSONValue reply = JSONValue::parse(R"({"status": "ready", "counts": {"scenes": 3}, "total_duration": 30})");
    ASSERT_TRUE(reply.asObject());
    const StoryboardProjectSnapshot status = StoryboardProjectSnapshot::fromJSON(*reply.asObject());
    const std::optional<StoryboardProject> listed = StoryboardProject::fromJSON(
        JSONValue::parse(R"({"storyboard_id": "f1", "scenes_count": 3, "aspect_ratio": "9:16"})"));
    ASSERT_TRUE(listed);
    // The status gives no ratio, so the one from the film list is used; count and length still
    // come from the status.
    EXPECT_EQ(filmShape(status, listed->aspectRatio), QStringLiteral("9:16"));
    EXPECT_EQ(filmSummary(format, *listed, status, english), QStringLiteral("3 scenes · 0:30 · 9:16"));
    // Neither says: no shape at all.
    const std::optional<StoryboardProject> unsaid =
        StoryboardProject::fromJSON(JSONValue::parse(R"({"storyboard_id": "f2", "scenes_count": 3})"));
    ASSERT_TRUE(unsaid);
    // An empty string is the answer for an unknown shape, and the summary below then ends after
    // the length.
    EXPECT_EQ(filmShape(status, unsaid->aspectRatio), QString());
    EXPECT_EQ(filmSummary(format, *unsaid, status, english), QStringLiteral("3 scenes · 0:30"));
    // The status's own shape wins when it states one.
    StoryboardProjectSnapshot square = status;
    // Only the ratio differs from the status above, so the changed ending of the line comes from
    // this value alone.
    square.aspectRatio = QStringLiteral("1:1");
    EXPECT_EQ(filmSummary(format, *listed, square, english), QStringLiteral("3 scenes · 0:30 · 1:1"));
}

TEST(FilmHeader, ThePillNamesTheStatusAndMarksAFinishedFilm)
{
    // When a snapshot is present its status replaces the project's: a "draft" project with a
    // "Completed" snapshot is finished, and a "ready" one with a "failed" snapshot is not. Letter
    // case does not matter for the finish. The text capitalises each word and turns underscores
    // into spaces.
    struct Case {
        const char *project;
        std::optional<const char *> snapshot;
        bool finished;
        const char *text;
    } cases[] = {
        {"draft", "Completed", true, "Completed"},
        {"draft", "EXPORTED", true, "Exported"},
        {"ready", std::nullopt, true, "Ready"},
        {"ready", "failed", false, "Failed"},
        {"draft", "generating_scenes", false, "Generating Scenes"},
        {"", std::nullopt, false, ""},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.text);
        StoryboardProject project;
        project.status = QString::fromLatin1(each.project);
        std::optional<StoryboardProjectSnapshot> snapshot;
        // The snapshot stays absent unless the row names one, because one with an empty status
        // would not test the fallback to the project.
        if (each.snapshot) {
            snapshot = StoryboardProjectSnapshot{};
            snapshot->status = QString::fromLatin1(*each.snapshot);
        }
        EXPECT_EQ(filmStatus(project, snapshot), (FilmStatus{each.finished, QString::fromLatin1(each.text)}));
    }
}
