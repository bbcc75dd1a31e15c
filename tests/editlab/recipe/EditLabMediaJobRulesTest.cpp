// The media-free rules of captions, colour match, beats and spoken titles: subtitle text both ways, .cube tables,
// gains and where they land, beat placement and markers, file names.

#include "Tessary/editlab/recipe/EditLabCaptions.h"
#include "Tessary/editlab/recipe/EditLabLook.h"
#include "Tessary/editlab/recipe/EditLabMediaJobRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary::editlab {
namespace {

using Line = EditLabCaptions::Line;

TEST(EditLabSubtitles, ReadsCuesAndSkipsWhatItCannotRead)
{
    struct Case {
        const char *name;
        QString text;
        QList<Line> lines;
    };
    // The BOM must not spoil the first cue, and CRLF inside a text comes back as a plain line
    // break. An end before its start is kept as written, 5 to 4. "inf" does not count as a number,
    // so inf:00:00 has too few. "Kept" comes after all the unreadable cues to show that they do
    // not stop the reading, and that the last cue needs no closing line break.
    const QList<Case> cases = {
        {"two cues with CRLF, tags and a BOM",
         QStringLiteral("\uFEFF1\r\n00:00:01,000 --> 00:00:02,500\r\n<i>Hello</i>\r\n\r\n"
                        "2\r\n00:01:00,250 --> 01:00:00,000\r\nTwo\r\nlines\r\n"),
         {{1.0, 2.5, QStringLiteral("Hello")}, {60.25, 3600.0, QStringLiteral("Two\nlines")}}},
        {"a line of spaces ends a cue", QStringLiteral("1\n0:0:1 --> 0:0:2\nA\n   \n2\n0:0:3 --> 0:0:4\nB"),
         {{1, 2, QStringLiteral("A")}, {3, 4, QStringLiteral("B")}}},
        {"extra words after the time and end before start",
         QStringLiteral("00:00:05,000 X1 --> 00:00:04,000 align\nBack"), {{5, 4, QStringLiteral("Back")}}},
        {"empty text, two arrows, two numbers, words and infinity are skipped",
         QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n<b></b>\n\n"
                        "00:00:01 --> 00:00:02 --> 00:00:03\nA\n\n"
                        "00:01 --> 00:02\nB\n\n"
                        "aa:bb:cc --> 00:00:02,000\nC\n\n"
                        "inf:00:00 --> 00:00:02,000\nD\n\n"
                        "00:00:09,000 --> 00:00:10,000\nKept"),
         {{9, 10, QStringLiteral("Kept")}}},
        {"nothing", QString(), {}},
        {"garbage", QStringLiteral("\0\0-->\n-->-->\n\n\x01<<>>"), {}},
    };
    // This compares times exactly, which works because values such as 2.5 and 60.25 have an exact
    // binary form.
    for (const Case &c : cases)
        EXPECT_EQ(EditLabCaptions::readSRT(c.text), c.lines) << c.name;
}

TEST(EditLabSubtitles, WritesNumberedCuesThatReadBack)
{
    // The cues are written in the order given, not sorted by time. 3661.0015 s is one hour, one
    // minute and 1.0015 s, and rounds up to 01,002. A cue without text still gets its number and
    // an empty text line, hence the three line breaks in a row.
    const QList<Line> lines = {{10, 12.5, QStringLiteral("Hi")}, {3661.0015, 3662, QString()}, {-4, 1, QStringLiteral("x")}};
    EXPECT_EQ(EditLabCaptions::srt(lines),
              QStringLiteral("1\n00:00:10,000 --> 00:00:12,500\nHi\n\n"
                             "2\n01:01:01,002 --> 01:01:02,000\n\n\n"
                             "3\n00:00:00,000 --> 00:00:01,000\nx\n"));
    // Reading back equals the input here because the texts are not empty and the times are not
    // negative and fall on whole milliseconds; the list above breaks each of these conditions.
    const QList<Line> plain = {{1, 2, QStringLiteral("One")}, {2, 3.25, QStringLiteral("Two")}};
    EXPECT_EQ(EditLabCaptions::readSRT(EditLabCaptions::srt(plain)), plain);
    // NaN is written as zero, and a huge time stops at a fixed limit: 88888888 hours, 53 minutes
    // and 20 seconds are 320,000,000,000 s.
    EXPECT_EQ(EditLabCaptions::srt({{std::numeric_limits<double>::quiet_NaN(), 1e300, QStringLiteral("n")}}),
              QStringLiteral("1\n00:00:00,000 --> 88888888:53:20,000\nn\n"));
}

