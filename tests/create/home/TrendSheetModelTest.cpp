// The trend sheet's model: the quote for all photos and the quality, the paid start with the quoted price and one
// operation id across retries, and following the job on the test sleeper into the library and the recovery queue.
#include "tests/support/RefusedPictureFiles.h"
#include "tests/tools/catalogue/CatalogueTestSupport.h"

#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

using namespace tessary;
using namespace tessary::test;

namespace {

// Counts how often the picture itself is asked for (on a real clipboard, a decode of what it holds).
class CountingImageMime final : public QMimeData {
public:
    mutable int imageAsked = 0;

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        if (format == QLatin1String("application/x-qt-image"))
            ++imageAsked;
        return QMimeData::retrieveData(format, type);
    }
};

const QUrl kPhotoA(QStringLiteral("https://media.vemaris.com/a.png"));
const QUrl kPhotoB(QStringLiteral("https://media.vemaris.com/b.png"));

AppTrend twoPhotoTrend()
{
    return *AppTrend::fromJSON(JSONValue::parse(QByteArray(R"({"slug": "duet", "title": "Duet", "photos": [
        {"label": "You"}, {"label": "Your friend"}], "resolutions": ["480p", "720p"], "default_resolution": "480p",
        "prices": {"480p": 12, "720p": 20}, "aspect_ratio": "9:16"})")));
}

struct TrendFixture : CatalogueFixture {
    TrendFixture()
        : runs(GenerationRuns::attach(*model))
        , sheet(*model, twoPhotoTrend())
    {
        server.handlers[QStringLiteral("run_trend")] = [this](const StoryboardToolCall &call) {
            if (!call.arguments.contains(QStringLiteral("confirm"))) {
                ++quotes;
                return textResult(QStringLiteral(R"({"cost_credits": %1, "op_id": "OP-%2"})")
                                      .arg(call.arguments.at(QStringLiteral("resolution")) == JSONValue("720p") ? 20 : 12)
                                      .arg(quotes));
            }
            if (failStarts > 0) {
                --failStarts;
                return textResult(QStringLiteral(R"({"error": "REQUEST_REFUSED"})"), true);
            }
            if (loseStarts > 0) {
                --loseStarts;
                throw MCPClientError::connectionLost(QStringLiteral("reset"));
            }
            return jsonResult(R"({"job_id": "job-7"})");
        };
        server.handlers[QStringLiteral("video_result")] = [this](const StoryboardToolCall &) {
            if (lostPolls > 0) {
                --lostPolls;
                return textResult(QStringLiteral("Bad gateway"), true);
            }
            if (pollsUntilReady > 1) {
                --pollsUntilReady;
                return jsonResult(R"({"ready": false, "progress": 42})");
            }
            if (pollsUntilReady == 1)
                return jsonResult(R"({"ready": true, "video_url": "https://media.vemaris.com/duet.mp4", "media_id": "m-9"})");
            return jsonResult(R"({"ready": false, "progress": 0})");
        };
    }

    void fillAndConfirm()
    {
        sheet.setPhoto(0, kPhotoA);
        sheet.setPhoto(1, kPhotoB);
        sheet.setRightsConfirmed(true);
        ASSERT_TRUE(waitUntil([&] { return sheet.price().has_value() && !sheet.quoting(); }));
    }

    // Moves the test clock on until the run of `run` (the fixture's sheet when none) ends.
    bool runToTheEnd(TrendSheetModel *run = nullptr)
    {
        TrendSheetModel &running = run ? *run : sheet;
        for (int step = 0; step < 2000; ++step) {
            // Each wait of the run is registered before the clock moves past it.
            if (!waitUntil([&] { return !running.running() || sleeper->pendingCount() > 0; }, std::chrono::seconds(5)))
                return false;
            if (!running.running())
                return true;
            sleeper->advance(std::chrono::seconds(1));
        }
        return false;
    }

    [[nodiscard]] std::vector<JSONValue::Object> starts() const
    {
        std::vector<JSONValue::Object> confirmed;
        for (const auto &call : server.calls) {
            if (call.name == QLatin1String("run_trend") && call.arguments.contains(QStringLiteral("confirm")))
                confirmed.push_back(call.arguments);
        }
        return confirmed;
    }

    GenerationRuns *runs;
    TrendSheetModel sheet;
    int quotes = 0;
    int failStarts = 0;
    int loseStarts = 0;
    int lostPolls = 0;
    int pollsUntilReady = 0; // 0: never ready
};

} // namespace

