// The media facts read from the files themselves (lengths, filmstrips, waveforms) and the trim edge frames: one grab
// at a time, the newest waiting request served next, pictures shown only during a trim.
#include "Tessary/editlab/document/EditLabFileMediaReaders.h"
#include "Tessary/editlab/recipe/EditLabMediaKinds.h"
#include "Tessary/platform/async/Completion.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/editlab/support/TestMediaKit.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/RefusedPictureFiles.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace tessary::editlab {
namespace {

using test::DocumentRig;

// Checks media facts first at the file readers, called directly on generated clips, pictures and
// damaged files, and then through a document that uses such readers. For the edge frames,
// HeldEdgeFrames parks each grab until the test answers it, so the document's busy state, its
// waiting request and the shown picture can be examined between two answers. EdgeRig puts these
// readers into a document and answers whatever is still parked when the test ends. The last test
// joins both sides: a document with the real file readers, awaited until its lengths, strips and
// waveforms have arrived.
TEST(EditLabMediaFacts, FilmstripCountsAndTimesFollowTheLength)
{
    // Below one second a single picture is left, taken at the middle: 0.9 / 2 = 0.45.
    const QList<double> short_ = EditLabFileMediaReaders::filmstripTimes(0.9);
    ASSERT_EQ(short_.size(), 1);
    EXPECT_DOUBLE_EQ(short_[0], 0.45);
    const QList<double> ten = EditLabFileMediaReaders::filmstripTimes(10);
    // Each picture sits in the middle of its share of the clip. Ten seconds in six shares of 1.667
    // give times from 0.833 to 9.167, so neither the very first nor the very last moment is asked
    // for.
    ASSERT_EQ(ten.size(), 6);
    for (int index = 0; index < 6; ++index)
        EXPECT_NEAR(ten[index], (index + 0.5) * 10.0 / 6.0, 1.0 / 1200.0) << index;
    // The count stops at 24: an hour gets no more pictures than a minute, which bounds the work
    // for a long clip.
    EXPECT_EQ(EditLabFileMediaReaders::filmstripTimes(60).size(), 24);
    EXPECT_EQ(EditLabFileMediaReaders::filmstripTimes(3600).size(), 24);
    // A length that cannot be divided up gives no times at all. Zero matters in practice, as
    // durationOf returns it for a file that is missing.
    for (const double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(EditLabFileMediaReaders::filmstripTimes(bad).isEmpty()) << bad;
}

// The long side is brought to 360 and the other follows in proportion: 800 × 400 becomes 360 ×
// 180. A still is reported as a strip of one picture at time 0.
TEST(EditLabMediaFacts, PicturesGiveOneUprightThumbnailHeicIncluded)
{
    QImage wide(800, 400, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const EditLabThumbnails still = EditLabFileMediaReaders::pictureThumbnail(testmedia::stillImage(wide, "png"));
    ASSERT_EQ(still.pictures.size(), 1);
    EXPECT_FALSE(still.failure);
    EXPECT_EQ(still.pictures[0].time, 0);
    EXPECT_EQ(still.pictures[0].picture.size(), QSize(360, 180));

    // Stored turned a quarter, with the EXIF orientation that turns it back: the thumbnail is upright.
    const EditLabThumbnails phone = EditLabFileMediaReaders::pictureThumbnail(
        testmedia::exifJPEG(wide, QImageIOHandler::TransformationRotate90));
    ASSERT_EQ(phone.pictures.size(), 1);
    EXPECT_EQ(phone.pictures[0].picture.size(), QSize(360, 180));

    // A phone's HEIC, made by libheif's own encoder.
    const QString heic = testmedia::heicImage(wide);
    // An empty path means there is no sample to read, so the test stops here before it could blame
    // the reader.
    ASSERT_FALSE(heic.isEmpty());
    const EditLabThumbnails decoded = EditLabFileMediaReaders::pictureThumbnail(heic);
    ASSERT_EQ(decoded.pictures.size(), 1) << decoded.failure.value_or(QString()).toStdString();
    EXPECT_EQ(decoded.pictures[0].picture.size(), QSize(360, 180));
    // The centre of a 360 × 180 picture. HEIC coding is lossy and may shift the colour a little,
    // so the checks ask for mostly red and not for the exact value.
    const QColor middle = decoded.pictures[0].picture.pixelColor(180, 90);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
}

// Pictures and a failure exclude each other here: each of these files leaves the list empty and
// sets a sentence that names the file or, for one entry, any sentence at all.
TEST(EditLabMediaFacts, FilesThatCannotBeReadSaySoInsteadOfAThumbnail)
{
    QTemporaryDir folder;
    // Returns the full path, so that the table below can create its files in place.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        const QString path = folder.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    const struct {
        QString file;
        const char *failure; // the whole sentence, or its start when it ends with ": "
    } files[] = {
        {write("empty.png", {}), "empty.png could not be read: the file is empty"},
        {write("text.png", "not a picture at all"), "text.png could not be read: it is not a picture"},
        {write("oversized.png", tessary::test::pngHeaderOnly(100'000, 100'000, true)),
         "oversized.png could not be read: it is too large to use (100000 × 100000)"},
        // Its chunks stop after the header, so no grey picture of what is missing: in the gate's words, no picture
        // (its reader finds no size before any data), as on every road a picture is given.
        {write("header.png", tessary::test::pngHeaderOnly(100'000, 100'000)),
         "header.png could not be read: it is not a picture"},
        // A whole picture cut inside its data.
        {write("cut.png", tessary::test::cutPicture("PNG")), "cut.png could not be read: it is cut short"},
        {write("broken.heic", QByteArray("\0\0\0\x18" "ftypheic", 12) + QByteArray(40, 'x')),
         "broken.heic could not be read: its HEIC picture cannot be decoded"},
        {folder.filePath(QStringLiteral("missing.png")), "missing.png could not be found."},
        {write("text.mp4", "not a clip at all"), "text.mp4 "},
        {testmedia::tone(440, 0.5, 48000, 2, 1, false, QStringLiteral("mp4")), ""},
    };
    for (const auto &c : files) {
        SCOPED_TRACE(c.file.toStdString());
        // The road is picked from the path, not from the contents: the text in text.png is refused
        // by the picture reader, the text in text.mp4 by the clip reader.
        const EditLabThumbnails read = isStillImagePath(c.file) ? EditLabFileMediaReaders::pictureThumbnail(c.file)
                                                                : EditLabFileMediaReaders::videoThumbnails(c.file);
        EXPECT_TRUE(read.pictures.isEmpty());
        // Stops before the sentence is read below, as there would be none to read.
        ASSERT_TRUE(read.failure);
        const QString expected = QString::fromUtf8(c.failure);
        // An entry that ends in a space, such as "text.mp4 ", has to match just the start of the
        // sentence. The empty entry of the sound-only mp4 accepts any wording, so that row checks
        // that a failure is given and no more.
        if (expected.endsWith(u' ') || expected.isEmpty())
            EXPECT_TRUE(read.failure->startsWith(expected)) << read.failure->toStdString();
        else
            EXPECT_EQ(read.failure->toStdString(), expected.toStdString());
    }
}

// The 3-second clip gets two pictures, each in the middle of its half: 0.5 × 1.5 = 0.75 and 1.5 ×
// 1.5 = 2.25. The frames are 64 × 36 already and are not enlarged to the 360 of a large picture.
TEST(EditLabMediaFacts, ClipsGiveAFilmstripAlongTheirLengthUpright)
{
    const QString clip = testmedia::codedFrames(10, 3, false, 5);
    const QList<EditLabThumbnail> strip = EditLabFileMediaReaders::videoThumbnails(clip).pictures;
    ASSERT_EQ(strip.size(), 2);
    EXPECT_DOUBLE_EQ(strip[0].time, 0.75);
    EXPECT_DOUBLE_EQ(strip[1].time, 2.25);
    EXPECT_EQ(strip[0].picture.size(), QSize(64, 36));

    const QList<EditLabThumbnail> turned
        = EditLabFileMediaReaders::videoThumbnails(testmedia::rotated(clip, 90)).pictures;
    // A quarter turn swaps the sides, so 64 × 36 has to come out as 36 × 64.
    ASSERT_EQ(turned.size(), 2);
    EXPECT_EQ(turned[0].picture.size(), QSize(36, 64));

    // A missing file gives the length 0 and raises no error, so a caller cannot tell it from a
    // clip of no length.
    EXPECT_DOUBLE_EQ(EditLabFileMediaReaders::durationOf(QStringLiteral("/nonexistent/a.mp4")), 0);
    EXPECT_NEAR(EditLabFileMediaReaders::durationOf(clip), 3.0, 0.05);
}

TEST(EditLabMediaFacts, WaveformsHoldFiftyValuesASecondOfBothChannels)
{
    const QList<float> clip = EditLabFileMediaReaders::waveformPeaks(testmedia::codedFrames(10, 3, true));
    EXPECT_EQ(clip.size(), 150);
    EXPECT_GT(clip[75], 0.1f);

    // The left channel is silent and the right swings to 0.5. A reader of the left alone would
    // find 0 and one that averages the two would find 0.25, so 0.5 shows that the louder channel
    // counts.
    const QString rightOnly = testmedia::makeMedia(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("aevalsrc=exprs='0|0.5*sin(2*PI*440*t)':s=48000:d=1"), QStringLiteral("-c:a"),
         QStringLiteral("pcm_f32le")},
        QStringLiteral("wav"));
    const QList<float> right = EditLabFileMediaReaders::waveformPeaks(rightOnly);
    ASSERT_EQ(right.size(), 50);
    // One value covers 20 milliseconds, in which a 440 Hz tone swings almost nine times, so its
    // full height is reached within each.
    EXPECT_NEAR(right[25], 0.5f, 0.01f);

    // A clip without sound and a missing file both give an empty list, with no failure to tell
    // them apart.
    EXPECT_TRUE(EditLabFileMediaReaders::waveformPeaks(testmedia::codedFrames(10, 1, false)).isEmpty());
    EXPECT_TRUE(EditLabFileMediaReaders::waveformPeaks(QStringLiteral("/nonexistent/a.wav")).isEmpty());
}

// Readers whose edge frames the test answers, one grab at a time.
class HeldEdgeFrames final : public EditLabMediaReaders {
public:
    // One request as the document passed it on, after it has limited the time and worked out the
    // tolerance.
    struct Grab {
        QString file;
        double seconds = 0;
        double tolerance = 0;
    };

