// Caption lines from timed words, and the subtitle-file text against the cases the format is known by.

#include "Tessary/editlab/recipe/EditLabCaptions.h"

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using Line = EditLabCaptions::Line;

// Compares the lines by index, so an extra, missing or reordered line fails; the name tells which
// table row broke.
void expectLines(const QList<Line> &actual, const QList<Line> &expected, const char *name)
{
    // ASSERT leaves this helper at once, which keeps the loop from indexing past the shorter list.
    // The calling test goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << name << " line " << i;
        // Line times come from sums such as 2.0 + 0.38, so they are compared within 1e-9 and not
        // bit for bit.
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-9) << name << " line " << i;
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-9) << name << " line " << i;
    }
}

TEST(EditLabCaptionLines, GroupsWordsByPauseLengthDurationAndSentenceEnds)
{
    // 41 characters of one word; with " x" the line is 43, with "x" after a 40-character word it is exactly 42.
    const QString forty = QString(40, QLatin1Char('a'));
    const QString fortyOne = QString(41, QLatin1Char('a'));
    // "é" as e plus a combining accent and a family emoji of several code points: one character each.
    const QString accented = QString(20, QLatin1Char('e')).replace(QLatin1Char('e'), QStringLiteral("e\u0301"));
    // Three emoji and two joiners take eight UTF-16 units. Counted by QString length the line
    // would be 40 + 1 + 8 = 49 and would split; counted as one character it is exactly 42.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // A timed word has the same shape as a finished line: start, end and text.
    struct Case {
        const char *name;
        QList<Line> words;
        QList<Line> lines;
    };
    // The expected ends follow one pattern. A line shorter than 0.8 s is stretched towards start +
    // 0.8, but not past 0.02 s before the next start, or, for the last line, 0.38 s past its own
    // end. "Because" at 0.3 to 0.6 would reach 1.1 and stops at 0.98, while "x" at 0.5 to 1.0 gets
    // its full 1.3. The gap before the next line can also shorten a line: "Why?" ends at 0.28
    // although its word ends at 0.3.
    const QList<Case> cases = {
        {"a pause of more than 0.6 s closes the line; the last line stretches only to 0.38 s past its end",
         {{0.0, 0.4, QStringLiteral("Hello")}, {0.5, 0.9, QStringLiteral("world")}, {1.8, 2.0, QStringLiteral("How")}},
         {{0.0, 0.9, QStringLiteral("Hello world")}, {1.8, 2.38, QStringLiteral("How")}}},
        {"punctuation joins without a space",
         {{0.0, 0.3, QStringLiteral("Well")}, {0.3, 0.6, QStringLiteral(",so")}, {0.6, 0.9, QStringLiteral("\u2026ok")}},
         {{0.0, 0.9, QStringLiteral("Well,so\u2026ok")}}},
        {"a question mark closes the line even without a pause",
         {{0.0, 0.3, QStringLiteral("Why?")}, {0.3, 0.6, QStringLiteral("Because")}},
         {{0.0, 0.28, QStringLiteral("Why?")}, {0.3, 0.98, QStringLiteral("Because")}}},
        {"exactly 42 characters join",
         {{0.0, 0.5, forty}, {0.5, 1.0, QStringLiteral("x")}},
         {{0.0, 1.0, forty + QStringLiteral(" x")}}},
        {"43 characters start a new line",
         {{0.0, 0.5, fortyOne}, {0.5, 1.0, QStringLiteral("x")}},
         {{0.0, 0.48, fortyOne}, {0.5, 1.3, QStringLiteral("x")}}},
        {"combining accents count as one character: 20 + 1 + 21",
         {{0.0, 0.5, accented}, {0.5, 1.0, accented + QStringLiteral("e\u0301")}},
         {{0.0, 1.0, accented + QLatin1Char(' ') + accented + QStringLiteral("e\u0301")}}},
        {"an emoji of several code points is one character: 40 + 1 + 1",
         {{0.0, 0.5, forty}, {0.5, 1.0, family}},
         {{0.0, 1.0, forty + QLatin1Char(' ') + family}}},
        {"a line may not last longer than 3.2 s",
         {{0.0, 1.0, QStringLiteral("one")}, {1.2, 2.2, QStringLiteral("two")}, {2.4, 3.3, QStringLiteral("three")},
          {3.4, 3.6, QStringLiteral("four")}},
         {{0.0, 2.2, QStringLiteral("one two")}, {2.4, 3.6, QStringLiteral("three four")}}},
        {"a full stop closes the line; its end settles 0.02 s before the next start",
         {{0.0, 0.1, QStringLiteral("Yes.")}, {0.4, 0.6, QStringLiteral("No")}},
         {{0.0, 0.38, QStringLiteral("Yes.")}, {0.4, 0.98, QStringLiteral("No")}}},
        {"a short line lasts 0.8 s when the next starts later",
         {{0.0, 0.1, QStringLiteral("Yes.")}, {1.0, 1.2, QStringLiteral("No")}},
         {{0.0, 0.8, QStringLiteral("Yes.")}, {1.0, 1.58, QStringLiteral("No")}}},
        {"words are sorted by start, equal starts keep their order",
         {{0.8, 1.2, QStringLiteral("c")}, {0.0, 0.2, QStringLiteral("a")}, {0.0, 0.3, QStringLiteral("b")}},
         {{0.0, 1.2, QStringLiteral("a b c")}}},
        {"no words", {}, {}},
    };
    // The rows are built around these two limits, 42 characters and 3.2 s: "three" would make its
    // line last 3.3 s. Other values here would need new rows.
    for (const Case &c : cases)
        expectLines(EditLabCaptions::lines(c.words, 42, 3.2), c.lines, c.name);
}

