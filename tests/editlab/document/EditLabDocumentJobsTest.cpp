// The document's side of the media jobs on fakes: freeze frames (the still's fields, free file names, a clip edited
// or a playhead moved while the frame is read, failures), reversed clips (the toggle, copies named by the file's
// state, failures, an index that moved, the one-job gate, progress) and voiceover takes.

#include "Tessary/editlab/document/EditLabMediaJobs.h"
#include "Tessary/editlab/jobs/EditLabVoiceRecorder.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include "tests/editlab/document/EditLabDocumentTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::DocumentRig;
using test::MediaRig;
using Selection = EditLabSelection;

// Frames the test hands over: each request waits for its answer.
class HeldFrameGrabber final : public EditLabFrameGrabber {
public:
    // The coroutine runs up to its wait during the call, so the request is already in the list
    // when freezeFrame hands back its task.
    QCoro::Task<std::optional<QImage>> grabExactFrame(QString file, double seconds) override
    {
        requests.append({file, seconds});
        Completion<std::optional<QImage>> answer;
        // The list holds a copy that shares its state with the one awaited below, which is how
        // completing the copy wakes this request.
        answers.append(answer);
        co_return co_await answer;
    }
    void answer(std::optional<QImage> image)
    {
        answers.last().complete(std::move(image));
        // Completing alone may leave the waiting code queued, so the event loop gets a turn to
        // carry it on.
        QCoreApplication::processEvents();
    }
    QList<std::pair<QString, double>> requests;
    QList<Completion<std::optional<QImage>>> answers;
};

// Opening for writing empties an existing file, so a second call replaces the contents. The file
// is closed when the function ends, and other code can read it from then on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct FreezeRig : DocumentRig {
    std::shared_ptr<HeldFrameGrabber> grabber = std::make_shared<HeldFrameGrabber>();

    std::unique_ptr<EditLabDocument> makeProject(const QByteArray &segments)
    {
        // The local variable hides the method of the same name already in its own initializer, so
        // the call needs this->.
        EditLabEnvironment environment = this->environment();
        environment.frameGrabber = grabber;
        auto document = std::make_unique<EditLabDocument>(
            EditRecipe::fromProjectFile(QByteArray("{\"segments\": " + segments + "}")), path(QStringLiteral("film.editlab.json")),
            environment);
        return document;
    }
};

QImage picture()
{
    QImage image(16, 9, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// The order matters: the places of the clips follow from their lengths, and the playhead can only
// be put where the film is laid out. An empty map keeps the lengths set earlier.
void layOut(EditLabDocument &document, const QMap<QString, double> &lengths, double playhead)
{
    for (auto it = lengths.cbegin(); it != lengths.cend(); ++it)
        document.setSourceDuration(it.key(), it.value());
    document.refreshPlacements();
    document.seek(playhead);
    // A seek that ended elsewhere would make the source times worked out in the tests wrong, so it
    // is caught here.
    ASSERT_EQ(document.currentTime(), playhead);
}

// The clip plays from source second 4 at speed 2, so the playhead at 3 shows second 4 + 3 × 2 =
// 10. Both halves have to meet at that second, with the still between them.
TEST(EditLabDocumentJobs, AFreezeFrameHoldsTheFrameBetweenTheHalves)
{
    FreezeRig rig;
    auto document = rig.makeProject(R"([{"file": "clips/beach.mov", "start": 4, "speed": 2,
        "look": {"warmth": 0.2}, "transform": {"scale": 1.5}, "gainDB": -3}, {"file": "b.mp4"}])");
    layOut(*document, {{QStringLiteral("clips/beach.mov"), 24}, {QStringLiteral("b.mp4"), 5}}, 3);
    auto task = document->freezeFrame();
    ASSERT_EQ(rig.grabber->requests.size(), 1);
    EXPECT_EQ(rig.grabber->requests.at(0).first, rig.path(QStringLiteral("clips/beach.mov")));
    EXPECT_EQ(rig.grabber->requests.at(0).second, 10);
    rig.grabber->answer(picture());
    QCoro::waitFor(std::move(task));

    // The name is made of the clip's base name and the source second with two decimals, not the
    // time on the timeline.
    const QString png = rig.path(QStringLiteral("Freeze frames/beach 10.00.png"));
    EXPECT_EQ(QImage(png).size(), QSize(16, 9));
    const QList<EditRecipe::Segment> &segments = document->recipe().segments;
    ASSERT_EQ(segments.size(), 4);
    EXPECT_EQ(segments.at(0).end, 10);
    EXPECT_EQ(segments.at(2).start, 10);
    // The still is compared as a whole. It takes over look and transform, but the clip's speed of
    // 2 and gain of -3 must not appear on it.
    EditRecipe::Segment still;
    still.file = QStringLiteral("Freeze frames/beach 10.00.png");
    still.end = 3;
    still.mute = true;
    still.look = segments.at(0).look;
    still.transform = segments.at(0).transform;
    EXPECT_EQ(segments.at(1), still);
    EXPECT_EQ(document->selection(), Selection::segment(1));
    // Splitting the clip and putting in the still count as two steps, so it takes two undos to get
    // back to the two clips.
    EXPECT_EQ(document->historySize(), 2);
    document->undo();
    document->undo();
    EXPECT_EQ(document->recipe().segments.size(), 2);
    // Undo takes back the recipe only and leaves the written picture on disk.
    EXPECT_TRUE(QFile::exists(png));
}

