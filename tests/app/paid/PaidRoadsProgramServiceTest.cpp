// Every paid road of the program pressed through its own widgets, from the root view of the program as main()
// starts it on the seeded stand-in, in each way a confirmed call can end: answered, refused, and lost (its answer
// dropped by the stand-in after the work was done and charged) then asked for again by Check again, by the paid
// button pressed again, or let go by "Make another". The stand-in's ledger of each road says what was charged: once
// per road and case (twice only after "Make another", none after a refusal), under the quote's operation id, the
// same operation id sent again by Check again, and the price shown the expected cost sent.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/PlansTab.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/ChatCards.h"
#include "Tessary/chat/ui/ChatThreadView.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/create/home/TrendSheet.h"
#include "Tessary/create/home/TrendSheetModel.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "tests/support/UiScreenshot.h"
#include "Tessary/create/screen/CreateHomeView.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/music/creation/MusicLyricsSheet.h"
#include "Tessary/music/tracks/MusicActionRun.h"
#include "Tessary/music/tracks/MusicActionSheet.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/storyboard/ui/production/ProductionSheets.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"
#include "Tessary/storyboard/ui/scenedetail/SceneShootSheet.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/tools/catalogue/AllToolsView.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/catalogue/EffectsFeed.h"
#include "Tessary/tools/runs/ToolRunModel.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/SeededStreet.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestCATrustingNetwork.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <memory>
#include <set>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// --- Create: the image, video and music pages

// Create on one page. `withoutOperationID`: the service's generate_image takes confirm and expected_cost but no
// op_id, and its quote names none, so a confirmed call carries none: the service cannot tell a repeat from new work.
// Its lost call is then never sent again, by a button or at launch: it stays kept, on the page and in Activity with
// the sentence that it may have been charged, "Look in My work" (which opens My work) and "Put away" in place of a
// Check again that would check nothing, and only "Make another" (a new piece, charged) sends another call; its lost
// line goes with that choice.
class CreateRoad final : public Road {
public:
    CreateRoad(AppTool page, const char *tool, bool withoutOperationID = false)
        : m_page(page), m_tool(tool), m_withoutOperationID(withoutOperationID)
    {
    }

