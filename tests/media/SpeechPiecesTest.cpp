// Cutting a long stream of speech samples into recognisable pieces: at most the longest length, ending in a pause,
// back to back, holding no more than one piece's worth at a time.
#include "Tessary/media/SpeechPieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using tessary::mediacache::SpeechPieces;

namespace {

constexpr qsizetype kPieceRate = SpeechPieces::kSampleRate;

// A loud 440 Hz tone, silent within each of `pauses` (seconds from, to).
std::vector<qint16> toneWithPauses(double seconds, const std::vector<std::pair<double, double>> &pauses)
{
    std::vector<qint16> samples(std::size_t(seconds * kPieceRate));
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const double time = double(index) / kPieceRate;
        bool quiet = false;
        for (const auto &[from, to] : pauses)
            quiet = quiet || (time >= from && time < to);
        samples[index] = quiet ? 0 : qint16(std::lround(16'000 * std::sin(2 * std::numbers::pi * 440 * time)));
    }
    return samples;
}

// Every piece of `samples` fed in stretches of `stretch` samples, checking on the way that no more than one piece's
// worth is ever held.
std::vector<SpeechPieces::Piece> piecesOf(const std::vector<qint16> &samples, qsizetype stretch)
{
    SpeechPieces pieces;
    std::vector<SpeechPieces::Piece> taken;
    for (std::size_t at = 0; at < samples.size(); at += std::size_t(stretch)) {
        const qsizetype count = std::min<qsizetype>(stretch, qsizetype(samples.size() - at));
        pieces.append(samples.data() + at, count);
        while (auto piece = pieces.next())
            taken.push_back(std::move(*piece));
        EXPECT_LT(pieces.held(), SpeechPieces::kLongest);
    }
    if (auto last = pieces.rest())
        taken.push_back(std::move(*last));
    EXPECT_FALSE(pieces.rest());
    return taken;
}

} // namespace

TEST(SpeechPieces, PiecesEndInPausesAndFollowEachOtherWithoutGap)
{
    // Pauses at 13.0-13.6 s and 27.0-27.4 s; the second lies 13.7 s into the second piece when the first ends
    // in the middle of its pause.
    const std::vector<qint16> samples = toneWithPauses(50, {{13.0, 13.6}, {27.0, 27.4}});
    for (const qsizetype stretch : {qsizetype(4'800), qsizetype(1'024), qsizetype(samples.size())}) {
        SCOPED_TRACE(stretch);
        const std::vector<SpeechPieces::Piece> pieces = piecesOf(samples, stretch);
        ASSERT_EQ(pieces.size(), std::size_t(4));
        qint64 next = 0;
        for (const SpeechPieces::Piece &piece : pieces) {
            EXPECT_EQ(piece.start, next);
            EXPECT_LE(qsizetype(piece.samples.size()), SpeechPieces::kLongest);
            EXPECT_TRUE(std::equal(piece.samples.begin(), piece.samples.end(), samples.begin() + piece.start));
            next = piece.start + qint64(piece.samples.size());
        }
        EXPECT_EQ(next, qint64(samples.size()));
        // Each cut lies inside its pause, with a tenth of a second of quiet on either side.
        EXPECT_NEAR(double(pieces[1].start) / kPieceRate, 13.3, 0.2);
        EXPECT_NEAR(double(pieces[2].start) / kPieceRate, 27.2, 0.1);
    }
}

TEST(SpeechPieces, WithoutPausesAPieceKeepsBetweenItsShortestAndLongestLength)
{
    const std::vector<qint16> samples = toneWithPauses(75, {});
    const std::vector<SpeechPieces::Piece> pieces = piecesOf(samples, 16'000);
    ASSERT_GE(pieces.size(), std::size_t(4));
    for (std::size_t index = 0; index + 1 < pieces.size(); ++index) {
        EXPECT_GE(qsizetype(pieces[index].samples.size()), SpeechPieces::kShortest);
        EXPECT_LE(qsizetype(pieces[index].samples.size()), SpeechPieces::kLongest);
    }
    // A stream shorter than one piece comes out whole at the end, and an empty one not at all.
    SpeechPieces brief;
    brief.append(samples.data(), 3 * kPieceRate);
    EXPECT_FALSE(brief.next());
    const auto rest = brief.rest();
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->start, 0);
    EXPECT_EQ(qsizetype(rest->samples.size()), 3 * kPieceRate);
    EXPECT_FALSE(SpeechPieces().rest());
}

TEST(SpeechPieces, OnlySoundAboveAWhisperIsWorthRecognising)
{
    struct Case {
        std::vector<qint16> samples;
        bool quiet;
    };
    const Case cases[] = {
        {std::vector<qint16>(16'000, 0), true},
        {{}, true},
        {{100, -120, 128, -128, 3}, true},
        {{0, 0, 2'000, 0}, false},
        {{0, -129, 0}, false},
    };
    for (const Case &row : cases)
        EXPECT_EQ(SpeechPieces::isQuiet(row.samples), row.quiet) << row.samples.size();
}
