// The voice recorder on Qt Multimedia's real audio input, where the machine has no sound card: a private PulseAudio
// daemon whose default source is a 440 Hz sine generator stands in for the microphone. Skipped without pulseaudio.

#include "Tessary/editlab/jobs/QtPcmSource.h"
#include "Tessary/editlab/jobs/VoiceRecorder.h"
#include "tests/support/ListedPackages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tessary::editlab {
namespace {

// A PulseAudio daemon of the test's own, in a private runtime folder; stopped with the object.
class SineMicrophone {
public:
    // Both tools run with the environment built here, so they find the same daemon. The && runs
    // pactl only after pulseaudio has returned success, and m_ready becomes true only when both
    // steps worked. A constructor cannot return a result, so the test has to ask ready() before it
    // uses the object.
    SineMicrophone()
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        // These variables go into m_environment, which run() hands to its child processes. The
        // test process keeps its own environment, which is why the test body sets PULSE_SERVER
        // itself.
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.path());
        m_environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_folder.filePath(QStringLiteral("pulse")));
        m_environment.insert(QStringLiteral("HOME"), m_folder.path());
        // The -n leaves out the default start-up script, so the modules loaded are those named by
        // -L. With --daemonize=yes the started process returns while the daemon lives on, which
        // lets run() wait for its exit code. An idle time of -1 keeps the daemon up while no
        // client is connected.
        m_ready = run(QStringLiteral("pulseaudio"),
                      {QStringLiteral("-n"), QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"),
                       QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix"), QStringLiteral("-L"),
                       QStringLiteral("module-null-sink"), QStringLiteral("-L"),
                       QStringLiteral("module-sine-source source_name=tone rate=48000 frequency=440")})
                  && run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("tone")});
    }
    // The body runs before the members are destroyed, so the private folder and its socket still
    // exist when pactl asks the daemon to exit.
    ~SineMicrophone()
    {
        if (m_ready)
            run(QStringLiteral("pactl"), {QStringLiteral("exit")});
    }

    [[nodiscard]] bool ready() const { return m_ready; }
    // The socket lies in the folder named by PULSE_RUNTIME_PATH above; the two paths have to
    // change together.
    [[nodiscard]] QString server() const
    {
        return QStringLiteral("unix:") + m_folder.filePath(QStringLiteral("pulse/native"));
    }

private:
    // Waits up to 30 s for the tool to end. A timeout and a non-zero exit code are both failures.
    // ADD_FAILURE records the problem without leaving the function, so a value can still be
    // returned; the test itself ends at its ASSERT_TRUE on ready().
    bool run(const QString &tool, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(QStandardPaths::findExecutable(tool), arguments);
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
            return false;
        }
        return true;
    }

    // Declared first and so destroyed last: the folder outlives the other members.
    QTemporaryDir m_folder;
    QProcessEnvironment m_environment;
    bool m_ready = false;
};

TEST(QtPcmSource, ATakeFromTheDefaultInputThroughQtMultimedia)
{
    ASSERT_LISTED_INSTALLED("pulseaudio", "pactl", "ffprobe");
    SineMicrophone microphone;
    ASSERT_TRUE(microphone.ready());
    // Before Qt Multimedia first looks for devices: it connects once.
    qputenv("PULSE_SERVER", microphone.server().toLocal8Bit());

    QTemporaryDir folder;
    VoiceRecorder recorder(std::make_unique<QtPcmSource>());
    recorder.start(folder.path(), 1.5);
    ASSERT_EQ(recorder.problem(), std::nullopt);
    ASSERT_TRUE(recorder.recording());
    // Half a second of sound arrives as the device delivers it.
    const QDeadlineTimer patience(30'000);
    // No exec() runs in this test, so events are processed by hand, for up to 20 ms a pass. The
    // deadline ends the loop after 30 s, and a source that delivers nothing then fails the check
    // below instead of hanging the run.
    while (recorder.elapsed() < 0.5 && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(recorder.elapsed(), 0.5);
    EXPECT_GT(recorder.level(), 0.01f) << "the sine source is not silent";
    const std::optional<QString> take = recorder.stop();
    // An assertion, not an expectation, because the optional is dereferenced from here on.
    ASSERT_TRUE(take);
    EXPECT_TRUE(QFileInfo(*take).fileName().startsWith(QStringLiteral("Voiceover ")));

    QProcess probe;
    probe.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,channels,sample_rate"), QStringLiteral("-of"),
                 QStringLiteral("json"), *take});
    ASSERT_TRUE(probe.waitForFinished(30000));
    // Output that is not the expected JSON ends up as an empty object through this chain, so the
    // comparisons below fail with empty values rather than crash.
    const QJsonObject stream = QJsonDocument::fromJson(probe.readAllStandardOutput())
                                   .object()
                                   .value(QStringLiteral("streams"))
                                   .toArray()
                                   .first()
                                   .toObject();
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(stream.value(QStringLiteral("channels")).toInt(), 1);
    // ffprobe writes the sample rate as a JSON string but the channel count as a number, hence
    // toString() here and toInt() above.
    EXPECT_EQ(stream.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));
    // Hidden files are counted too, so a leftover with a leading dot would also break the count of
    // one.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
} // namespace tessary::editlab
