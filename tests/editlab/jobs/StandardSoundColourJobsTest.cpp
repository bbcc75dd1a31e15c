// Captions through the program's transcriber: the language check, the transcriber's failures as caption failures,
// its words grouped into lines, and the whole path on speech espeak-ng makes at test time.

#include "Tessary/editlab/jobs/StandardSoundColourJobs.h"
#include "Tessary/editlab/recipe/EditLabError.h"
#include "Tessary/media/PocketsphinxTranscriber.h"
#include "Tessary/platform/Transcriber.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ListedPackages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tessary::editlab {
namespace {

// Answers every file with the same words, or throws the same error; counts the calls.
class FakeTranscriber final : public Transcriber {
public:
    // Set by the test before a run and copied for each answer, so one setting serves several runs.
    std::vector<TranscriptWord> words;
    // Takes precedence over `words` in transcribeFile until it is reset; transcribeSamples does
    // not look at it.
    std::optional<TranscriberError> error;
    int calls = 0;
    // The token of the latest transcribeFile call, kept so that a test can cancel its source
    // afterwards and see whether the two are connected.
    CancellationToken lastToken;

    QCoro::Task<std::vector<TranscriptWord>> transcribeFile(QString, Progress, CancellationToken token) override
    {
        ++calls;
        lastToken = token;
        // Thrown inside a coroutine, the error is held by the task and comes out where the task is
        // awaited, as it would from a transcriber that stops halfway.
        if (error)
            throw *error;
        std::vector<TranscriptWord> heard = words;
        co_return heard;
    }
    QCoro::Task<std::vector<TranscriptWord>> transcribeSamples(std::vector<qint16>, Progress,
                                                               CancellationToken) override
    {
        ++calls;
        std::vector<TranscriptWord> heard = words;
        co_return heard;
    }
};

// The failure a caption run ends with, and nothing when it gave lines.
std::optional<EditLabCaptions::Failure> captionFailure(StandardSoundColourJobs &jobs, const QString &language)
{
    // Only caption failures are turned into a value. Any other exception passes through to the
    // test, which is why the plain EditLabError further down has a try block of its own. The path
    // need not exist, since the fake does not open it.
    try {
        test::run(jobs.transcribe(QStringLiteral("/nowhere/speech.wav"), language));
    } catch (const EditLabCaptions::Failure &failure) {
        return failure;
    }
    return std::nullopt;
}

TEST(StandardSoundColourJobs, LanguagesOtherThanEnglishFailWithTheirOwnName)
{
    const auto transcriber = std::make_shared<FakeTranscriber>();
    // One real word is needed for the English runs below: with nothing heard they would end in the
    // no-speech failure instead of giving lines.
    transcriber->words = {{QStringLiteral("hello"), 0, 0.5, {}}};
    StandardSoundColourJobs jobs(transcriber);
    const std::optional<EditLabCaptions::Failure> french = captionFailure(jobs, QStringLiteral("fr-FR"));
    ASSERT_TRUE(french);
    EXPECT_EQ(french->failureCase(), EditLabCaptions::Failure::Case::language);
    // The message names the language in that language, "français", and not by its code or its
    // English name.
    EXPECT_EQ(french->message(), EditLabCaptions::Failure::language(QStringLiteral("français")).message());
    // The language is refused before the transcriber is asked, so no time goes into recognising a
    // film whose captions cannot be made.
    EXPECT_EQ(transcriber->calls, 0);
    for (const QString &english : {QStringLiteral("en"), QStringLiteral("en-US"), QStringLiteral("en-GB")})
        EXPECT_FALSE(captionFailure(jobs, english)) << english.toStdString();
    // One call for each English variant, with or without a region, and still none from the French
    // run.
    EXPECT_EQ(transcriber->calls, 3);
}

TEST(StandardSoundColourJobs, TranscriberFailuresBecomeCaptionFailures)
{
    // The test keeps its own share of the fake, so it can change the answer between runs of the
    // same jobs object.
    const auto transcriber = std::make_shared<FakeTranscriber>();
    StandardSoundColourJobs jobs(transcriber);

    // The missing model's name does not reach the user: captions are simply reported as
    // unavailable, the same case as having no transcriber at all, which is tried next.
    transcriber->error = TranscriberError::modelMissing(QStringLiteral("pocketsphinx-en-us"));
    std::optional<EditLabCaptions::Failure> failure = captionFailure(jobs, QStringLiteral("en-US"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), EditLabCaptions::Failure::unavailable().message());

    StandardSoundColourJobs without(nullptr);
    failure = captionFailure(without, QStringLiteral("en-US"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->failureCase(), EditLabCaptions::Failure::Case::unavailable);

    // Any other transcriber error keeps its own text and arrives as an EditLabError, not as one of
    // the caption failures.
    transcriber->error = TranscriberError::failed(QStringLiteral("the recogniser stopped"));
    try {
        test::run(jobs.transcribe(QStringLiteral("/nowhere/speech.wav"), QStringLiteral("en")));
        ADD_FAILURE() << "no failure";
    } catch (const EditLabError &error) {
        EXPECT_EQ(error.message(), transcriber->error->message());
    }

    // Only fillers and silences heard: no speech.
    transcriber->error.reset();
    // Angle brackets, square brackets and double plus signs each mark something that is not a
    // word. Once all four entries are dropped no line is left, and that must be a failure instead
    // of an empty list.
    transcriber->words = {{QStringLiteral("<sil>"), 0, 0.5, {}}, {QStringLiteral("[NOISE]"), 0.5, 0.7, {}},
                          {QStringLiteral("++UM++"), 0.7, 0.9, {}}, {QStringLiteral("</s>"), 0.9, 1.0, {}}};
    failure = captionFailure(jobs, QStringLiteral("en-US"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), QStringLiteral("No speech was heard in the film."));
}

TEST(StandardSoundColourJobs, WordsBecomeLinesWithoutFillersOrVariants)
{
    const auto transcriber = std::make_shared<FakeTranscriber>();
    // "hello" ends at 0.4 and "read(2)" starts at 0.5, so they share a line. "again" follows 1.1 s
    // after "read(2)" ends at 0.9 and starts a new one. The "(2)" marks a variant pronunciation
    // and is cut from the text.
    transcriber->words = {{QStringLiteral("<s>"), 0.0, 0.1, {}},      {QStringLiteral("hello"), 0.1, 0.4, {}},
                          {QStringLiteral("<sil>"), 0.4, 0.5, {}},    {QStringLiteral("read(2)"), 0.5, 0.9, {}},
                          {QStringLiteral("[NOISE]"), 0.9, 1.0, {}},  {QStringLiteral("again"), 2.0, 2.3, {}}};
    StandardSoundColourJobs jobs(transcriber);
    const QList<EditLabCaptions::Line> lines =
        test::run(jobs.transcribe(QStringLiteral("/nowhere/speech.wav"), QStringLiteral("en-US")));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].text, QStringLiteral("hello read"));
    // The times come from the words kept: the line starts at 0.1 with "hello", not at 0.0 with the
    // sentence mark, and ends at 0.9, not at 1.0 where the noise ends.
    EXPECT_DOUBLE_EQ(lines[0].start, 0.1);
    EXPECT_DOUBLE_EQ(lines[0].end, 0.9);
    EXPECT_EQ(lines[1].text, QStringLiteral("again"));
    EXPECT_DOUBLE_EQ(lines[1].start, 2.0);
}