    // The other three reads finish at once with empty values, so edge frames are the one thing
    // these tests have to answer.
    QCoro::Task<double> readDuration(QString) override { co_return 0.0; }
    QCoro::Task<EditLabThumbnails> readThumbnails(QString) override { co_return EditLabThumbnails{}; }
    QCoro::Task<QList<float>> readWaveform(QString) override { co_return QList<float>{}; }
    // QCoro tasks start running when they are called, so the grab is already recorded when
    // showEdgeFrame returns. The arguments are taken by value because they must survive the wait.
    QCoro::Task<std::optional<QImage>> readEdgeFrame(QString file, double seconds, double tolerance) override
    {
        grabs.push_back(Grab{file, seconds, tolerance});
        Completion<std::optional<QImage>> answer;
        // The copy put in the list and the one awaited below belong to the same answer: completing
        // the first lets this coroutine go on.
        pending.push_back(answer);
        co_return co_await answer;
    }

    // Answers the oldest pending grab.
    void answer(std::optional<QImage> picture)
    {
        // There must be a pending grab, as front() on an empty vector is undefined. The entry is
        // taken out before it is completed, because completing it can lead the document to its
        // next grab, which appends to the same list.
        Completion<std::optional<QImage>> next = pending.front();
        pending.erase(pending.begin());
        next.complete(std::move(picture));
        // Lets the document take in the answer and start a waiting request before the test looks
        // at it.
        QCoreApplication::processEvents();
    }

