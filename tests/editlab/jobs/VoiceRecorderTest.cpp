// The voice recorder on a fake microphone: take names and their collision suffixes, the clock and the meter counted
// from the samples, the start and device failures and their texts, and the written take as ffprobe reads it.

#include "Tessary/editlab/jobs/VoiceRecorder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

namespace tessary::editlab {
namespace {

// A microphone the test speaks into.
class FakePcmSource final : public PcmSource {
public:
    // The recorder owns the source through a unique_ptr, so the test cannot reach the source
    // itself. This shared state is how it delivers samples, sets failures and counts calls.
    struct State {
        std::optional<Failure> failure;
        Receiver receive;
        std::function<void()> failed;
        int starts = 0;
        int stops = 0;
        bool open = false;
    };
    explicit FakePcmSource(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::optional<Failure> start(Receiver receive, std::function<void()> failed) override
    {
        // Counted before the failure is looked at, so an attempt that fails is counted too. Such
        // an attempt stores no callbacks and does not set `open`.
        ++m_state->starts;
        if (m_state->failure)
            return m_state->failure;
        m_state->receive = std::move(receive);
        m_state->failed = std::move(failed);
        m_state->open = true;
        return std::nullopt;
    }
    void stop() override
    {
        // The callbacks stay stored after a stop; `open` is what tells whether the recorder still
        // listens.
        ++m_state->stops;
        m_state->open = false;
    }

private:
    std::shared_ptr<State> m_state;
};

// Every rig's clock stands still at this moment, so all takes of a test fall in the same second
// and compete for the same name.
const QDateTime began(QDate(2025, 5, 2), QTime(14, 3, 9));

struct RecorderRig {
    QTemporaryDir folder;
    // Must be declared before the recorder, whose source is built from it. The recorder is
    // destroyed first, while its folder still exists.
    std::shared_ptr<FakePcmSource::State> microphone = std::make_shared<FakePcmSource::State>();
    VoiceRecorder recorder{std::make_unique<FakePcmSource>(microphone), [] { return began; }};

