// The batch button and the film export sheet offscreen, over scripted replies: the full button's spinner, price and
// dimming, the compact tile, the confirmation's buttons and what they do; the sheet's switch, price lines, error
// line, started notice, buttons and keys. Pictures of their states, dark and light, when TESSARY_UI_SCREENSHOTS is
// set.
#include "tests/storyboard/ui/PaidWorkspaceFixture.h"

#include "Tessary/model/PaidAnswers.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/ui/workspace/StoryboardBatchButton.h"
#include "Tessary/storyboard/ui/workspace/StoryboardExportSheet.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

// Drives the two paid views with real clicks and key presses and checks both what they show and
// what they send. PaidWorkspaceFixture scripts the service through quotes, runReplies and
// loudnessReply, and records the traffic in requests and loads. A request named in held stays in
// flight until its entry in releases is completed, which lets a test look at the state in between.
// For generate_all and export_film, requests(name, false) holds the price questions and
// requests(name, true) the confirmed runs, so asking and spending are counted apart. Answers
// arrive through the event loop, so the tests wait with waitUntil before they look.
const QString kTitle = QStringLiteral("Draw all frames");

// Several rounds, because handling one event can post the next, such as a layout followed by a
// repaint. It waits for no condition, so it suits checks that nothing happened; where a change is
// expected, waitUntil is the one to use.
void settleViews()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// Appearance is one instance for the whole process, so the scheme is set again by the tests
// instead of being taken over from whichever ran before. The price line test compares with the
// dark scheme's colours and relies on this.
void darkPaidViews()
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    Appearance::instance().setReduceMotion(true);
}