    QLatin1String tool() const override { return m_tool; }
    void steer(QAService &qa) override
    {
        if (m_withoutOperationID)
            qa.setScenario(QJsonObject{{QStringLiteral("generateImageOpID"), false},
                {QStringLiteral("generationQuoteOpID"), false}, {QStringLiteral("generationPrice"), 12.4}});
    }
    bool sendsOperationID() const override { return !m_withoutOperationID; }
    void reach(RoadProgram &program) override { ASSERT_NE(m_controls = openCreatePage(program, m_page), nullptr); }
    void fill(RoadProgram &program) override
    {
        m_controls->promptField()->setPlainText(QStringLiteral("A lighthouse at dusk"));
        ASSERT_TRUE(priced());
        m_assetsBefore = program.model().library().assets().size();
    }
    std::optional<double> priceShown() override { return creditsShown(m_controls->createButton()->text()); }
    void press() override
    {
        m_controls->createButton()->click();
        confirmSheet();
    }
    bool answered() override
    {
        // A lost call without an operation id stays kept and offered, and nothing more is sent.
        if (m_lost && m_withoutOperationID && m_keptAfter == 0)
            return showsLost() && program->model().savedWork().confirmedCallReceipts().size() == 1u;
        const bool arrived = waitUntil([&] { return program->model().library().assets().size() > m_assetsBefore
                                   && program->model().savedWork().confirmedCallReceipts().size() <= m_keptAfter; },
            40s);
        if (!arrived || m_keptAfter == 0)
            return arrived;
        // Made another: the call set aside is no longer the page's, and its lost line went with the choice.
        return waitUntil([&] { return !m_controls->runLineLabel()->text().contains(QStringLiteral("lost on the way"))
                                   && !m_controls->checkAgainButton()->isVisible()
                                   && !m_controls->keptCallLinks()->isVisible(); }, 10s);
    }
    bool showsLost() override
    {
        m_lost = true;
        if (m_withoutOperationID) {
            // Said on the page and in Activity, with no Check again on either: where to look, and putting it away.
            return waitUntil([&] { return m_controls->runLineLabel()->text().contains(QStringLiteral("it is not sent again"))
                                       && !m_controls->checkAgainButton()->isVisible()
                                       && m_controls->keptCallLinks()->isVisible()
                                       && m_controls->keptCallLinks()->lookButton()->text() == QStringLiteral("Look in My work")
                                       && m_controls->keptCallLinks()->putAwayButton()->text() == QStringLiteral("Put away"); }, 30s)
                && offeredInActivityWithoutSending();
        }
        return waitUntil([&] { return m_controls->checkAgainButton()->isVisible() && m_controls->checkAgainButton()->isEnabled()
                                   && m_controls->runLineLabel()->text().contains(QStringLiteral("was lost on the way")); },
            30s);
    }
    bool pricedAgain() override
    {
        return priced() && program->model().savedWork().confirmedCallReceipts().empty()
            && !m_controls->checkAgainButton()->isVisible();
    }
    void checkAgain() override
    {
        if (!m_withoutOperationID)
            m_controls->checkAgainButton()->click();
    }
    void pressPaidAgain() override
    {
        if (m_withoutOperationID) {
            // The question asks to look in My work first, which is its default, or to make a new piece; it offers no
            // check. Pressed again while it is open, nothing more; cancelled, nothing.
            ASSERT_TRUE(askKeptCallQuestion());
            m_controls->createButton()->click();
            QMessageBox *question = m_controls->keptCallQuestion();
            EXPECT_EQ(question->findChild<QAbstractButton *>(QStringLiteral("CreateControls.keptCallQuestion.checkAgain")), nullptr);
            EXPECT_EQ(question->text(), QStringLiteral("A paid request may already have made this. Look in My work first?"));
            EXPECT_TRUE(question->informativeText().contains(QStringLiteral("it is not sent again")));
            ASSERT_EQ(question->defaultButton()->text(), QStringLiteral("Look in My work"));
            question->escapeButton()->click();
            return;
        }
        // A second press asks first, Check again the default. The balance read after the charge drops the price
        // and prices the page again, so the press comes when the price is on the button (again, should the drop
        // come just after it: a press without the question sends nothing).
        ASSERT_TRUE(askKeptCallQuestion());
        // Pressed again while the question is open: nothing more is asked or sent.
        m_controls->createButton()->click();
        QMessageBox *question = m_controls->keptCallQuestion();
        ASSERT_EQ(question->defaultButton()->text(), QStringLiteral("Check again"));
        question->defaultButton()->click();
    }
    // A kept call of the Create pages is sent again once the program is connected after its launch; one without an
    // operation id never is.
    bool settledAtLaunch() const override { return !m_withoutOperationID; }
    size_t confirmedCallsAfterLost() const override { return m_withoutOperationID ? 1 : 2; }
    size_t confirmedCallsAfterRelaunch() const override { return m_withoutOperationID ? 1 : 2; }
    // The kept call without an operation id stays kept, offered; only Make another adds a piece.
    bool checksKeptReceipts() const override { return !m_withoutOperationID; }
    void makeAnother() override
    {
        ASSERT_TRUE(askKeptCallQuestion());
        QAbstractButton *another = m_controls->keptCallQuestion()->findChild<QAbstractButton *>(
            QStringLiteral("CreateControls.keptCallQuestion.makeAnother"));
        ASSERT_NE(another, nullptr);
        m_keptAfter = 1;
        another->click();
        confirmSheet();
    }
    std::vector<Charge> charges() override { return keyedCharges(*program, "/__generation", "charges", "cost"); }
    void steerWithoutOperationID(QAService &qa) override
    {
        m_withoutOperationID = true;
        steer(qa);
    }
    QAbstractButton *heldCallButton() const override
    {
        if (!m_controls)
            return nullptr;
        if (m_controls->keptCallLinks()->isVisible())
            return m_controls->keptCallLinks()->lookButton();
        return m_controls->checkAgainButton()->isVisible() ? m_controls->checkAgainButton() : nullptr;
    }
    QAbstractButton *putAwayButton() const override
    {
        return m_controls && m_controls->keptCallLinks()->isVisible() ? m_controls->keptCallLinks()->putAwayButton() : nullptr;
    }
    bool showsHeldLine() const override
    {
        return m_controls && m_controls->runLineLabel()->isVisibleTo(m_controls)
            && m_controls->runLineLabel()->text().contains(QStringLiteral("lost on the way"));
    }
    // Create pressed until the kept-call question is up, and its Make another.
    void pressMakeAnother() override
    {
        ASSERT_TRUE(askKeptCallQuestion());
        QAbstractButton *another = m_controls->keptCallQuestion()->findChild<QAbstractButton *>(
            QStringLiteral("CreateControls.keptCallQuestion.makeAnother"));
        ASSERT_NE(another, nullptr);
        another->click();
    }
    QString heldLineText() const override
    {
        return m_controls && m_controls->runLineLabel()->isVisibleTo(m_controls) ? m_controls->runLineLabel()->text() : QString();
    }

private:
    // Activity lists the kept call with the sentence of a call that is not sent again; it offers no Check again, and
    // its "Look in My work" opens My work, sending nothing. The road's page is opened again afterwards.
    bool offeredInActivityWithoutSending()
    {
        const size_t sentBefore = confirmedPictures();
        ActivityView activity(program->model());
        const QList<QWidget *> cards = activity.cards(QStringLiteral("activity.keptCall"));
        if (cards.size() != 1)
            return false;
        const QList<QLabel *> texts = cards.front()->findChildren<QLabel *>();
        const bool said = std::any_of(texts.begin(), texts.end(),
            [](QLabel *label) { return label->text().contains(QStringLiteral("it is not sent again")); });
        activity.resize(900, 420);
        saveUiScreenshot(activity, QStringLiteral("Activity-keptCallNeverSentAgain"));
        saveUiScreenshot(*m_controls, QStringLiteral("CreateControls-keptCallNeverSentAgain"));
        auto *look = cards.front()->findChild<QToolButton *>(QStringLiteral("activity.lookInMyWork"));
        if (!said || !look || cards.front()->findChild<QToolButton *>(QStringLiteral("activity.checkAgain"))
            || !cards.front()->findChild<QToolButton *>(QStringLiteral("activity.putAway")))
            return false;
        look->click();
        const bool opened = waitUntil([&] { return program->root().navigator().screen().is(AppTool::library); }, 10s);
        // Back on the page, the prompt given again.
        m_controls = openCreatePage(*program, m_page);
        if (m_controls && m_controls->promptField()->toPlainText().isEmpty())
            m_controls->promptField()->setPlainText(QStringLiteral("A lighthouse at dusk"));
        return opened && m_controls && program->model().savedWork().sendingReceiptIDs().isEmpty()
            && confirmedPictures() == sentBefore;
    }
    size_t confirmedPictures() const
    {
        size_t confirmed = 0;
        for (const QJsonObject &arguments : program->qa().toolArguments(m_tool))
            confirmed += arguments.value(QStringLiteral("confirm")) == QJsonValue(true) ? 1 : 0;
        return confirmed;
    }
    // Presses Create, priced, until the kept-call question is up (at most three presses).
    bool askKeptCallQuestion()
    {
        for (int press = 0; press < 3; ++press) {
            if (!priced())
                return false;
            m_controls->createButton()->click();
            if (waitUntil([&] { return m_controls->keptCallQuestion() != nullptr; }, 3s))
                return true;
        }
        return false;
    }
    bool priced() const
    {
        return waitUntil([&] {
            const QString title = m_controls->createButton()->text();
            return title.startsWith(QStringLiteral("Create · ")) && creditsShown(title) && m_controls->createButton()->isEnabled();
        }, 20s);
    }
    void confirmSheet()
    {
        QuoteConfirmationView *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QuoteConfirmationView *view : program->started.window().findChildren<QuoteConfirmationView *>()) {
                if (view->isVisible())
                    sheet = view;
            }
            return sheet != nullptr;
        }, 20s));
        sheet->confirm();
    }

    AppTool m_page;
    QLatin1String m_tool;
    bool m_withoutOperationID = false;
    bool m_lost = false;
    QPointer<CreateControls> m_controls;
    size_t m_assetsBefore = 0;
    size_t m_keptAfter = 0;
};

// --- A tool's and an effect's run sheet

