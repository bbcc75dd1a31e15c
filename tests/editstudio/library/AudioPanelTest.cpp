// The audio panel: its project sounds and their two actions, the voiceover page over a scripted recorder (a take
// started at 12.5 s lands there, the meter follows the level, problems show), and the extraction of a clip's sound.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/jobs/EditLabVoiceRecorder.h"
#include "Tessary/editstudio/kit/StudioLabel.h"
#include "Tessary/editstudio/library/AudioPanel.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::EditLabDocument;
using editlab::test::MediaRig;

// A microphone the test drives: a take is a file made at stop.
class ScriptedRecorder final : public editlab::EditLabVoiceRecorder {
public:
    // Opens no device and writes no file: it only notes the folder and the time, and startedAt()
    // gives that time back until the next start. changed() goes out last, so a directly connected
    // slot already reads recording() as true.
    void start(const QString &folder, double timelineTime) override
    {
        m_folder = folder;
        m_startedAt = timelineTime;
        m_recording = true;
        emit changed();
    }
    // Gives nullopt when no take is running or the file cannot be opened. The take is an empty
    // file under a fixed name in the folder given to start(). That folder must exist, as QFile
    // makes no directories, and a second take there replaces the first.
    std::optional<QString> stop() override
    {
        if (!m_recording)
            return std::nullopt;
        m_recording = false;
        const QString take = m_folder + QStringLiteral("/Voiceover 1.m4a");
        QFile file(take);
        if (!file.open(QIODevice::WriteOnly))
            return std::nullopt;
        // Counted only once the file is open, so stops == 1 means that the take exists on disk.
        ++stops;
        emit changed();
        return take;
    }
    [[nodiscard]] bool recording() const override { return m_recording; }
    [[nodiscard]] double startedAt() const override { return m_startedAt; }
    [[nodiscard]] std::optional<QString> problem() const override { return m_problem; }
    [[nodiscard]] double elapsed() const override { return m_elapsed; }
    [[nodiscard]] float level() const override { return m_level; }

    // Sets all three readings before the one changed(), so a listener never sees a new level
    // beside an old problem. Leaving out the problem clears the last one.
    void report(double elapsed, float level, std::optional<QString> problem = std::nullopt)
    {
        m_elapsed = elapsed;
        m_level = level;
        m_problem = std::move(problem);
        emit changed();
    }

    int stops = 0;

private:
    QString m_folder;
    double m_startedAt = 0;
    bool m_recording = false;
    double m_elapsed = 0;
    float m_level = 0;
    std::optional<QString> m_problem;
};

// Members are destroyed from the last to the first, so the panel goes before the document it was
// built on. Keep that order.
struct AudioRig {
    MediaRig rig;
    std::shared_ptr<ScriptedRecorder> recorder = std::make_shared<ScriptedRecorder>();
    std::unique_ptr<EditLabDocument> document;
    std::unique_ptr<AudioPanel> panel;

    AudioRig()
    {
        editlab::EditLabEnvironment environment = rig.environment();
        environment.mediaReaders = rig.readers;
        environment.folders = rig.folders;
        environment.chooser = rig.chooser;
        environment.voiceRecorder = recorder;
        // The document gets its environment here, so the recorder and the readers must be set on
        // it above. The still runs to 20 s, which leaves room for a take at 12.5 s, and of the two
        // media files only Rain.m4a is a sound.
        document = std::make_unique<EditLabDocument>(EditRecipe::fromProjectFile(QByteArray(R"({
            "segments": [{"file": "a.png", "end": 20}], "media": ["Rain.m4a", "clip.mov"]})")),
                                                     rig.path(QStringLiteral("F.editlab.json")), environment);
        document->refreshPlacements();
        panel = std::make_unique<AudioPanel>(*document);
        panel->resize(420, 500);
        panel->show();
        QCoreApplication::processEvents();
    }

    // Searches the panel's whole tree by object name. The result is null when no child has both
    // the name and the type, so name another Widget for a child that is no button.
    template<typename Widget = QAbstractButton>
    Widget *find(const char *name) const
    {
        return panel->findChild<Widget *>(QString::fromLatin1(name));
    }
};