    // `count` samples of one value, handed over in blocks of 1000.
    void speak(float value, int count)
    {
        // A failed ASSERT leaves only this function, and no samples are delivered.
        ASSERT_TRUE(microphone->open);
        const std::vector<float> block(1000, value);
        // 2400 samples arrive as 1000, 1000 and 400. Blocks do not line up with the 2400 samples
        // of a meter step, so the recorder has to carry its count from one block to the next.
        for (int left = count; left > 0; left -= 1000)
            microphone->receive(block.data(), std::size_t(std::min(left, 1000)));
    }
    [[nodiscard]] QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST(VoiceRecorder, TakesAreNamedAfterTheirStartAndNeverReplaceAnother)
{
    RecorderRig rig;
    const QString first = rig.folder.filePath(QStringLiteral("Voiceover 2025-05-02 14.03.09.m4a"));
    // As long as nothing has that name it comes without a number; the time is written with dots in
    // place of colons.
    EXPECT_EQ(VoiceRecorder::takeName(rig.folder.path(), began), first);
    {
        QFile earlier(first);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier take");
    }
    // Two more takes in the same second.
    for (const char *expected : {"Voiceover 2025-05-02 14.03.09 2.m4a", "Voiceover 2025-05-02 14.03.09 3.m4a"}) {
        // The name without a number counts as the first take, so numbering starts at 2, and the
        // next take finds both earlier names in use and gets 3.
        rig.recorder.start(rig.folder.path(), 4);
        rig.speak(0.25f, 4800);
        const std::optional<QString> take = rig.recorder.stop();
        ASSERT_TRUE(take);
        EXPECT_EQ(*take, rig.folder.filePath(QString::fromLatin1(expected)));
    }
    QFile earlier(first);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("an earlier take"));
    // No work file is left beside them.
    EXPECT_EQ(rig.files().size(), 3);
}

TEST(VoiceRecorder, StopWithoutATakeGivesNothing)
{
    RecorderRig rig;
    EXPECT_EQ(rig.recorder.stop(), std::nullopt);
    EXPECT_FALSE(rig.recorder.recording());
    // With no take running, the microphone is not even told to stop.
    EXPECT_EQ(rig.microphone->stops, 0);
    EXPECT_TRUE(rig.files().isEmpty());
}

TEST(VoiceRecorder, TheMeterFollowsTheLevelInDecibels)
{
    struct Case {
        double decibels;
        float level;
    };
    // The values follow 10^(dB / 40), so -40 dB gives 0.1 and -20 dB gives 0.316. Below -160 dB
    // the meter stays at 0.0001, as the -200 case shows. The tolerance is relative because the
    // levels span four powers of ten.
    for (const Case c : {Case{0, 1.0f}, Case{-40, 0.1f}, Case{-160, 0.0001f}, Case{-200, 0.0001f}, Case{-20, 0.316228f}})
        EXPECT_NEAR(VoiceRecorder::meterLevel(c.decibels), c.level, c.level * 1e-5) << c.decibels;

    // Each 50 ms of sound moves the meter to that stretch's level: full scale, −40 dB, silence.
    RecorderRig rig;
    rig.recorder.start(rig.folder.path(), 0);
    // The spy is attached after start(), so a change signalled by the start itself is not counted
    // among the three below.
    QSignalSpy changes(&rig.recorder, &EditLabVoiceRecorder::changed);
    rig.speak(1.0f, 2400);
    EXPECT_NEAR(rig.recorder.level(), 1.0f, 1e-6);
    rig.speak(0.01f, 2400);
    // A constant 0.01 is -40 dB, which the meter shows as 0.1. The digital silence that follows
    // lands on the lower limit of 0.0001, not on 0.
    EXPECT_NEAR(rig.recorder.level(), 0.1f, 1e-5);
    rig.speak(0.0f, 2400);
    EXPECT_NEAR(rig.recorder.level(), 0.0001f, 1e-9);
    EXPECT_EQ(changes.size(), 3);
    // Less than 50 ms does not move it.
    rig.speak(1.0f, 2000);
    // 2000 samples are about 42 ms, short of the 2400 that make a step, so the loud sound is not
    // shown yet.
    EXPECT_NEAR(rig.recorder.level(), 0.0001f, 1e-9);
    EXPECT_EQ(changes.size(), 3);
}

TEST(VoiceRecorder, ElapsedCountsTheSamples)
{
    RecorderRig rig;
    rig.recorder.start(rig.folder.path(), 12.5);
    EXPECT_TRUE(rig.recorder.recording());
    EXPECT_EQ(rig.recorder.startedAt(), 12.5);
    EXPECT_EQ(rig.recorder.elapsed(), 0);
    rig.speak(0.1f, 96000);
    // 96000 samples at 48 kHz are exactly 2 s. The time comes from the samples and not from a
    // clock, which stands still here, so an exact comparison works.
    EXPECT_EQ(rig.recorder.elapsed(), 2.0);
    ASSERT_TRUE(rig.recorder.stop());
    // The last values stay for the panel.
    EXPECT_EQ(rig.recorder.elapsed(), 2.0);
    EXPECT_FALSE(rig.recorder.recording());
    rig.recorder.start(rig.folder.path(), 3);
    // The old time is dropped when a new take starts, not when the previous one stops.
    EXPECT_EQ(rig.recorder.elapsed(), 0);
    EXPECT_NE(rig.recorder.level(), 0.0f);
}

TEST(VoiceRecorder, AMicrophoneThatFailsLeavesNoFileAndSaysWhy)
{
    struct Case {
        std::optional<PcmSource::Failure> failure;
        const char *problem;
    };
    const Case cases[] = {
        {PcmSource::Failure::noDevice, "No microphone was found."},
        {PcmSource::Failure::notStarted, "The microphone could not start."},
    };
    for (const Case &c : cases) {
        RecorderRig rig;
        rig.recorder.start(rig.folder.path(), 2);
        rig.speak(0.2f, 2400);
        // One good take comes first, so the failed start has an earlier start time and an earlier
        // file that it must leave alone.
        ASSERT_TRUE(rig.recorder.stop());
        rig.microphone->failure = c.failure;
        // The failure is reported through problem(), not thrown, and the recorder is left not
        // recording.
        rig.recorder.start(rig.folder.path(), 9);
        EXPECT_FALSE(rig.recorder.recording());
        EXPECT_EQ(rig.recorder.problem(), QString::fromLatin1(c.problem));
        EXPECT_EQ(rig.recorder.startedAt(), 2) << "a failed start keeps the last start";
        EXPECT_EQ(rig.files().size(), 1) << "only the first take";
        // The next start clears the problem.
        rig.microphone->failure.reset();
        rig.recorder.start(rig.folder.path(), 9);
        EXPECT_TRUE(rig.recorder.recording());
        EXPECT_EQ(rig.recorder.problem(), std::nullopt);
    }

    // A device that fails during a take ends it without a file.
    RecorderRig rig;
    rig.recorder.start(rig.folder.path(), 0);
    rig.speak(0.3f, 4800);
    rig.microphone->failed();
    // Lets a report that the recorder handles through the event loop arrive before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.recorder.recording());
    // Only stop() clears this in the fake, so the recorder has closed the failed device itself.
    EXPECT_FALSE(rig.microphone->open);
    EXPECT_EQ(rig.recorder.problem(), QStringLiteral("The microphone could not start."));
    EXPECT_EQ(rig.recorder.stop(), std::nullopt);
    // The 0.1 s already recorded is thrown away, not kept as a short take.
    EXPECT_TRUE(rig.files().isEmpty());

    // A folder that cannot take the file: the microphone is not even opened.
    RecorderRig missing;
    missing.recorder.start(missing.folder.filePath(QStringLiteral("gone/deeper")), 0);
    EXPECT_FALSE(missing.recorder.recording());
    // The file is opened before the microphone, so a bad folder is noticed without the device ever
    // being switched on.
    EXPECT_EQ(missing.microphone->starts, 0);
    ASSERT_TRUE(missing.recorder.problem());
    // Only the beginning is compared; what follows it is left open.
    EXPECT_TRUE(missing.recorder.problem()->startsWith(QStringLiteral("The file could not be written")));
}

// ffprobe's reading of a file's first sound stream and its container.
QJsonObject probe(const QString &path)
{
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty()) {
        ADD_FAILURE() << "ffprobe is not installed (scripts/packages.txt lists it)";
        return {};
    }
    QProcess process;
    process.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                            QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                            QStringLiteral("stream=codec_name,channels,sample_rate,bit_rate:format=format_name,"
                                           "duration"),
                            QStringLiteral("-of"), QStringLiteral("json"), path});
    EXPECT_TRUE(process.waitForFinished(30000));
    const QJsonObject all = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    QJsonObject stream = all.value(QStringLiteral("streams")).toArray().first().toObject();
    // The container's facts are put in beside the stream's, so that one object carries both to the
    // caller.
    stream.insert(QStringLiteral("format"), all.value(QStringLiteral("format")));
    return stream;
}