// Upscale from All tools, its picture uploaded.
class ToolRunRoad final : public ToolSheetRoad {
public:
    QLatin1String tool() const override { return QLatin1String("run_tool"); }
    void reach(RoadProgram &program) override
    {
        program.root().navigator().open(AppTool::tools);
        auto *view = qobject_cast<AllToolsView *>(program.root().detail());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !view->catalogueTiles().empty(); }, 20s));
        for (AllToolsTile *tile : view->catalogueTiles()) {
            if (tile->title() == u"Upscale")
                tile->click();
        }
        ASSERT_TRUE(waitUntil([&] { return (m_sheet = program.shownSheet<ToolRunSheet>()) != nullptr; }));
    }
    void fill(RoadProgram &) override
    {
        run(m_sheet->chooseMedia(QStringLiteral("image_url")));
        ASSERT_TRUE(waitUntil([&] { return m_sheet->runButton()->isEnabled(); }, 20s)) << m_sheet->runButton()->text().toStdString();
    }
};

// A paid effect from the image page's effects feed.
class EffectRunRoad final : public ToolSheetRoad {
public:
    QLatin1String tool() const override { return QLatin1String("run_effect"); }
    void reach(RoadProgram &program) override
    {
        program.root().navigator().open(AppTool::image);
        auto *screen = qobject_cast<CreateHomeView *>(program.root().detail());
        ASSERT_NE(screen, nullptr);
        auto *feed = screen->currentPage()->findChild<EffectsFeed *>();
        ASSERT_NE(feed, nullptr);
        ASSERT_TRUE(waitUntil([&] { return feed->cards().size() >= 5u; }, 20s));
        const std::vector<CatalogEffect> &effects = CatalogueService::of(program.model())->effects();
        const auto chosen = std::find_if(effects.begin(), effects.end(), [](const CatalogEffect &each) { return each.slug == u"effect-3"; });
        ASSERT_NE(chosen, effects.end());
        for (QToolButton *card : feed->cards()) {
            if (card->accessibleName() == chosen->name)
                card->click();
        }
        ASSERT_TRUE(waitUntil([&] { return (m_sheet = program.shownSheet<ToolRunSheet>()) != nullptr; }));
    }
    void fill(RoadProgram &) override
    {
        ASSERT_TRUE(waitUntil([&] { return m_sheet->runButton()->isEnabled(); }, 20s)) << m_sheet->runButton()->text().toStdString();
    }
};

// --- A trend: two pictures of My work at 720p, the rights box ticked

class TrendRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("run_trend"); }
    void steer(QAService &qa) override
    {
        (void)qa.controlRequest("POST", QStringLiteral("/__catalogue"), R"({"runningPolls":0})");
    }
    void reach(RoadProgram &program) override
    {
        CatalogueService *catalogue = CatalogueService::of(program.model());
        run(catalogue->loadTrends());
        ASSERT_TRUE(waitUntil([&] { return catalogue->trends().size() == 2; }, 20s));
        catalogue->setShowingTrend(QStringLiteral("hug"));
        ASSERT_TRUE(waitUntil([&] { return (m_sheet = program.shownSheet<TrendSheet>()) != nullptr; }));
    }
    void leave(RoadProgram &program) override
    {
        CatalogueService::of(program.model())->setShowingTrend(std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return program.shownSheet<TrendSheet>() == nullptr; }, 10s));
    }
    bool leavesItsView() const override { return true; }
    void fill(RoadProgram &) override
    {
        for (int slot = 0; slot < 2; ++slot) {
            GeneratedAsset picture;
            picture.kind = MediaKind::image;
            picture.sourceURL = QUrl(QStringLiteral("https://media.vemaris.com/photo-%1.png").arg(slot));
            run(m_sheet->sheetModel()->pickFromMyWork(picture, slot));
        }
        m_sheet->qualityChips()[1]->click();
        m_sheet->rightsBox()->click();
        ASSERT_TRUE(pricedAgain());
    }
    std::optional<double> priceShown() override { return creditsShown(m_sheet->startButton()->text()); }
    void press() override { m_sheet->startButton()->click(); }
    bool answered() override
    {
        return waitUntil([&] { return m_sheet->sheetModel()->result().has_value(); }, 40s) && m_sheet->doneBlock()->isVisible();
    }
    bool showsLost() override
    {
        return waitUntil([&] { return m_sheet->sheetModel()->lost() && !m_sheet->sheetModel()->running(); }, 30s)
            && m_sheet->failureLabel()->text() == paidCallLostText() && m_sheet->startButton()->text() == QStringLiteral("Check again")
            && m_sheet->makeAnotherButton()->isVisible();
    }
    bool pricedAgain() override
    {
        return waitUntil([&] { return m_sheet->startButton()->isEnabled() && creditsShown(m_sheet->startButton()->text())
                                   && !m_sheet->sheetModel()->lost(); }, 20s);
    }
    void checkAgain() override { m_sheet->startButton()->click(); }
    void pressPaidAgain() override
    {
        m_sheet->startButton()->click();
        m_sheet->startButton()->click();
    }
    void makeAnother() override
    {
        m_sheet->makeAnotherButton()->click();
        ASSERT_TRUE(pricedAgain());
        m_sheet->startButton()->click();
    }
    std::vector<Charge> charges() override { return catalogueCharges(*program); }
    void steerWithoutOperationID(QAService &qa) override
    {
        (void)qa.controlRequest("POST", QStringLiteral("/__catalogue"), R"({"opIDInSchema":false,"quoteOpID":false})");
    }
    QAbstractButton *heldCallButton() const override
    {
        return m_sheet && m_sheet->sheetModel()->lost() ? m_sheet->startButton() : nullptr;
    }
    QAbstractButton *putAwayButton() const override
    {
        return m_sheet && m_sheet->putAwayButton()->isVisible() ? m_sheet->putAwayButton() : nullptr;
    }
    bool showsHeldLine() const override
    {
        return m_sheet && m_sheet->failureLabel()->isVisible()
            && m_sheet->failureLabel()->text().contains(QStringLiteral("lost on the way"));
    }

private:
    QPointer<TrendSheet> m_sheet;
};

// --- Music: a track action and lyrics