TEST(StandardSoundColourJobs, TheCallersTokenReachesTheTranscriber)
{
    const auto transcriber = std::make_shared<FakeTranscriber>();
    transcriber->words = {{QStringLiteral("hello"), 0, 0.5, {}}};
    StandardSoundColourJobs jobs(transcriber);
    CancellationSource source;
    test::run(jobs.transcribe(QStringLiteral("/nowhere/speech.wav"), QStringLiteral("en"), source.token()));
    ASSERT_EQ(transcriber->calls, 1);
    // Both checks are needed. A token cancelled from the beginning would pass the second one
    // alone, and an unconnected default token would pass the first one alone.
    EXPECT_FALSE(transcriber->lastToken.isCancelled());
    source.cancel();
    EXPECT_TRUE(transcriber->lastToken.isCancelled());
}

class ProgramTranscriberCaptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ties the model the program really loads to the one whose installation is checked next. A
        // fatal failure in SetUp makes googletest skip the test body, so the recogniser is not run
        // without its model.
        ASSERT_EQ(PocketsphinxTranscriber::Model::usEnglish().languageModel,
                  QString::fromUtf8(::tessary::test::kPocketsphinxEnglishModel)) << "the model the table lists";
        ASSERT_LISTED_INSTALLED("espeak-ng", ::tessary::test::kPocketsphinxEnglishModel);
    }
    // Built with the fixture, before SetUp has checked for the model, and anew for each test.
    StandardSoundColourJobs jobs{std::make_shared<PocketsphinxTranscriber>()};
};

