// The trend sheet through the program as main() starts it, signed in to the seeded stand-in: the catalogue's
// showingTrend opens the sheet over the main window; two photos of My work, 720p, the rights box and the start make
// the video, charged once, and the sheet shows it. Real time: the job is polled after its first 5 s wait.
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestCATrustingNetwork.h"

#include "Tessary/app/RootView.h"
#include "Tessary/create/home/HomeView.h"
#include "Tessary/create/home/HomeShelves.h"
#include "Tessary/create/home/TrendPhotoSlot.h"
#include "Tessary/create/home/TrendSheet.h"
#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QJsonArray>
#include <QJsonDocument>

using namespace tessary;
using namespace tessary::test;

namespace {

TrendSheet *openTrendSheet(RootView &root)
{
    for (SheetBinding *binding : root.sheets()) {
        if (auto *view = binding->sheet() ? qobject_cast<TrendSheet *>(binding->sheet()->view()) : nullptr)
            return view->isVisible() ? view : nullptr;
    }
    return nullptr;
}

GeneratedAsset picture(const char *url)
{
    GeneratedAsset asset;
    asset.kind = MediaKind::image;
    asset.sourceURL = QUrl(QString::fromLatin1(url));
    return asset;
}

} // namespace

TEST(TrendSheetProgramService, TwoPhotosAt720pMakeTheVideoWithOneCharge)
{
    StartedProgramOnStandIn program;
    program.prepare = [](AppEnvironment &environment) {
        environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
    };
    ASSERT_NO_FATAL_FAILURE(program.start([](QAService &qa) {
        (void)qa.controlRequest("POST", QStringLiteral("/__catalogue"), R"({"runningPolls":0})");
    }));
    AppModel &model = program.model();
    CatalogueService *catalogue = CatalogueService::of(model);
    ASSERT_NE(catalogue, nullptr);
    run(catalogue->loadTrends());
    ASSERT_TRUE(waitUntil([&] { return catalogue->trends().size() == 2; }, std::chrono::seconds(20)));

    catalogue->setShowingTrend(QStringLiteral("hug"));
    RootView &root = program.window().root();
    TrendSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openTrendSheet(root)) != nullptr; }));
    EXPECT_EQ(sheet->window()->parentWidget(), &program.window());
    QPointer<TrendSheetModel> trend = sheet->sheetModel();
    ASSERT_EQ(sheet->photoSlots().size(), 2u);
    ASSERT_EQ(sheet->qualityChips().size(), 2u);

    run(trend->pickFromMyWork(picture("https://media.vemaris.com/first.png"), 0));
    run(trend->pickFromMyWork(picture("https://media.vemaris.com/second.png"), 1));
    sheet->qualityChips()[1]->click();
    EXPECT_EQ(trend->resolution(), QStringLiteral("720p"));
    ASSERT_TRUE(waitUntil([&] { return trend->price() == 40.0; }, std::chrono::seconds(20)));
    EXPECT_FALSE(sheet->startButton()->isEnabled()); // the rights box is not ticked yet
    sheet->rightsBox()->click();
    ASSERT_TRUE(sheet->startButton()->isEnabled());
    EXPECT_TRUE(sheet->startButton()->text().contains(QStringLiteral("40")));

    sheet->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return trend->result().has_value(); }, std::chrono::seconds(30)))
        << (trend->failure() ? trend->failure()->message.toStdString() : std::string());
    EXPECT_TRUE(sheet->doneBlock()->isVisible());

    const QJsonObject ledger = QJsonDocument::fromJson(program.qa.controlRequest("GET", QStringLiteral("/__catalogue"))).object();
    const QJsonObject charges = ledger[QStringLiteral("charges")].toObject();
    ASSERT_EQ(charges.size(), 1);
    EXPECT_EQ(charges.begin()->toObject()[QStringLiteral("tool")], QJsonValue(QStringLiteral("trend:hug")));
    EXPECT_EQ(charges.begin()->toObject()[QStringLiteral("credits")], QJsonValue(40));
    const std::vector<QJsonObject> runs = program.qa.toolArguments(QLatin1String("run_trend"));
    ASSERT_FALSE(runs.empty());
    const QJsonObject paid = runs.back();
    EXPECT_EQ(paid[QStringLiteral("confirm")], QJsonValue(true));
    EXPECT_EQ(paid[QStringLiteral("expected_cost")], QJsonValue(40));
    EXPECT_EQ(paid[QStringLiteral("resolution")], QJsonValue(QStringLiteral("720p")));
    EXPECT_EQ(paid[QStringLiteral("photo_urls")].toArray().size(), 2);
    EXPECT_EQ(charges.begin().key(), paid[QStringLiteral("op_id")].toString());

    // The close lowers the request; the sheet's model goes once nothing of it runs.
    catalogue->setShowingTrend(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return openTrendSheet(root) == nullptr && trend.isNull(); }));
}

