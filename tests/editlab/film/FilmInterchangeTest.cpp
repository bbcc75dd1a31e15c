// The FCPXML writer byte for byte and by its rules (frame durations, windows, auditions, markers, reuse of formats
// and assets, escaping), and the interchange scenes of a main track.
#include "Tessary/editlab/film/FilmInterchange.h"
#include "tests/editlab/film/FcpxmlChecks.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using Clip = FilmInterchange::Clip;
using Scene = FilmInterchange::Scene;

// The file path is built from the name, so "take" becomes /clips/take.mp4 and two clips of equal
// name point at the same file. The tests of asset reuse depend on that. At the default 24 frames a
// second, a duration in seconds times 24 gives the numerator to expect in the document: 5 s is
// 120/24s.
Clip clip(const QString &name, double duration, double fps = 24, bool audio = false, int width = 1920,
          int height = 1080)
{
    return {name, QStringLiteral("/clips/") + name + QStringLiteral(".mp4"), duration, fps, width, height, audio};
}

// Leaving `windows` empty means the whole of each take is used, as the five-second take of the
// first test shows. The scene number is 1 for each scene built here, whatever its place in the
// list, so expectations go by the title.
Scene scene(const QString &title, QList<Clip> takes, QList<StoryboardCut> windows = {},
            QList<FilmInterchange::Line> lines = {})
{
    return {1, title, std::move(takes), std::move(windows), std::move(lines)};
}

// The lines of the spine, each trimmed.
QStringList spineLines(const QString &document)
{
    // 7 is the length of "<spine>", which puts the start just behind the tag. The document must
    // therefore hold a spine; an empty one from the writer is not meant for this helper.
    const qsizetype from = document.indexOf(QStringLiteral("<spine>")) + 7;
    const qsizetype to = document.indexOf(QStringLiteral("</spine>"));
    QStringList lines;
    for (const QString &line : document.mid(from, to - from).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops only parts of no length. The indentation before the closing spine
        // tag is a part made of spaces and has to be dropped here, or it would count as an item.
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines;
}

TEST(FilmInterchange, OneFiveSecondTakeAtTwentyFourFramesByteForByte)
{
    // The uneven indentation is part of what is pinned: the media-rep line and the closing asset
    // tag stand further left than the asset they belong to. The asset has its audio attributes
    // because the clip is made with audio; the other tests show that audioRole is written for
    // clips without audio too.
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE fcpxml>\n"
        "<fcpxml version=\"1.10\">\n"
        "    <resources>\n"
        "        <format id=\"r1\" frameDuration=\"1/24s\" width=\"1920\" height=\"1080\" colorSpace=\"1-1-1 (Rec. 709)\"/>\n"
        "        <asset id=\"r2\" name=\"take\" start=\"0s\" duration=\"120/24s\" hasVideo=\"1\" videoSources=\"1\" format=\"r1\" hasAudio=\"1\" audioSources=\"1\" audioChannels=\"2\" audioRate=\"48000\">\n"
        "    <media-rep kind=\"original-media\" src=\"file:///clips/take.mp4\"/>\n"
        "</asset>\n"
        "    </resources>\n"
        "    <library>\n"
        "        <event name=\"Harbour\">\n"
        "            <asset-clip ref=\"r2\" name=\"take\" duration=\"120/24s\" audioRole=\"dialogue\"/>\n"
        "            <project name=\"Harbour\">\n"
        "                <sequence format=\"r1\" duration=\"120/24s\" tcStart=\"0s\" tcFormat=\"NDF\" audioLayout=\"stereo\" audioRate=\"48k\">\n"
        "                    <spine>\n"
        "                        <asset-clip ref=\"r2\" offset=\"0s\" name=\"Scene 1\" start=\"0s\" duration=\"120/24s\" tcFormat=\"NDF\" audioRole=\"dialogue\"></asset-clip>\n"
        "                    </spine>\n"
        "                </sequence>\n"
        "            </project>\n"
        "        </event>\n"
        "    </library>\n"
        "</fcpxml>");
    // Five seconds at 24 frames are 120 frames, written as 120/24s and not shortened to 5s. The
    // same length appears on the asset, the event clip, the sequence and the spine clip.
    const QString written = FilmInterchange::fcpxmlDocument(
        QStringLiteral("Harbour"), {scene(QStringLiteral("Scene 1"), {clip(QStringLiteral("take"), 5, 24, true)})});
    // Compared as std::string so that a mismatch is printed as readable text with the differing
    // lines.
    EXPECT_EQ(written.toStdString(), expected.toStdString());
    EXPECT_TRUE(test::structuralProblems(written).isEmpty()) << test::structuralProblems(written).join('\n').toStdString();
}