// espeak-ng's "hello world" behind 2 s of silence, at 48 kHz stereo float as the speech export writes it; kept in
// the build folder's test media. The recogniser's general language model mishears the two words alone in espeak's
// voices ("the lonely old"); followed by a short count, it has the context to hear them.
QString helloWorldAfterSilence()
{
    const QString folder = QStringLiteral(TESSARY_TEST_MEDIA_CACHE);
    QDir().mkpath(folder);
    // The name carries the text, the voice and the speed. A change to any of them needs a new
    // name, or the file cached by an earlier run would be used again.
    const QString spoken = folder + QStringLiteral("/spoken-hello-world-count-en-us-f2-140.wav");
    if (!QFile::exists(spoken)) {
        // The process number keeps test programs running side by side from writing into the same
        // file. The finished file gets its final name only when it is complete, so nobody reads
        // half of it.
        const QString partial = spoken + QStringLiteral(".part-%1.wav").arg(QCoreApplication::applicationPid());
        QProcess process;
        process.start(QStandardPaths::findExecutable(QStringLiteral("espeak-ng")),
                      {QStringLiteral("-w"), partial, QStringLiteral("-v"), QStringLiteral("en-us+f2"),
                       QStringLiteral("-s"), QStringLiteral("140"), QStringLiteral("hello world, one two three")});
        if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
            ADD_FAILURE() << "espeak-ng failed: " << process.readAllStandardError().toStdString();
            return {};
        }
        // QFile::rename does not overwrite. If another process was quicker, its file stays and
        // this copy is deleted.
        if (!QFile::rename(partial, spoken))
            QFile::remove(partial);
    }
    // The filter delays all channels by 2000 ms, which puts the silence in front of the speech.
    return testmedia::makeMedia({QStringLiteral("-i"), spoken, QStringLiteral("-af"),
                                 QStringLiteral("adelay=2000:all=1"), QStringLiteral("-ar"), QStringLiteral("48000"),
                                 QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                                 QStringLiteral("pcm_f32le")},
                                QStringLiteral("wav"));
}

TEST_F(ProgramTranscriberCaptions, SpeechAfterTwoSecondsOfSilenceGivesALineAfterIt)
{
    const QString speech = helloWorldAfterSilence();
    ASSERT_FALSE(speech.isEmpty());
    const QList<EditLabCaptions::Line> lines = test::run(jobs.transcribe(speech, QStringLiteral("en-US")));
    ASSERT_FALSE(lines.isEmpty());
    QStringList texts;
    for (const EditLabCaptions::Line &line : lines)
        texts << QStringLiteral("%1@%2-%3").arg(line.text).arg(line.start).arg(line.end);
    // Every later failure in this test then prints the lines as text@start-end, which shows what
    // the recogniser made of the speech.
    SCOPED_TRACE(texts.join(u' ').toStdString());
    const QString heard = texts.join(u' ').toLower();
    // One of the two words is enough, since the recogniser may mishear the other.
    EXPECT_TRUE(heard.contains(QStringLiteral("hello")) || heard.contains(QStringLiteral("world")));
    // Speech begins no earlier than 2 s, and 0.2 s is allowed for a word boundary set a little
    // early. Times counted from the first sound instead of the start of the file would be near 0.
    EXPECT_GT(lines.front().start, 1.8);
    for (const EditLabCaptions::Line &line : lines)
        EXPECT_LT(line.start, line.end);
}

TEST_F(ProgramTranscriberCaptions, AFilmsSpeechExportIsHeard)
{
    // A generated clip whose sound is the spoken track: the render's export of it is what the recogniser hears.
    const QString speech = helloWorldAfterSilence();
    ASSERT_FALSE(speech.isEmpty());
    const QString clip = testmedia::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=black:s=64x36:r=10:d=6"), QStringLiteral("-i"), speech, QStringLiteral("-shortest"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"), QStringLiteral("aac")},
        QStringLiteral("mp4"));
    ASSERT_FALSE(clip.isEmpty());
    const EditRecipe recipe = EditRecipe::fromProjectFile(
        QStringLiteral(R"({"segments": [{"file": "%1", "end": 5.5}]})").arg(clip).toUtf8());
    QTemporaryDir folder;
    // The target is given without a suffix; the job adds ".wav" and returns the path it really
    // wrote, which is the one to pass on to the transcriber.
    const QString written =
        test::run(jobs.exportSpeech(recipe, folder.path(), folder.filePath(QStringLiteral("speech"))));
    EXPECT_EQ(written, folder.filePath(QStringLiteral("speech.wav")));
    ASSERT_TRUE(QFile::exists(written));
    const QList<EditLabCaptions::Line> lines = test::run(jobs.transcribe(written, QStringLiteral("en")));
    ASSERT_FALSE(lines.isEmpty());
    // The silence before the speech has to survive the export, otherwise the captions would appear
    // about 2 s too early in the film.
    EXPECT_GT(lines.front().start, 1.8);
}

TEST_F(ProgramTranscriberCaptions, SilenceGivesTheSilenceText)
{
    // A tone of amplitude 0 is a proper sound file with nothing to hear in it. The real recogniser
    // must end with the same text as the fake did when it heard only fillers.
    const QString silence = testmedia::tone(440, 0, 48'000, 2, 3);
    ASSERT_FALSE(silence.isEmpty());
    try {
        test::run(jobs.transcribe(silence, QStringLiteral("en-US")));
        ADD_FAILURE() << "lines from silence";
    } catch (const EditLabCaptions::Failure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("No speech was heard in the film."));
    }
}

} // namespace
} // namespace tessary::editlab
