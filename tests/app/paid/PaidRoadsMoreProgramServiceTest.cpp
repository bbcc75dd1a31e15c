// More paid roads of the program in the paid roads' table (the first roads are in PaidRoadsProgramServiceTest.cpp):
// each pressed through its own widgets, from the root view of the program as main() starts it on the seeded
// stand-in, in each way a confirmed call can end, the stand-in's ledger saying what was charged.
#include "tests/app/paid/PaidRoads.h"
#include "tests/support/ListedPackages.h"

#include "Tessary/app/CommandPalette.h"
#include "Tessary/app/CommandPaletteView.h"
#include "Tessary/ui/PalettePanel.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/chat/screen/ChatSendController.h"
#include "Tessary/chat/screen/GeneralChatController.h"
#include "Tessary/chat/ui/ChatThreadView.h"
#include "Tessary/chat/ui/GeneralChatComposer.h"
#include "Tessary/chat/ui/GeneralChatView.h"
#include "Tessary/chat/ui/PendingChatBubble.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/create/screen/CreateHomeView.h"
#include "Tessary/directors/AgentRunState.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/ui/AssetViewer.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/music/tracks/MusicVoiceCreation.h"
#include "Tessary/music/tracks/MusicVoiceWork.h"
#include "Tessary/storychat/workspace/StoryChatShootAll.h"
#include "Tessary/storychat/workspace/StoryChatStatusPanel.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "Tessary/tools/runs/ToolRunModel.h"
#include "Tessary/tools/runs/ToolRunSheet.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <QTest>

#include <memory>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// --- The viewer's Upscale: a picture of the library opened from the command palette, Upscale on its rail

class MorePaidViewerUpscaleRoad final : public ToolSheetRoad {
public:
    QLatin1String tool() const override { return QLatin1String("run_tool"); }
    void reach(RoadProgram &program) override
    {
        CatalogueService *catalogue = CatalogueService::of(program.model());
        ASSERT_NE(catalogue, nullptr);
        // The rail offers Upscale once the catalogue lists the tool.
        ASSERT_TRUE(waitUntil([&] { return catalogue->catalogLoaded() && !catalogue->catalogTools().empty(); }, 20s));
        std::optional<GeneratedAsset> picture;
        ASSERT_TRUE(waitUntil([&] {
            for (const GeneratedAsset &asset : program.model().library().remoteLibraryAssets()) {
                if (asset.kind == MediaKind::image && asset.sourceURL.has_value() && !asset.title.isEmpty()) {
                    picture = asset;
                    return true;
                }
            }
            return false;
        }, 20s));
        // The palette, the picture's title (typed in whole: it may hold letters a key cannot type), Return: the
        // viewer on that picture.
        ShellRequests::of(program.model())->post(AppCommand::commandPalette);
        ASSERT_TRUE(program.root().palettePanel().isShown());
        auto *palette = qobject_cast<CommandPaletteView *>(program.root().palettePanel().palette());
        ASSERT_NE(palette, nullptr);
        palette->searchField()->setText(picture->title);
        ASSERT_TRUE(waitUntil([&] {
            return !palette->rows().empty() && palette->rows().front().kind == PaletteRow::Kind::asset
                && std::get<GeneratedAsset>(palette->rows().front().item).id == picture->id;
        })) << picture->title.toStdString();
        QTest::keyClick(palette->searchField(), Qt::Key_Return);
        AssetViewer *viewer = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (viewer = program.shownSheet<AssetViewer>()) != nullptr; }));
        TessaryButton *upscale = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            upscale = viewer->railButton(QStringLiteral("upscale"));
            return upscale && upscale->isVisible() && upscale->isEnabled();
        }, 20s));
        upscale->click();
        ASSERT_TRUE(waitUntil([&] { return (m_sheet = program.shownSheet<ToolRunSheet>()) != nullptr; }));
    }
    void fill(RoadProgram &) override
    {
        // The picture's address is filled in by the viewer: nothing to upload.
        ASSERT_TRUE(waitUntil([&] { return m_sheet->runButton()->isEnabled() && creditsShown(m_sheet->runButton()->text()); }, 20s))
            << m_sheet->runButton()->text().toStdString();
    }
};

// --- The Voice page's voice-over: the catalogue's text-to-speech tool inline on the page, given a paid tariff on
// the stand-in (it lists it free)