TEST(TrendSheetModel, AQuoteIsAskedOnlyWithEverySlotFilledAndAgainForAnotherKey)
{
    TrendFixture f;
    f.sheet.setPhoto(0, kPhotoA);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.quotes, 0);
    EXPECT_EQ(f.sheet.quoteKey(), std::nullopt);
    EXPECT_FALSE(f.sheet.price());

    f.sheet.setPhoto(1, kPhotoB);
    EXPECT_EQ(f.sheet.quoteKey(), QStringLiteral("https://media.vemaris.com/a.png|https://media.vemaris.com/b.png@480p"));
    ASSERT_TRUE(waitUntil([&] { return f.sheet.price() == 12.0; }));
    EXPECT_EQ(f.quotes, 1);
    EXPECT_EQ(JSONValue(f.lastArguments("run_trend")), JSONValue::object({{"slug", "duet"},
        {"photo_urls", JSONValue::array({kPhotoA.toString(), kPhotoB.toString()})}, {"resolution", "480p"}}));
    EXPECT_FALSE(f.sheet.canStart()) << "not without the rights box";
    f.sheet.setRightsConfirmed(true);
    EXPECT_TRUE(f.sheet.canStart());

    f.sheet.setResolution(QStringLiteral("720p"));
    ASSERT_TRUE(waitUntil([&] { return f.sheet.price() == 20.0; }));
    EXPECT_EQ(f.quotes, 2);
    // The same key again asks nothing; an emptied slot clears the price.
    f.sheet.setResolution(QStringLiteral("720p"));
    f.sheet.setPhoto(1, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !f.sheet.price(); }));
    EXPECT_EQ(f.quotes, 2);
    EXPECT_FALSE(f.sheet.canStart());
}

// How a start ends decides what the next press sends: a refusal prices anew (another operation id); a lost answer
// keeps the start, and the start button (Check again) sends it again as it was, whatever the form shows now, also
// from a sheet opened anew; "Make another" lets it go and prices a new start.
TEST(TrendSheetModel, ALostStartIsSentAgainAsItWasAndARefusedOneIsPricedAnew)
{
    enum class Then { refused, lostThenCheckAgain, lostThenSheetOpenedAnew, lostThenMakeAnother };
    const struct {
        const char *name;
        Then then;
        // The operation ids of the two confirmed starts.
        const char *first;
        const char *second;
    } cases[] = {
        {"refused", Then::refused, "OP-1", "OP-2"},
        {"lost, then Check again", Then::lostThenCheckAgain, "OP-1", "OP-1"},
        {"lost, then the sheet opened anew", Then::lostThenSheetOpenedAnew, "OP-1", "OP-1"},
        {"lost, then Make another", Then::lostThenMakeAnother, "OP-1", "OP-2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TrendFixture f;
        f.fillAndConfirm();
        if (c.then == Then::refused)
            f.failStarts = 1;
        else
            f.loseStarts = 1;
        f.sheet.start();
        ASSERT_TRUE(f.runToTheEnd());
        std::unique_ptr<TrendSheetModel> reopened;
        TrendSheetModel *sheet = &f.sheet;
        if (c.then == Then::refused) {
            EXPECT_FALSE(f.sheet.lost());
            ASSERT_TRUE(f.sheet.failure());
            EXPECT_TRUE(f.model->savedWork().confirmedCallReceipts().empty()) << "refused for sure: no receipt kept";
            ASSERT_TRUE(waitUntil([&] { return f.sheet.price() == 12.0 && !f.sheet.quoting(); }));
        } else {
            ASSERT_TRUE(f.sheet.lost());
            EXPECT_EQ(f.sheet.lostText(), paidCallLostText());
            EXPECT_TRUE(f.sheet.canStart());
            EXPECT_EQ(f.model->savedWork().confirmedCallReceipts().size(), 1u);
            if (c.then != Then::lostThenMakeAnother) {
                // The form changed meanwhile: the lost start is still the one sent again.
                f.sheet.setResolution(QStringLiteral("720p"));
            }
            if (c.then == Then::lostThenSheetOpenedAnew) {
                reopened = std::make_unique<TrendSheetModel>(*f.model, twoPhotoTrend());
                sheet = reopened.get();
                EXPECT_TRUE(sheet->lost());
                EXPECT_TRUE(sheet->canStart()) << "without its photos: the held start has them";
            } else if (c.then == Then::lostThenMakeAnother) {
                f.sheet.makeAnother();
                EXPECT_FALSE(f.sheet.lost());
                ASSERT_TRUE(waitUntil([&] { return f.sheet.price() == 12.0 && !f.sheet.quoting(); }));
            }
        }
        f.pollsUntilReady = 2;
        sheet->start();
        ASSERT_TRUE(f.runToTheEnd(sheet));
        ASSERT_TRUE(sheet->result());
        EXPECT_FALSE(sheet->lost());

        const auto starts = f.starts();
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0].at(QStringLiteral("op_id")), JSONValue(c.first));
        EXPECT_EQ(starts[1].at(QStringLiteral("op_id")), JSONValue(c.second));
        for (const auto &start : starts) {
            EXPECT_EQ(start.at(QStringLiteral("expected_cost")), JSONValue(12));
            EXPECT_EQ(start.at(QStringLiteral("resolution")), JSONValue("480p"));
            EXPECT_EQ(start.at(QStringLiteral("confirm")), JSONValue(true));
        }
        // After Make another the lost start's receipt stays kept for Activity; otherwise none is left.
        EXPECT_EQ(f.model->savedWork().confirmedCallReceipts().size(), c.then == Then::lostThenMakeAnother ? 1u : 0u);
    }
}

