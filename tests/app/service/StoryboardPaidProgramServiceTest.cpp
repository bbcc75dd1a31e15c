// The storyboard batch button and the film export sheet over the model of the program put together as main() puts
// it together, signed in to the stand-in with a film open: a confirmed image batch is charged once; a batch cut off
// by a quit resumes from its receipt without a second charge; an export started from the sheet goes on after the
// sheet is closed at once, and the film then shows its final video.
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/ScenePaidReceipts.h"

#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/workspace/StoryboardBatchButton.h"
#include "Tessary/storyboard/ui/workspace/StoryboardExportSheet.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/SheetDialog.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

using namespace tessary;
using namespace tessary::test;

namespace {

// The program on the stand-in with the film "f1" of three scenes listed and open.
struct FilmOnStandIn : ProgramOnStandIn {
    FilmOnStandIn()
    {
        steer("/__storyboard", {{QStringLiteral("films"),
                                   QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("f1")},
                                       {QStringLiteral("title"), QStringLiteral("Harbour")},
                                       {QStringLiteral("scenes"),
                                           QJsonArray{QJsonObject{{QStringLiteral("uid"), QStringLiteral("a")}},
                                               QJsonObject{{QStringLiteral("uid"), QStringLiteral("b")}},
                                               QJsonObject{{QStringLiteral("uid"), QStringLiteral("c")}}}}}}}});
        projects = StoryboardProjects::of(*program->model());
        run(projects->loadStoryboardProjects());
        for (const StoryboardProject &project : projects->storyboardProjects()) {
            if (project.id == u"f1")
                run(projects->selectStoryboard(project));
        }
    }

    [[nodiscard]] QJsonObject ledger() const { return shown("/__paid-actions")[QStringLiteral("ledger")].toObject(); }
    // The confirmed story-chat requests of an action the stand-in received.
    [[nodiscard]] int confirmed(const char *action) const
    {
        int count = 0;
        for (const QJsonObject &arguments : service.toolArguments(QLatin1String("storychat_production_action"))) {
            if (arguments[QStringLiteral("action")] == QLatin1String(action) && arguments[QStringLiteral("confirm")] == true)
                ++count;
        }
        return count;
    }
    [[nodiscard]] std::vector<ConfirmedCallReceipt> paidReceipts() const { return scenePaidReceipts(*program->model()); }

    StoryboardProjects *projects = nullptr;
};

StoryboardBatchButton::Setup batch(const char *type)
{
    StoryboardBatchButton::Setup setup;
    setup.action = {QStringLiteral("Make all"), QString::fromLatin1(type), false, QStringLiteral("f1"), false};
    setup.symbol = QStringLiteral("photo");
    setup.colors = {StoryboardPalette::coral(), StoryboardPalette::coralDeep()};
    setup.confirmTitle = QStringLiteral("Make all?");
    setup.confirmMessage = QStringLiteral("Every scene gets one.");
    return setup;
}

// Presses the button and confirms the figure its question offers.
void pressAndConfirm(StoryboardBatchButton &button, const QString &confirmTitle)
{
    button.click();
    ASSERT_TRUE(waitUntil([&] { return button.dialogButton(confirmTitle) != nullptr; }, std::chrono::seconds(20)));
    button.dialogButton(confirmTitle)->click();
}

} // namespace