TEST(EditLabDocumentJobs, FreezeFramesNearAnEdgeFollowTheClipAndNeverOverwrite)
{
    FreezeRig rig;
    // Speed 20 plays at 8: 0.875 s into the clip is source second 7.
    auto document = rig.makeProject(R"([{"file": "fast.mp4", "speed": 20}, {"file": "b.mp4"}])");
    layOut(*document, {{QStringLiteral("fast.mp4"), 100}, {QStringLiteral("b.mp4"), 5}}, 0.875);
    // The plain name and the one with 2 are both taken, so the search has to go on to 3.
    writeBytes(rig.path(QStringLiteral("Freeze frames/fast 7.00.png")), "taken");
    writeBytes(rig.path(QStringLiteral("Freeze frames/fast 7.00 2.png")), "taken");
    auto task = document->freezeFrame();
    EXPECT_EQ(rig.grabber->requests.at(0).second, 7);
    rig.grabber->answer(picture());
    QCoro::waitFor(std::move(task));
    EXPECT_TRUE(QFile::exists(rig.path(QStringLiteral("Freeze frames/fast 7.00 3.png"))));
    QFile kept(rig.path(QStringLiteral("Freeze frames/fast 7.00.png")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("taken"));

    // 0.02 s after the start of b.mp4 (12.5 s): no split, the still follows the whole clip.
    layOut(*document, {}, 15.52);
    // Clip fast.mp4 plays for 100 / 8 = 12.5 s and the first still added 3, so b.mp4 now starts at
    // 15.5 and the playhead at 15.52 is 0.02 into it. A split there would leave a sliver of a
    // clip.
    const qsizetype before = document->recipe().segments.size();
    auto edge = document->freezeFrame();
    rig.grabber->answer(picture());
    QCoro::waitFor(std::move(edge));
    // One more segment means only the still was added. A split would have made it two more.
    ASSERT_EQ(document->recipe().segments.size(), before + 1);
    EXPECT_EQ(document->recipe().segments.at(3).file, QStringLiteral("b.mp4"));
    EXPECT_TRUE(document->recipe().segments.at(4).file.startsWith(QStringLiteral("Freeze frames/b 0.02")));
}

// Reading a frame takes time, and the project can change before the answer comes. Each part starts
// a freeze, changes something or lets a step fail, and then checks what the document made of it.
TEST(EditLabDocumentJobs, WhatHappensWhileTheFrameIsRead)
{
    FreezeRig rig;
    const QByteArray clips = R"([{"file": "a.mp4"}, {"file": "b.mp4"}])";
    const QMap<QString, double> lengths{{QStringLiteral("a.mp4"), 10}, {QStringLiteral("b.mp4"), 10}};

    // The clip edited meanwhile: a message, and nothing changes.
    auto edited = rig.makeProject(clips);
    layOut(*edited, lengths, 5);
    auto first = edited->freezeFrame();
    // The mute leaves the picture as it was, but any edit of the clip is enough to give up the
    // freeze.
    edited->setMuted(true, Selection::segment(0));
    rig.grabber->answer(picture());
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(edited->failure(), QStringLiteral("The clip changed while its frame was read."));
    EXPECT_EQ(edited->recipe().segments.size(), 2);
    // The only step is the mute itself, so the abandoned freeze left nothing in the history.
    EXPECT_EQ(edited->historySize(), 1);

    // The playhead moved meanwhile: the split is where the frame came from.
    auto moved = rig.makeProject(clips);
    layOut(*moved, lengths, 5);
    auto second = moved->freezeFrame();
    moved->seek(8);
    rig.grabber->answer(picture());
    QCoro::waitFor(std::move(second));
    ASSERT_EQ(moved->recipe().segments.size(), 4);
    // The split is at 5, where the frame was asked for, and not at 8, where the playhead stands by
    // now.
    EXPECT_EQ(moved->recipe().segments.at(0).end, 5);
    EXPECT_EQ(moved->failure(), std::nullopt);

    // A frame that cannot be read.
    auto unreadable = rig.makeProject(clips);
    layOut(*unreadable, lengths, 5);
    auto third = unreadable->freezeFrame();
    rig.grabber->answer(std::nullopt);
    QCoro::waitFor(std::move(third));
    EXPECT_EQ(unreadable->failure(), QStringLiteral("Could not read that frame."));
    // The clip is split only once a frame is there, so a failed read leaves no step to undo.
    EXPECT_EQ(unreadable->historySize(), 0);

    // A folder that cannot be made: a file stands in its place.
    FreezeRig blocked;
    // A plain file with the folder's name makes creating the folder fail on every platform,
    // without any change to access rights.
    writeBytes(blocked.path(QStringLiteral("Freeze frames")), "not a folder");
    auto unwritable = blocked.makeProject(clips);
    layOut(*unwritable, lengths, 5);
    auto fourth = unwritable->freezeFrame();
    blocked.grabber->answer(picture());
    QCoro::waitFor(std::move(fourth));
    EXPECT_EQ(unwritable->failure(), QStringLiteral("Could not write the freeze frame."));
    // The picture is written before the recipe is touched, so a failed write leaves the clip in
    // one piece.
    EXPECT_EQ(unwritable->historySize(), 0);

    // No clip under the playhead, or no project file: nothing is asked.
    const qsizetype requests = rig.grabber->requests.size();
    // Two clips of 10 s end at 20, so there is no clip under the playhead. Had a frame been asked
    // for, the wait below would never return.
    unwritable->seek(20);
    QCoro::waitFor(unwritable->freezeFrame());
    auto unsaved = rig.make(EditRecipe::fromProjectFile(QByteArray("{\"segments\": " + clips + "}")));
    layOut(*unsaved, lengths, 5);
    QCoro::waitFor(unsaved->freezeFrame());
    EXPECT_EQ(rig.grabber->requests.size(), requests);
}

// Reversals the test finishes: each writes its target partly, then completes or fails.
class HeldMediaJobs final : public EditLabMediaJobs {
public:
    // The target holds partial data while the job waits. A failure is thrown at the wait, so the
    // partial file stays behind for the document to clear away.
    QCoro::Task<> reverse(QString source, QString target, std::function<void(double)> progress,
                          CancellationToken) override
    {
        calls.append({source, target});
        // The function is kept after the job has ended, so that a test can send a report that
        // comes too late.
        lastProgress = std::move(progress);
        writeBytes(target, "partial");
        Completion<> done;
        pending.append(done);
        co_await done;
        writeBytes(target, "reversed");
    }
    void finish()
    {
        pending.last().complete();
        QCoreApplication::processEvents();
    }
    void failWith(const QString &message)
    {
        // The error is thrown inside the waiting reverse call, just as a real job would fail, and
        // its text should reach the user.
        pending.last().fail(std::make_exception_ptr(EditLabError::exportError(message)));
        QCoreApplication::processEvents();
    }
    QList<std::pair<QString, QString>> calls;
    QList<Completion<>> pending;
    std::function<void(double)> lastProgress;
};

struct ReverseRig : DocumentRig {
    std::shared_ptr<HeldMediaJobs> jobs = std::make_shared<HeldMediaJobs>();

    std::unique_ptr<EditLabDocument> makeProject(const QByteArray &segments, const QString &file = {})
    {
        EditLabEnvironment environment = this->environment();
        environment.mediaJobs = jobs;
        auto document = std::make_unique<EditLabDocument>(
            EditRecipe::fromProjectFile(QByteArray("{\"segments\": " + segments + "}")),
            file.isNull() ? path(QStringLiteral("film.editlab.json")) : file, environment);
        return document;
    }
};

// A folder that does not exist gives an empty list, so the helper also works before anything was
// reversed.
QStringList reversedFolder(const DocumentRig &rig)
{
    return QDir(rig.path(QStringLiteral("Reversed"))).entryList(QDir::Files);
}

// The test reverses a clip, turns it back and reverses it again. Only the first of the three may
// start a job: the second returns to the original file and the third finds the finished copy.
TEST(EditLabDocumentJobs, ReversingTogglesAndReusesOnlyACompleteCopy)
{
    ReverseRig rig;
    // A real file is needed, because the name of the copy is made from the file's state.
    writeBytes(rig.path(QStringLiteral("beach.mov")), "clip");
    auto document = rig.makeProject(R"([{"file": "beach.mov", "start": 1, "end": 4}])");
    document->setSourceDuration(QStringLiteral("beach.mov"), 10);

    auto first = document->reverseSegment(0);
    EXPECT_EQ(document->processing(), QStringLiteral("Reversing…"));
    ASSERT_EQ(rig.jobs->calls.size(), 1);
    EXPECT_EQ(rig.jobs->calls.at(0).first, rig.path(QStringLiteral("beach.mov")));
    // The job writes under a temporary name. A copy gets its final name only when it is complete,
    // so a broken one can never be taken for a finished one.
    EXPECT_TRUE(rig.jobs->calls.at(0).second.contains(QStringLiteral(".part-")));
    // 0.999 is shown as 99%, rounded down, so the text does not claim 100% while the job still
    // runs.
    rig.jobs->lastProgress(0.999);
    QCoreApplication::processEvents();
    EXPECT_EQ(document->processing(), QStringLiteral("Reversing 99%"));
    // A second job is refused while this one runs.
    QCoro::waitFor(document->reverseSegment(0));
    EXPECT_EQ(rig.jobs->calls.size(), 1);
    rig.jobs->finish();
    QCoro::waitFor(std::move(first));

    const QStringList copies = reversedFolder(rig);
    ASSERT_EQ(copies.size(), 1);
    // The eight hex digits tell apart copies of clips that share a base name.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^beach reversed [0-9a-f]{8}\\.mp4$")).match(copies.at(0)).hasMatch())
        << copies.at(0).toStdString();
    const EditRecipe::Segment &reversed = document->recipe().segments.at(0);
    EXPECT_EQ(reversed.file, QStringLiteral("Reversed/") + copies.at(0));
    EXPECT_EQ(reversed.reversedFrom, QStringLiteral("beach.mov"));
    // In the reversed copy of a 10 s source, the part from 1 to 4 lies at 10 - 4 = 6 to 10 - 1 =
    // 9.
    EXPECT_EQ(reversed.start, 6);
    EXPECT_EQ(reversed.end, 9);
    EXPECT_EQ(document->processing(), std::nullopt);
    // A late progress report does not bring the job's text back.
    rig.jobs->lastProgress(0.5);
    QCoreApplication::processEvents();
    EXPECT_EQ(document->processing(), std::nullopt);

    // Back without file work, then forward again with the copy as it is.
    document->setSourceDuration(reversed.file, 10);
    // Turning back mirrors the range again: 10 - 9 = 1 is the start in the original. No job is
    // answered here, so the wait would hang if one were started.
    QCoro::waitFor(document->reverseSegment(0));
    EXPECT_EQ(document->recipe().segments.at(0).file, QStringLiteral("beach.mov"));
    EXPECT_EQ(document->recipe().segments.at(0).start, 1);
    QCoro::waitFor(document->reverseSegment(0));
    EXPECT_EQ(document->recipe().segments.at(0).reversedFrom, QStringLiteral("beach.mov"));
    EXPECT_EQ(rig.jobs->calls.size(), 1);
    EXPECT_EQ(reversedFolder(rig).size(), 1);
}

// Both clips are called beach.mov and their copies go into the same folder. With names made from
// the base name alone, the second clip would get the first one's copy.
TEST(EditLabDocumentJobs, ClipsOfOneNameGetTheirOwnCopies)
{
    ReverseRig rig;
    writeBytes(rig.path(QStringLiteral("one/beach.mov")), "first");
    writeBytes(rig.path(QStringLiteral("two/beach.mov")), "second");
    auto document = rig.makeProject(R"([{"file": "one/beach.mov"}, {"file": "two/beach.mov"}])");
    document->setSourceDuration(QStringLiteral("one/beach.mov"), 5);
    document->setSourceDuration(QStringLiteral("two/beach.mov"), 5);
    for (qsizetype i : {0, 1}) {
        auto task = document->reverseSegment(i);
        // finish answers the latest job, so each reversal has to end before the next one starts.
        rig.jobs->finish();
        QCoro::waitFor(std::move(task));
    }
    EXPECT_EQ(rig.jobs->calls.size(), 2);
    EXPECT_EQ(reversedFolder(rig).size(), 2);
    EXPECT_NE(document->recipe().segments.at(0).file, document->recipe().segments.at(1).file);
}

TEST(EditLabDocumentJobs, AFailedOrMovedReversal)
{
    ReverseRig rig;
    writeBytes(rig.path(QStringLiteral("a.mov")), "a");
    auto failing = rig.makeProject(R"([{"file": "a.mov"}])");
    failing->setSourceDuration(QStringLiteral("a.mov"), 5);
    auto task = failing->reverseSegment(0);
    rig.jobs->failWith(QStringLiteral("Could not read the clip."));
    QCoro::waitFor(std::move(task));
    EXPECT_EQ(failing->failure(), QStringLiteral("Could not read the clip."));
    EXPECT_EQ(failing->processing(), std::nullopt);
    EXPECT_EQ(failing->recipe().segments.at(0).file, QStringLiteral("a.mov"));
    // The fake leaves its partial file behind when it fails, so an empty folder shows that the
    // document removed it.
    EXPECT_TRUE(reversedFolder(rig).isEmpty());

    // A clip put before it meanwhile: the copy goes to the clip it was made from.
    auto moved = rig.makeProject(R"([{"file": "a.mov"}, {"file": "b.mov"}])");
    moved->setSourceDuration(QStringLiteral("a.mov"), 5);
    auto movedTask = moved->reverseSegment(0);
    // The new clip takes index 0 and moves a.mov to index 1 while its job still runs. Using the
    // index from the start would reverse the wrong clip.
    moved->pasteSegment(EditRecipe::Segment{.file = QStringLiteral("c.png")}, 0);
    rig.jobs->finish();
    QCoro::waitFor(std::move(movedTask));
    EXPECT_EQ(moved->recipe().segments.at(0).file, QStringLiteral("c.png"));
    EXPECT_EQ(moved->recipe().segments.at(1).reversedFrom, QStringLiteral("a.mov"));
}

// Nothing answers a job in this test, so each wait also shows that its call returned without
// starting one.
TEST(EditLabDocumentJobs, WhatIsNeverReversed)
{
    ReverseRig rig;
    auto stills = rig.makeProject(R"([{"file": "a.png"}, {"file": "b.mp4"}])");
    QCoro::waitFor(stills->reverseSegment(0));
    // A length still unknown.
    QCoro::waitFor(stills->reverseSegment(1));
    // The project has two clips, so index 7 is out of range and has to be ignored.
    QCoro::waitFor(stills->reverseSegment(7));
    auto unsaved = rig.makeProject(R"([{"file": "b.mp4"}])", QString(""));
    unsaved->setSourceDuration(QStringLiteral("b.mp4"), 5);
    QCoro::waitFor(unsaved->reverseSegment(0));
    EXPECT_TRUE(rig.jobs->calls.isEmpty());
    EXPECT_EQ(stills->processing(), std::nullopt);
    EXPECT_EQ(unsaved->processing(), std::nullopt);
}

class FakeVoiceRecorder final : public EditLabVoiceRecorder {
public:
    // The take is written at once as a real file. Its number is the count of starts including this
    // one, so the first take is 1.
    void start(const QString &folder, double timelineTime) override
    {
        starts.append({folder, timelineTime});
        m_recording = true;
        m_startedAt = timelineTime;
        m_take = folder + QStringLiteral("/Voiceover ") + QString::number(starts.size()) + QStringLiteral(".m4a");
        writeBytes(m_take, "take");
    }
    // Only a running recording gives a take, and a second stop gives none. The start time stays
    // readable after the stop.
    std::optional<QString> stop() override
    {
        if (!m_recording)
            return std::nullopt;
        m_recording = false;
        return m_take;
    }
    bool recording() const override { return m_recording; }
    double startedAt() const override { return m_startedAt; }
    std::optional<QString> problem() const override { return std::nullopt; }
    double elapsed() const override { return 0; }
    float level() const override { return 0; }

    QList<std::pair<QString, double>> starts;

private:
    bool m_recording = false;
    double m_startedAt = 0;
    QString m_take;
};

// One call starts a take and the next one ends it. The take belongs where the playhead was at the
// start, however far it has moved by the end.
TEST(EditLabDocumentJobs, VoiceoverTakesLandWhereTheyBegan)
{
    MediaRig rig;
    auto recorder = std::make_shared<FakeVoiceRecorder>();
    EditLabEnvironment environment = rig.environment();
    environment.mediaReaders = rig.readers;
    environment.folders = rig.folders;
    environment.chooser = rig.chooser;
    environment.voiceRecorder = recorder;
    EditLabDocument document(EditRecipe::fromProjectFile(R"({"segments": [{"file": "a.png", "end": 40}]})"),
                             QString(), environment);
    document.refreshPlacements();
    // The project has no file yet, and the takes folder lies next to the project file, so the
    // first toggle has to give it one before recording can start.
    document.seek(12.5);
    QCoro::waitFor(document.toggleVoiceover());
    // The project was given its file first; the take goes next to it.
    ASSERT_FALSE(document.recipePath().isEmpty());
    EXPECT_TRUE(document.recipePath().startsWith(rig.studio));
    const QString folder = QFileInfo(document.recipePath()).dir().filePath(QStringLiteral("Voiceover"));
    ASSERT_EQ(recorder->starts.size(), 1);
    EXPECT_EQ(recorder->starts.at(0), std::make_pair(folder, 12.5));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // The playhead is moved away before the stop, so a cue placed at the current time would land
    // at 30 and not at 12.5.
    document.seek(30);
    QCoro::waitFor(document.toggleVoiceover());
    ASSERT_TRUE(document.recipe().audio);
    ASSERT_EQ(document.recipe().audio->size(), 1);
    const EditRecipe::AudioCue &cue = document.recipe().audio->at(0);
    EXPECT_EQ(cue.at, 12.5);
    EXPECT_EQ(cue.role, QStringLiteral("voice"));
    // The recipe stores the path relative to the project's folder.
    EXPECT_EQ(cue.file, QStringLiteral("Voiceover/Voiceover 1.m4a"));
    EXPECT_EQ(document.selection(), Selection::cue(0));

    // A second take from the same time, into the folder as it is: another lane.
    document.seek(12.5);
    QCoro::waitFor(document.toggleVoiceover());
    // The existing folder is used again, and no second one is made for the new take.
    EXPECT_EQ(recorder->starts.at(1).first, folder);
    QCoro::waitFor(document.toggleVoiceover());
    ASSERT_EQ(document.recipe().audio->size(), 2);
    // Both takes start at 12.5 and would overlap on one lane, so the second goes to another.
    EXPECT_NE(document.recipe().audio->at(0).track, document.recipe().audio->at(1).track);

    document.undo();
    EXPECT_EQ(document.recipe().audio->size(), 1);
    // Undo removes the cue from the recipe but keeps the recording, which could not be made again.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Voiceover 2.m4a")));
}

TEST(EditLabDocumentJobs, NoVoiceoverWithoutAProjectFile)
{
    MediaRig rig(true);
    auto recorder = std::make_shared<FakeVoiceRecorder>();
    EditLabEnvironment environment = rig.environment();
    environment.folders = rig.folders;
    environment.chooser = rig.chooser;
    environment.voiceRecorder = recorder;
    EditLabDocument document(EditRecipe::fromProjectFile(R"({"segments": []})"), QString(), environment);
    // Without a project file there is no place for the takes, so no folder comes back. The toggle
    // below must then leave the recorder alone.
    EXPECT_EQ(QCoro::waitFor(document.voiceoverFolder()), std::nullopt);
    QCoro::waitFor(document.toggleVoiceover());
    EXPECT_TRUE(recorder->starts.isEmpty());
}

} // namespace
} // namespace tessary::editlab
