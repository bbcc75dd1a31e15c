// A picture made from Create as a person makes it, in the program's own window on the seeded stand-in: the Image
// row, a prompt typed, the price on the button, Create, Confirm; the picture shows on the page and in My work, opens
// in the asset viewer and is downloaded to a chosen place. Then again with the answer to the confirmed call lost on
// the way: Check again brings the picture, and the service charged once.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/library/ui/AssetDetailView.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/library/ui/CreationGallery.h"
#include "Tessary/library/ui/LibraryScreen.h"
#include "Tessary/library/core/LibraryQuery.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/journeys/ProgramInRealTime.h"
#include "tests/support/ScriptedFileChooser.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;
using namespace tessary::test::journeys;

namespace picture_journey {

// The journey's program with a file chooser that answers as the person would.
struct Journey {
    explicit Journey(const std::function<void(QAService &)> &steer = {})
    {
        started.prepare = [chooser = chooser](AppEnvironment &environment) { environment.fileChooser = chooser; };
        startInRealTime(started, steer);
    }

    [[nodiscard]] MainWindow &window() const { return started.window(); }
    [[nodiscard]] RootView &root() const { return started.window().root(); }
    [[nodiscard]] AppModel &model() const { return started.model(); }

    void click(const char *objectName) const
    {
        auto *button = window().findChild<QAbstractButton *>(QString::fromLatin1(objectName));
        ASSERT_NE(button, nullptr) << objectName;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The Image page's make controls, once shown.
    CreateControls *imagePage() const
    {
        CreateControls *controls = nullptr;
        (void)waitUntil([&] {
            QWidget *detail = root().detail();
            controls = detail && root().detailID() == u"image" ? detail->findChild<CreateControls *>() : nullptr;
            return controls && controls->isVisible();
        }, std::chrono::seconds(10));
        return controls;
    }

    QuoteConfirmationView *confirmation() const
    {
        QuoteConfirmationView *shown = nullptr;
        (void)waitUntil([&] {
            for (QuoteConfirmationView *view : window().findChildren<QuoteConfirmationView *>()) {
                if (view->isVisible())
                    shown = view;
            }
            return shown != nullptr;
        }, std::chrono::seconds(20));
        return shown;
    }

    // The stand-in's ledger of paid starts: how many were charged, and for how many credits in all.
    [[nodiscard]] std::pair<int, double> charges() const
    {
        const QJsonObject shown =
            QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__generation"))).object();
        double cost = 0;
        for (const QJsonValue &entry : shown.value(QStringLiteral("charges")).toObject())
            cost += entry.toObject().value(QStringLiteral("cost")).toDouble() * entry.toObject().value(QStringLiteral("charges")).toDouble();
        return {shown.value(QStringLiteral("totalCharges")).toInt(-1), cost};
    }

    // The one piece made since `before` (the library's pieces then).
    [[nodiscard]] std::optional<GeneratedAsset> newPiece(const std::vector<GeneratedAsset> &before) const
    {
        for (const GeneratedAsset &asset : model().library().assets()) {
            if (std::none_of(before.begin(), before.end(), [&](const GeneratedAsset &old) { return old.id == asset.id; }))
                return asset;
        }
        return std::nullopt;
    }

    std::shared_ptr<ScriptedFileChooser> chooser = std::make_shared<ScriptedFileChooser>();
    RealTimeProgram started;
};

// The credits on the Create button ("Create · 8 cr" → 8).
double buttonPrice(const QString &title)
{
    static const QRegularExpression price(QStringLiteral("([0-9]+(?:\\.[0-9]+)?) cr$"));
    const QRegularExpressionMatch match = price.match(title);
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

} // namespace picture_journey

using namespace picture_journey;

TEST(PictureJourney, APictureMadeOnTheImagePageIsShownKeptOpenedAndDownloadedForOneCharge)
{
    Journey journey;
    ASSERT_NO_FATAL_FAILURE(journey.click("sidePanelRow.image"));
    CreateControls *controls = journey.imagePage();
    ASSERT_NE(controls, nullptr);

    // The prompt typed; the button shows what it costs before anything is charged.
    QTest::mouseClick(controls->promptField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(controls->promptField(), QStringLiteral("A lighthouse at dusk, gulls over the water"));
    ASSERT_TRUE(waitUntil([&] {
        return buttonPrice(controls->createButton()->text()) > 0 && controls->createButton()->isEnabled();
    }, std::chrono::seconds(20))) << controls->createButton()->text().toStdString();
    const double shownPrice = buttonPrice(controls->createButton()->text());
    EXPECT_EQ(journey.charges().first, 0);
    const std::vector<GeneratedAsset> before = journey.model().library().assets();

    // Create asks first; nothing is charged until Confirm.
    QTest::mouseClick(controls->createButton(), Qt::LeftButton);
    QuoteConfirmationView *sheet = journey.confirmation();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(journey.charges().first, 0);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);

    // The picture comes to the page's gallery, and to My work.
    std::optional<GeneratedAsset> made;
    ASSERT_TRUE(waitUntil([&] { return (made = journey.newPiece(before)).has_value(); }, std::chrono::seconds(60)));
    CreationGallery *gallery = journey.root().detail()->findChild<CreationGallery *>();
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gallery->cell(made->id) != nullptr; }, std::chrono::seconds(10)));
    EXPECT_EQ(journey.charges(), (std::pair<int, double>{1, shownPrice}));

    ASSERT_NO_FATAL_FAILURE(journey.click("sidePanelRow.library"));
    ASSERT_TRUE(waitUntil([&] { return journey.root().detailID() == u"library"; }, std::chrono::seconds(5)));
    auto *library = qobject_cast<LibraryScreen *>(journey.root().detail());
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(waitUntil([&] {
        const LibraryPieces &pieces = library->query().visibleAssets();
        return std::any_of(pieces.begin(), pieces.end(), [&](const GeneratedAsset &asset) { return asset.id == made->id; });
    }, std::chrono::seconds(10)));

    // Back on the Image page, the picture opens in the viewer; its details download it to the place chosen.
    ASSERT_NO_FATAL_FAILURE(journey.click("sidePanelRow.image"));
    controls = journey.imagePage();
    ASSERT_NE(controls, nullptr);
    gallery = journey.root().detail()->findChild<CreationGallery *>();
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gallery->cell(made->id) != nullptr; }, std::chrono::seconds(10)));
    QWidget *cell = gallery->cell(made->id);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    AssetViewer *viewer = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (AssetViewer *shown : journey.window().findChildren<AssetViewer *>()) {
            if (shown->isVisible())
                viewer = shown;
        }
        return viewer != nullptr;
    }, std::chrono::seconds(10)));
    TessaryButton *details = viewer->railButton(QStringLiteral("details"));
    ASSERT_NE(details, nullptr);
    QTemporaryDir downloads;
    const QString chosen = downloads.filePath(QStringLiteral("lighthouse.png"));
    journey.chooser->answers.push_back(chosen);
    QTest::mouseClick(details, Qt::LeftButton);
    AssetDetailView *detail = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (AssetDetailView *shown : journey.window().findChildren<AssetDetailView *>()) {
            if (shown->isVisible())
                detail = shown;
        }
        return detail != nullptr;
    }, std::chrono::seconds(10)));
    EXPECT_EQ(detail->asset().id, made->id);
    QTest::mouseClick(detail->downloadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(chosen).size() > 0; }, std::chrono::seconds(20)))
        << "save panels " << journey.chooser->count(ScriptedFileChooser::Panel::save) << ", the sheet says "
        << detail->messageLabel()->text().toStdString();
    EXPECT_EQ(journey.chooser->count(ScriptedFileChooser::Panel::save), 1);
    EXPECT_TRUE(waitUntil([&] { return detail->messageLabel()->text() == u"Saved"; }, std::chrono::seconds(5)));
    QImage downloaded;
    EXPECT_TRUE(waitUntil([&] { return downloaded.load(chosen); }, std::chrono::seconds(5)));
    EXPECT_FALSE(downloaded.isNull());
    // Nothing more was charged for looking and keeping.
    EXPECT_EQ(journey.charges(), (std::pair<int, double>{1, shownPrice}));
}