// Home's first trend card, its sheet, the photo slot focused and Ctrl+V: a 4K screenshot on the clipboard goes up
// once, as a PNG of its size, whether the clipboard offers its encoded bytes or only the picture itself; the slot
// shows its upload as soon as the key is handled. Pasted text is named and sends nothing.
TEST(TrendSheetProgramService, APastedScreenshotGoesUpOnceAndPastedTextIsRefused)
{
    StartedProgramOnStandIn program;
    // The upload slot is on the stand-in's https listener.
    program.prepare = [tls = QAService().sslConfigurationTrustingTestCa()](AppEnvironment &environment) {
        environment.makeNetworkAccess = [tls](QObject *parent) { return new TestCATrustingNetwork(tls, parent); };
    };
    ASSERT_NO_FATAL_FAILURE(program.start());
    RootView &root = program.window().root();
    auto *home = qobject_cast<HomeView *>(root.detail());
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !home->trendCards().empty(); }, std::chrono::seconds(20)));
    home->trendCards().front()->click();
    TrendSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openTrendSheet(root)) != nullptr; }));
    QPointer<TrendSheetModel> trend = sheet->sheetModel();
    ASSERT_FALSE(sheet->photoSlots().empty());
    TrendPhotoSlot *slot = sheet->photoSlots().front();
    sheet->window()->activateWindow();
    slot->setFocus(Qt::OtherFocusReason);

    QImage screenshot(3840, 2160, QImage::Format_RGB32);
    screenshot.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(screenshot.save(&buffer, "PNG"));
    const auto received = [&] {
        return QJsonDocument::fromJson(program.qa.controlRequest("GET", QStringLiteral("/__uploads")))
            .object()[QStringLiteral("received")]
            .toArray();
    };

    for (const bool encoded : {true, false}) {
        SCOPED_TRACE(encoded ? "the clipboard offers image/png" : "the clipboard holds only the picture");
        const qsizetype before = received().size();
        trend->setPhoto(0, std::nullopt);
        auto *mime = new QMimeData;
        if (encoded)
            mime->setData(QStringLiteral("image/png"), png);
        else
            mime->setImageData(screenshot);
        QGuiApplication::clipboard()->setMimeData(mime);
        QTest::keyClick(slot, Qt::Key_V, Qt::ControlModifier);
        // The key is handled before the picture is read: the slot already shows its upload.
        EXPECT_TRUE(slot->uploading());
        ASSERT_TRUE(waitUntil([&] { return trend->photos()[0].has_value() && !slot->uploading(); }, std::chrono::seconds(60)))
            << (trend->failure() ? trend->failure()->message.toStdString() : std::string());
        const QJsonArray now = received();
        ASSERT_EQ(now.size(), before + 1);
        const QJsonObject upload = now.last().toObject();
        EXPECT_EQ(upload[QStringLiteral("png")].toObject(),
            (QJsonObject{{QStringLiteral("width"), 3840}, {QStringLiteral("height"), 2160}}));
        EXPECT_EQ(slot->photo(), trend->photos()[0]);
    }

    const qsizetype before = received().size();
    QGuiApplication::clipboard()->setText(QStringLiteral("a lighthouse at dusk"));
    QTest::keyClick(slot, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(trend->failure().has_value());
    EXPECT_EQ(sheet->failureLabel()->text(), QStringLiteral("What was pasted is not a picture."));
    EXPECT_TRUE(sheet->failureLabel()->isVisible());
    EXPECT_FALSE(slot->uploading());
    EXPECT_EQ(received().size(), before);
}
