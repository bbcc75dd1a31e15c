// Timed words read from a transcription's answer, and the SubRip document made of them.
#include "Tessary/tools/runs/TranscriptSubtitles.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

namespace {

std::optional<TranscriptWord> wordOf(const char *json)
{
    return transcriptWordFromJSON(JSONValue::parse(QByteArray(json)));
}

TranscriptWord word(const char *text, double start, double end)
{
    // The last member is the speaker, left unset because the cue tests don't use it.
    return {QString::fromUtf8(text), start, end, std::nullopt};
}

} // namespace

TEST(TranscriptSubtitles, ReadingWords)
{
    // Rows with a word pin what is tolerated: a null text falls back to "word", spaces are kept,
    // and an end before its start passes. Rows with nullopt pin what drops the whole word: a
    // missing time, a time string with a leading space or trailing letter, a boolean time, or no
    // usable text.
    const struct {
        const char *json;
        // An unusable speaker (true, "x", 1e300) costs only the speaker, not the word. Fractions
        // are cut toward zero, so 2.9 gives 2 and -1.5 gives -1.
        std::optional<TranscriptWord> word;
    } cases[] = {
        {R"({"text":null,"word":"hi","start":0,"end":0.4})", TranscriptWord{"hi", 0, 0.4, std::nullopt}},
        {R"({"text":"  spaced ","start":0,"end":1})", TranscriptWord{"  spaced ", 0, 1, std::nullopt}},
        {R"({"text":true,"start":0,"end":1})", TranscriptWord{"true", 0, 1, std::nullopt}},
        {R"({"text":"a","start":"1.5","end":2,"speaker":2.9})", TranscriptWord{"a", 1.5, 2, 2}},
        {R"({"text":"a","start":0,"end":1,"speaker":"3"})", TranscriptWord{"a", 0, 1, 3}},
        {R"({"text":"a","start":0,"end":1,"speaker":-1.5})", TranscriptWord{"a", 0, 1, -1}},
        {R"({"text":"a","start":0,"end":1,"speaker":true})", TranscriptWord{"a", 0, 1, std::nullopt}},
        {R"({"text":"a","start":0,"end":1,"speaker":1e300})", TranscriptWord{"a", 0, 1, std::nullopt}},
        {R"({"text":"a","start":0,"end":1,"speaker":"x"})", TranscriptWord{"a", 0, 1, std::nullopt}},
        {R"({"text":"a","start":2,"end":1})", TranscriptWord{"a", 2, 1, std::nullopt}},
        {R"({"word":"hi","start":0})", std::nullopt},
        {R"({"text":"a","start":" 1.5","end":2})", std::nullopt},
        {R"({"text":"a","start":"1.5s","end":2})", std::nullopt},
        {R"({"text":"a","start":true,"end":2})", std::nullopt},
        {R"({"text":{},"word":[],"start":0,"end":1})", std::nullopt},
        {R"(["hi",0,1])", std::nullopt},
        {R"("hi")", std::nullopt},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(wordOf(entry.json), entry.word) << entry.json;
}

TEST(TranscriptSubtitles, Timestamps)
{
    // Negative and NaN times become zero, and hours may pass two digits. Rounding happens before
    // the split into fields: 59.9996 s is 59999.6 ms, which rounds to 60000 and carries into the
    // minute instead of showing 60 seconds.
    const std::pair<double, const char *> cases[] = {{0, "00:00:00,000"}, {1.2, "00:00:01,200"}, {3723.5, "01:02:03,500"},
        {-1, "00:00:00,000"}, {360000, "100:00:00,000"}, {59.9996, "00:01:00,000"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00,000"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(srtTimestamp(seconds), QString::fromLatin1(text)) << seconds;
    // Times too large for the count of milliseconds still give a time.
    EXPECT_FALSE(srtTimestamp(std::numeric_limits<double>::infinity()).isEmpty());
    // Only a non-empty result is required here, so the exact text for such times is left open.
    EXPECT_FALSE(srtTimestamp(1e300).isEmpty());
}

// A cue's time is measured from its first word's start to its latest word's end, and the word that
// reaches either limit stays in the cue it closes.
TEST(TranscriptSubtitles, CuesCloseAtEightWordsOrFourSeconds)
{
    EXPECT_EQ(transcriptSRT({}), QString());
    EXPECT_EQ(transcriptSRT({word("Hello", 0, 0.5), word("world", 0.5, 1.2)}),
        QStringLiteral("1\n00:00:00,000 --> 00:00:01,200\nHello world\n"));

    // Nine quick words: the first eight, then the ninth alone.
    std::vector<TranscriptWord> nine;
    // Word n starts at (n - 1) * 0.3 and lasts 0.2 s, so the eighth ends at 2.3 s, well under four
    // seconds, and only the word count can close the cue.
    for (int index = 0; index < 9; ++index)
        nine.push_back(word(QByteArray::number(index + 1).constData(), index * 0.3, index * 0.3 + 0.2));
    EXPECT_EQ(transcriptSRT(nine), QStringLiteral("1\n00:00:00,000 --> 00:00:02,300\n1 2 3 4 5 6 7 8\n\n"
                                                  "2\n00:00:02,400 --> 00:00:02,600\n9\n"));

    // The fourth word ends 4.2 s after the first began: it closes the cue; the fifth starts the next.
    EXPECT_EQ(transcriptSRT({word("a", 0, 1), word("b", 1, 2), word("c", 2, 3), word("d", 3, 4.2), word("e", 4.2, 5)}),
        QStringLiteral("1\n00:00:00,000 --> 00:00:04,200\na b c d\n\n2\n00:00:04,200 --> 00:00:05,000\ne\n"));

    // One long word is a cue by itself; a time that is not a number closes nothing.
    EXPECT_EQ(transcriptSRT({word("long", 10, 14), word("x", std::numeric_limits<double>::quiet_NaN(), 15), word("y", 15, 15.5)}),
        QStringLiteral("1\n00:00:10,000 --> 00:00:14,000\nlong\n\n2\n00:00:00,000 --> 00:00:15,500\nx y\n"));
}