// The music ledger's charges of one kind: "charges" (track actions) or "paidStarts" (voices and lyrics).
std::vector<Charge> musicCharges(RoadProgram &program, const char *kind)
{
    return keyedCharges(program, "/__music", kind, "credits");
}

// An extension of the seeded song in its action sheet: Extend prices it, Confirm starts it; at the service's price,
// or at `price` (one with a fraction: shown, asked and sent as it is).
class MusicActionRoad final : public Road {
public:
    explicit MusicActionRoad(std::optional<double> price = std::nullopt) : m_price(price) {}
    QLatin1String tool() const override { return QLatin1String("music_action"); }
    void steer(QAService &qa) override
    {
        qa.setScenario({{QStringLiteral("musicPendingPolls"), 1}});
        if (m_price)
            (void)qa.controlRequest("POST", QStringLiteral("/__music"),
                QJsonDocument(QJsonObject{{"prices", QJsonObject{{"extend", *m_price}}}}).toJson());
    }
    void reach(RoadProgram &program) override
    {
        MusicOperations *music = MusicOperations::of(program.model());
        ASSERT_NE(music, nullptr);
        ASSERT_TRUE(waitUntil([&] { return music->musicActionTool().has_value(); }, 20s));
        run(ProviderConnections::of(program.model())->refreshRemoteLibrary());
        std::optional<GeneratedAsset> song;
        ASSERT_TRUE(waitUntil([&] {
            for (const GeneratedAsset &track : music->audioAssets()) {
                if (track.remoteID == u"gen-seed-8")
                    song = track;
            }
            return song.has_value();
        }, 20s));
        music->setShowingAction(MusicOperations::ShowingAction{*song, MusicTrackAction::extend, music->audioAssets()});
        ASSERT_TRUE(waitUntil([&] { return (m_sheet = program.shownSheet<MusicActionSheet>()) != nullptr; }));
    }
    void leave(RoadProgram &program) override
    {
        MusicOperations::of(program.model())->setShowingAction(std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return program.shownSheet<MusicActionSheet>() == nullptr; }, 10s));
    }
    bool leavesItsView() const override { return true; }
    void fill(RoadProgram &) override
    {
        MusicActionFormValues values;
        values.prompt = QStringLiteral("A longer ending with the fiddle");
        m_sheet->setValues(values);
        ASSERT_NO_FATAL_FAILURE(priceIt());
    }
    std::optional<double> priceShown() override { return creditsShown(m_sheet->confirmButton()->text()); }
    void press() override
    {
        if (m_price)
            EXPECT_EQ(creditsShown(m_sheet->confirmButton()->text()), m_price) << m_sheet->confirmButton()->text().toStdString();
        m_sheet->confirmButton()->click();
    }
    bool answered() override
    {
        return waitUntil([&] { return stage() == MusicActionRun::Stage::Case::newTrack; }, 40s);
    }
    bool showsLost() override
    {
        return waitUntil([&] { return stage() == MusicActionRun::Stage::Case::lost; }, 30s)
            && m_sheet->run()->stage().text == paidCallLostText() && m_sheet->confirmButton()->isVisible()
            && m_sheet->confirmButton()->text() == QStringLiteral("Check again") && m_sheet->changeButton()->isVisible();
    }
    bool pricedAgain() override
    {
        // Refused: the sheet is back at its form, priced again by its price button.
        if (!waitUntil([&] { return stage() == MusicActionRun::Stage::Case::failed && m_sheet->priceButton()->isEnabled(); }, 20s))
            return false;
        m_sheet->priceButton()->click();
        return waitUntil([&] { return stage() == MusicActionRun::Stage::Case::quoted; }, 20s);
    }
    void checkAgain() override { m_sheet->confirmButton()->click(); }
    void pressPaidAgain() override
    {
        m_sheet->confirmButton()->click();
        m_sheet->confirmButton()->click();
    }
    void makeAnother() override
    {
        m_sheet->changeButton()->click();
        ASSERT_NO_FATAL_FAILURE(priceIt());
        m_sheet->confirmButton()->click();
    }
    std::vector<Charge> charges() override { return musicCharges(*program, "charges"); }
    void steerWithoutOperationID(QAService &qa) override { qa.setScenario({{QStringLiteral("musicQuoteOpID"), false}}); }
    QAbstractButton *heldCallButton() const override
    {
        return m_sheet && stage() == MusicActionRun::Stage::Case::lost ? m_sheet->confirmButton() : nullptr;
    }
    QAbstractButton *putAwayButton() const override
    {
        return m_sheet && m_sheet->putAwayButton()->isVisible() ? m_sheet->putAwayButton() : nullptr;
    }
    bool showsHeldLine() const override
    {
        return m_sheet && stage() == MusicActionRun::Stage::Case::lost
            && m_sheet->run()->stage().text.contains(QStringLiteral("lost on the way"));
    }

private:
    MusicActionRun::Stage::Case stage() const { return m_sheet->run()->stage().which; }
    void priceIt()
    {
        ASSERT_TRUE(waitUntil([&] { return m_sheet->priceButton()->isVisible() && m_sheet->priceButton()->isEnabled(); }, 10s));
        m_sheet->priceButton()->click();
        ASSERT_TRUE(waitUntil([&] { return stage() == MusicActionRun::Stage::Case::quoted; }, 20s))
            << m_sheet->run()->stage().text.toStdString();
    }

    std::optional<double> m_price;
    QPointer<MusicActionSheet> m_sheet;
};