    // The full history, which keeps its entries after they are answered, while `pending` holds
    // just the open ones.
    std::vector<Grab> grabs;
    std::vector<Completion<std::optional<QImage>>> pending;
};

struct EdgeRig : DocumentRig {
    std::shared_ptr<HeldEdgeFrames> readers = std::make_shared<HeldEdgeFrames>();

    // Replaces the media readers in a copy of the rig's environment and leaves everything else as
    // DocumentRig set it up.
    [[nodiscard]] std::unique_ptr<EditLabDocument> makeEdge(EditRecipe recipe = {}) const
    {
        EditLabEnvironment environment = this->environment();
        environment.mediaReaders = readers;
        return std::make_unique<EditLabDocument>(std::move(recipe), QString(), environment);
    }

    // Some tests end with a grab still open. Answering it here lets its coroutine finish instead
    // of staying suspended; it is a loop because an answer can bring on another grab.
    ~EdgeRig()
    {
        while (!readers->pending.empty())
            readers->answer(std::nullopt);
    }
};

// One flat colour, so a single pixel tells which picture is shown.
QImage edgePicture(QColor colour)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

TEST(EditLabEdgeFrames, OneGrabAtATimeAndOnlyTheNewestWaitingRequestIsServedNext)
{
    EdgeRig rig;
    auto document = rig.makeEdge();
    // An empty state stands for a trim in progress. Without it the grab would still run, but its
    // picture would not be shown.
    document->trimLive().setState(EditStudioTrimLive::State{});
    // Request 1 starts its grab at once. Requests 2 to 5 find it busy and each takes the place of
    // the one waiting before it, so 5 is the one left.
    for (int request = 1; request <= 5; ++request)
        document->showEdgeFrame(QStringLiteral("/clips/a.mp4"), request);
    ASSERT_EQ(rig.readers->grabs.size(), 1u);
    EXPECT_EQ(rig.readers->grabs[0].seconds, 1);
    EXPECT_TRUE(document->edgeBusy());

    rig.readers->answer(edgePicture(Qt::red));
    EXPECT_EQ(document->trimLive().edgeFrame().pixelColor(0, 0), QColor(Qt::red));
    ASSERT_EQ(rig.readers->grabs.size(), 2u);
    // The waiting request begins as soon as the first is answered; 2, 3 and 4 were never grabbed.
    EXPECT_EQ(rig.readers->grabs[1].seconds, 5);
    EXPECT_TRUE(document->edgeBusy());

    // A failed grab shows nothing new and frees the grabber for the next request.
    rig.readers->answer(std::nullopt);
    EXPECT_FALSE(document->edgeBusy());
    // The red picture of the first grab stays, as a failure does not clear it.
    EXPECT_EQ(document->trimLive().edgeFrame().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(rig.readers->grabs.size(), 2u);

    // Negative times grab at 0.
    document->showEdgeFrame(QStringLiteral("/clips/a.mp4"), -2);
    ASSERT_EQ(rig.readers->grabs.size(), 3u);
    EXPECT_EQ(rig.readers->grabs[2].seconds, 0);
}

TEST(EditLabEdgeFrames, APictureArrivingAfterTheTrimEndedIsNotShown)
{
    EdgeRig rig;
    auto document = rig.makeEdge();
    document->trimLive().setState(EditStudioTrimLive::State{});
    document->showEdgeFrame(QStringLiteral("/clips/a.mp4"), 1);
    // The trim ends while its grab is still open, so the picture arrives with nothing to show it
    // on. It is dropped, yet the answer still has to free the grabber.
    document->trimLive().setState(std::nullopt);
    rig.readers->answer(edgePicture(Qt::blue));
    EXPECT_TRUE(document->trimLive().edgeFrame().isNull());
    EXPECT_FALSE(document->edgeBusy());
}

TEST(EditLabEdgeFrames, OnlyMovieFilesAreServedWhateverTheCaseOfTheirExtension)
{
    EdgeRig rig;
    auto document = rig.makeEdge();
    // Neither a still nor a sound has frames to grab, so both are turned away before they can
    // occupy the grabber.
    document->showEdgeFrame(QStringLiteral("/clips/still.png"), 1);
    document->showEdgeFrame(QStringLiteral("/clips/sound.wav"), 1);
    EXPECT_TRUE(rig.readers->grabs.empty());
    EXPECT_FALSE(document->edgeBusy());
    // No trim has been started here and the grab begins all the same: the trim state decides about
    // showing a picture, not about fetching it.
    document->showEdgeFrame(QStringLiteral("/clips/CAMERA.MOV"), 1);
    ASSERT_EQ(rig.readers->grabs.size(), 1u);
    EXPECT_EQ(rig.readers->grabs[0].file, QStringLiteral("/clips/CAMERA.MOV"));
}

TEST(EditLabEdgeFrames, ToleranceIsOneFrameOfTheOutputRate)
{
    // The tolerance is 1 divided by the rate: 25 gives 0.04. A recipe without an output rate
    // counts as 30, a rate of 0 is raised to 1, and 1000 is held at 240.
    const std::pair<std::optional<qint64>, double> rows[] = {{25, 0.04}, {std::nullopt, 1.0 / 30}, {0, 1.0},
                                                             {1000, 1.0 / 240}};
    for (const auto &[fps, tolerance] : rows) {
        // The row without a rate appears as -1 in a failure message.
        SCOPED_TRACE(fps.value_or(-1));
        EdgeRig rig;
        EditRecipe recipe;
        if (fps)
            recipe.output = EditRecipe::Output{std::nullopt, std::nullopt, fps, std::nullopt};
        auto document = rig.makeEdge(recipe);
        document->showEdgeFrame(QStringLiteral("/clips/a.m4v"), 1);
        ASSERT_EQ(rig.readers->grabs.size(), 1u);
        EXPECT_DOUBLE_EQ(rig.readers->grabs[0].tolerance, tolerance);
    }
}

// The clips of 2 and 3 seconds are placed one after the other, so the document's length has to
// come out near 5 from what the files say, not from the recipe.
TEST(EditLabMediaFacts, ADocumentOnGeneratedClipsGetsPlacementsAndLengthFromTheFiles)
{
    const QString first = testmedia::codedFrames(10, 2, true);
    const QString second = testmedia::codedFrames(10, 3, true);
    QImage red(64, 36, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString still = testmedia::stillImage(red, "png");
    EditRecipe recipe;
    for (const QString &file : {first, second}) {
        EditRecipe::Segment segment;
        segment.file = file;
        recipe.segments.append(segment);
    }
    DocumentRig rig;
    EditLabEnvironment environment = rig.environment();
    environment.mediaReaders = std::make_shared<EditLabFileMediaReaders>();
    auto document = std::make_unique<EditLabDocument>(recipe, QString(), environment);
    // The still is in no segment of the recipe, so nothing but this call makes the document read
    // it.
    for (const QString &file : {first, second, still})
        document->readMedia(file);

    // The reads finish in no fixed order, so the wait asks for all of them together and gives up
    // after 20 seconds. The still's waveform is left out of the condition because none ever comes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return document->placements().size() == 2 && document->waveforms().value(first).size() > 0
                && document->waveforms().value(second).size() > 0 && document->thumbnails().value(first).size() > 0
                && document->thumbnails().value(second).size() > 0 && document->thumbnails().value(still).size() > 0;
        },
        20000));
    EXPECT_NEAR(document->sourceDurations().value(first), 2.0, 0.05);
    EXPECT_NEAR(document->sourceDurations().value(second), 3.0, 0.05);
    // Compared with the measured length and not with 2.0: the second clip must start exactly where
    // the first ends, even when the file is a little off.
    EXPECT_DOUBLE_EQ(document->placements()[1].start, document->sourceDurations().value(first));
    EXPECT_NEAR(document->totalDuration(), 5.0, 0.1);
    // The same figures as from the readers directly: 3 × 50 = 150 values and two pictures for a
    // 3-second clip.
    EXPECT_EQ(document->waveforms().value(second).size(), 150);
    EXPECT_EQ(document->thumbnails().value(second).size(), 2);
    // The still gets one thumbnail, no waveform, and its fixed length without a read.
    EXPECT_EQ(document->thumbnails().value(still).size(), 1);
    EXPECT_FALSE(document->waveforms().contains(still));
}

} // namespace
} // namespace tessary::editlab