class MorePaidVoiceOverRoad final : public ToolSheetRoad {
public:
    QLatin1String tool() const override { return QLatin1String("run_tool"); }
    void steer(QAService &qa) override
    {
        (void)qa.controlRequest("POST", QStringLiteral("/__catalogue"),
            R"({"tariffs":{"text_to_speech":{"kind":"fixed","credits":6}},"prices":{"text_to_speech":6}})");
    }
    void reach(RoadProgram &program) override
    {
        program.root().navigator().open(AppTool::speech);
        ASSERT_TRUE(waitUntil([&] {
            QWidget *detail = program.root().detail();
            QWidget *host = detail ? detail->findChild<QWidget *>(QStringLiteral("CreateHomeView.voiceOver")) : nullptr;
            m_sheet = host ? host->findChild<ToolRunSheet *>() : nullptr;
            return m_sheet && m_sheet->isVisible();
        }, 20s));
    }
    void fill(RoadProgram &) override
    {
        QWidget *row = m_sheet->fieldRow(QStringLiteral("text"));
        ASSERT_NE(row, nullptr);
        if (auto *lines = row->findChild<QPlainTextEdit *>())
            lines->setPlainText(QStringLiteral("The harbour lights are on."));
        else if (auto *line = row->findChild<QLineEdit *>())
            line->setText(QStringLiteral("The harbour lights are on."));
        else
            FAIL() << "no text field";
        ASSERT_TRUE(waitUntil([&] { return m_sheet->runButton()->isEnabled() && creditsShown(m_sheet->runButton()->text()); }, 20s))
            << m_sheet->runButton()->text().toStdString();
    }
};

// --- Music's new voice from a recording of the person's singing: uploaded, priced, confirmed