TEST(PictureJourney, APictureWhoseAnswerWasLostIsBroughtByCheckAgainForOneCharge)
{
    Journey journey([](QAService &qa) { qa.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}}); });
    ASSERT_NO_FATAL_FAILURE(journey.click("sidePanelRow.image"));
    CreateControls *controls = journey.imagePage();
    ASSERT_NE(controls, nullptr);
    QTest::mouseClick(controls->promptField()->viewport(), Qt::LeftButton);
    QTest::keyClicks(controls->promptField(), QStringLiteral("The keeper's cottage in a storm"));
    ASSERT_TRUE(waitUntil([&] {
        return buttonPrice(controls->createButton()->text()) > 0 && controls->createButton()->isEnabled();
    }, std::chrono::seconds(20)));
    const double shownPrice = buttonPrice(controls->createButton()->text());
    const std::vector<GeneratedAsset> before = journey.model().library().assets();

    QTest::mouseClick(controls->createButton(), Qt::LeftButton);
    QuoteConfirmationView *sheet = journey.confirmation();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);

    // The service took the work but its answer never came: the page says so and offers Check again, once the
    // call's receipt is kept.
    ASSERT_TRUE(waitUntil([&] { return controls->checkAgainButton()->isVisible() && controls->checkAgainButton()->isEnabled(); },
        std::chrono::seconds(60)));
    EXPECT_EQ(journey.charges(), (std::pair<int, double>{1, shownPrice}));
    EXPECT_FALSE(journey.newPiece(before).has_value());
    QTest::mouseClick(controls->checkAgainButton(), Qt::LeftButton);

    // Check again brings the picture to the page; nothing was charged a second time.
    std::optional<GeneratedAsset> made;
    ASSERT_TRUE(waitUntil([&] { return (made = journey.newPiece(before)).has_value(); }, std::chrono::seconds(60)))
        << "the page says " << controls->runLineLabel()->text().toStdString() << "; Check again shown "
        << controls->checkAgainButton()->isVisible() << "; question " << (controls->keptCallQuestion() != nullptr);
    CreationGallery *gallery = journey.root().detail()->findChild<CreationGallery *>();
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(waitUntil([&] { return gallery->cell(made->id) != nullptr; }, std::chrono::seconds(10)));
    EXPECT_TRUE(waitUntil([&] { return !controls->checkAgainButton()->isVisible(); }, std::chrono::seconds(10)));
    EXPECT_EQ(journey.charges(), (std::pair<int, double>{1, shownPrice}));
}
