#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace tessary::mediacache {

// A long stream of 16 kHz speech samples cut into pieces that the recogniser takes one at a time, so that memory
// stays flat however long the sound is. Each piece is at most `longest` samples and, once that much is held, ends at
// the quietest fifth of a second after `shortest`: the middle of a pause, so that a word is rarely cut in two. The
// pieces follow each other without gap or overlap.
class SpeechPieces final {
public:
    static constexpr qsizetype kSampleRate = 16'000;
    static constexpr qsizetype kLongest = 20 * kSampleRate;
    static constexpr qsizetype kShortest = 10 * kSampleRate;

    struct Piece {
        std::vector<qint16> samples;
        qint64 start = 0; // the first sample's place in the whole stream
    };

    explicit SpeechPieces(qsizetype longest = kLongest, qsizetype shortest = kShortest);

    void append(const qint16 *samples, qsizetype count);
    // The next piece once `longest` samples are held; none while fewer are.
    [[nodiscard]] std::optional<Piece> next();
    // What is held at the end of the stream, as the last piece; none when nothing is.
    [[nodiscard]] std::optional<Piece> rest();

    [[nodiscard]] qsizetype held() const { return qsizetype(m_held.size()); }

    // True when no sample of `samples` rises above a whisper: nothing there to recognise.
    [[nodiscard]] static bool isQuiet(const std::vector<qint16> &samples);

private:
    // Where the piece that starts at the front of the held samples ends.
    [[nodiscard]] qsizetype cutPoint() const;
    Piece take(qsizetype count);

    qsizetype m_longest;
    qsizetype m_shortest;
    std::vector<qint16> m_held;
    qint64 m_start = 0;
};

} // namespace tessary::mediacache