// The lyrics sheet: its button prices the idea, then confirms; at the service's price or at `price`.
class LyricsRoad final : public Road {
public:
    explicit LyricsRoad(std::optional<double> price = std::nullopt) : m_price(price) {}
    QLatin1String tool() const override { return QLatin1String("music_lyrics"); }
    void steer(QAService &qa) override
    {
        if (m_price)
            (void)qa.controlRequest("POST", QStringLiteral("/__music"),
                QJsonDocument(QJsonObject{{"startPrices", QJsonObject{{"lyrics", *m_price}}}}).toJson());
    }
    void reach(RoadProgram &program) override
    {
        MusicOperations *music = MusicOperations::of(program.model());
        ASSERT_TRUE(waitUntil([&] { return music->serviceHasTool(QStringLiteral("music_lyrics")); }, 20s));
        music->setShowingLyrics(true);
        ASSERT_TRUE(waitUntil([&] { return (m_sheet = program.shownSheet<MusicLyricsSheet>()) != nullptr; }));
    }
    void leave(RoadProgram &program) override
    {
        MusicOperations::of(program.model())->setShowingLyrics(false);
        ASSERT_TRUE(waitUntil([&] { return program.shownSheet<MusicLyricsSheet>() == nullptr; }, 10s));
    }
    bool leavesItsView() const override { return true; }
    void fill(RoadProgram &) override
    {
        m_sheet->ideaField()->setPlainText(QStringLiteral("The harbour at night"));
        ASSERT_TRUE(m_sheet->actionButton()->isEnabled());
        m_sheet->actionButton()->click();
        ASSERT_TRUE(waitUntil([&] { return stage() == MusicLyricsRun::Stage::Case::quoted; }, 20s));
    }
    std::optional<double> priceShown() override
    {
        if (m_price)
            EXPECT_EQ(creditsShown(m_sheet->actionButton()->text()), m_price) << m_sheet->actionButton()->text().toStdString();
        return creditsShown(m_sheet->actionButton()->text());
    }
    void press() override { m_sheet->actionButton()->click(); }
    bool answered() override { return waitUntil([&] { return stage() == MusicLyricsRun::Stage::Case::ready; }, 30s); }
    bool showsLost() override
    {
        return waitUntil([&] { return stage() == MusicLyricsRun::Stage::Case::lost; }, 30s)
            && run()->stage().text == paidCallLostText() && m_sheet->actionButton()->text() == QStringLiteral("Check again");
    }
    bool pricedAgain() override
    {
        if (!waitUntil([&] { return stage() == MusicLyricsRun::Stage::Case::failed && m_sheet->actionButton()->isEnabled(); }, 20s))
            return false;
        m_sheet->actionButton()->click();
        return waitUntil([&] { return stage() == MusicLyricsRun::Stage::Case::quoted; }, 20s);
    }
    void checkAgain() override { m_sheet->actionButton()->click(); }
    void pressPaidAgain() override
    {
        m_sheet->actionButton()->click();
        m_sheet->actionButton()->click();
    }
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    std::vector<Charge> charges() override { return musicCharges(*program, "paidStarts"); }
    void steerWithoutOperationID(QAService &qa) override { qa.setScenario({{QStringLiteral("musicQuoteOpID"), false}}); }
    QAbstractButton *heldCallButton() const override
    {
        return m_sheet && stage() == MusicLyricsRun::Stage::Case::lost ? m_sheet->actionButton() : nullptr;
    }
    QAbstractButton *putAwayButton() const override
    {
        return m_sheet && m_sheet->putAwayButton()->isVisible() ? m_sheet->putAwayButton() : nullptr;
    }
    bool showsHeldLine() const override
    {
        return m_sheet && stage() == MusicLyricsRun::Stage::Case::lost
            && run()->stage().text.contains(QStringLiteral("lost on the way"));
    }

private:
    MusicLyricsRun *run() const { return MusicOperations::of(program->model())->lyricsRun(); }
    MusicLyricsRun::Stage::Case stage() const { return run()->stage().which; }

    std::optional<double> m_price;
    QPointer<MusicLyricsSheet> m_sheet;
};

// --- The scene shoot sheet: "Shoot anyway" over the seeded film's first scene

class SceneShootRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("start_scene_generation"); }
    // The stand-in's clip costs 12.5: the sheet shows, confirms and sends 12.5, and is charged the 12.5.
    void reach(RoadProgram &program) override
    {
        m_production = openStreet(program.started);
        ASSERT_NE(m_production, nullptr);
        const StoryboardScene scene = StoryboardProjects::of(program.model())->storyboardScenes().front();
        m_production->state().editSheets([&](ProductionState::Sheets &sheets) {
            sheets.shootSheet = ShootRequest{scene, ShootRequest::Mode::force};
        });
        ASSERT_TRUE(waitUntil([&] {
            m_sheet = shootSheet();
            return !m_sheet.isNull();
        }));
    }
    void fill(RoadProgram &) override
    {
        ASSERT_TRUE(priced()) << m_sheet->failureLabel()->text().toStdString();
    }
    std::optional<double> priceShown() override { return creditsShown(m_sheet->confirmButton()->text()); }
    void press() override { m_sheet->confirmButton()->click(); }
    bool answered() override { return waitUntil([&] { return shootSheet() == nullptr; }, 30s); }
    bool showsLost() override
    {
        return waitUntil([&] { return m_sheet->model().lost() && !m_sheet->model().running(); }, 30s)
            && m_sheet->failureLabel()->text() == paidCallLostText() && m_sheet->confirmButton()->text() == QStringLiteral("Check again")
            && m_sheet->priceButton()->isVisible();
    }
    bool pricedAgain() override
    {
        if (!waitUntil([&] { return !m_sheet->model().running() && !m_sheet->model().lost() && m_sheet->priceButton()->isEnabled(); }, 20s))
            return false;
        m_sheet->priceButton()->click();
        return priced();
    }
    void checkAgain() override { m_sheet->confirmButton()->click(); }
    void pressPaidAgain() override
    {
        m_sheet->confirmButton()->click();
        m_sheet->confirmButton()->click();
    }
    void makeAnother() override
    {
        m_sheet->priceButton()->click();
        ASSERT_TRUE(priced());
        m_sheet->confirmButton()->click();
    }
    std::vector<Charge> charges() override { return listedCharges(*program, "/__scene-starts", "starts", "charged"); }
    QAbstractButton *heldCallButton() const override
    {
        return m_sheet && m_sheet->model().lost() ? m_sheet->confirmButton() : nullptr;
    }

private:
    SceneShootSheet *shootSheet() const
    {
        SheetDialog *dialog = m_production->sheets().sheet(ProductionSheet::shoot);
        return dialog ? dialog->findChild<SceneShootSheet *>() : nullptr;
    }
    bool priced() const
    {
        return waitUntil([&] { return m_sheet->confirmButton()->isVisible() && m_sheet->confirmButton()->isEnabled()
                                   && creditsShown(m_sheet->confirmButton()->text()); }, 30s);
    }

    StoryboardProductionView *m_production = nullptr;
    QPointer<SceneShootSheet> m_sheet;
};

// --- The general chat: a proposal card's Create in the seeded proposal chat