TEST(EditLabCaptionLines, TheCountSaysOneCaptionAndOtherwiseCaptions)
{
    EXPECT_EQ(EditLabCaptions::count(0), QStringLiteral("0 captions"));
    EXPECT_EQ(EditLabCaptions::count(1), QStringLiteral("1 caption"));
    EXPECT_EQ(EditLabCaptions::count(2), QStringLiteral("2 captions"));
}

TEST(EditLabSubtitles, WritesTheKnownCases)
{
    // Numbers start at 1, and a blank line stands between cues but not after the last.
    EXPECT_EQ(EditLabCaptions::srt({{1.0, 2.5, QStringLiteral("Hi")}, {3.0, 4.25, QStringLiteral("There")}}),
              QStringLiteral("1\n00:00:01,000 --> 00:00:02,500\nHi\n\n2\n00:00:03,000 --> 00:00:04,250\nThere\n"));
    struct Case {
        double seconds;
        const char *time;
    };
    // A negative time becomes zero, and half a millisecond rounds up where cutting off would give
    // 000. 3725.5 s is 3600 + 2 * 60 + 5.5. Hours have at least two digits but grow when needed,
    // as 100 hours shows.
    const QList<Case> cases = {{-2, "00:00:00,000"}, {0.0005, "00:00:00,001"}, {3725.5, "01:02:05,500"},
                               {360000, "100:00:00,000"}};
    // One argument fills both %1 places, so each time is checked as a start and as an end.
    for (const Case &c : cases)
        EXPECT_EQ(EditLabCaptions::srt({{c.seconds, c.seconds, QStringLiteral("t")}}),
                  QStringLiteral("1\n%1 --> %1\nt\n").arg(QLatin1String(c.time)))
            << c.seconds;
    EXPECT_EQ(EditLabCaptions::srt({}), QString());
}

TEST(EditLabSubtitles, ReadsTheKnownCases)
{
    struct Case {
        const char *name;
        QString text;
        QList<Line> lines;
    };
    // A time needs three numbers between its colons: 01:30,000 has two and loses its cue, while
    // xx:00:00:01,000 still reads as 1 s because xx does not count. Cue numbers carry no meaning,
    // so two cues numbered 7 are both kept. A cue whose start equals its end is kept too.
    const QList<Case> cases = {
        {"Windows line endings", QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nB\r\n"),
         {{1, 2, QStringLiteral("A")}, {3, 4, QStringLiteral("B")}}},
        {"missing, wrong and repeated numbers",
         QStringLiteral("00:00:01,000 --> 00:00:02,000\nA\n\n7\n00:00:03,000 --> 00:00:04,000\nB\n\n"
                        "7\n00:00:05,000 --> 00:00:06,000\nC\n"),
         {{1, 2, QStringLiteral("A")}, {3, 4, QStringLiteral("B")}, {5, 6, QStringLiteral("C")}}},
        {"full stop and comma decimals, short fields",
         QStringLiteral("00:00:01.500 --> 00:00:01,500\nA\n\n0:0:1.5 --> 0:0:2\nB\n"),
         {{1.5, 1.5, QStringLiteral("A")}, {1.5, 2, QStringLiteral("B")}}},
        {"two numbers make the cue unreadable", QStringLiteral("01:30,000 --> 01:31,000\nA\n"), {}},
        {"position coordinates after the end time", QStringLiteral("00:00:01,000 --> 00:00:02,000 X1:40 X2:600\nA\n"), {}},
        {"a field that is not a number is passed over",
         QStringLiteral("xx:00:00:01,000 --> 00:00:02,000\nA\n"), {{1, 2, QStringLiteral("A")}}},
        {"tags removed, a cue of only tags skipped, text not trimmed",
         QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n<i>Hi</i> <font color=\"red\">there</font> \n\n"
                        "2\n00:00:03,000 --> 00:00:04,000\n<b></b>\n"),
         {{1, 2, QStringLiteral("Hi there ")}}},
        {"separators of spaces and tabs",
         QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA\n \t \n2\n00:00:03,000 --> 00:00:04,000\nB\n"),
         {{1, 2, QStringLiteral("A")}, {3, 4, QStringLiteral("B")}}},
        {"a lone carriage return stays in the text",
         QStringLiteral("00:00:01,000 --> 00:00:02,000\nA\rB\n"), {{1, 2, QStringLiteral("A\rB")}}},
        {"no readable cue", QStringLiteral("hello\n\nworld\n"), {}},
    };
    for (const Case &c : cases)
        expectLines(EditLabCaptions::readSRT(c.text), c.lines, c.name);

    // Whole milliseconds survive the writer's rounding, and the line break inside "Two\nlines"
    // survives because a cue ends at a blank line, not at a single break.
    const QList<Line> written = {{0, 1.25, QStringLiteral("One")}, {2.001, 3, QStringLiteral("Two\nlines")}};
    expectLines(EditLabCaptions::readSRT(EditLabCaptions::srt(written)), written, "what the writer wrote");
}

} // namespace
} // namespace tessary::editlab