QString pictureScheme(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// The film id is the same as in film(), so both views work on one film. With compact set the
// result is the small tile, which asks for its price only on a click; otherwise it is the full
// button, which asks as soon as it is shown.
StoryboardBatchButton::Setup batchSetup(bool compact = false)
{
    StoryboardBatchButton::Setup setup;
    setup.action = {kTitle, QStringLiteral("images"), false, QStringLiteral("film-1"), compact};
    setup.symbol = QStringLiteral("photo");
    setup.colors = {StoryboardPalette::coral(), StoryboardPalette::coralDeep()};
    setup.confirmTitle = QStringLiteral("Draw every frame?");
    setup.confirmMessage = QStringLiteral("Every scene without a frame gets one.");
    return setup;
}

StoryboardProject film()
{
    StoryboardProject project;
    project.id = QStringLiteral("film-1");
    project.title = QStringLiteral("Rain");
    return project;
}

// Reads the palette role a QLabel draws its text with, so a label coloured by some other means,
// such as a style sheet, would not be measured here.
QColor textColor(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// Takes the point in the widget's own coordinates and scales it, because the grabbed image is in
// device pixels: at a ratio of 2 the point (3, 20) is read at pixel (6, 40).
QColor pixelOf(QWidget &widget, QPoint at)
{
    const QImage image = widget.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
}

} // namespace

TEST(StoryboardBatchButtonView, TheFullButtonShowsItsSpinnerThenItsPriceAndDimsOnlyWhenDisabled)
{
    darkPaidViews();
    PaidWorkspaceFixture f;
    // Held before the button is shown, since showing it starts the quote. The quote then stops at
    // this request, and the spinner can be checked without racing the answer.
    f.held = {QStringLiteral("storychat_action_schema")};
    StoryboardBatchButton button(*f.model, batchSetup());
    button.show();
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    EXPECT_TRUE(button.showsSpinner());
    EXPECT_TRUE(button.priceText().isEmpty());
    EXPECT_EQ(button.toolTip(), kTitle);
    EXPECT_EQ(button.sizeHint().height(), StoryboardBatchButton::kFullHeight);
    // The width without a price, kept to show below that the size hint grows once the price is
    // there; a layout would otherwise cut the figure off.
    const int narrow = button.sizeHint().width();

    // The name is taken out of held before the waiting request is completed, so that the second
    // button made further down gets its quote without being stopped too.
    f.held.clear();
    f.releases.back().complete();
    ASSERT_TRUE(waitUntil([&] { return !button.priceText().isEmpty(); }));
    EXPECT_FALSE(button.showsSpinner());
    EXPECT_EQ(button.priceText(), QStringLiteral("· 12.6 cr"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Draw all frames · 12.6 cr"));
    EXPECT_GT(button.sizeHint().width(), narrow);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.shownOpacity(), 1.0);
    // The shadow is the first gradient colour at 45 % opacity. Alpha is stored in coarser steps
    // than a double, hence the tolerance; rgb() leaves alpha out, so the next line compares the
    // hue alone.
    EXPECT_NEAR(button.shadowColor().alphaF(), 0.45, 0.01);
    EXPECT_EQ(button.shadowColor().rgb(), StoryboardPalette::coral().rgb());
    // The pill starts with the first colour of its gradient.
    button.resize(button.sizeHint());
    // Half the height down, three pixels in from the left, the point lies on the pill and not in
    // its rounded corner. The gradient has already moved on a little there and the edge may be
    // smoothed, so each channel may differ by 12.
    const QColor leading = pixelOf(button, QPoint(3, StoryboardBatchButton::kFullHeight / 2));
    EXPECT_NEAR(leading.red(), StoryboardPalette::coral().red(), 12);
    EXPECT_NEAR(leading.green(), StoryboardPalette::coral().green(), 12);

    // Disabled: dimmed, no shadow, not pressable; a new disabled button still quotes.
    button.setBatchDisabled(true);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.shownOpacity(), 0.45);
    EXPECT_EQ(button.shadowColor().alpha(), 0);
    // A second button on the same model, disabled before it is first shown. Its price still
    // arrives, and the two unconfirmed requests counted below are one for each button: disabling
    // stops the press, not the quote.
    StoryboardBatchButton disabled(*f.model, batchSetup());
    disabled.setBatchDisabled(true);
    disabled.show();
    ASSERT_TRUE(waitUntil([&] { return !disabled.priceText().isEmpty(); }));
    EXPECT_EQ(f.requests("generate_all", false).size(), 2u);
}

TEST(StoryboardBatchButtonView, AClickAsksWithTheFigureSentAndOnlyConfirmRuns)
{
    darkPaidViews();
    PaidWorkspaceFixture f;
    StoryboardBatchButton button(*f.model, batchSetup());
    button.show();
    ASSERT_TRUE(waitUntil([&] { return !button.priceText().isEmpty(); }));

    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button.confirmationDialog() != nullptr; }));
    QMessageBox *dialog = button.confirmationDialog();
    EXPECT_EQ(dialog->text(), QStringLiteral("Draw every frame?"));
    EXPECT_EQ(dialog->informativeText(), QStringLiteral("Every scene without a frame gets one."));
    QStringList titles;
    // The order of a message box's buttons depends on the platform, so the titles are sorted
    // before they are compared.
    for (QAbstractButton *each : dialog->buttons())
        titles.append(each->text());
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Confirm · 12.6 cr")}));
    // Still the one quote from when the button was shown: opening the question uses the figure
    // already on the button and does not ask for another.
    EXPECT_EQ(f.requests("generate_all", false).size(), 1u);

    // Cancel only closes the question.
    button.dialogButton(QStringLiteral("Cancel"))->click();
    settleViews();
    // The dialog pointer and the controller's confirming state must both be cleared. If either
    // stayed behind, the button would still count as asking, and the second click below is there
    // to open a new question.
    EXPECT_EQ(button.confirmationDialog(), nullptr);
    EXPECT_FALSE(button.controller().confirming());
    EXPECT_TRUE(f.requests("generate_all", true).empty());

    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button.confirmationDialog() != nullptr; }));
    button.dialogButton(QStringLiteral("Confirm · 12.6 cr"))->click();
    // The film is loaded again when the batch has ended, so one load means that the whole run is
    // over and the counts below are final.
    ASSERT_TRUE(waitUntil([&] { return f.loads.size() == 1; }));
    EXPECT_EQ(button.confirmationDialog(), nullptr);
    EXPECT_EQ(f.requests("generate_all", true).size(), 1u);
    EXPECT_TRUE(button.controller().operation().complete());
}

