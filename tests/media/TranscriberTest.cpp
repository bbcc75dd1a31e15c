// The pocketsphinx transcriber on speech that espeak-ng makes at test time: words come back in order with their
// times, silence gives none, a missing model or an unreadable file gives its error, and cancelling ends the wait.
#include "Tessary/media/PocketsphinxTranscriber.h"
#include "Tessary/media/SpeechSoundReader.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ListedPackages.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

using namespace tessary;

namespace {

// The recogniser hears this voice of espeak-ng best among those tried; counting is its clearest phrase.
const QStringList kCounting{QStringLiteral("one"), QStringLiteral("two"),   QStringLiteral("three"),
                            QStringLiteral("four"), QStringLiteral("five"), QStringLiteral("six"),
                            QStringLiteral("seven"), QStringLiteral("eight"), QStringLiteral("nine"),
                            QStringLiteral("ten")};

QString espeakProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
}

// `text` spoken by espeak-ng into a WAV file (22.05 kHz mono), kept in the build folder's test media like the
// media kit's files so that later files made from it keep their cache names.
QString spoken(const QString &text)
{
    const QStringList arguments{QStringLiteral("-v"), QStringLiteral("en-us+f2"), QStringLiteral("-s"),
                                QStringLiteral("140"), text};
    const QByteArray digest
        = QCryptographicHash::hash(arguments.join(u'\n').toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    const QString folder = QStringLiteral(TESSARY_TEST_MEDIA_CACHE);
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/spoken-") + QString::fromLatin1(digest) + QStringLiteral(".wav");
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part-%1.wav").arg(::getpid());
    QProcess process;
    process.start(espeakProgram(), QStringList{QStringLiteral("-w"), partial} + arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "espeak-ng failed: " << process.readAllStandardError().toStdString();
        QFile::remove(partial);
        return {};
    }
    QFile::remove(path);
    if (!QFile::rename(partial, path) && !QFile::exists(path))
        ADD_FAILURE() << "could not store " << path.toStdString();
    QFile::remove(partial);
    return path;
}

// The file's sound as the transcriber takes samples.
std::vector<qint16> samplesOf(const QString &path)
{
    std::vector<qint16> samples;
    mediacache::SpeechSoundReader reader(path);
    while (reader.readMore(samples)) {
    }
    return samples;
}

// How many of `expected` the words hold in the same order (the longest common subsequence).
int wordsInOrder(const std::vector<TranscriptWord> &words, const QStringList &expected)
{
    std::vector<std::vector<int>> table(words.size() + 1, std::vector<int>(std::size_t(expected.size()) + 1, 0));
    for (std::size_t row = 1; row <= words.size(); ++row)
        for (std::size_t column = 1; column <= std::size_t(expected.size()); ++column)
            table[row][column] = words[row - 1].text == expected[qsizetype(column) - 1]
                                     ? table[row - 1][column - 1] + 1
                                     : std::max(table[row - 1][column], table[row][column - 1]);
    return table[words.size()][std::size_t(expected.size())];
}

std::string textOf(const std::vector<TranscriptWord> &words)
{
    QStringList texts;
    for (const TranscriptWord &word : words)
        texts << QStringLiteral("%1@%2-%3").arg(word.text).arg(word.start).arg(word.end);
    return texts.join(u' ').toStdString();
}

// The counting phrase came back: nearly every number in order, each word after the last, all within `from`...`to`.
void expectCounting(const std::vector<TranscriptWord> &words, double from, double to)
{
    SCOPED_TRACE(textOf(words));
    EXPECT_GE(wordsInOrder(words, kCounting), 8);
    ASSERT_FALSE(words.empty());
    EXPECT_GE(words.front().start, from);
    EXPECT_LE(words.back().end, to);
    for (std::size_t index = 0; index < words.size(); ++index) {
        EXPECT_LT(words[index].start, words[index].end) << index;
        EXPECT_FALSE(words[index].speaker);
        if (index > 0) {
            EXPECT_GE(words[index].start, words[index - 1].end) << index;
        }
    }
}

// Fractions reported while the work ran: rising, ending at 1.
void expectFinishedProgress(const std::vector<double> &reports)
{
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GE(reports.front(), 0.0);
    EXPECT_EQ(reports.back(), 1.0);
}

class TranscriberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_LISTED_INSTALLED("espeak-ng");
    }

    [[nodiscard]] Transcriber::Progress recorder()
    {
        return [this](double fraction) { reports.push_back(fraction); };
    }

    PocketsphinxTranscriber transcriber;
    std::vector<double> reports;
};

} // namespace