class MorePaidVoiceCreationRoad final : public Road {
    using Case = MusicVoiceCreation::Stage::Case;

public:
    // At the service's price, or at `price` (one with a fraction: shown, asked and sent as it is).
    explicit MorePaidVoiceCreationRoad(std::optional<double> price = std::nullopt) : m_price(price) {}
    QLatin1String tool() const override { return QLatin1String("music_voice_create"); }
    void steer(QAService &qa) override
    {
        if (m_price)
            (void)qa.controlRequest("POST", QStringLiteral("/__music"),
                QJsonDocument(QJsonObject{{"startPrices", QJsonObject{{"voice", *m_price}}}}).toJson());
    }
    void reach(RoadProgram &program) override
    {
        MusicOperations *music = MusicOperations::of(program.model());
        ASSERT_NE(music, nullptr);
        ASSERT_TRUE(waitUntil([&] { return music->serviceHasTool(QStringLiteral("music_voice_create")); }, 20s));
        music->setShowingVoiceCreation(MusicOperations::VoiceCreationRequest{});
        ASSERT_TRUE(waitUntil([&] { return (m_view = program.shownSheet<MusicVoiceCreateView>()) != nullptr; }));
    }
    void fill(RoadProgram &program) override
    {
        // A real recording (12 s of a tone, made by ffmpeg; a voice is learnt from 10–30 s): the upload judges a
        // recording by its contents.
        ASSERT_LISTED_INSTALLED("ffmpeg");
        const QString recording = program.files.filePath(QStringLiteral("singing.wav"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                QStringLiteral("sine=frequency=220:duration=12"), QStringLiteral("-ac"),
                                                QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("16000"), recording});
        ASSERT_TRUE(ffmpeg.waitForFinished(60'000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
        program.chooser->standing = recording;
        auto *fromRecording = m_view->findChild<QAbstractButton *>(QStringLiteral("MusicVoiceCreate.fromRecording"));
        ASSERT_NE(fromRecording, nullptr);
        fromRecording->click();
        m_view->findChild<QAbstractButton *>(QStringLiteral("MusicVoiceCreate.chooseRecording"))->click();
        ASSERT_TRUE(waitUntil([&] { return m_view->creation()->form().recording.has_value(); }, 10s));
        m_view->findChild<QLineEdit *>(QStringLiteral("MusicVoiceCreate.name"))->setText(QStringLiteral("Harbour tenor"));
        m_view->findChild<QLineEdit *>(QStringLiteral("MusicVoiceCreate.description"))->setText(QStringLiteral("warm folk tenor"));
        ASSERT_TRUE(m_view->mainButton()->isEnabled()) << m_view->mainButton()->toolTip().toStdString();
        ASSERT_TRUE(pricedAgain()) << m_view->creation()->stage().text.toStdString();
    }
    std::optional<double> priceShown() override
    {
        if (m_price)
            EXPECT_EQ(creditsShown(m_view->mainButton()->text()), m_price) << m_view->mainButton()->text().toStdString();
        return creditsShown(m_view->mainButton()->text());
    }
    void press() override { m_view->mainButton()->click(); }
    bool answered() override
    {
        return waitUntil([&] { return stage() == Case::waiting || stage() == Case::ready; }, 30s);
    }
    bool showsLost() override
    {
        return waitUntil([&] { return stage() == Case::lost; }, 30s)
            && m_view->creation()->stage().text == paidCallLostText() && m_view->mainButton()->text() == QStringLiteral("Check again")
            && m_view->mainButton()->isEnabled();
    }
    bool pricedAgain() override
    {
        // Refused, the sheet is back at its form: "Check the price" prices it again (the recording stays uploaded).
        if (!waitUntil([&] { return (stage() == Case::editing || stage() == Case::failed) && m_view->mainButton()->isEnabled(); }, 20s))
            return false;
        m_view->mainButton()->click();
        return waitUntil([&] { return stage() == Case::quoted && creditsShown(m_view->mainButton()->text()); }, 20s);
    }
    void checkAgain() override { m_view->mainButton()->click(); }
    void pressPaidAgain() override
    {
        m_view->mainButton()->click();
        m_view->mainButton()->click();
    }
    // The sheet offers no other start while a lost one is held: Check again, or Cancel.
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    std::vector<Charge> charges() override { return keyedCharges(*program, "/__music", "paidStarts", "credits", "voice"); }
    void steerWithoutOperationID(QAService &qa) override { qa.setScenario({{QStringLiteral("musicQuoteOpID"), false}}); }
    QAbstractButton *heldCallButton() const override
    {
        return m_view && stage() == Case::lost ? m_view->mainButton() : nullptr;
    }
    QAbstractButton *putAwayButton() const override
    {
        return m_view && m_view->putAwayButton()->isVisible() ? m_view->putAwayButton() : nullptr;
    }
    bool showsHeldLine() const override
    {
        return m_view && stage() == Case::lost && m_view->creation()->stage().text.contains(QStringLiteral("lost on the way"));
    }

private:
    Case stage() const { return m_view->creation()->stage().which; }

    std::optional<double> m_price;
    QPointer<MusicVoiceCreateView> m_view;
};

// --- Shoot all on the film screen: the seeded Night Ferry, four scenes left at 62.5 credits (shown, asked and sent
// as 62.5), its director assigned. A lost start is settled by the status read that follows every start: the stand-in carried it out, so the run
// shows going and Shoot all is not pressable again (a read that fails keeps the start held with Check again, which
// the run state's unit tests show).

class MorePaidShootAllRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("agent_run"); }
    void steer(QAService &qa) override
    {
        (void)qa.controlRequest("POST", QStringLiteral("/__billing"), R"({"balance":500})");
        (void)qa.controlRequest("POST", QStringLiteral("/__director-runs"), QJsonDocument(QJsonObject{{QStringLiteral("films"),
            QJsonObject{{QString::fromLatin1(kFerry), QJsonObject{{QStringLiteral("pending"), 4}, {QStringLiteral("price"), 62.5},
                {QStringLiteral("share"), 24}, {QStringLiteral("assigned"), true}}}}}}).toJson());
    }
    void reach(RoadProgram &program) override
    {
        ASSERT_NO_FATAL_FAILURE(openFilmFromPalette(program, QStringLiteral("Night Ferry"), m_workspace));
        m_panel = m_workspace->statusPanel();
        ASSERT_NE(m_panel, nullptr);
        ASSERT_TRUE(waitUntil([&] {
            return state().selected() && state().agent() && run().pendingScenes().has_value() && !run().loading();
        }, 30s));
    }
    void fill(RoadProgram &) override { ASSERT_TRUE(pricedAgain()) << m_panel->nextStepButton()->text().toStdString(); }
    // The remaining price on the button, as the status read it.
    std::optional<double> priceShown() override { return creditsShown(m_panel->nextStepButton()->text()); }
    void press() override
    {
        m_panel->nextStepButton()->click();
        QMessageBox *question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = m_panel->shootAllQuestion()) != nullptr; }, 30s));
        QAbstractButton *shoot = nullptr;
        for (QAbstractButton *button : question->buttons()) {
            if (button->text().startsWith(u"Shoot for"))
                shoot = button;
        }
        ASSERT_NE(shoot, nullptr);
        EXPECT_EQ(creditsShown(shoot->text()), priceShown()) << "the question confirms the price on the button";
        shoot->click();
    }
    bool answered() override
    {
        return waitUntil([&] { return run().isRunning() && !run().starting() && !run().hasLostStart() && !run().error(); }, 30s);
    }
    // Lost: the status read after the start shows the run going; nothing is held and Shoot all is not pressable.
    bool showsLost() override { return answered() && !m_panel->nextStepButton()->isEnabled(); }
    bool pricedAgain() override
    {
        return waitUntil([&] {
            return !run().starting() && !run().hasLostStart() && m_panel->nextStepButton()->isEnabled()
                && m_panel->nextStepButton()->text().startsWith(u"Shoot all") && creditsShown(m_panel->nextStepButton()->text());
        }, 30s);
    }
    // Nothing is held to ask for again: the read settled it.
    void checkAgain() override {}
    void pressPaidAgain() override
    {
        m_panel->nextStepButton()->click();
        m_panel->nextStepButton()->click();
    }
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    size_t confirmedCallsAfterLost() const override { return 1; }
    bool keepsReceiptWhenLost() const override { return false; }
    bool settledAtLaunch() const override { return true; }
    size_t confirmedCallsAfterRelaunch() const override { return 1; }
    std::vector<Charge> charges() override { return listedCharges(*program, "/__director-runs", "started", "cost"); }
    // The film's director's run as the status panel follows it.
    [[nodiscard]] const AgentRunState &runState() const { return run(); }