TEST(StoryboardBatchButtonView, AChangedPriceOpensTheQuestionAgainWithTheNewFigure)
{
    darkPaidViews();
    PaidWorkspaceFixture f;
    // The confirmed run is answered with a new price instead of work: the person agreed to 12.6
    // and the service now wants 20.5. The button must ask again with the new figure, and nothing
    // may have run, which the empty loads show.
    f.runReplies = {QStringLiteral(R"({"price_changed": true, "estimated_credits": 20.5})")};
    StoryboardBatchButton button(*f.model, batchSetup(true));
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button.confirmationDialog() != nullptr; }));
    button.dialogButton(QStringLiteral("Confirm · 12.6 cr"))->click();
    ASSERT_TRUE(waitUntil([&] { return button.dialogButton(QStringLiteral("Confirm · 20.5 cr")) != nullptr; }));
    EXPECT_TRUE(f.loads.empty());
    EXPECT_EQ(button.toolTip(), ScenePaidAction::priceChangedText(20.5));
}

TEST(StoryboardBatchButtonView, TheCompactTileShowsNoPriceAndQuotesOnlyWhenPressed)
{
    darkPaidViews();
    PaidWorkspaceFixture f;
    StoryboardBatchButton button(*f.model, batchSetup(true));
    button.show();
    // There is nothing to wait for, as the tile must stay silent. The event rounds give a wrongly
    // started quote the chance to show up in the server's calls before they are checked.
    settleViews();
    EXPECT_EQ(button.sizeHint(), QSize(StoryboardBatchButton::kCompactSide, StoryboardBatchButton::kCompactSide));
    EXPECT_TRUE(f.server.calls.empty());
    EXPECT_EQ(button.shadowColor().alpha(), 0);
    // Its ground is the first colour at 12 %.
    button.resize(button.sizeHint());
    // Only the order of the channels is checked: a 12 % tint depends on what lies beneath it, but
    // coral has more red than blue and leaves that lean on a neutral ground.
    const QColor ground = pixelOf(button, QPoint(4, 20));
    EXPECT_GT(ground.red(), ground.blue());

    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button.confirmationDialog() != nullptr; }));
    EXPECT_FALSE(button.showsSpinner());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Draw all frames · 12.6 cr"));
    button.dialogButton(QStringLiteral("Cancel"))->click();
}

TEST(StoryboardExportSheetView, TheSwitchFollowsTheSavedChoice)
{
    darkPaidViews();
    struct Case {
        const char *metadata;
        bool on;
    };
    // A saved false turns the switch off. The number 1, which is no boolean, and a missing key
    // both leave it on, so on is the default when nothing clear was saved.
    for (const Case &c : {Case{R"({"normalize_audio": false})", false}, Case{R"({"normalize_audio": 1})", true},
             Case{R"({})", true}}) {
        SCOPED_TRACE(c.metadata);
        PaidWorkspaceFixture f;
        // Saved before the controller is made, so that the sheet opens on the stored choice and
        // not on a later change.
        f.projects->setStoryboardProjectMetadata(*JSONValue::parse(c.metadata).asObject());
        ExportSheetController controller(*f.model, film());
        StoryboardExportSheet sheet(controller);
        sheet.show();
        // The fixture's own export_film quote carries no figure, so unpriced is the state in which
        // the price question has been answered. Waiting for it keeps the answer from arriving
        // between the checks below.
        ASSERT_TRUE(waitUntil([&] { return controller.exportAction().price().kind == ScenePaidAction::Price::Kind::unpriced; }));
        EXPECT_EQ(sheet.loudnessSwitch()->isChecked(), c.on);
        EXPECT_EQ(sheet.width(), StoryboardExportSheet::kWidth);
        // The person's flip reaches the controller.
        sheet.loudnessSwitch()->click();
        EXPECT_EQ(controller.normalize(), !c.on);
    }
}