TEST(TrendSheetModel, AJobIsFollowedThroughALostPollAndSitsInTheRecoveryQueueUntilItEnds)
{
    TrendFixture f;
    f.fillAndConfirm();
    f.lostPolls = 1;
    f.pollsUntilReady = 3;
    f.sheet.start();
    ASSERT_TRUE(waitUntil([&] { return f.sent("video_result") == 0 && f.starts().size() == 1; }));
    // Started: the job is queued for a restart to collect, polled exactly by its own tool.
    ASSERT_TRUE(waitUntil([&] { return f.model->savedWork().pendingGenerations().size() == 1; }));
    const PendingGeneration pending = f.model->savedWork().pendingGenerations().front();
    EXPECT_EQ(pending.jobID, QStringLiteral("job-7"));
    EXPECT_EQ(pending.statusToolName, QStringLiteral("video_result"));
    EXPECT_EQ(JSONValue(pending.statusArguments), JSONValue::object({{"job_id", "job-7"}}));
    EXPECT_EQ(pending.keepsStatusTool, true);
    EXPECT_EQ(pending.kind, CreationKind::video);

    ASSERT_TRUE(f.runToTheEnd());
    // The lost poll, asked again after a second, then two running answers and the video.
    EXPECT_EQ(f.sent("video_result"), 4);
    ASSERT_TRUE(f.sheet.result());
    EXPECT_FALSE(f.sheet.failure());
    EXPECT_TRUE(f.model->savedWork().pendingGenerations().empty());
}

TEST(TrendSheetModel, After180PollsTheSheetLetsGoAndTheJobStaysQueued)
{
    TrendFixture f;
    f.fillAndConfirm();
    f.sheet.start();
    ASSERT_TRUE(f.runToTheEnd());
    EXPECT_EQ(f.sent("video_result"), TrendSheetModel::kMostPolls);
    ASSERT_TRUE(f.sheet.failure());
    EXPECT_EQ(f.sheet.failure()->message,
        classifyFailureMessage(QStringLiteral("The tool is still working. It will finish on the server; check Activity later.")).message);
    EXPECT_FALSE(f.sheet.result());
    EXPECT_EQ(f.model->savedWork().pendingGenerations().size(), 1u);
}