TEST_F(TranscriberTest, SpokenPhraseComesBackInOrderWithItsTimes)
{
    const QString phrase = spoken(kCounting.join(u' '));
    ASSERT_FALSE(phrase.isEmpty());
    const std::vector<qint16> samples = samplesOf(phrase);
    const double seconds = double(samples.size()) / Transcriber::kSampleRate;

    expectCounting(test::run(transcriber.transcribeFile(phrase, recorder())), 0, seconds + 0.05);
    expectFinishedProgress(reports);

    reports.clear();
    expectCounting(test::run(transcriber.transcribeSamples(samples, recorder())), 0, seconds + 0.05);
    expectFinishedProgress(reports);
}

TEST_F(TranscriberTest, FilmSoundIsHeardInPiecesAtItsOwnTimes)
{
    // A film whose stereo 48 kHz AAC sound holds the phrase 25 s in: the silence before it is a piece of its own,
    // and the words keep their place in the whole sound.
    const QString phrase = spoken(kCounting.join(u' '));
    ASSERT_FALSE(phrase.isEmpty());
    const QString film = testmedia::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=black:s=64x36:r=10:d=32"), QStringLiteral("-i"), phrase, QStringLiteral("-map"),
         QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-af"),
         QStringLiteral("adelay=delays=25000:all=1"), QStringLiteral("-ar"), QStringLiteral("48000"),
         QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac")},
        QStringLiteral("mp4"));
    ASSERT_FALSE(film.isEmpty());
    const double seconds = double(samplesOf(phrase).size()) / Transcriber::kSampleRate;

    expectCounting(test::run(transcriber.transcribeFile(film, recorder())), 24.95, 25 + seconds + 0.1);
    expectFinishedProgress(reports);
    EXPECT_GE(reports.size(), std::size_t(2));
}

TEST_F(TranscriberTest, SilenceGivesNoWords)
{
    const QString silentFile = testmedia::makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"),
                                                     QStringLiteral("-i"),
                                                     QStringLiteral("anullsrc=r=44100:cl=stereo"),
                                                     QStringLiteral("-t"), QStringLiteral("30")},
                                                    QStringLiteral("wav"));
    ASSERT_FALSE(silentFile.isEmpty());
    EXPECT_TRUE(test::run(transcriber.transcribeFile(silentFile, recorder())).empty());
    expectFinishedProgress(reports);

    reports.clear();
    EXPECT_TRUE(test::run(transcriber.transcribeSamples(std::vector<qint16>(30 * Transcriber::kSampleRate, 0),
                                                        recorder()))
                    .empty());
    expectFinishedProgress(reports);

    // No sound at all is no speech either.
    EXPECT_TRUE(test::run(transcriber.transcribeSamples({})).empty());
}