TEST(StoryboardExportSheetView, ThePriceLineForEachAnswer)
{
    darkPaidViews();
    const QColor secondary = secondaryColor(ColorScheme::dark);
    const QColor primary = primaryColor(ColorScheme::dark);
    struct Case {
        const char *name;
        QString quote;
        QString line;
        QColor color;
        bool enabled;
    };
    // Zero reads as free instead of 0 cr. A fixed price comes from estimated_credits and a
    // variable one from estimated_admission_credits, worded as an estimate; 1234.6 is grouped as
    // 1,234.6 in both. A negative figure such as -3 counts as an invalid answer and is the one
    // case that blocks the export. An answer without any figure says so and still lets the person
    // export.
    const Case cases[] = {
        {"free", QStringLiteral(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 0})"),
            QStringLiteral("Assembling is free."), secondary, true},
        {"priced", QStringLiteral(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 1234.6})"),
            QStringLiteral("Price: 1,234.6 cr"), primary, true},
        {"estimate", QStringLiteral(R"({"confirm_required": true, "variable_cost": true, "estimated_admission_credits": 1234.6})"),
            QStringLiteral("Estimate: ≈ 1,234.6 cr; the work can cost more."), primary, true},
        {"unavailable", QStringLiteral(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": -3})"),
            MCPClientError::invalidResponse().message(), StoryboardPalette::red(), false},
        {"unpriced", QStringLiteral(R"({"confirm_required": true})"), QStringLiteral("Price not given"), secondary, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PaidWorkspaceFixture f;
        // Replaces the fixture's quote before the controller exists, so that the first price
        // question already gets this case's answer.
        f.quotes[QStringLiteral("export_film")] = c.quote;
        ExportSheetController controller(*f.model, film());
        StoryboardExportSheet sheet(controller);
        sheet.show();
        ASSERT_TRUE(waitUntil([&] { return sheet.priceLabel()->isVisible(); }));
        EXPECT_EQ(sheet.priceLabel()->text(), c.line);
        EXPECT_EQ(textColor(sheet.priceLabel()).rgba(), c.color.rgba());
        EXPECT_EQ(sheet.exportButton()->isEnabled(), c.enabled);
        EXPECT_EQ(sheet.exportButton()->shownOpacity(), c.enabled ? 1.0 : 0.45);
        EXPECT_FALSE(sheet.errorLabel()->isVisible());
        EXPECT_FALSE(sheet.startedNotice()->isVisible());
        EXPECT_EQ(sheet.dismissButton()->text(), QStringLiteral("Cancel"));
    }
}

TEST(StoryboardExportSheetView, AFailedLoudnessWriteShowsItsMessageAndExportsNothing)
{
    darkPaidViews();
    PaidWorkspaceFixture f;
    // A text here makes the settings write fail with that message; an empty one lets it succeed.
    // Export writes the loudness choice first and sends the film only after that, so this failure
    // must leave no confirmed export_film request.
    f.loudnessReply = QStringLiteral("The settings are locked.");
    ExportSheetController controller(*f.model, film());
    StoryboardExportSheet sheet(controller);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.exportButton()->isEnabled(); }));
    sheet.exportButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.errorLabel()->isVisible(); }));
    EXPECT_EQ(sheet.errorLabel()->text(), QStringLiteral("The settings are locked."));
    EXPECT_EQ(textColor(sheet.errorLabel()).rgba(), StoryboardPalette::red().rgba());
    EXPECT_TRUE(sheet.errorLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(f.requests("export_film", true).empty());
    // The failure used nothing up, so the button must be pressable again and the other one must
    // still say Cancel: no export has started that could go on without the sheet.
    EXPECT_TRUE(sheet.exportButton()->isEnabled());
    EXPECT_EQ(sheet.dismissButton()->text(), QStringLiteral("Cancel"));
}

TEST(StoryboardExportSheetView, ACompletedExportOffersCloseAndKeepsTheButtonDisabled)
{
    darkPaidViews();
    PaidWorkspaceFixture f;
    ExportSheetController controller(*f.model, film());
    StoryboardExportSheet sheet(controller);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.exportButton()->isEnabled(); }));
    sheet.exportButton()->click();
    // The reload comes at the end of the export, so the checks below see the finished state. The
    // export button stays disabled then, which keeps a second press from paying for the same film
    // twice.
    ASSERT_TRUE(waitUntil([&] { return f.loads.size() == 1; }));
    EXPECT_EQ(sheet.dismissButton()->text(), QStringLiteral("Close"));
    EXPECT_FALSE(sheet.exportButton()->isEnabled());
    EXPECT_TRUE(sheet.startedNotice()->isVisible());
    EXPECT_FALSE(sheet.spinner()->isVisible());
    EXPECT_EQ(f.requests("export_film", true).size(), 1u);
}