private:
    static constexpr char kFerry[] = "6789a1c0f1e2d3c4b5a6978a";
    StoryChatWorkspaceState &state() const { return m_workspace->state(); }
    AgentRunState &run() const { return *state().agentRun(); }

    StoryChatWorkspaceView *m_workspace = nullptr;
    StoryChatStatusPanel *m_panel = nullptr;
};

// --- The general chat's message send: a message written in the composer, its price asked in the send question

class MorePaidChatSendRoad final : public Road {
    using GeneralChatController = GeneralChat::GeneralChatController;
    using GeneralChatView = GeneralChat::GeneralChatView;

public:
    static constexpr char kWords[] = "A film about the tide";

    // A price from which the send question asks first: whole, or with a fraction.
    explicit MorePaidChatSendRoad(double price = 250) : m_price(price) {}
    QLatin1String tool() const override { return QLatin1String("chat_send"); }
    void steer(QAService &qa) override
    {
        (void)qa.controlRequest("POST", QStringLiteral("/__generalchat"),
            QJsonDocument(QJsonObject{{"chatEstimate", QJsonObject{{"cost_credits", m_price}}}}).toJson());
    }
    void reach(RoadProgram &program) override
    {
        program.root().navigator().open(AppTool::chat);
        m_chat = GeneralChatController::of(program.model());
        ASSERT_NE(m_chat, nullptr);
        ASSERT_TRUE(waitUntil([&] { return m_chat->loadedChats() && m_chat->selected() && !m_chat->loadingThread(); }, 30s));
        // After a relaunch, the chat the message went to.
        if (m_chatID && m_chat->selected()->id != *m_chatID) {
            const auto listed = std::find_if(m_chat->chats().begin(), m_chat->chats().end(),
                [&](const GeneralChat::Summary &each) { return each.id == *m_chatID; });
            ASSERT_NE(listed, m_chat->chats().end());
            m_chat->requestOpen(*listed);
            ASSERT_TRUE(waitUntil([&] { return !m_chat->loadingThread() && m_chat->selected()->id == *m_chatID; }, 30s));
        }
        m_chatID = m_chat->selected()->id;
        m_view = program.root().detail()->findChild<GeneralChatView *>();
        ASSERT_NE(m_view, nullptr);
    }
    void fill(RoadProgram &) override
    {
        // The words sent before in this chat (a case may send them twice).
        m_shownBefore = timesShown();
        m_view->composer()->field()->setPlainText(QString::fromLatin1(kWords));
        ASSERT_TRUE(waitUntil([&] { return m_chat->sending()->canSend(); }, 20s));
        QTest::keyClick(m_view->composer()->field(), Qt::Key_Return);
        ASSERT_TRUE(questionShown());
    }
    std::optional<double> priceShown() override
    {
        if (m_send)
            EXPECT_EQ(creditsShown(m_send->text()), m_price) << m_send->text().toStdString();
        return m_send ? creditsShown(m_send->text()) : std::nullopt;
    }
    void press() override
    {
        ASSERT_TRUE(m_send);
        m_send->click();
    }
    // Nothing of the message is held or shown apart any more, and its thread shows it once more than before.
    bool answered() override
    {
        const bool done = waitUntil([&] {
            return m_chat->drafts().pending().empty() && !m_chat->loadingThread() && timesShown() == m_shownBefore + 1;
        }, 40s);
        if (!done)
            ADD_FAILURE() << m_chat->drafts().pending().size() << " pending; the words shown " << timesShown()
                          << " times, " << m_shownBefore << " before";
        return done;
    }
    // The lost bubble with Check again; or, where the thread was read again after the lost answer (its answer
    // streamed in, the window came forward), the message already settled by that read: the thread shows the
    // service's copy, nothing is held or offered. Which comes first is not the person's to choose: the case asserts
    // what holds either way.
    bool showsLost() override
    {
        PendingChatBubble *shown = nullptr;
        if (!waitUntil([&] {
                shown = bubble();
                return (shown && shown->message().checkAgain && shown->message().failure) || settledByTheThread();
            }, 30s))
            return false;
        if (!shown || !shown->message().checkAgain)
            return true;
        return shown->findChild<QLabel *>(QStringLiteral("failure"))->text() == paidCallLostText()
            && retry() && retry()->text() == QStringLiteral("Check again") && retry()->isEnabled();
    }
    bool pricedAgain() override
    {
        // Refused, the message shows its failure with Retry, which asks for the price again.
        if (!waitUntil([&] { return bubble() && bubble()->message().failure && !bubble()->message().checkAgain && retry(); }, 20s))
            return false;
        if (retry()->text() != QStringLiteral("Retry"))
            return false;
        retry()->click();
        return questionShown();
    }
    // Check again while the message is held; nothing once a read of the thread settled it.
    void checkAgain() override { m_checkedAgain = pressCheckAgain() || m_checkedAgain; }
    void pressPaidAgain() override
    {
        m_checkedAgain = pressCheckAgain() || m_checkedAgain;
        // On its way, the message offers no button to press again.
        if (QAbstractButton *again = retry())
            again->click();
    }
    // Check again sent the call once more (under its op id) only where it was pressed over the held message.
    size_t confirmedCallsAfterLost() const override { return m_checkedAgain ? 2 : 1; }
    // Its thread, read when the chat is opened after a relaunch, holds the lost message: it shows once, settled.
    bool settledWhenReached() const override { return true; }
    bool settledByItsOwnRead() const override { return true; }
    size_t confirmedCallsAfterRelaunch() const override { return 1; }
    // A lost message offers Check again or Discard: nothing sends it anew.
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    std::vector<Charge> charges() override { return listedCharges(*program, "/__generalchat", "sends", "expected_cost"); }

