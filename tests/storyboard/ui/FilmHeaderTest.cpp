// The production view's film header as rules: the length as minutes and seconds, the summary line from the snapshot
// or the project (an unreadable ratio left out), and the status pill's text and finish.
#include "Tessary/storyboard/ui/production/FilmHeader.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;

TEST(FilmHeader, TheSummaryLineCountsScenesLengthAndRatio)
{
    for (const auto &[seconds, text] : std::vector<std::pair<qint64, const char *>>{
             {605, "10:05"}, {95, "1:35"}, {0, "0:00"}, {-4, "0:00"}, {3600, "60:00"}})
        EXPECT_EQ(filmDurationText(seconds), QString::fromLatin1(text)) << seconds;
    for (const auto &[ratio, readable] : std::vector<std::pair<const char *, bool>>{
             {"16:9", true}, {"2.39:1", true}, {" 9:16 ", true}, {"0:1", false}, {"wide", false}, {"16/9", false}, {"", false}})
        EXPECT_EQ(isReadableAspectRatio(QString::fromLatin1(ratio)), readable) << ratio;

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
    EXPECT_EQ(filmSummary(format, project, snapshot, english), QStringLiteral("1,200 scenes · 10:05 · 16:9"));
    EXPECT_EQ(filmSummary(format, project, snapshot, QLocale(QLocale::German)), QStringLiteral("1.200 scenes · 10:05 · 16:9"));
    snapshot.aspectRatio = QStringLiteral("cinema");
    EXPECT_EQ(filmSummary(format, project, snapshot, english), QStringLiteral("1,200 scenes · 10:05"));
}

TEST(FilmHeader, ThePillNamesTheStatusAndMarksAFinishedFilm)
{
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
        if (each.snapshot) {
            snapshot = StoryboardProjectSnapshot{};
            snapshot->status = QString::fromLatin1(*each.snapshot);
        }
        EXPECT_EQ(filmStatus(project, snapshot), (FilmStatus{each.finished, QString::fromLatin1(each.text)}));
    }
}