class GeneralChatRoad final : public Road {
    using GeneralChatController = GeneralChat::GeneralChatController;
    using GeneralChatView = GeneralChat::GeneralChatView;
    using ProposalCard = GeneralChat::ProposalCard;

public:
    // The proposal at its seeded prices, or every engine and shape of it at `price`.
    explicit GeneralChatRoad(std::optional<double> price = std::nullopt) : m_price(price) {}
    QLatin1String tool() const override { return QLatin1String("chat_run_proposal"); }
    void steer(QAService &qa) override
    {
        const QJsonValue proposal = m_price ? QJsonValue(QJsonObject{{"price", *m_price}}) : QJsonValue(true);
        (void)qa.controlRequest("POST", QStringLiteral("/__generalchat"),
            QJsonDocument(QJsonObject{{"proposalChat", proposal}}).toJson());
    }
    void reach(RoadProgram &program) override
    {
        program.root().navigator().open(AppTool::chat);
        m_chat = GeneralChatController::of(program.model());
        ASSERT_NE(m_chat, nullptr);
        ASSERT_TRUE(waitUntil([&] { return m_chat->loadedChats() && m_chat->selected() && !m_chat->loadingThread(); }, 30s));
        const auto listed = std::find_if(m_chat->chats().begin(), m_chat->chats().end(),
            [](const GeneralChat::Summary &each) { return each.id == u"chat-proposal"; });
        ASSERT_NE(listed, m_chat->chats().end());
        m_chat->requestOpen(*listed);
        // Four messages; a fifth (the picture) once the proposal ran.
        ASSERT_TRUE(waitUntil([&] { return !m_chat->loadingThread() && m_chat->messages().size() >= 4; }, 30s));
        m_view = program.root().detail()->findChild<GeneralChatView *>();
        ASSERT_NE(m_view, nullptr);
        ASSERT_TRUE(waitUntil([&] { return card() != nullptr; }, 10s));
    }
    void fill(RoadProgram &) override { ASSERT_TRUE(pricedAgain()); }
    std::optional<double> priceShown() override { return creditsShown(card()->createButton()->text()); }
    void press() override
    {
        const std::optional<double> label = creditsShown(card()->createButton()->text());
        if (m_price)
            EXPECT_EQ(label, m_price) << card()->createButton()->text().toStdString();
        card()->createButton()->click();
        // Without a balance that makes the price small, the price question asks first.
        ASSERT_TRUE(waitUntil([&] { return m_chat->askingProposal().has_value() || m_chat->runningProposal(kMessage); }, 10s));
        if (!m_chat->askingProposal())
            return;
        // The question names the figure of the card's button.
        QLabel *title = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            title = program->started.window().findChild<QLabel *>(QStringLiteral("chat.proposalQuestion.title"));
            return title && title->isVisible();
        }, 10s));
        EXPECT_EQ(creditsShown(title->text()), label) << title->text().toStdString();
        QAbstractButton *confirm = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            confirm = program->started.window().findChild<QAbstractButton *>(QStringLiteral("chat.proposalQuestion.create"));
            return confirm && confirm->isVisible();
        }, 10s));
        confirm->click();
    }
    bool answered() override
    {
        return waitUntil([&] {
            const auto found = std::find_if(m_chat->messages().begin(), m_chat->messages().end(),
                [](const GeneralChat::Message &each) { return each.id == kMessage; });
            return found != m_chat->messages().end() && found->proposal && found->proposal->isSettled();
        }, 30s);
    }
    // The lost line with Check again on the card; or, where the thread was read again after the lost answer (the
    // window came forward as the question closed), the run already settled by that read: the proposal shows run,
    // nothing is held or offered. Which comes first is not the person's to choose: the case asserts what holds
    // either way.
    bool showsLost() override
    {
        if (!waitUntil([&] { return (m_chat->hasUnansweredRun(kMessage) && !m_chat->runningProposal(kMessage) && card()
                                        && card()->failureLabel()->isVisible()) || settledByTheThread(); }, 30s))
            return false;
        if (!m_chat->hasUnansweredRun(kMessage))
            return true;
        return card()->failureLabel()->text() == paidCallLostText() && card()->createButton()->text() == QStringLiteral("Check again")
            && card()->createButton()->isEnabled();
    }
    bool pricedAgain() override
    {
        return waitUntil([&] { return card() && !m_chat->runningProposal(kMessage) && !m_chat->hasUnansweredRun(kMessage)
                                   && card()->createButton()->isEnabled() && creditsShown(card()->createButton()->text()); }, 20s);
    }
    // Check again while the run is held; nothing once a read of the thread settled it.
    void checkAgain() override { m_checkedAgain = pressCheckAgain() || m_checkedAgain; }
    void pressPaidAgain() override
    {
        if (!pressCheckAgain())
            return;
        m_checkedAgain = true;
        card()->createButton()->click();
    }
    // Check again sent the run once more (under its op id) only where it was pressed over the held run.
    size_t confirmedCallsAfterLost() const override { return m_checkedAgain ? 2 : 1; }
    bool settledByItsOwnRead() const override { return true; }
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    // The thread read after the launch shows the proposal run by the service: the kept run is settled by that read,
    // nothing is sent again.
    bool settledAtLaunch() const override { return true; }
    size_t confirmedCallsAfterRelaunch() const override { return 1; }
    std::vector<Charge> charges() override { return listedCharges(*program, "/__generalchat", "runs", "expected_cost"); }

private:
    static constexpr QLatin1String kMessage{"cp-m2"};
    std::optional<double> m_price;
    bool m_checkedAgain = false;
    ProposalCard *card() const
    {
        QWidget *row = m_view ? m_view->threadView()->row(QString(kMessage)) : nullptr;
        return row ? row->findChild<ProposalCard *>() : nullptr;
    }
    bool settledByTheThread() const
    {
        const auto found = std::find_if(m_chat->messages().begin(), m_chat->messages().end(),
            [](const GeneralChat::Message &each) { return each.id == kMessage; });
        return !m_chat->hasUnansweredRun(kMessage) && !m_chat->runningProposal(kMessage) && found != m_chat->messages().end()
            && found->proposal && found->proposal->isSettled() && program->model().savedWork().confirmedCallReceipts().empty();
    }
    // Check again pressed, while the card offers it.
    bool pressCheckAgain()
    {
        if (!card() || card()->createButton()->text() != QStringLiteral("Check again"))
            return false;
        card()->createButton()->click();
        return true;
    }

    GeneralChatController *m_chat = nullptr;
    GeneralChatView *m_view = nullptr;
};