    // The times the open thread shows the person's words.
    int timesShown() const
    {
        return int(std::count_if(m_chat->messages().begin(), m_chat->messages().end(), [](const GeneralChat::Message &each) {
            return each.role == u"user" && each.content.trimmed() == QLatin1String(kWords);
        }));
    }
    PendingChatBubble *bubble() const
    {
        const std::vector<PendingChatMessage> &pending = m_chat->drafts().pending();
        return pending.empty() ? nullptr : m_view->threadView()->pendingBubble(pending.front().id);
    }

private:
    bool questionShown()
    {
        return waitUntil([&] {
            m_send = program->started.window().findChild<QAbstractButton *>(QStringLiteral("chat.sendQuestion.send"));
            return m_send && m_send->isVisible() && creditsShown(m_send->text());
        }, 30s);
    }
    bool settledByTheThread() const
    {
        return m_chat->drafts().pending().empty() && timesShown() == m_shownBefore + 1
            && program->model().savedWork().confirmedCallReceipts().empty();
    }
    // Check again pressed, while the bubble offers it.
    bool pressCheckAgain()
    {
        QAbstractButton *again = retry();
        if (!again || again->text() != QStringLiteral("Check again"))
            return false;
        again->click();
        return true;
    }
    QAbstractButton *retry() const
    {
        PendingChatBubble *shown = bubble();
        return shown ? shown->findChild<QAbstractButton *>(QStringLiteral("retry")) : nullptr;
    }