TEST(TrendSheetModel, PastedPicturesUploadFromAnOwnerOnlyFileThatIsGoneAfterwards)
{
    TrendFixture f;
    struct Seen {
        QString path;
        bool existed = false;
        QFileDevice::Permissions file;
        QFileDevice::Permissions folder;
    };
    std::vector<Seen> seen;
    bool fail = false;
    f.sheet.uploadFile = [&](QString path) -> QCoro::Task<QUrl> {
        seen.push_back({path, QFile::exists(path), QFile::permissions(path), QFile::permissions(QFileInfo(path).path())});
        if (fail)
            throw MCPClientError::transport(0, QStringLiteral("Media upload failed."));
        co_return QUrl(QStringLiteral("https://media.vemaris.com/uploaded-%1.png").arg(seen.size()));
    };
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    run(f.sheet.importImageData(png, 0));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].existed);
    EXPECT_TRUE(QFileInfo(seen[0].path).fileName().startsWith(QStringLiteral("trend-photo-")));
    EXPECT_EQ(seen[0].file & 0x0077, 0) << "only the owner reads the photo";
    EXPECT_EQ(seen[0].folder & 0x0077, 0);
    EXPECT_FALSE(QFile::exists(seen[0].path));
    EXPECT_EQ(f.sheet.photos()[0], QUrl(QStringLiteral("https://media.vemaris.com/uploaded-1.png")));

    fail = true;
    run(f.sheet.importImageData(png, 0));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(QFile::exists(seen[1].path)) << "gone after a failed upload too";
    ASSERT_TRUE(f.sheet.failure());
    EXPECT_EQ(f.sheet.photos()[0], QUrl(QStringLiteral("https://media.vemaris.com/uploaded-1.png"))) << "the slot keeps its picture";
    EXPECT_TRUE(f.sheet.uploading().empty());

    // Data that is no picture is named, and nothing is written or sent.
    const QStringList before = QDir(QFileInfo(seen[0].path).path()).entryList(QDir::Files | QDir::Hidden);
    run(f.sheet.importImageData(QByteArray("just some text"), 1));
    EXPECT_EQ(seen.size(), 2u);
    ASSERT_TRUE(f.sheet.failure());
    EXPECT_EQ(f.sheet.failure()->message, classifyFailureMessage(QStringLiteral("What was pasted is not a picture.")).message);
    EXPECT_TRUE(f.sheet.uploading().empty());
    EXPECT_EQ(QDir(QFileInfo(seen[0].path).path()).entryList(QDir::Files | QDir::Hidden), before);

    // Bytes of a picture too large to use, or cut short, are said so in the choosers' words, and nothing is decoded,
    // written or sent.
    const struct {
        QByteArray bytes;
        const char *said;
    } refused[] = {{test::pngHeaderClaiming(20000, 20000), "The pasted picture is too large to use (20000 × 20000)"},
        {test::cutPicture("PNG"), "The pasted picture is cut short"}};
    for (const auto &row : refused) {
        SCOPED_TRACE(row.said);
        run(f.sheet.importImageData(row.bytes, 1));
        EXPECT_EQ(seen.size(), 2u);
        ASSERT_TRUE(f.sheet.failure());
        EXPECT_EQ(f.sheet.failure()->message.toStdString(),
            classifyFailureMessage(QString::fromUtf8(row.said)).message.toStdString());
        EXPECT_TRUE(f.sheet.uploading().empty());
        EXPECT_EQ(QDir(QFileInfo(seen[0].path).path()).entryList(QDir::Files | QDir::Hidden), before);
    }
}

// A pasted 4K screenshot, as encoded bytes and as an in-memory picture: the slot shows its upload before the picture
// is read, the decode and the PNG run on a worker, and the upload gets a private PNG of the whole picture that is
// gone afterwards.
TEST(TrendSheetModel, APastedLargePictureIsReadOffTheMainThread)
{
    QImage picture(3840, 2160, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    for (const bool encoded : {true, false}) {
        SCOPED_TRACE(encoded ? "encoded bytes" : "in-memory picture");
        TrendFixture f;
        QSize uploadedSize;
        QString uploadedPath;
        f.sheet.uploadFile = [&](QString path) -> QCoro::Task<QUrl> {
            uploadedPath = path;
            uploadedSize = QImageReader(path).size();
            co_return QUrl(QStringLiteral("https://media.vemaris.com/uploaded-4k.png"));
        };
        std::optional<bool> done;
        [](TrendSheetModel &sheet, QByteArray data, QImage image, bool encoded, std::optional<bool> &done) -> QCoro::Task<> {
            if (encoded)
                co_await sheet.importImageData(std::move(data), 0);
            else
                co_await sheet.importImage(std::move(image), 0);
            done = true;
        }(f.sheet, png, picture, encoded, done);
        // Back from the paste before anything was decoded or encoded: the slot is uploading, nothing sent yet.
        EXPECT_FALSE(done.has_value());
        EXPECT_EQ(f.sheet.uploading(), std::set<int>{0});
        EXPECT_TRUE(uploadedPath.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return done.has_value(); }, std::chrono::seconds(30)));
        EXPECT_EQ(uploadedSize, QSize(3840, 2160));
        EXPECT_FALSE(QFile::exists(uploadedPath));
        EXPECT_EQ(f.sheet.photos()[0], QUrl(QStringLiteral("https://media.vemaris.com/uploaded-4k.png")));
        EXPECT_TRUE(f.sheet.uploading().empty());
    }
}