TEST(FilmInterchange, FrameDurationsAndUnreducedTimes)
{
    struct Case {
        double fps;
        qint64 num;
        qint64 den;
    };
    // Each pair is the length of one frame in seconds. Rates near 24, 30 and 60 with the NTSC
    // pull-down keep the exact 1001 fraction, while 47.952 and 119.88 are rounded to 48 and 120.
    // 24.5 rounds up to 25, 0.4 would round to zero and is raised to one frame a second, and a
    // rate that is not a number also falls back to one.
    const QList<Case> cases = {{23.976, 1001, 24000}, {23.98, 1001, 24000}, {29.97, 1001, 30000},
                               {59.94, 1001, 60000},  {25, 1, 25},          {0.4, 1, 1},
                               {47.952, 1, 48},       {119.88, 1, 120},     {24.5, 1, 25},
                               {std::nan(""), 1, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(FilmInterchange::frameDuration(c.fps), std::make_pair(c.num, c.den)) << c.fps;
    // The frame count multiplies the numerator: 48 × 1001 = 48048 over 24000. Zero is the one
    // value written without a fraction.
    EXPECT_EQ(FilmInterchange::timeText(48, {1001, 24000}), QStringLiteral("48048/24000s"));
    EXPECT_EQ(FilmInterchange::timeText(0, {1001, 24000}), QStringLiteral("0s"));
    EXPECT_EQ(FilmInterchange::timeText(50, {1, 25}), QStringLiteral("50/25s"));
}

TEST(FilmInterchange, TwoWindowsOfOneTakeFollowEachOther)
{
    const QString written = FilmInterchange::fcpxmlDocument(
        QStringLiteral("Film"), {scene(QStringLiteral("Pier"), {clip(QStringLiteral("take"), 5)}, {{0, 2}, {3, 4}})});
    // `start` counts in the take and `offset` in the film. The second window begins at 3 s, frame
    // 72 of the take, yet sits at frame 48, right where the first ends, so the unused second
    // between them leaves no gap. With more than one window the names get a running number.
    EXPECT_EQ(spineLines(written),
              (QStringList{"<asset-clip ref=\"r2\" offset=\"0s\" name=\"Pier \u00B7 1\" start=\"0s\" duration=\"48/24s\" "
                           "tcFormat=\"NDF\" audioRole=\"dialogue\"></asset-clip>",
                           "<asset-clip ref=\"r2\" offset=\"48/24s\" name=\"Pier \u00B7 2\" start=\"72/24s\" "
                           "duration=\"24/24s\" tcFormat=\"NDF\" audioRole=\"dialogue\"></asset-clip>"}));
    EXPECT_TRUE(written.contains(QStringLiteral("<sequence format=\"r1\" duration=\"72/24s\"")));
    // The second spine item is indented by twelve spaces.
    EXPECT_TRUE(written.contains(QStringLiteral("\n            <asset-clip ref=\"r2\" offset=\"48/24s\"")));

    // A window ending before its start still takes a frame; a take shorter than its window gives a shorter clip,
    // and the next item still starts after the whole window.
    const QString uneven = FilmInterchange::fcpxmlDocument(
        QStringLiteral("Film"), {scene(QStringLiteral("A"), {clip(QStringLiteral("short"), 1)}, {{0, 2}, {3, 2}})});
    const QStringList items = spineLines(uneven);
    // Stops the test here if an item is missing, since the next lines index into the list.
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0].contains(QStringLiteral("offset=\"0s\" name=\"A \u00B7 1\" start=\"0s\" duration=\"24/24s\"")));
    EXPECT_TRUE(items[1].contains(QStringLiteral("offset=\"48/24s\" name=\"A \u00B7 2\" start=\"72/24s\" duration=\"1/24s\"")));
    // The sum is taken over the windows, not the clips: 48 frames for the first window, although
    // its clip has only 24, plus the single frame of the second.
    EXPECT_TRUE(uneven.contains(QStringLiteral("<sequence format=\"r1\" duration=\"49/24s\"")));
}