    double m_price = 250;
    GeneralChatController *m_chat = nullptr;
    GeneralChatView *m_view = nullptr;
    QPointer<QAbstractButton> m_send;
    std::optional<QString> m_chatID;
    int m_shownBefore = 0;
    bool m_checkedAgain = false;
};

// --- The Create page's Improve: the workspace's prompt improvement at a price it quotes, asked in its question;
// Check again takes the Improve button's place when the answer was lost

class MorePaidImprovementRoad final : public Road {
public:
    QLatin1String tool() const override { return QLatin1String("enhance_prompt"); }
    void steer(QAService &qa) override
    {
        qa.setScenario(QJsonObject{{QStringLiteral("storyboardRunTools"), true}, {QStringLiteral("enhancePrice"), 6}});
    }
    void reach(RoadProgram &program) override
    {
        program.root().navigator().open(AppTool::image);
        ASSERT_TRUE(waitUntil([&] {
            QWidget *detail = program.root().detail();
            m_controls = detail ? detail->findChild<CreateControls *>() : nullptr;
            return m_controls && m_controls->isVisible();
        }, 10s));
    }
    void fill(RoadProgram &) override
    {
        m_controls->promptField()->setPlainText(QString::fromLatin1(kPrompt));
        ASSERT_TRUE(pricedAgain()) << m_controls->improveNoteLabel()->text().toStdString();
    }
    // The price the question asks about.
    std::optional<double> priceShown() override { return m_question ? creditsShown(m_question->text()) : std::nullopt; }
    void press() override
    {
        ASSERT_NE(m_question, nullptr);
        QAbstractButton *pay = m_question->defaultButton();
        ASSERT_NE(pay, nullptr);
        ASSERT_EQ(pay->text(), QStringLiteral("Improve"));
        pay->click();
    }
    bool answered() override
    {
        const bool done = waitUntil([&] {
            return program->model().draft().prompt == QString::fromLatin1(kPrompt) + QStringLiteral(", in soft light")
                && !paid().isLost() && !paid().isSending() && improve()->isEnabled() && improve()->text().isEmpty();
        }, 30s);
        if (!done)
            ADD_FAILURE() << "the prompt: " << program->model().draft().prompt.toStdString() << "; the note: "
                          << m_controls->improveNoteLabel()->text().toStdString() << "; the button: " << improve()->text().toStdString();
        return done;
    }
    bool showsLost() override
    {
        return waitUntil([&] { return paid().isLost() && improve()->isVisible() && improve()->isEnabled(); }, 30s)
            && improve()->text() == QStringLiteral("Check again") && m_controls->improveNoteLabel()->isVisible()
            && m_controls->improveNoteLabel()->text() == paidCallLostText();
    }
    // Improve is back as it was, nothing held; pressed, it asks the price anew.
    bool pricedAgain() override
    {
        if (!waitUntil([&] { return !paid().isLost() && !paid().isSending() && improve()->isEnabled() && improve()->text().isEmpty(); }, 20s))
            return false;
        improve()->click();
        return waitUntil([&] {
            m_question = m_controls->findChild<QMessageBox *>(QStringLiteral("CreateControls.improveQuestion"));
            return m_question && m_question->isVisible() && creditsShown(m_question->text()).has_value();
        }, 20s);
    }
    void checkAgain() override { improve()->click(); }
    void pressPaidAgain() override
    {
        improve()->click();
        improve()->click();
    }
    // A lost improvement is held until Check again reads its answer: no other is started meanwhile.
    bool offersMakeAnother() const override { return false; }
    void makeAnother() override {}
    std::vector<Charge> charges() override { return keyedCharges(*program, "/__generation", "improvements", "credits"); }

private:
    static constexpr char kPrompt[] = "A lighthouse at dusk";
    QToolButton *improve() const { return m_controls->improveButton(); }
    PaidCall &paid() const { return GenerationRuns::of(program->model())->improvement(); }

    CreateControls *m_controls = nullptr;
    QPointer<QMessageBox> m_question;
};