TEST(TrendSheetModel, SlotPastesAndPicturesOfMyWork)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QMimeData image;
    image.setImageData(picture);
    QMimeData png;
    png.setData(QStringLiteral("image/png"), QByteArray("\x89PNG bytes"));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/me/face.jpg")), QUrl(QStringLiteral("https://x.example/y.png"))});
    QMimeData remoteOnly;
    remoteOnly.setUrls({QUrl(QStringLiteral("https://x.example/y.png"))});
    QMimeData text;
    text.setText(QStringLiteral("/home/me/face.jpg"));
    EXPECT_EQ(slotPaste(image), (SlotPaste{SlotPaste::Kind::image, {}, picture, {}}));
    EXPECT_EQ(slotPaste(png), (SlotPaste{SlotPaste::Kind::imageData, QByteArray("\x89PNG bytes"), {}, {}}));
    EXPECT_EQ(slotPaste(file), (SlotPaste{SlotPaste::Kind::file, {}, {}, QStringLiteral("/home/me/face.jpg")}));
    // A clipboard that offers encoded forms gives their bytes (PNG first) and is never asked for its picture, which
    // would decode them.
    CountingImageMime offered;
    offered.setData(QStringLiteral("image/jpeg"), QByteArray("jpeg bytes"));
    offered.setData(QStringLiteral("image/png"), QByteArray("png bytes"));
    offered.setImageData(picture);
    EXPECT_EQ(slotPaste(offered), (SlotPaste{SlotPaste::Kind::imageData, QByteArray("png bytes"), {}, {}}));
    CountingImageMime jpeg;
    jpeg.setData(QStringLiteral("image/jpeg"), QByteArray("jpeg bytes"));
    EXPECT_EQ(slotPaste(jpeg), (SlotPaste{SlotPaste::Kind::imageData, QByteArray("jpeg bytes"), {}, {}}));
    EXPECT_EQ(offered.imageAsked + jpeg.imageAsked, 0);
    EXPECT_EQ(slotPaste(remoteOnly).kind, SlotPaste::Kind::none);
    EXPECT_EQ(slotPaste(text).kind, SlotPaste::Kind::none);

    TrendFixture f;
    int uploads = 0;
    f.sheet.uploadFile = [&](QString) -> QCoro::Task<QUrl> {
        ++uploads;
        co_return QUrl(QStringLiteral("https://media.vemaris.com/from-file.png"));
    };
    GeneratedAsset remote;
    remote.sourceURL = QUrl(QStringLiteral("http://media.example/a.png"));
    remote.downloadURL = QUrl(QStringLiteral("HTTPS://media.example/a-full.png"));
    run(f.sheet.pickFromMyWork(remote, 0));
    EXPECT_EQ(f.sheet.photos()[0], QUrl(QStringLiteral("HTTPS://media.example/a-full.png")));
    EXPECT_EQ(uploads, 0);
    QTemporaryDir folder;
    const QString kept = folder.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(kept));
    GeneratedAsset local;
    local.localURL = QUrl::fromLocalFile(kept);
    run(f.sheet.pickFromMyWork(local, 1));
    EXPECT_EQ(f.sheet.photos()[1], QUrl(QStringLiteral("https://media.vemaris.com/from-file.png")));
    EXPECT_EQ(uploads, 1);
    run(f.sheet.pickFromMyWork(GeneratedAsset{}, 1));
    run(f.sheet.pickFromMyWork(remote, 5));
    EXPECT_EQ(uploads, 1);
}