// Size and entry count are separate so that a table can claim a size it does not fill; a full one
// has size * size * size entries. Without an extra header the entries follow four lines, which is
// why section('\n', 4) yields entries alone.
QString cubeText(int size, int entries, const QString &header = {})
{
    QString text = header + QStringLiteral("TITLE \"t\"\n# comment\nLUT_3D_SIZE %1\nDOMAIN_MIN 0 0 0\n").arg(size);
    // The first number runs from 0.0 to 0.9 and repeats, so an entry's place can be told from its
    // value.
    for (int i = 0; i < entries; ++i)
        text += QStringLiteral("0.%1 0.5 1\n").arg(i % 10);
    return text;
}

TEST(EditLabCube, AcceptsThreeDimensionalTablesOfTwoToSixtyFour)
{
    // A size of 0 means that the table is refused.
    struct Case {
        const char *name;
        QString text;
        qsizetype size;
    };
    // Many rows give seven good entries and let an eighth line decide: if it counts, the table is
    // full and has size 2; if it is dropped, seven entries do not fill it and the result is 0. The
    // rows with a full table work the other way: a further line that starts with a letter would be
    // a ninth entry if it were taken as data. Tabs may separate the numbers of an entry, but not
    // the size from its keyword.
    const QList<Case> cases = {
        {"size 2", cubeText(2, 8), 2},
        {"size 3 with CR breaks", cubeText(3, 27).replace(QLatin1Char('\n'), QLatin1Char('\r')), 3},
        {"too few entries", cubeText(2, 7), 0},
        {"too many entries", cubeText(2, 9), 0},
        {"size 1", cubeText(1, 1), 0},
        {"size 65", cubeText(65, 8), 0},
        {"no size", QStringLiteral("0 0 0\n1 1 1\n"), 0},
        {"a tab does not split the size line", QStringLiteral("LUT_3D_SIZE\t2\n") + cubeText(2, 8).section('\n', 4), 0},
        {"non-finite value drops the entry", cubeText(2, 7) + QStringLiteral("nan 0 1\n"), 0},
        {"later size line wins", cubeText(2, 8, QStringLiteral("LUT_3D_SIZE 3\n")), 2},
        {"empty", QString(), 0},
        {"lower-case keyword", cubeText(17, 17 * 17 * 17).replace(QStringLiteral("LUT_3D_SIZE"),
                                                                  QStringLiteral("lut_3d_size")), 17},
        {"runs of spaces before the size", cubeText(2, 8).replace(QStringLiteral("SIZE 2"),
                                                                  QStringLiteral("SIZE   2")), 2},
        {"a tab after a space", cubeText(2, 8).replace(QStringLiteral("SIZE 2"), QStringLiteral("SIZE \t2")), 0},
        {"a size that is not only digits", cubeText(2, 8).replace(QStringLiteral("SIZE 2"),
                                                                  QStringLiteral("SIZE 2x")), 0},
        {"a size line without a number", cubeText(2, 8).replace(QStringLiteral("SIZE 2"), QStringLiteral("SIZE")), 0},
        {"a word among three numbers", cubeText(2, 7) + QStringLiteral("0.1 red 0.2 0.3\n"), 2},
        {"tabs between numbers", cubeText(2, 7) + QStringLiteral("0.1\t0.2\t\t0.3\n"), 2},
        {"two numbers", cubeText(2, 7) + QStringLiteral("0.1 0.2\n"), 0},
        {"four numbers", cubeText(2, 7) + QStringLiteral("0.1 0.2 0.3 0.4\n"), 0},
        {"data starting with - + .", cubeText(2, 5) + QStringLiteral("-0.1 0 0\n+0.5 0 0\n.5 0 0\n"), 2},
        {"keyword and comment lines anywhere", cubeText(2, 4) + QStringLiteral("# note\n\nDOMAIN_MAX 1 1 1\n"
                                                                               "LUT_1D_SIZE 4\n\u00c9t\u00e9 1 1\n")
                                                   + cubeText(2, 4).section('\n', 4), 2},
        {"a letter beyond the basic plane starts a keyword", cubeText(2, 8) + QStringLiteral("\U0001D400 0 0 0\n"),
         2},
        {"inf is no number", cubeText(2, 7) + QStringLiteral("inf 0 1\n"), 0},
        {"beyond a float's range", cubeText(2, 7) + QStringLiteral("1e39 0 1\n"), 0},
        {"CRLF and form feed breaks", cubeText(2, 8).replace(QStringLiteral("\n"), QStringLiteral("\r\n\f")), 2},
        {"a 1D table", QStringLiteral("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n"), 0},
    };
    for (const Case &c : cases) {
        const std::optional<EditLabLook::Cube> cube = EditLabLook::parseCube(c.text);
        EXPECT_EQ(cube ? cube->size : 0, c.size) << c.name;
    }
    // The rows above check the size alone; this checks that the entries keep their file order, so
    // index 3 holds the line written for i = 3.
    const std::optional<EditLabLook::Cube> cube = EditLabLook::parseCube(cubeText(2, 8));
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->data.size(), 8);
    EXPECT_EQ(cube->data[3], (std::array<float, 3>{0.3F, 0.5F, 1.0F}));
}