const std::vector<RoadRow> &morePaidRoads()
{
    static const std::vector<RoadRow> rows{
        {"a voice creation", [] { return std::make_unique<MorePaidVoiceCreationRoad>(); }},
        {"a voice creation at 12.4", [] { return std::make_unique<MorePaidVoiceCreationRoad>(12.4); }},
        {"the viewer's Upscale", [] { return std::make_unique<MorePaidViewerUpscaleRoad>(); }},
        {"the voice-over", [] { return std::make_unique<MorePaidVoiceOverRoad>(); }},
        {"Shoot all", [] { return std::make_unique<MorePaidShootAllRoad>(); }},
        {"a general chat message send", [] { return std::make_unique<MorePaidChatSendRoad>(); }},
        {"a general chat message send at 212.5", [] { return std::make_unique<MorePaidChatSendRoad>(212.5); }},
        {"a prompt improvement", [] { return std::make_unique<MorePaidImprovementRoad>(); }},
    };
    return rows;
}

} // namespace

TESSARY_PAID_ROADS_TABLE(PaidRoadsMoreProgramService, morePaidRoads);

// The general chat's paid message answered that the service did not take it: the message stays in the chat with its
// words and its failure, read again with the thread, nothing charged or held; Retry asks the price again and the
// message goes once, charged once.
TEST(PaidRoadsMoreAnswers, AChatMessageTheServiceDidNotTakeStaysWithItsWords)
{
    MorePaidChatSendRoad road;
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(openRoad(road, program, [&](QAService &qa) { road.steer(qa); }));
    GeneralChat::GeneralChatController *chat = GeneralChat::GeneralChatController::of(program.model());
    ASSERT_NE(chat, nullptr);
    program.qa().setScenario(QJsonObject{{QStringLiteral("answerConfirmedCallWith"),
        QJsonObject{{QStringLiteral("accepted"), false}}}});
    ASSERT_NO_FATAL_FAILURE(road.press());
    const auto notSent = [&] {
        const std::vector<PendingChatMessage> &pending = chat->drafts().pending();
        return pending.size() == 1u && pending.front().failure == paidCallNotStartedText() && !pending.front().checkAgain
            && !pending.front().sent && pending.front().content == QLatin1String(MorePaidChatSendRoad::kWords);
    };
    ASSERT_TRUE(waitUntil(notSent, 30s));
    EXPECT_EQ(confirmedCallsOf(program, road.tool()).size(), 1u);
    EXPECT_TRUE(road.charges().empty()) << "nothing was charged";
    EXPECT_TRUE(program.model().savedWork().confirmedCallReceipts().empty()) << "nothing is held";

    // The thread read again keeps the message that was never sent.
    ASSERT_TRUE(run(chat->loadThread({})));
    EXPECT_TRUE(notSent());

    ASSERT_TRUE(road.pricedAgain()) << "Retry asks the price again";
    ASSERT_NO_FATAL_FAILURE(road.press());
    ASSERT_TRUE(road.answered());
    ASSERT_EQ(confirmedCallsOf(program, road.tool()).size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return road.charges().size() == 1u; }, 20s));
    EXPECT_DOUBLE_EQ(road.charges().front().credits, 250);
}