TEST(VoiceRecorder, ATakeIsMonoAACAt48kHzAsLongAsWhatWasSaid)
{
    RecorderRig rig;
    rig.recorder.start(rig.folder.path(), 0);
    // 2.5 s of a 440 Hz tone at half scale.
    std::vector<float> tone(120000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i) / 48000));
    // 120000 is a multiple of 960, giving 125 blocks of 20 ms, so the fixed block size does not
    // run past the end of the vector.
    for (std::size_t at = 0; at < tone.size(); at += 960)
        rig.microphone->receive(tone.data() + at, 960);
    // The meter follows the mean power and not the peak: 0.5 / sqrt(2) is about 0.354, and its
    // square root, 0.595, is the same as 10^(dB / 40). The last 50 ms hold 22 whole periods of 440
    // Hz, so the level is not skewed by a cut period.
    EXPECT_NEAR(rig.recorder.level(), std::pow(0.5 / std::sqrt(2.0), 0.5), 1e-3);
    const std::optional<QString> take = rig.recorder.stop();
    ASSERT_TRUE(take);
    const QJsonObject stream = probe(*take);
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(stream.value(QStringLiteral("channels")).toInt(), 1);
    EXPECT_EQ(stream.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));
    const QJsonObject format = stream.value(QStringLiteral("format")).toObject();
    EXPECT_TRUE(format.value(QStringLiteral("format_name")).toString().contains(QStringLiteral("m4a")));
    // The 0.03 s allow for a last AAC frame of 1024 samples, about 21 ms, that is filled up.
    EXPECT_NEAR(format.value(QStringLiteral("duration")).toString().toDouble(), 2.5, 0.03);
    // ffprobe writes the rate as a string in bits per second. The bounds are wide because the
    // encoder's real rate depends on the sound.
    const double bitRate = stream.value(QStringLiteral("bit_rate")).toString().toDouble();
    EXPECT_GT(bitRate, 100000);
    EXPECT_LT(bitRate, 200000);
}

} // namespace
} // namespace tessary::editlab