TEST(StoryboardPaidProgramService, AConfirmedImageBatchIsChargedOnce)
{
    FilmOnStandIn stand;
    ASSERT_EQ(stand.projects->selectedStoryboardID(), QStringLiteral("f1"));
    StoryboardBatchButton button(*stand.program->model(), batch("images"));
    button.show();
    ASSERT_TRUE(waitUntil([&] { return !button.priceText().isEmpty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(button.priceText(), QStringLiteral("· from 40 cr, up to 120 cr"));

    pressAndConfirm(button, QStringLiteral("Confirm · from 40 cr, up to 120 cr"));
    ASSERT_TRUE(waitUntil([&] { return button.controller().operation().complete(); }, std::chrono::seconds(20)));
    const QJsonObject ledger = stand.ledger();
    ASSERT_EQ(ledger.size(), 1);
    const QJsonObject charge = ledger.begin()->toObject();
    EXPECT_EQ(charge[QStringLiteral("action")], QStringLiteral("generate_all"));
    EXPECT_EQ(charge[QStringLiteral("parameters")].toObject(), (QJsonObject{{QStringLiteral("generate_type"), QStringLiteral("images")}}));
    EXPECT_EQ(charge[QStringLiteral("credits")], 40);
    EXPECT_EQ(stand.shown("/__paid-actions")[QStringLiteral("balance")], 80);
    EXPECT_EQ(stand.confirmed("generate_all"), 1);
    EXPECT_TRUE(stand.paidReceipts().empty());
}

TEST(StoryboardPaidProgramService, ABatchCutOffByAQuitResumesFromItsReceiptWithoutASecondCharge)
{
    FilmOnStandIn stand;
    // The turn keeps running while the first button follows it.
    stand.steer("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 1000}});
    auto *first = new StoryboardBatchButton(*stand.program->model(), batch("audio"));
    first->show();
    ASSERT_TRUE(waitUntil([&] { return !first->priceText().isEmpty(); }, std::chrono::seconds(20)));
    pressAndConfirm(*first, QStringLiteral("Confirm · from 40 cr, up to 120 cr"));
    ASSERT_TRUE(waitUntil([&] { return stand.service.toolCalls(QLatin1String("storychat_turn_status")) >= 2; },
        std::chrono::seconds(20)));

    // The program quits: the button goes with its paid action; the confirmed receipt with its turn stays.
    delete first;
    ASSERT_TRUE(waitUntil([&] { return stand.program->model()->savedWork().sendingReceiptIDs().isEmpty(); },
        std::chrono::seconds(20)));
    ASSERT_EQ(stand.paidReceipts().size(), 1u);
    EXPECT_TRUE(holdsTurn(stand.paidReceipts().front()));
    ASSERT_EQ(stand.ledger().size(), 1);
    const QString charged = stand.ledger().begin().key();

    // After the restart the service has finished; the same batch is asked for again.
    stand.steer("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 1}});
    StoryboardBatchButton second(*stand.program->model(), batch("audio"));
    second.show();
    // The kept request reads Check again; pressed, its turn is followed without a question: nothing is sent again.
    ASSERT_TRUE(waitUntil([&] { return second.controller().operation().lost(); }, std::chrono::seconds(20)));
    EXPECT_EQ(second.priceText(), QStringLiteral("· Check again"));
    EXPECT_EQ(second.toolTip(), paidCallLostText());
    second.click();
    ASSERT_TRUE(waitUntil([&] { return second.controller().operation().complete(); }, std::chrono::seconds(20)));
    EXPECT_EQ(second.dialogButton(QStringLiteral("Confirm · from 40 cr, up to 120 cr")), nullptr) << "nothing new to confirm";
    EXPECT_EQ(stand.confirmed("generate_all"), 1);
    EXPECT_EQ(stand.ledger().keys(), QStringList{charged});
    EXPECT_EQ(stand.shown("/__paid-actions")[QStringLiteral("balance")], 80);
    EXPECT_TRUE(stand.paidReceipts().empty());
}

TEST(StoryboardPaidProgramService, AnExportClosedAtOnceStillFinishesAndTheFilmShowsItsFinalVideo)
{
    FilmOnStandIn stand;
    stand.steer("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 3}});
    AppModel &model = *stand.program->model();
    ASSERT_NE(stand.projects->selectedStoryboardProject(), nullptr);
    ASSERT_TRUE(stand.projects->storyboardSnapshot());
    EXPECT_EQ(stand.projects->storyboardSnapshot()->finalVideoURL, std::nullopt);

    QWidget window;
    window.resize(900, 700);
    window.show();
    StoryboardExportSheet *view = StoryboardExportSheet::make(model, *stand.projects->selectedStoryboardProject());
    QPointer<ExportSheetController> controller(&view->controller());
    auto *sheet = new SheetDialog(&window, view);
    sheet->open();
    ASSERT_TRUE(waitUntil([&] { return view->exportButton()->isEnabled(); }, std::chrono::seconds(20)));
    EXPECT_EQ(view->priceLabel()->text(), QStringLiteral("Price not given"));

    view->exportButton()->click();
    sheet->reject();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return stand.projects->storyboardSnapshot() && stand.projects->storyboardSnapshot()->finalVideoURL;
    }, std::chrono::seconds(30)));
    EXPECT_EQ(stand.projects->storyboardSnapshot()->finalVideoURL, QUrl(QStringLiteral("https://media.vemaris.com/clip.mp4")));
    // The loudness choice was written first, the export charged once, and the controller went with its export.
    const QJsonObject settings = stand.shown("/__storyboard")[QStringLiteral("films")].toArray()[0].toObject()
                                     [QStringLiteral("settings")].toObject();
    EXPECT_EQ(settings[QStringLiteral("normalize_audio")], true);
    EXPECT_EQ(stand.confirmed("export_film"), 1);
    EXPECT_EQ(stand.ledger().size(), 1);
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return controller.isNull();
    }));
    EXPECT_TRUE(stand.paidReceipts().empty());
}