TEST(EditLabColourMatch, GainsMoveEightyPercentWithinHalfToTwo)
{
    struct Case {
        double reference;
        double clip;
        double gain;
    };
    // The gain is 1 + 0.8 * (reference / clip - 1), limited to 0.5 to 2 afterwards and rounded to
    // three decimals. For 0.5 and 0.25 the ratio 2 gives 1.8; for 0.9 and 0.2 the ratio 4.5 gives
    // 3.8, cut to 2; for 0.45 and 0.7 the result 0.71428 becomes 0.714. A clip value of 0 has no
    // ratio and gets the upper limit.
    const QList<Case> cases = {{0.5, 0.25, 1.8}, {0.5, 0, 2}, {0.1, 0.9, 0.5}, {0.5, 0.5, 1}, {0.3, 0.4, 0.8},
                               {0.9, 0.2, 2}, {0.45, 0.7, 0.714}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(jobs::colourGain(c.reference, c.clip), c.gain) << c.reference << " " << c.clip;
    // Each channel gets its gain on its own.
    EXPECT_EQ(jobs::colourGains({0.5, 0.5, 0.1}, {0.25, 0.5, 0.9}), (QList<double>{1.8, 1, 0.5}));
}

TEST(EditLabColourMatch, GainsReachOnlyTheSegmentsThatWereMeasured)
{
    EditRecipe recipe;
    EditRecipe::Segment graded{QStringLiteral("a.mp4")};
    graded.look = EditRecipe::Look{};
    graded.look->contrast = 1.2;
    graded.look->gain = QList<double>{1.5, 1, 1};
    EditRecipe::Segment presetOnly{QStringLiteral("b.mp4")};
    presetOnly.look = EditRecipe::Look{};
    presetOnly.look->preset = QStringLiteral("warm");
    presetOnly.look->gain = QList<double>{1.2, 1, 1};
    EditRecipe::Segment plain{QStringLiteral("c.mp4")};
    plain.start = 1;
    EditRecipe::Segment moved{QStringLiteral("d.mp4")};
    recipe.segments = {graded, presetOnly, plain, moved};

    const QList<double> warmer = {1.1, 1, 0.9};
    // Measurements are paired with segments by index, and the file must still agree. No gain
    // removes the old gain but keeps the rest of the look, here the contrast; a gain of 1, 1, 1
    // removes the whole look.
    jobs::applyColourGains(recipe, {
        jobs::MeasuredGain{QStringLiteral("a.mp4"), {}, {}, std::nullopt},
        jobs::MeasuredGain{QStringLiteral("b.mp4"), {}, {}, QList<double>{1, 1, 1}},
        jobs::MeasuredGain{QStringLiteral("c.mp4"), 1.0, {}, warmer},
        // What was measured at index 3 was another clip: the clip there now keeps its look.
        jobs::MeasuredGain{QStringLiteral("e.mp4"), {}, {}, warmer},
        // An entry past the segments changes nothing.
        jobs::MeasuredGain{QStringLiteral("f.mp4"), {}, {}, warmer},
    });
    ASSERT_TRUE(recipe.segments[0].look);
    EXPECT_FALSE(recipe.segments[0].look->gain);
    EXPECT_EQ(recipe.segments[0].look->contrast, 1.2);
    EXPECT_FALSE(recipe.segments[1].look) << "a neutral result loses its look, even with a preset";
    // This segment had no look before, so one has to be created to hold the gain.
    ASSERT_TRUE(recipe.segments[2].look);
    EXPECT_EQ(recipe.segments[2].look->gain, warmer);
    EXPECT_FALSE(recipe.segments[3].look);
}

TEST(EditLabBeatMarkers, BeatsFollowTheSoundOverTheFilm)
{
    // The sound repeats every 2 s, so its beat at 0.5 returns at 2.5 and 4.5; the next, 6.5, lies
    // past the film's 5 s.
    jobs::BeatPlacement bed{{0.5}, 2.0, true, 0, 0, 5, 0};
    EXPECT_EQ(jobs::beatMarkerTimes(bed), (QList<double>{0.5, 2.5, 4.5}));
    // The sound is placed at 10 s and enters 0.5 s into its source, so a beat lands at 10 + beat -
    // 0.5. It does not repeat.
    jobs::BeatPlacement cue{{0.5, 1.0}, 2.0, false, 10, 0.5, 20, 0};
    EXPECT_EQ(jobs::beatMarkerTimes(cue), (QList<double>{10.0, 10.5}));
    jobs::BeatPlacement pastTheEnd = cue;
    pastTheEnd.totalDuration = 8;
    // The later of the two ends counts: 10.2 keeps the beat at 10.0 and drops the one at 10.5,
    // though the duration says 8.
    pastTheEnd.contentEnd = 10.2;
    EXPECT_EQ(jobs::beatMarkerTimes(pastTheEnd), (QList<double>{10.0})) << "the content's end counts as the film's";

    // A project file may say its film lasts 1e300 s: the passes stop at a day of film.
    jobs::BeatPlacement endless{{0.5}, 2.0, true, 0, 0, 1e300, 0};
    const QList<double> times = jobs::beatMarkerTimes(endless);
    // A day has 86400 s, which makes 43200 passes of 2 s with one beat each; the last is at 43199
    // * 2 + 0.5.
    EXPECT_EQ(times.size(), 43200);
    EXPECT_EQ(times.last(), 86398.5);
    jobs::BeatPlacement notANumber{{0.5}, 2.0, true, 0, 0, std::nan(""), 0};
    EXPECT_TRUE(jobs::beatMarkerTimes(notANumber).isEmpty());
}

TEST(EditLabBeatMarkers, MarkersAreRoundedUniqueAndSorted)
{
    EditRecipe recipe;
    jobs::addMarkers(recipe, {});
    EXPECT_EQ(recipe.markers, QList<double>{}) << "present even when empty";
    recipe.markers = QList<double>{3.0, 1.0};
    // Rounding to hundredths has to come before duplicates are dropped: 1.004 becomes 1.0 and only
    // then meets the marker already there. 0.125 rounds up to 0.13.
    jobs::addMarkers(recipe, {2.346, 3.0, 1.004, 0.125});
    EXPECT_EQ(recipe.markers, (QList<double>{0.13, 1.0, 2.35, 3.0}));
}

TEST(EditLabMediaJobNames, SpokenTitlesAndSubtitleFiles)
{
    // A slash would split the name into folders and becomes a hyphen, while a line break becomes a
    // space. The first four characters of the second argument end the name.
    EXPECT_EQ(jobs::spokenTitleFileName(QStringLiteral("Hello/World\nagain"), QStringLiteral("ABCDEF-12")),
              QStringLiteral("Hello-World again ABCD.caf"));
    EXPECT_EQ(jobs::spokenTitleFileName(QStringLiteral("a\0b\tc\u2028d"), QStringLiteral("WXYZ")),
              QStringLiteral("a b c d WXYZ.caf"));
    // Thirty-two characters as a person counts them: a flag is one.
    const QString flags = QString(QStringLiteral("\U0001F1E9\U0001F1EA")).repeated(40);
    // A flag is two code points and four UTF-16 units, so cutting at 32 units would leave eight
    // flags instead of 32.
    EXPECT_EQ(jobs::spokenTitleFileName(flags, QStringLiteral("ABCD")),
              QString(QStringLiteral("\U0001F1E9\U0001F1EA")).repeated(32) + QStringLiteral(" ABCD.caf"));

    EXPECT_EQ(jobs::subtitleFileName(QStringLiteral("Trip.editlab")), QStringLiteral("Trip.srt"));
    // The extension is removed in the middle of the name as well as at its end.
    EXPECT_EQ(jobs::subtitleFileName(QStringLiteral("a.editlab.b.editlab")), QStringLiteral("a.b.srt"));
    EXPECT_EQ(jobs::subtitleFileName(QStringLiteral("Untitled")), QStringLiteral("Untitled.srt"));
}

} // namespace
} // namespace tessary::editlab