TEST(FilmInterchange, OneWindowOfThreeTakesIsAnAuditionWithTheMarkersInTheFirst)
{
    // The second line has no speaker, so its marker value is the text alone, without the colon.
    const QList<FilmInterchange::Line> lines = {{QStringLiteral("Ana"), QStringLiteral("Hello")},
                                                {QString(), QStringLiteral("Quiet")}};
    const Scene audition = scene(QStringLiteral("Dock"),
                                 {clip(QStringLiteral("a"), 5), clip(QStringLiteral("b"), 5), clip(QStringLiteral("c"), 1)},
                                 {{0, 2}}, lines);
    const QString written = FilmInterchange::fcpxmlDocument(QStringLiteral("Film"), {audition});
    const QString markers = QStringLiteral("<marker start=\"0s\" duration=\"1/24s\" value=\"Ana: Hello\"/>"
                                           "<marker start=\"12/24s\" duration=\"1/24s\" value=\"Quiet\"/>");
    // The clips inside an audition all have offset 0s because they are alternatives for the same
    // place. Take c lasts one second and is cut to 24 frames, while a and b fill the 48-frame
    // window. One window means the name "Dock" stays without a number.
    const QString expected =
        QStringLiteral("                        <audition offset=\"0s\">\n"
                       "                <asset-clip ref=\"r2\" offset=\"0s\" name=\"Dock\" start=\"0s\" duration=\"48/24s\" "
                       "tcFormat=\"NDF\" audioRole=\"dialogue\">")
        + markers
        + QStringLiteral("</asset-clip>\n"
                         "                <asset-clip ref=\"r3\" offset=\"0s\" name=\"Dock\" start=\"0s\" duration=\"48/24s\" "
                         "tcFormat=\"NDF\" audioRole=\"dialogue\"></asset-clip>\n"
                         "                <asset-clip ref=\"r4\" offset=\"0s\" name=\"Dock\" start=\"0s\" duration=\"24/24s\" "
                         "tcFormat=\"NDF\" audioRole=\"dialogue\"></asset-clip>\n"
                         "            </audition>\n");
    EXPECT_TRUE(written.contains(expected)) << written.toStdString();
    // Three takes of one size and rate share the format; each has an asset and an event clip.
    EXPECT_EQ(written.count(QStringLiteral("<format ")), 1);
    // The space after "<asset" matters: without it the count would include each asset-clip as
    // well.
    EXPECT_EQ(written.count(QStringLiteral("<asset ")), 3);
    // Only the event's clip matches, because a spine clip has its offset between `ref` and `name`.
    EXPECT_EQ(written.count(QStringLiteral("<asset-clip ref=\"r4\" name=\"c\" duration=\"24/24s\"")), 1);

    // A second scene of the first scene's file reuses its asset; another file of the same size and rate reuses
    // the format; another size makes a new one.
    const QString reused = FilmInterchange::fcpxmlDocument(
        QStringLiteral("Film"), {scene(QStringLiteral("One"), {clip(QStringLiteral("a"), 5)}),
                                 scene(QStringLiteral("Two"), {clip(QStringLiteral("a"), 5)}),
                                 scene(QStringLiteral("Three"), {clip(QStringLiteral("b"), 3)}),
                                 scene(QStringLiteral("Four"), {clip(QStringLiteral("d"), 3, 24, false, 1280, 720)})});
    // Formats and assets share one run of ids, given out at first use: r1 is the first format, r2
    // file a, r3 file b, r4 the 1280 × 720 format and r5 file d. Scene "Two" adds none.
    EXPECT_EQ(reused.count(QStringLiteral("<format ")), 2);
    EXPECT_EQ(reused.count(QStringLiteral("<asset ")), 3);
    EXPECT_TRUE(reused.contains(QStringLiteral("<asset id=\"r3\" name=\"b\"")));
    EXPECT_TRUE(reused.contains(QStringLiteral("<format id=\"r4\" frameDuration=\"1/24s\" width=\"1280\"")));
    EXPECT_TRUE(reused.contains(QStringLiteral("<asset id=\"r5\" name=\"d\"")));
    EXPECT_EQ(test::spineClipNames(reused), (QStringList{"One", "Two", "Three", "Four"}));
    EXPECT_TRUE(test::structuralProblems(reused).isEmpty());
}