TEST(StoryboardExportSheetView, ReturnExportsEscapeCancelsAndTheExportGoesOnAfterTheSheetClosed)
{
    darkPaidViews();
    PaidWorkspaceFixture f;
    QWidget window;
    window.resize(800, 600);
    window.show();
    StoryboardExportSheet *view = StoryboardExportSheet::make(*f.model, film());
    // A QPointer turns null when its object is deleted, so the test can watch how long the
    // controller lives after the sheet is gone without touching freed memory.
    QPointer<ExportSheetController> controller(&view->controller());
    auto *dialog = new SheetDialog(&window, view);
    dialog->open();
    ASSERT_TRUE(waitUntil([&] { return view->exportButton()->isEnabled(); }));

    // Return presses the export button; the loudness write is held on its way.
    f.held = {QStringLiteral("storychat_turn_status")};
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    EXPECT_EQ(f.requests("update_project_settings", false).size(), 1u);

    // Escape closes the sheet at once; the export still runs to its end and the film is reloaded.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Objects given to deleteLater are not deleted by processEvents alone when no event loop is
    // running, as here. Sending these events by hand makes sure a closed sheet is really gone
    // before the controller is checked to be alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settleViews();
    ASSERT_TRUE(controller);
    f.held.clear();
    f.releases.back().complete();
    // The controller goes away by itself once the export has ended. Its deletion is deferred too,
    // so each turn of the wait has to deliver it; without that the pointer would stay set until
    // the wait ran out.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return controller.isNull();
    }));
    EXPECT_EQ(f.requests("export_film", true).size(), 1u);
    EXPECT_EQ(f.loads.size(), 1u);
}

TEST(StoryboardPaidViews, AHeldRequestReadsCheckAgainAndGoesOutAsItWasWithoutAQuestion)
{
    darkPaidViews();
    // The confirmed request's answer names no work: the service may have taken it, so it is held.
    const QString unreadable = paidAnswerNamesNothingText();

    PaidWorkspaceFixture batch;
    // One scripted reply, for the first run only. The second run gets the fixture's usual answer,
    // which is why Check again can complete.
    batch.runReplies = {QStringLiteral("{}")};
    StoryboardBatchButton button(*batch.model, batchSetup());
    button.show();
    ASSERT_TRUE(waitUntil([&] { return !button.priceText().isEmpty(); }));
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button.confirmationDialog() != nullptr; }));
    button.dialogButton(QStringLiteral("Confirm · 12.6 cr"))->click();
    ASSERT_TRUE(waitUntil([&] { return button.controller().operation().lost(); }));
    EXPECT_EQ(button.priceText(), QStringLiteral("· Check again"));
    EXPECT_EQ(button.toolTip(), unreadable);
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button.controller().operation().complete(); }));
    EXPECT_EQ(button.confirmationDialog(), nullptr) << "nothing new to confirm";
    ASSERT_EQ(batch.requests("generate_all", true).size(), 2u);
    // The same op_id marks the second request as the same work and not as a new batch. The next
    // line then compares the whole request, so a changed price or argument would show as well.
    EXPECT_EQ(batch.requests("generate_all", true)[1]["op_id"], batch.requests("generate_all", true)[0]["op_id"]);
    EXPECT_EQ(batch.requests("generate_all", true)[1], batch.requests("generate_all", true)[0]) << "sent as it was";

    PaidWorkspaceFixture exporting;
    exporting.runReplies = {QStringLiteral("{}")};
    ExportSheetController controller(*exporting.model, film());
    StoryboardExportSheet sheet(controller);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.exportButton()->isEnabled(); }));
    EXPECT_EQ(sheet.exportButton()->text(), QStringLiteral("Export Final Video"));
    sheet.exportButton()->click();
    // Both conditions are needed: click() does nothing on a disabled button, so the press below
    // would be lost if the test went on as soon as the action was lost.
    ASSERT_TRUE(waitUntil([&] { return controller.exportAction().lost() && sheet.exportButton()->isEnabled(); }));
    EXPECT_EQ(sheet.exportButton()->text(), QStringLiteral("Check again"));
    EXPECT_EQ(controller.shownError(), unreadable);
    sheet.exportButton()->click();
    ASSERT_TRUE(waitUntil([&] { return controller.exportAction().complete(); }));
    EXPECT_EQ(sheet.exportButton()->text(), QStringLiteral("Export Final Video"));
    ASSERT_EQ(exporting.requests("export_film", true).size(), 2u);
    EXPECT_EQ(exporting.requests("export_film", true)[1], exporting.requests("export_film", true)[0]) << "sent as it was";
}