TEST(AudioPanel, ProjectSoundsGoToThePlayheadOrBecomeTheMusicBed)
{
    AudioRig pane;
    EXPECT_EQ(pane.panel->sounds(), (QStringList{QStringLiteral("Rain.m4a")}));
    pane.document->seek(3);
    // The recipe may have no audio list at all; value_or counts that as 0, so the check below is
    // on the one cue added.
    const qsizetype cues = pane.document->recipe().audio.value_or(QList<EditRecipe::AudioCue>()).size();
    pane.find("studio.library.audio.sound.add")->click();
    ASSERT_EQ(pane.document->recipe().audio->size(), cues + 1);
    EXPECT_DOUBLE_EQ(pane.document->recipe().audio->back().at, 3);
    EXPECT_EQ(pane.document->recipe().audio->back().role, QStringLiteral("sfx"));
    pane.find("studio.library.audio.sound.music")->click();
    ASSERT_TRUE(pane.document->recipe().music.has_value());
    EXPECT_TRUE(pane.document->recipe().music->file.endsWith(QStringLiteral("Rain.m4a")));
}

TEST(AudioPanel, AVoiceoverTakeLandsWhereItBeganAndTheMeterFollowsTheLevel)
{
    AudioRig pane;
    pane.panel->setRail(QStringLiteral("voiceover"));
    pane.document->seek(12.5);
    auto *record = pane.find("studio.library.audio.record");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->text(), QStringLiteral("Record"));
    record->click();
    ASSERT_TRUE(test::waitUntil([&] { return pane.recorder->recording(); }));
    EXPECT_DOUBLE_EQ(pane.recorder->startedAt(), 12.5);
    EXPECT_EQ(record->text(), QStringLiteral("Stop"));

    // The meter's fill follows the level: a quarter, then most of its 100 points.
    pane.recorder->report(2.5, 0.25F);
    EXPECT_DOUBLE_EQ(pane.panel->meterFill(), 25);
    EXPECT_EQ(pane.find<StudioLabel>("studio.library.audio.elapsed")->text(), QStringLiteral("0:02.5"));
    pane.recorder->report(3, 0.8F);
    // 0.8F is not exactly 0.8: times 100 it is about 80.000001, too far off for EXPECT_DOUBLE_EQ,
    // while 0.25F is exact and gives 25.
    EXPECT_NEAR(pane.panel->meterFill(), 80, 1e-3);
    QWidget *meter = pane.find<QWidget>("studio.library.audio.level");
    const QImage shot = meter->grab().toImage();
    EXPECT_NE(shot.pixel(70, 3), shot.pixel(90, 3)) << "filled up to 80 points, empty after";

    // The playhead moves away before the stop, so a cue at 12.5 can only come from the take's
    // start; one placed at the playhead would land at 1.
    pane.document->seek(1);
    record->click();
    ASSERT_TRUE(test::waitUntil([&] { return pane.recorder->stops == 1; }));
    const QList<EditRecipe::AudioCue> cues = pane.document->recipe().audio.value_or(QList<EditRecipe::AudioCue>());
    ASSERT_FALSE(cues.isEmpty());
    EXPECT_DOUBLE_EQ(cues.back().at, 12.5);
    EXPECT_EQ(cues.back().role, QStringLiteral("voice"));
    // stop() leaves the scripted level at 0.8, so the empty meter has to come from the panel and
    // not from the recorder's reading.
    EXPECT_DOUBLE_EQ(pane.panel->meterFill(), 0);

    pane.recorder->report(0, 0, QStringLiteral("No microphone was found."));
    auto *problem = pane.find<StudioLabel>("studio.library.audio.problem");
    EXPECT_TRUE(problem->isVisibleTo(pane.panel.get()));
    EXPECT_EQ(problem->text(), QStringLiteral("No microphone was found."));
}

TEST(AudioPanel, TheSelectedClipsSoundIsExtractedOnce)
{
    AudioRig pane;
    pane.panel->setRail(QStringLiteral("extract"));
    auto *extract = pane.find("studio.library.audio.extractClip");
    ASSERT_NE(extract, nullptr);
    EXPECT_FALSE(extract->isVisibleTo(pane.panel.get()));
    // The index counts from 0 and the button's words from 1: segment 0 is "clip 1".
    pane.document->setSelection(EditLabSelection::segment(0));
    QCoreApplication::processEvents();
    ASSERT_TRUE(extract->isVisibleTo(pane.panel.get()));
    EXPECT_EQ(extract->text(), QStringLiteral("Extract audio of clip 1"));
    const qsizetype cues = pane.document->recipe().audio.value_or(QList<EditRecipe::AudioCue>()).size();
    extract->click();
    EXPECT_EQ(pane.document->recipe().audio.value_or(QList<EditRecipe::AudioCue>()).size(), cues + 1);
    // Extraction changes two things: it adds the cue and mutes the clip, so the same sound is not
    // heard twice.
    EXPECT_EQ(pane.document->recipe().segments[0].mute, true);
}

} // namespace
} // namespace tessary::editstudio