TEST(FilmInterchange, TextIsEscapedAndCharactersXMLForbidsAreDropped)
{
    // Newline and carriage return each become a space and the tab stays. NUL, BEL, U+FFFE and the
    // lone surrogate U+D800 vanish. The single quotes are left alone, which is valid inside
    // attributes in double quotes.
    const QString title = QStringLiteral("Fish & <Chips> \"Deluxe\"\nPart\r2") + QChar(0) + QStringLiteral("x")
                        + QChar(7) + QStringLiteral("\tend 'ok'") + QChar(0xFFFE) + QChar(0xD800);
    const QString expected = QStringLiteral("Fish &amp; &lt;Chips&gt; &quot;Deluxe&quot; Part 2x\tend 'ok'");
    EXPECT_EQ(FilmInterchange::escaped(title), expected);
    // This character is a surrogate pair in UTF-16, so dropping surrogates must spare those that
    // form a pair.
    EXPECT_EQ(FilmInterchange::escaped(QStringLiteral("\U0001F3AC")), QStringLiteral("\U0001F3AC"));

    Clip spaced = clip(QStringLiteral("été"), 2, 25);
    // The path goes through two encodings in this order: percent-encoding for the URL (a space
    // becomes %20, é its two UTF-8 bytes), then XML escaping, which turns the ampersand the URL
    // kept into an entity.
    spaced.file = QStringLiteral("/media/My Clips/été & co.mp4");
    const QString written = FilmInterchange::fcpxmlDocument(title, {scene(title, {spaced})});
    EXPECT_TRUE(written.contains(QStringLiteral("<event name=\"") + expected + QStringLiteral("\">")));
    EXPECT_TRUE(written.contains(QStringLiteral("<project name=\"") + expected + QStringLiteral("\">")));
    EXPECT_TRUE(written.contains(QStringLiteral("src=\"file:///media/My%20Clips/%C3%A9t%C3%A9%20&amp;%20co.mp4\"")))
        << written.toStdString();
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("escaped.fcpxml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(written.toUtf8());
    // Closing flushes the buffered text; xmllint opens the file by its name and would otherwise
    // read an incomplete document.
    file.close();
    EXPECT_EQ(test::xmllintProblems(file.fileName(), false), QStringList());
    EXPECT_EQ(test::xmllintProblems(file.fileName(), true), QStringList());
    EXPECT_TRUE(test::structuralProblems(written).isEmpty());
}

TEST(FilmInterchange, NoScenesOrAFirstSceneWithoutTakesWriteNothing)
{
    // A null and an empty QString compare equal, so these checks accept either.
    EXPECT_EQ(FilmInterchange::fcpxmlDocument(QStringLiteral("Film"), {}), QString());
    EXPECT_EQ(FilmInterchange::fcpxmlDocument(QStringLiteral("Film"),
                                              {scene(QStringLiteral("Empty"), {}),
                                               scene(QStringLiteral("Full"), {clip(QStringLiteral("a"), 5)})}),
              QString());
    // A later scene without takes is left out.
    const QString written = FilmInterchange::fcpxmlDocument(
        QStringLiteral("Film"), {scene(QStringLiteral("Full"), {clip(QStringLiteral("a"), 5)}),
                                 scene(QStringLiteral("Empty"), {})});
    EXPECT_EQ(test::spineClipNames(written), QStringList{QStringLiteral("Full")});
}

TEST(FilmInterchange, ScenesOfAMainTrack)
{
    EditRecipe recipe;
    const auto segment = [](const char *file, std::optional<double> start, std::optional<double> end,
                            std::optional<QString> sceneId) {
        EditRecipe::Segment s;
        s.file = QString::fromUtf8(file);
        s.start = start;
        s.end = end;
        s.scene = std::move(sceneId);
        return s;
    };
    // Neighbouring pieces of one scene id and file are joined, but only while no other clip comes
    // between. The fifth piece is "s3" again, yet b.mp4 stands before it, so it opens a scene of
    // its own; the result is four scenes from six segments.
    recipe.segments = {
        segment("a.mp4", 0.0, 2.0, QStringLiteral("s3")),
        segment("still.png", std::nullopt, std::nullopt, std::nullopt),
        segment("a.mp4", 3.0, 9.0, QStringLiteral("s3")),
        segment("b.mp4", -1.0, std::nullopt, std::nullopt),
        segment("a.mp4", 1.0, 2.0, QStringLiteral("s3")),
        segment("b.mp4", std::nullopt, 1.0, std::nullopt),
    };
    // still.png has no entry here and ends up in no scene.
    const QHash<QString, Clip> clips = {{QStringLiteral("a.mp4"), clip(QStringLiteral("a"), 5)},
                                        {QStringLiteral("b.mp4"), clip(QStringLiteral("b"), 4)}};
    const QList<Scene> scenes = FilmInterchange::interchangeScenes(recipe, clips);
    ASSERT_EQ(scenes.size(), 4);
    // Scene 3's two pieces around the skipped still make one scene; its end beyond the clip is cut to its length.
    EXPECT_EQ(scenes[0].windows, (QList<StoryboardCut>{{0, 2}, {3, 5}}));
    // The title follows the position in the result, not the recipe's id "s3".
    EXPECT_EQ(scenes[0].title, QStringLiteral("Scene 1"));
    // A start before zero is raised to 0, and a missing end becomes the clip's length of 4 s.
    EXPECT_EQ(scenes[1].windows, (QList<StoryboardCut>{{0, 4}}));
    EXPECT_EQ(scenes[2].windows, (QList<StoryboardCut>{{1, 2}}));
    // A missing start counts as 0.
    EXPECT_EQ(scenes[3].windows, (QList<StoryboardCut>{{0, 1}}));
    EXPECT_EQ(scenes[3].number, 4);
    EXPECT_EQ(scenes[3].takes, QList<Clip>{clips.value(QStringLiteral("b.mp4"))});
}

} // namespace
} // namespace tessary::editlab