TEST(StoryboardPaidViews, Pictures)
{
    if (qEnvironmentVariableIsEmpty("TESSARY_UI_SCREENSHOTS"))
        GTEST_SKIP() << "pictures only when TESSARY_UI_SCREENSHOTS names a folder";
    darkPaidViews();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Appearance::instance().setColorScheme(scheme);
        PaidWorkspaceFixture f;
        f.quotes[QStringLiteral("export_film")] =
            QStringLiteral(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 1234.6})");

        // The batch buttons: quoting, priced, disabled, the compact tiles.
        QWidget buttons;
        buttons.setAutoFillBackground(true);
        auto *row = new QHBoxLayout(&buttons);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(16);
        // Keeps the first button in its quoting state for the picture. Its request must be in
        // flight before held is cleared, and the other buttons are made after that, so they get
        // their prices as usual.
        f.held = {QStringLiteral("storychat_action_schema")};
        auto *quoting = new StoryboardBatchButton(*f.model, batchSetup());
        row->addWidget(quoting);
        buttons.show();
        ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
        f.held.clear();
        auto *priced = new StoryboardBatchButton(*f.model, batchSetup());
        auto *disabled = new StoryboardBatchButton(*f.model, batchSetup());
        disabled->setBatchDisabled(true);
        auto videos = batchSetup();
        videos.action.title = QStringLiteral("Shoot all videos");
        videos.action.generateType = QStringLiteral("videos");
        videos.symbol = QStringLiteral("film");
        videos.colors = {StoryboardPalette::violet(), StoryboardPalette::indigo()};
        auto *violet = new StoryboardBatchButton(*f.model, videos);
        auto *compact = new StoryboardBatchButton(*f.model, batchSetup(true));
        videos.action.compact = true;
        auto *compactViolet = new StoryboardBatchButton(*f.model, videos);
        for (QWidget *each : {static_cast<QWidget *>(priced), static_cast<QWidget *>(disabled),
                 static_cast<QWidget *>(violet), static_cast<QWidget *>(compact), static_cast<QWidget *>(compactViolet)})
            row->addWidget(each);
        row->addStretch(1);
        // Only these two are waited for: the first button's quote is held on purpose, and the
        // compact tiles ask for no price until they are pressed.
        ASSERT_TRUE(waitUntil([&] { return !priced->priceText().isEmpty() && !violet->priceText().isEmpty(); }));
        buttons.resize(1100, buttons.sizeHint().height());
        settleViews();
        EXPECT_FALSE(saveUiScreenshot(buttons, QStringLiteral("StoryboardBatchButton.") + pictureScheme(scheme)).isEmpty());
        // Let go only after the picture is saved, as the answer would replace the spinner with a
        // price. It is not left waiting while the sheets below send their own requests.
        f.releases.back().complete();

        // The export sheet: priced, with the write's error, and after the export started.
        QWidget sheets;
        sheets.setAutoFillBackground(true);
        auto *sheetRow = new QHBoxLayout(&sheets);
        sheetRow->setAlignment(Qt::AlignTop);
        sheetRow->setSpacing(16);
        ExportSheetController pricedExport(*f.model, film());
        sheetRow->addWidget(new StoryboardExportSheet(pricedExport), 0, Qt::AlignTop);
        ExportSheetController failedExport(*f.model, film());
        auto *failedSheet = new StoryboardExportSheet(failedExport);
        sheetRow->addWidget(failedSheet, 0, Qt::AlignTop);
        ExportSheetController doneExport(*f.model, film());
        auto *doneSheet = new StoryboardExportSheet(doneExport);
        sheetRow->addWidget(doneSheet, 0, Qt::AlignTop);
        sheets.show();
        // The first sheet is not kept in a variable, so its readiness is read from its controller;
        // the other two are asked through the buttons that are clicked next.
        ASSERT_TRUE(waitUntil([&] {
            return failedSheet->exportButton()->isEnabled() && doneSheet->exportButton()->isEnabled()
                && pricedExport.canExport();
        }));
        // The sheets share one fixture, so this reply would fail any export. The error must be
        // visible before the text is cleared, and the text must be cleared before the third sheet
        // exports, or the two would end up in the wrong states.
        f.loudnessReply = QStringLiteral("The film's settings could not be saved: the service is busy.");
        failedSheet->exportButton()->click();
        ASSERT_TRUE(waitUntil([&] { return failedSheet->errorLabel()->isVisible(); }));
        f.loudnessReply.clear();
        doneSheet->exportButton()->click();
        ASSERT_TRUE(waitUntil([&] { return doneSheet->startedNotice()->isVisible(); }));
        settleViews();
        EXPECT_FALSE(saveUiScreenshot(sheets, QStringLiteral("StoryboardExportSheet.") + pictureScheme(scheme)).isEmpty());
    }
    // The loop ends on light; the shared appearance is put back for whatever runs next in this
    // process.
    Appearance::instance().setColorScheme(ColorScheme::dark);
}