// The chat's relaunch with the same words sent twice, this computer's clock five minutes behind the service's: the
// first message answered, the second cut on its way (the service never heard it) and held with Check again. After a
// quit and a relaunch the thread shows the first message stamped later than the second one's receipt, and still the
// held message stays held (the ids known at its send travel with its receipt): Check again sends it under its op id,
// and each message is charged once.
TEST(PaidRoadsMoreAnswers, AHeldChatMessageIsNotTakenForAnEarlierOneOfTheSameWordsAfterARelaunch)
{
    MorePaidChatSendRoad road;
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(openRoad(road, program, [&](QAService &qa) {
        road.steer(qa);
        (void)qa.controlRequest("POST", QStringLiteral("/__generalchat"), R"({"clockAheadMs": 300000})");
    }));
    ASSERT_NO_FATAL_FAILURE(road.press());
    ASSERT_TRUE(road.answered()) << "the first message";
    ASSERT_NO_FATAL_FAILURE(road.fill(program));
    program.qa().setScenario(QJsonObject{{QStringLiteral("cutConfirmedRequests"), 1}});
    ASSERT_NO_FATAL_FAILURE(road.press());
    ASSERT_TRUE(waitUntil([&] { return road.bubble() && road.bubble()->message().checkAgain; }, 30s)) << "held";
    ASSERT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u);
    const ConfirmedCallReceipt held = program.model().savedWork().confirmedCallReceipts().front();
    ASSERT_TRUE(held.operationID);
    ASSERT_EQ(road.charges().size(), 1u) << "the second was never carried out";
    const QString firstOperation = road.charges().front().opID;

    program.started.program.reset();
    *program.launchTasks = true;
    ASSERT_NO_FATAL_FAILURE(program.started.start({}, false));
    ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().size() == 1u; }, 10s));
    ASSERT_NO_FATAL_FAILURE(road.reach(program));
    // The thread shows the first message, stamped after the held one's receipt was written.
    GeneralChat::GeneralChatController *chat = GeneralChat::GeneralChatController::of(program.model());
    ASSERT_EQ(road.timesShown(), 1);
    const auto first = std::find_if(chat->messages().begin(), chat->messages().end(), [](const GeneralChat::Message &each) {
        return each.role == u"user" && each.content == QLatin1String(MorePaidChatSendRoad::kWords);
    });
    ASSERT_TRUE(first->createdAt);
    EXPECT_GT(*first->createdAt, held.createdAt);
    ASSERT_TRUE(road.showsLost());
    ASSERT_NE(road.bubble(), nullptr) << "still held after the thread was read";
    EXPECT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u);

    road.checkAgain();
    ASSERT_TRUE(road.answered());
    EXPECT_EQ(road.timesShown(), 2);
    // On the wire: the first message's call, then the held one (cut, then Check again), under its op id alone.
    const std::vector<QJsonObject> confirmed = confirmedCallsOf(program, road.tool());
    ASSERT_GE(confirmed.size(), 2u);
    EXPECT_EQ(confirmed.front().value(QStringLiteral("op_id")).toString(), firstOperation);
    for (size_t index = 1; index < confirmed.size(); ++index)
        EXPECT_EQ(confirmed[index].value(QStringLiteral("op_id")).toString(), *held.operationID) << "sent as it was held";
    const std::vector<Charge> charges = road.charges();
    ASSERT_EQ(charges.size(), 2u) << "each message once";
    EXPECT_EQ(charges.front().opID, firstOperation);
    EXPECT_EQ(charges.back().opID, *held.operationID);
    EXPECT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().empty(); }, 10s));
}

// The director's run answered with a status alone, without "started": it may have been taken, so it stays held and
// says so on the film page and in Activity; no run started and nothing was charged.
TEST(PaidRoadsMoreAnswers, ADirectorsRunAnsweredWithAStatusAloneStaysHeld)
{
    MorePaidShootAllRoad road;
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(openRoad(road, program, [&](QAService &qa) { road.steer(qa); }));
    program.qa().setScenario(QJsonObject{{QStringLiteral("answerConfirmedCallWith"),
        QJsonObject{{QStringLiteral("status"), QStringLiteral("queued")}}}});
    ASSERT_NO_FATAL_FAILURE(road.press());
    const QString held = QStringLiteral("Vemaris answered without naming the work it started. It may have been charged; "
                                        "Check again asks for it without paying twice.");
    // Its lost line under Check again, once the film's status is read again after the start.
    EXPECT_TRUE(waitUntil([&] { return !road.runState().starting() && !road.runState().loading()
                                   && road.runState().hasLostStart() && road.runState().error() == held; }, 30s))
        << road.runState().error().value_or(QString()).toStdString();
    EXPECT_TRUE(road.runState().hasLostStart());
    EXPECT_FALSE(road.runState().isRunning());
    EXPECT_EQ(confirmedCallsOf(program, road.tool()).size(), 1u);
    EXPECT_TRUE(road.charges().empty()) << "no run started, nothing charged";
    ASSERT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u) << "held, listed in Activity";
    EXPECT_EQ(program.model().savedWork().confirmedCallReceipts().front().road, QStringLiteral("agent.run"));
}

const std::vector<RoadRow> &tessary::test::heldButtonRoadsOfTheMoreTable()
{
    static const std::vector<RoadRow> rows{
        {"the voice creation sheet", [] { return std::make_unique<MorePaidVoiceCreationRoad>(); }},
    };
    return rows;
}

const std::vector<FollowedRoad> &tessary::test::followedRoadsOfTheMoreTable()
{
    static const std::vector<FollowedRoad> roads{
        {"music.voice", {"a voice creation", [] { return std::make_unique<MorePaidVoiceCreationRoad>(); }}},
        {"agent.run", {"Shoot all", [] { return std::make_unique<MorePaidShootAllRoad>(); }}},
        {"chat.send", {"a general chat message send", [] { return std::make_unique<MorePaidChatSendRoad>(); }}},
        {"create.improvePrompt", {"a prompt improvement", [] { return std::make_unique<MorePaidImprovementRoad>(); }}},
    };
    return roads;
}