// --- The plan change: "Upgrade now" on the plans sheet, confirmed in its question. It has no operation id and no
// expected cost on the wire: a lost answer is settled by reading the account, never by sending the change again.

class PlanChangeRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("buy_subscription"); }
    void steer(QAService &qa) override
    {
        (void)qa.controlRequest("POST", QStringLiteral("/__purchases"), R"({"activePlan":"basic","subscriptionOutcome":"confirm"})");
    }
    void reach(RoadProgram &program) override
    {
        ASSERT_NE(m_sheet = openPlansSheet(program), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !m_sheet->purchase().checking(); }, 20s));
    }
    void fill(RoadProgram &) override { ASSERT_TRUE(pricedAgain()); }
    // The price is the plan's amount in money, shown on its card; nothing of it is sent.
    std::optional<double> priceShown() override { return std::nullopt; }
    bool sendsExpectedCost() const override { return false; }
    bool sendsOperationID() const override { return false; }
    void press() override
    {
        proButton()->click();
        QMessageBox *question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = m_sheet->changeConfirmation()) != nullptr; }, 10s));
        for (QAbstractButton *button : question->buttons()) {
            if (question->buttonRole(button) == QMessageBox::AcceptRole)
                button->click();
        }
    }
    bool answered() override
    {
        const PlanPurchase &purchase = m_sheet->purchase();
        // The change's success, or the account read showing the new plan in force.
        return waitUntil([&] { return !purchase.working() && !purchase.checking()
                                   && (purchase.done() || (purchase.offer() && purchase.offer()->currentPlanKey == u"pro")); }, 30s);
    }
    // Lost: the sheet reads the account, which shows the new plan in force; the old offer is not pressable again.
    bool showsLost() override { return answered() && !proButton()->isEnabled(); }
    bool pricedAgain() override
    {
        return waitUntil([&] { return !m_sheet->purchase().working() && !m_sheet->purchase().checking() && proButton()
                                   && proButton()->isEnabled(); }, 20s);
    }
    // Nothing is held to ask for again: the read settled it.
    void checkAgain() override {}
    void pressPaidAgain() override
    {
        proButton()->click();
        proButton()->click();
    }
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    size_t confirmedCallsAfterLost() const override { return 1; }
    bool keepsReceiptWhenLost() const override { return false; }
    bool settledAtLaunch() const override { return true; }
    size_t confirmedCallsAfterRelaunch() const override { return 1; }
    std::vector<Charge> charges() override
    {
        const int applied = program->shown("/__purchases").value(QStringLiteral("changesApplied")).toInt();
        return std::vector<Charge>(size_t(std::max(applied, 0)));
    }

private:
    TessaryButton *proButton() const
    {
        for (const auto &row : m_sheet->plansTab()->planRows()) {
            if (row.planID == u"pro")
                return row.button;
        }
        return nullptr;
    }

    PlansSheet *m_sheet = nullptr;
};

const std::vector<RoadRow> &roads()
{
    static const std::vector<RoadRow> rows{
        {"Create image", [] { return std::make_unique<CreateRoad>(AppTool::image, "generate_image"); }},
        {"Create video", [] { return std::make_unique<CreateRoad>(AppTool::video, "generate_video"); }},
        {"Create music", [] { return std::make_unique<CreateRoad>(AppTool::music, "generate_music"); }},
        {"Create image, its tool without an op id", [] { return std::make_unique<CreateRoad>(AppTool::image, "generate_image", true); }},
        {"a tool run", [] { return std::make_unique<ToolRunRoad>(); }},
        {"an effect run", [] { return std::make_unique<EffectRunRoad>(); }},
        {"a trend", [] { return std::make_unique<TrendRoad>(); }},
        {"a music action", [] { return std::make_unique<MusicActionRoad>(); }},
        {"a music action at 12.4", [] { return std::make_unique<MusicActionRoad>(12.4); }},
        {"lyrics", [] { return std::make_unique<LyricsRoad>(); }},
        {"lyrics at 12.4", [] { return std::make_unique<LyricsRoad>(12.4); }},
        {"the scene shoot sheet", [] { return std::make_unique<SceneShootRoad>(); }},
        {"a general chat paid send", [] { return std::make_unique<GeneralChatRoad>(); }},
        {"a general chat paid send at 12.5", [] { return std::make_unique<GeneralChatRoad>(12.5); }},
        {"a plan change", [] { return std::make_unique<PlanChangeRoad>(); }},
    };
    return rows;
}

} // namespace

TESSARY_PAID_ROADS_TABLE(PaidRoadsProgramService, roads);

const RoadRow &tessary::test::sceneShootRoadOfTheFirstTable()
{
    static const RoadRow row{"the scene shoot sheet", [] { return std::make_unique<SceneShootRoad>(); }};
    return row;
}

const std::vector<RoadRow> &tessary::test::heldButtonRoadsOfTheFirstTable()
{
    static const std::vector<RoadRow> rows{
        {"the Create image page", [] { return std::make_unique<CreateRoad>(AppTool::image, "generate_image"); }},
        {"a tool's sheet", [] { return std::make_unique<ToolRunRoad>(); }},
        {"an effect's sheet", [] { return std::make_unique<EffectRunRoad>(); }},
        {"the trend sheet", [] { return std::make_unique<TrendRoad>(); }},
        {"the music action sheet", [] { return std::make_unique<MusicActionRoad>(); }},
        {"the lyrics sheet", [] { return std::make_unique<LyricsRoad>(); }},
    };
    return rows;
}