// A batch the service prices as variable is asked as such and sends its admission as the expected cost; its answer
// lost, the compact tile says Check again on itself (drawn in full, its name too), and so does a tile made again over
// the same saved work (the program started again), without a new price or question: Check again sends the held call.
TEST(StoryboardBatchButtonView, AVariableBatchIsAskedAsSuchAndAHeldOneSaysCheckAgainOnItsTileAfterARelaunchToo)
{
    darkPaidViews();
    PaidWorkspaceFixture f;
    // The hook is static and so holds for paid actions beyond this button. With it answering true,
    // the confirmed request carries expected_cost; the empty function at the end of the test takes
    // it back.
    ScenePaidAction::setAcceptsExpectedCost([] { return true; });
    // The admission of 40 becomes the lower figure of the question and the high of 120, given here
    // as a string, the upper one: from 40 cr, up to 120 cr. The request then sends 40, not 120, as
    // its expected cost.
    f.quotes[QStringLiteral("generate_all")] = QStringLiteral(
        R"({"confirm_required": true, "variable_cost": true, "estimated_admission_credits": 40, "typical_high_credits": "120"})");
    // An answer that is no turn: the service may have taken the batch.
    f.runReplies = {QStringLiteral("{}")};
    auto button = std::make_unique<StoryboardBatchButton>(*f.model, batchSetup(true));
    button->show();
    QTest::mouseClick(button.get(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button->confirmationDialog() != nullptr; }));
    const QString variable = QStringLiteral("Confirm · from 40 cr, up to 120 cr");
    ASSERT_NE(button->dialogButton(variable), nullptr);
    button->dialogButton(variable)->click();
    ASSERT_TRUE(waitUntil([&] { return button->controller().operation().lost(); }));
    // Asks the fixture anew at each call, so the same helper gives one request here and two after
    // Check again.
    const auto confirmed = [&] { return f.requests("generate_all", true); };
    ASSERT_EQ(confirmed().size(), 1u);
    EXPECT_EQ(confirmed()[0]["expected_cost"], JSONValue(40));
    EXPECT_FALSE(button->isCompact());
    EXPECT_EQ(button->priceText(), QStringLiteral("· Check again"));
    EXPECT_EQ(button->accessibleName(), kTitle + QStringLiteral(" · Check again"));
    EXPECT_EQ(button->sizeHint().height(), StoryboardBatchButton::kFullHeight);
    EXPECT_TRUE(f.loads.empty()) << "the film is not read as if the batch had ended";
    // The first button and its controller are destroyed while the fixture stays, so the next
    // button can know of the held batch only from what was saved outside the view.
    button.reset();

    StoryboardBatchButton again(*f.model, batchSetup(true));
    again.show();
    // No click comes before this: showing the tile is enough for it to find the held work. The
    // single quote counted below is still the first button's.
    ASSERT_TRUE(waitUntil([&] { return again.controller().operation().lost(); }));
    EXPECT_EQ(again.accessibleName(), kTitle + QStringLiteral(" · Check again"));
    EXPECT_FALSE(again.isCompact());
    EXPECT_EQ(f.requests("generate_all", false).size(), 1u) << "no new price";
    QTest::mouseClick(&again, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return again.controller().operation().complete(); }));
    EXPECT_EQ(again.confirmationDialog(), nullptr) << "nothing new to confirm";
    ASSERT_EQ(confirmed().size(), 2u);
    EXPECT_EQ(confirmed()[1], confirmed()[0]) << "sent as it was";
    // With the work complete there is nothing left to say on the tile, so it shrinks back and
    // drops Check again from its accessible name.
    EXPECT_TRUE(again.isCompact());
    EXPECT_EQ(again.accessibleName(), kTitle);
    ScenePaidAction::setAcceptsExpectedCost({});
}
