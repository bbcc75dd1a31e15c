// The chat's Dictate button over the program's dictation recorder on Qt Multimedia's real devices, where the machine
// has no sound card: a private PulseAudio daemon without a source, to which a null source is added and from which it
// is removed again while the composer is open, as a microphone plugged in and pulled out; one plugged in while the
// composer is hidden (the inputs are not followed then) is there as it shows again. Skipped without pulseaudio.
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/DictationRecorder.h"
#include "Tessary/chat/ui/GeneralChatComposer.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Transcriber.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/ApplicationUi.h"
#include "tests/support/ListedPackages.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::GeneralChat;
using tessary::test::waitUntil;
using namespace std::chrono_literals;

namespace {

// A PulseAudio daemon of the test's own in a private runtime folder, with no source at first; stopped with the object.
class SoundServer {
public:
    SoundServer()
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.path());
        m_environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_folder.filePath(QStringLiteral("pulse")));
        m_environment.insert(QStringLiteral("HOME"), m_folder.path());
        m_ready = run(QStringLiteral("pulseaudio"), {QStringLiteral("-n"), QStringLiteral("--daemonize=yes"),
                          QStringLiteral("--exit-idle-time=-1"), QStringLiteral("-L"),
                          QStringLiteral("module-native-protocol-unix")})
                      .has_value();
    }
    ~SoundServer()
    {
        if (m_ready)
            (void)run(QStringLiteral("pactl"), {QStringLiteral("exit")});
    }

    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] QString address() const { return QStringLiteral("unix:") + m_folder.filePath(QStringLiteral("pulse/native")); }

    // Adds a source, as a microphone plugged in; the module's number.
    [[nodiscard]] std::optional<QString> plugIn()
    {
        const std::optional<QByteArray> said = run(QStringLiteral("pactl"),
            {QStringLiteral("load-module"), QStringLiteral("module-null-source"), QStringLiteral("source_name=microphone")});
        return said ? std::optional(QString::fromUtf8(said->trimmed())) : std::nullopt;
    }
    // Removes it again.
    bool pullOut(const QString &module)
    {
        return run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module}).has_value();
    }

private:
    std::optional<QByteArray> run(const QString &tool, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(QStandardPaths::findExecutable(tool), arguments);
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
            return std::nullopt;
        }
        return process.readAllStandardOutput();
    }

    QTemporaryDir m_folder;
    QProcessEnvironment m_environment;
    bool m_ready = false;
};

// A transcriber that is there (what it hears does not matter here).
struct SilentTranscriber final : public Transcriber {
    QCoro::Task<std::vector<TranscriptWord>> transcribeFile(QString, Progress, CancellationToken) override { co_return {}; }
    QCoro::Task<std::vector<TranscriptWord>> transcribeSamples(std::vector<qint16>, Progress, CancellationToken) override
    {
        co_return {};
    }
};

} // namespace

TEST(DictateFollowsMicrophones, TheDictateButtonFollowsAMicrophonePluggedInAndPulledOutWhileTheChatIsOpen)
{
    ASSERT_LISTED_INSTALLED("pulseaudio", "pactl");
    SoundServer sound;
    ASSERT_TRUE(sound.ready());
    // Before Qt Multimedia first looks for devices: it connects once.
    qputenv("PULSE_SERVER", sound.address().toLocal8Bit());
    installApplicationUi(false);

    auto clock = std::make_shared<TestClock>(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
    GeneralChatController::Services services;
    services.callTool = [](QString, JSONValue::Object, double) -> QCoro::Task<JSONValue::Object> { co_return {}; };
    services.accountScope = [] { return std::optional<QString>(QStringLiteral("account")); };
    services.defaults = std::make_shared<MemoryDefaults>();
    services.sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    services.clock = clock;
    GeneralChatController controller(std::move(services));
    ComposerServices composerServices;
    const auto recorder = std::make_shared<DictationRecorder>(std::make_shared<SilentTranscriber>());
    offerDictation(composerServices, recorder);
    QWidget window;
    auto *composer = new GeneralChatComposer(&controller, {}, &window, std::move(composerServices));
    (new QVBoxLayout(&window))->addWidget(composer);
    window.show();
    QAbstractButton *dictate = composer->dictateButton();
    EXPECT_FALSE(dictate->isEnabled()) << "no microphone yet";
    EXPECT_EQ(dictate->toolTip(), QStringLiteral("No microphone is connected"));

    // Plugged in while the chat is open: Dictate can start, nothing else having changed.
    const std::optional<QString> module = sound.plugIn();
    ASSERT_TRUE(module);
    EXPECT_TRUE(waitUntil([&] { return dictate->isEnabled(); }, 30s)) << dictate->toolTip().toStdString();
    EXPECT_EQ(dictate->toolTip(), QStringLiteral("Dictate"));

    // Pulled out: it says why it cannot again.
    ASSERT_TRUE(sound.pullOut(*module));
    EXPECT_TRUE(waitUntil([&] { return !dictate->isEnabled(); }, 30s));
    EXPECT_EQ(dictate->toolTip(), QStringLiteral("No microphone is connected"));

    // Hidden, the chat follows nothing; plugged in meanwhile, the microphone is there as the chat shows again.
    EXPECT_TRUE(recorder->followingInputs());
    window.hide();
    EXPECT_FALSE(recorder->followingInputs());
    ASSERT_TRUE(sound.plugIn());
    ASSERT_TRUE(waitUntil([] { return !QMediaDevices::audioInputs().isEmpty(); }, 30s)) << "the sound server lists it";
    EXPECT_FALSE(dictate->isEnabled()) << "nothing looked while hidden";
    window.show();
    EXPECT_TRUE(recorder->followingInputs());
    EXPECT_TRUE(dictate->isEnabled()) << dictate->toolTip().toStdString();
    delete composer;
}