namespace {

const std::vector<RoadRow> &catalogueRoads()
{
    static const std::vector<RoadRow> rows{
        {"a tool run", [] { return std::make_unique<ToolRunRoad>(); }},
        {"an effect run", [] { return std::make_unique<EffectRunRoad>(); }},
        {"a trend", [] { return std::make_unique<TrendRoad>(); }},
    };
    return rows;
}

// One catalogue road whose confirmed run the stand-in carries out and charges, then answers as `knob` says (a
// /__catalogue counter): the road holds the call (`held` tells it is shown so), and Check again asks for it under the
// same operation id, charged once.
void runHeldAnswerCase(const RoadRow &row, const char *knob, const std::function<bool(Road &, RoadProgram &)> &held)
{
    std::unique_ptr<Road> road = row.make();
    RoadProgram program;
    road->program = &program;
    ASSERT_NO_FATAL_FAILURE(program.started.start([&](QAService &qa) { road->steer(qa); }));
    ASSERT_NO_FATAL_FAILURE(road->reach(program));
    ASSERT_NO_FATAL_FAILURE(road->fill(program));
    (void)program.qa().controlRequest("POST", QStringLiteral("/__catalogue"),
        QJsonDocument(QJsonObject{{QString::fromLatin1(knob), 1}}).toJson());
    ASSERT_NO_FATAL_FAILURE(road->press());
    ASSERT_TRUE(held(*road, program)) << "held with Check again";
    EXPECT_EQ(road->charges().size(), 1u) << "the stand-in took the run and charged it";
    road->checkAgain();
    EXPECT_TRUE(road->answered());

    const std::vector<QJsonObject> confirmed = confirmedCallsOf(program, road->tool());
    ASSERT_EQ(confirmed.size(), 2u);
    const QString opID = confirmed[0].value(QStringLiteral("op_id")).toString();
    EXPECT_FALSE(opID.isEmpty());
    EXPECT_EQ(confirmed[1].value(QStringLiteral("op_id")).toString(), opID) << "Check again sends the same operation id";
    EXPECT_EQ(confirmed[1].value(QStringLiteral("expected_cost")), confirmed[0].value(QStringLiteral("expected_cost")));
    const std::vector<Charge> charges = road->charges();
    ASSERT_EQ(charges.size(), 1u);
    EXPECT_EQ(charges[0].opID, opID);
    EXPECT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().empty(); }, 10s));
}

std::string catalogueCaseName(const testing::TestParamInfo<size_t> &info)
{
    return paidRoadCaseName(catalogueRoads()[info.param], Ending::lostThenCheckAgain);
}

} // namespace

// The service carried the run out and charged it, then answered with neither a result, a ticket nor a job: the road
// holds it as lost (never as a refusal that prices anew), and Check again asks for it under the same operation id.
class PaidRoadsUnreadableAnswer : public testing::TestWithParam<size_t> {};

TEST_P(PaidRoadsUnreadableAnswer, IsHeldAndCheckAgainSendsTheSameOperationIDChargedOnce)
{
    const RoadRow &row = catalogueRoads()[GetParam()];
    SCOPED_TRACE(row.name);
    runHeldAnswerCase(row, "blankRunAnswers", [](Road &road, RoadProgram &) { return road.showsLost(); });
}

INSTANTIATE_TEST_SUITE_P(Roads, PaidRoadsUnreadableAnswer, testing::Range<size_t>(0, catalogueRoads().size()), catalogueCaseName);

// The service carried the run out and charged it, then answered naming another operation id than the one sent: no
// answer of this call, so every road that reads a confirmed answer holds it (never taken in, never priced anew), and
// Check again asks for it under the same operation id, charged once.
class PaidRoadsMisnamedAnswer : public testing::TestWithParam<size_t> {};

TEST_P(PaidRoadsMisnamedAnswer, IsHeldAndCheckAgainSendsTheSameOperationIDChargedOnce)
{
    const RoadRow &row = catalogueRoads()[GetParam()];
    SCOPED_TRACE(row.name);
    runHeldAnswerCase(row, "misnameRunAnswers", [](Road &, RoadProgram &program) {
        const SavedWork &saved = program.model().savedWork();
        return waitUntil([&] { return saved.confirmedCallReceipts().size() == 1u && saved.sendingReceiptIDs().isEmpty(); }, 30s);
    });
}

INSTANTIATE_TEST_SUITE_P(Roads, PaidRoadsMisnamedAnswer, testing::Range<size_t>(0, catalogueRoads().size()), catalogueCaseName);

// An effect refused for want of credits says so in the program's words and offers Get credits, as every paid road
// does; nothing is charged and nothing stays held.
TEST(PaidRoadsRefusal, AnEffectRefusedForCreditsReadsNotEnoughCreditsWithGetCredits)
{
    EffectRunRoad road;
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(openRoad(road, program));
    (void)program.qa().controlRequest("POST", QStringLiteral("/__billing"), R"({"balance":0})");
    road.press();
    ToolRunSheet *sheet = road.sheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->runModel().failure().has_value() && !sheet->runModel().running(); }, 30s));
    EXPECT_TRUE(sheet->runModel().failure()->message.startsWith(QStringLiteral("Not enough credits")))
        << sheet->runModel().failure()->message.toStdString();
    auto *shown = sheet->findChild<QLabel *>(QStringLiteral("ToolRunSheet.failure"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), sheet->runModel().failure()->message);
    auto *getCredits = sheet->findChild<QPushButton *>(QStringLiteral("getCredits"));
    ASSERT_NE(getCredits, nullptr);
    EXPECT_TRUE(getCredits->isVisible());
    EXPECT_FALSE(sheet->runModel().hasLostRun());
    EXPECT_TRUE(road.charges().empty());
    EXPECT_TRUE(program.model().savedWork().confirmedCallReceipts().empty());
}

const std::vector<FollowedRoad> &tessary::test::followedRoadsOfTheFirstTable()
{
    static const std::vector<FollowedRoad> roads{
        {"tool", {"a tool's sheet", [] { return std::make_unique<ToolRunRoad>(); }}},
        {"trend", {"the trend sheet", [] { return std::make_unique<TrendRoad>(); }}},
        {"music.action", {"the music action sheet", [] { return std::make_unique<MusicActionRoad>(); }}},
        {"music.lyrics", {"the lyrics sheet", [] { return std::make_unique<LyricsRoad>(); }}},
        {"scene.shoot", {"the scene shoot sheet", [] { return std::make_unique<SceneShootRoad>(); }}},
        {"chat.proposal", {"a general chat's proposal", [] { return std::make_unique<GeneralChatRoad>(); }}},
        {"plan", {"a plan change", [] { return std::make_unique<PlanChangeRoad>(); }}},
    };
    return roads;
}