TEST_F(TranscriberTest, MissingModelNamesThePackageToInstall)
{
    const QString phrase = spoken(kCounting.join(u' '));
    ASSERT_FALSE(phrase.isEmpty());
    QTemporaryDir folder;
    const PocketsphinxTranscriber::Model installed = PocketsphinxTranscriber::Model::usEnglish();
    PocketsphinxTranscriber::Model noAcoustic = installed;
    noAcoustic.acousticFolder = folder.filePath(QStringLiteral("en-us"));
    PocketsphinxTranscriber::Model noDictionary = installed;
    noDictionary.dictionary = folder.filePath(QStringLiteral("cmudict-en-us.dict"));
    PocketsphinxTranscriber::Model partial = installed;
    QDir().mkpath(folder.filePath(QStringLiteral("partial")));
    QFile::copy(installed.acousticFolder + QStringLiteral("/mdef"), folder.filePath(QStringLiteral("partial/mdef")));
    partial.acousticFolder = folder.filePath(QStringLiteral("partial"));

    for (const PocketsphinxTranscriber::Model &model : {noAcoustic, noDictionary, partial}) {
        SCOPED_TRACE(model.acousticFolder.toStdString() + " " + model.dictionary.toStdString());
        PocketsphinxTranscriber missing(model);
        for (const bool file : {true, false}) {
            try {
                if (file)
                    test::run(missing.transcribeFile(phrase));
                else
                    test::run(missing.transcribeSamples(std::vector<qint16>(16'000, 1'000)));
                ADD_FAILURE() << "no error";
            } catch (const TranscriberError &error) {
                EXPECT_EQ(error.errorCase(), TranscriberError::Case::modelMissing);
                EXPECT_TRUE(error.message().contains(QStringLiteral("pocketsphinx-en-us"))) << error.what();
            }
        }
    }
}

TEST_F(TranscriberTest, UnreadableFilesAreReportedAsSuch)
{
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("notes.wav"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("these are not samples\n");
    notes.close();
    const QString pictureOnly = testmedia::codedFrames(25, 1, false);
    ASSERT_FALSE(pictureOnly.isEmpty());

    for (const QString &path : {folder.filePath(QStringLiteral("absent.wav")), text, pictureOnly, folder.path()}) {
        SCOPED_TRACE(path.toStdString());
        try {
            test::run(transcriber.transcribeFile(path));
            ADD_FAILURE() << "no error";
        } catch (const TranscriberError &error) {
            EXPECT_EQ(error.errorCase(), TranscriberError::Case::unreadable) << error.what();
        }
    }
}

TEST_F(TranscriberTest, CancellingEndsTheWaitAndStopsTheReports)
{
    // About a minute of counting: several pieces, each several seconds of work.
    QStringList counting;
    for (int round = 0; round < 14; ++round)
        counting << kCounting;
    const QString longCounting = spoken(counting.join(u' '));
    const QString phrase = spoken(kCounting.join(u' '));
    ASSERT_FALSE(longCounting.isEmpty());
    ASSERT_FALSE(phrase.isEmpty());

    // Cancelled at the first report: the wait ends with the cancellation.
    CancellationSource cancel;
    std::vector<double> cancelledReports;
    Transcriber::Progress progress = [&cancelledReports, &cancel](double fraction) {
        cancelledReports.push_back(fraction);
        cancel.cancel();
    };
    EXPECT_THROW(test::run(transcriber.transcribeFile(longCounting, progress, cancel.token())), CancellationError);
    ASSERT_EQ(cancelledReports.size(), std::size_t(1));
    EXPECT_LT(cancelledReports.front(), 1.0);

    // The transcriber goes on serving, and nothing the stopped work may still have sent reaches its caller.
    expectCounting(test::run(transcriber.transcribeFile(phrase, recorder())), 0, 10);
    expectFinishedProgress(reports);
    EXPECT_EQ(cancelledReports.size(), std::size_t(1));

    // Cancelled before it starts: nothing is read, not even a file that is not there.
    reports.clear();
    EXPECT_THROW(test::run(transcriber.transcribeFile(QStringLiteral("/nonexistent.wav"), recorder(), cancel.token())),
                 CancellationError);
    EXPECT_THROW(test::run(transcriber.transcribeSamples(std::vector<qint16>(16'000, 0), recorder(), cancel.token())),
                 CancellationError);
    EXPECT_TRUE(reports.empty());
}
