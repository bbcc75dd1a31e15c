// What the stand-alone film's editor opens, in the program as main() puts it together, signed in to the seeded
// stand-in with "Rainy Street" open in the web-style layout: the toolbar's script button shows the film's script as a
// sheet (each press a new one); a filmstrip card's open button opens its scene's sheet, which a card of another scene replaces; the
// references chosen in the suggestions sheet wait for one question with their count and total, which charges
// nothing when cancelled and one charge per reference when confirmed, and a price changed before the run stops it
// at that reference with its text.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/media/ImagePipeline.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionsSheet.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/storyboard/ui/sheets/CharacterDetailSheet.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/storyboard/ui/webcard/StoryboardWebSceneCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanel.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/storyboard/ui/script/ScriptPreviewState.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneCard.h"
#include "Tessary/storyboard/ui/workspace/StoryboardFilmstrip.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QMenu>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The seeded stand-in's "Rainy Street" open in the storyboards destination, its production view in the web layout.
struct StreetOpen {
    void open()
    {
        ASSERT_NO_FATAL_FAILURE(started.start());
        projects = StoryboardProjects::of(started.model());
        ASSERT_NE(projects, nullptr);
        production = openStreet(started, [&](StoryboardProductionView &shown) {
            return shown.webLayout() && projects->storyboardScenes().size() == 6;
        });
        ASSERT_NE(production, nullptr);
    }

    ~StreetOpen()
    {
        if (!projects)
            return;
        if (ShellRequests *requests = ShellRequests::of(started.model()))
            requests->requestTool(AppTool::home);
        projects->closeStoryboard();
        // Lets the account's last answers arrive before the program goes.
        qsizetype heard = -1;
        for (int round = 0; round < 40 && heard != started.qa.log().size(); ++round) {
            heard = started.qa.log().size();
            QTest::qWait(250);
        }
        // The pictures the film's views asked for end before the program goes.
        EXPECT_TRUE(waitUntil([] { return ImagePipeline::shared().inFlightCount() == 0; }, std::chrono::seconds(60)));
    }

    template<typename Sheet>
    [[nodiscard]] Sheet *sheet(ProductionSheet which) const
    {
        SheetDialog *dialog = production->sheets().sheet(which);
        return dialog ? qobject_cast<Sheet *>(dialog->view()) : nullptr;
    }

    // The generate_reference calls sent with confirm true (a charge each), and the stand-in's ledger of charges.
    [[nodiscard]] int confirmedDraws() const
    {
        int count = 0;
        for (const QJsonObject &sent : started.qa.toolArguments(QLatin1String("storychat_production_action"))) {
            if (sent.value(QStringLiteral("action")) == QLatin1String("generate_reference")
                && sent.value(QStringLiteral("confirm")) == true)
                ++count;
        }
        return count;
    }
    [[nodiscard]] QJsonObject ledger() const
    {
        return QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__paid-actions")))
            .object()
            .value(QStringLiteral("ledger"))
            .toObject();
    }

    StartedProgramOnStandIn started;
    StoryboardProjects *projects = nullptr;
    StoryboardProductionView *production = nullptr;
};

QJsonObject proposal(const char *name, const char *prompt, int scene)
{
    return {{QStringLiteral("name"), QString::fromUtf8(name)}, {QStringLiteral("prompt"), QString::fromUtf8(prompt)},
        {QStringLiteral("asset_type"), QStringLiteral("prop")}, {QStringLiteral("scene_indices"), QJsonArray{scene}}};
}

} // namespace

TEST(FilmSheetOpenersProgramService, TheScriptButtonShowsTheFilmsScriptAsASheetEachTimeItIsPressed)
{
    StreetOpen street;
    ASSERT_NO_FATAL_FAILURE(street.open());
    StoryboardProductionView &production = *street.production;
    QAbstractButton *button = production.webLayout()->toolbar()->scriptButton();
    button->click();
    EXPECT_TRUE(production.state().sheets().showingScript);
    auto *preview = street.sheet<StoryboardScriptPreview>(ProductionSheet::script);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(production.sheets().sheet(ProductionSheet::script)->findChild<QWidget *>(
                  QStringLiteral("productionSheetPlaceholder")),
        nullptr);
    // The film's own scenes as screenplay cards, its title in the header.
    ASSERT_TRUE(waitUntil([&] { return preview->cards().size() == 6; }));
    EXPECT_EQ(preview->titleLabel()->text(), QStringLiteral("Rainy Street"));
    EXPECT_EQ(preview->cards().front()->scene().uid, street.projects->storyboardScenes().front().uid);
    ASSERT_TRUE(waitUntil([&] { return !preview->state().script() || !preview->state().script()->busy(); }));
    saveUiScreenshot(*production.sheets().sheet(ProductionSheet::script), QStringLiteral("ScriptPreviewSheet"));

    // Continue closes the sheet and lowers the flag; the working area stays the web layout.
    preview->continueButton()->click();
    ASSERT_TRUE(waitUntil([&] { return production.sheets().sheet(ProductionSheet::script) == nullptr; }));
    EXPECT_FALSE(production.state().sheets().showingScript);
    EXPECT_TRUE(production.webScroll()->isVisible());
    EXPECT_EQ(production.scriptPreview(), nullptr);

    // Pressed again: a sheet of its own, closed by Escape.
    button->click();
    SheetDialog *again = production.sheets().sheet(ProductionSheet::script);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(production.sheets().presentations(ProductionSheet::script), 2);
    QTest::keyClick(again, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return production.sheets().sheet(ProductionSheet::script) == nullptr; }));
    EXPECT_FALSE(production.state().sheets().showingScript);
}

TEST(FilmSheetOpenersProgramService, AFilmstripCardOpensItsScenesSheetAndACardOfAnotherSceneReplacesIt)
{
    StreetOpen street;
    ASSERT_NO_FATAL_FAILURE(street.open());
    StoryboardProductionView &production = *street.production;
    StoryboardFilmstrip &strip = *production.webLayout()->filmstrip();
    const std::vector<StoryboardScene> scenes = street.projects->storyboardScenes();
    ASSERT_TRUE(waitUntil([&] { return strip.card(scenes[1].uid) && strip.card(scenes[2].uid); }));

    // A click on the second scene card's open button.
    const auto openButton = [&](const StoryboardScene &scene) {
        auto *card = qobject_cast<StoryboardWebSceneCard *>(strip.card(scene.uid));
        return card ? card->openButton() : nullptr;
    };
    ASSERT_NE(openButton(scenes[1]), nullptr);
    QTest::mouseClick(openButton(scenes[1]), Qt::LeftButton);
    ASSERT_TRUE(production.state().sheets().presentedScene.has_value());
    EXPECT_EQ(production.state().sheets().presentedScene->id, scenes[1].id);
    auto *sheet = street.sheet<SceneDetailDialog>(ProductionSheet::scene);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->model().scene().id, scenes[1].id);
    EXPECT_EQ(production.sheets().presentedIdentity(ProductionSheet::scene), scenes[1].id);

    // Escape closes it and clears the field.
    QTest::keyClick(production.sheets().sheet(ProductionSheet::scene), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return production.sheets().sheet(ProductionSheet::scene) == nullptr; }));
    EXPECT_FALSE(production.state().sheets().presentedScene.has_value());

    // From the keyboard: Return on the focused card; then the third scene's card replaces the open sheet.
    QWidget *second = strip.card(scenes[1].uid);
    second->setFocus(Qt::TabFocusReason);
    QTest::keyClick(second, Qt::Key_Return);
    ASSERT_NE(street.sheet<SceneDetailDialog>(ProductionSheet::scene), nullptr);
    QTest::mouseClick(openButton(scenes[2]), Qt::LeftButton);
    sheet = street.sheet<SceneDetailDialog>(ProductionSheet::scene);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->model().scene().id, scenes[2].id);
    EXPECT_EQ(production.sheets().presentations(ProductionSheet::scene), 3);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().detailsLoaded(); }, std::chrono::seconds(30)));
    sheet->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return production.sheets().sheet(ProductionSheet::scene) == nullptr; }));
    EXPECT_FALSE(production.state().sheets().presentedScene.has_value());
}

TEST(FilmSheetOpenersProgramService, ChosenReferencesWaitForOneQuestionAndAreChargedOnlyOnceConfirmed)
{
    StreetOpen street;
    ASSERT_NO_FATAL_FAILURE(street.open());
    StoryboardProductionView &production = *street.production;
    const QString film = *street.projects->selectedStoryboardID();
    const auto propose = [&](const QJsonArray &proposals) {
        QJsonObject boards;
        boards.insert(film, proposals);
        const QJsonObject body{{QStringLiteral("filmSlots"), boards}};
        (void)street.started.qa.controlRequest("POST", QStringLiteral("/__storyboard"),
            QJsonDocument(body).toJson(QJsonDocument::Compact));
        // Read again until the board shows them (a read already under way may answer for the first ask).
        for (int round = 0; round < 20; ++round) {
            run(street.projects->refreshStoryboards());
            if (street.projects->storyboardReferenceBoard().referenceSlots.size() == std::size_t(proposals.size()))
                return true;
            QTest::qWait(250);
        }
        return false;
    };
    // Every proposal of the board ticked in the suggestions sheet and handed to the batch.
    const auto chooseAll = [&](qsizetype count) {
        production.state().editSheets([](ProductionState::Sheets &sheets) { sheets.showingSuggestions = true; });
        auto *sheet = street.sheet<ReferenceSuggestionsSheet>(ProductionSheet::suggestions);
        if (!sheet || std::size_t(sheet->proposalTicks().size()) != std::size_t(count))
            return false;
        sheet->selectAllButton()->click();
        if (!sheet->generateButton()->isEnabled())
            return false;
        sheet->generateButton()->click();
        return waitUntil([&] { return production.state().batches().confirmingReferenceBatch; }, std::chrono::seconds(60));
    };
    const auto question = [&] { return production.confirmations().box(ProductionConfirmation::referenceBatch); };
    ASSERT_TRUE(propose(QJsonArray{proposal("Tram", "An old green tram with lit windows", 2),
        proposal("Shop sign", "A hand-painted sign dripping with rain", 3),
        proposal("Umbrella", "A red umbrella, half open", 1)}));
    const std::size_t cards = street.projects->storyboardReferenceBoard().cards.size();

    // Cancelled: the question goes, nothing is charged.
    ASSERT_TRUE(chooseAll(3));
    QMessageBox *box = question();
    ASSERT_NE(box, nullptr);
    const ReferenceSlotsBatch &batch = *production.referenceBatch();
    ASSERT_EQ(batch.items().size(), 3u);
    const double total = batch.totalCredits();
    EXPECT_GT(total, 0);
    EXPECT_TRUE(box->informativeText().startsWith(QLatin1String("3 references")));
    auto *confirm = box->findChild<QPushButton *>(QStringLiteral("referenceBatchConfirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Draw 3 references · %1 cr").arg(total));
    saveUiScreenshot(*box, QStringLiteral("ReferenceBatchQuestion"));
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    EXPECT_FALSE(production.state().batches().confirmingReferenceBatch);
    QTest::qWait(200);
    EXPECT_EQ(street.confirmedDraws(), 0);
    EXPECT_TRUE(street.ledger().isEmpty());

    // Chosen again and confirmed: one charge per reference, each under its own operation, then the board reads them.
    ASSERT_TRUE(chooseAll(3));
    ASSERT_NE(question(), nullptr);
    confirm = question()->findChild<QPushButton *>(QStringLiteral("referenceBatchConfirm"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    EXPECT_FALSE(production.state().batches().confirmingReferenceBatch);
    QWidget *status = production.webLayout()->toolbar()->referenceBatchStatus();
    EXPECT_TRUE(batch.busy());
    EXPECT_TRUE(status->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !batch.busy(); }, std::chrono::seconds(60)));
    EXPECT_EQ(batch.done(), 3);
    EXPECT_FALSE(batch.failure().has_value());
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(street.confirmedDraws(), 3);
    const QJsonObject ledger = street.ledger();
    EXPECT_EQ(ledger.size(), 3);
    ASSERT_TRUE(waitUntil([&] { return street.projects->storyboardReferenceBoard().cards.size() == cards + 3; },
        std::chrono::seconds(30)));

    // A price changed between the question and the run stops at that reference with its text.
    ASSERT_TRUE(propose(QJsonArray{proposal("Kiosk", "A newspaper kiosk with a striped awning", 2),
        proposal("Bench", "A wet wooden bench under a lamp", 4)}));
    ASSERT_TRUE(chooseAll(2));
    (void)street.started.qa.controlRequest("POST", QStringLiteral("/__paid-actions"),
        R"({"priceChangeOnce": {"generate_reference": 14}})");
    question()->findChild<QPushButton *>(QStringLiteral("referenceBatchConfirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return !batch.busy(); }, std::chrono::seconds(60)));
    EXPECT_EQ(batch.done(), 0);
    ASSERT_TRUE(batch.failure().has_value());
    EXPECT_TRUE(status->isVisible());
    QLabel *text = production.webLayout()->toolbar()->referenceBatchText();
    EXPECT_EQ(text->text(), *batch.failure());
    EXPECT_TRUE(text->text().contains(QLatin1String("14"))) << text->text().toStdString();
    EXPECT_EQ(street.ledger().size(), 3);
}

TEST(FilmSheetOpenersProgramService, ACharactersPortraitIsPricedOnTheAccountsPictureToolAndDrawnOnceConfirmed)
{
    StreetOpen street;
    ASSERT_NO_FATAL_FAILURE(street.open());
    StoryboardProductionView &production = *street.production;
    AppModel &model = street.started.model();
    QAService &qa = street.started.qa;
    StoryboardCastPanel &cast = *production.webLayout()->castPanel();
    ASSERT_TRUE(waitUntil([&] { return cast.characterCards().size() == 3; }, std::chrono::seconds(30)));
    StoryboardCastCard *card = cast.characterCards().at(1);
    const QString id = card->character().id;
    const auto character = [&]() -> std::optional<StoryboardCharacter> {
        for (const StoryboardCharacter &each : street.projects->storyboardCharacters()) {
            if (each.id == id)
                return each;
        }
        return std::nullopt;
    };
    // The stand-alone film's sheet draws the character's main picture, which Theo has none of yet.
    ASSERT_EQ(character()->name, QStringLiteral("Theo"));
    ASSERT_FALSE(character()->imageURL.has_value());
    card->click();
    auto *sheet = street.sheet<CharacterDetailSheet>(ProductionSheet::character);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->controller().editable() && !sheet->controller().portraitPricing(); },
        std::chrono::seconds(30)));

    // The account's picture tool chosen in the sheet's model picker: priced on the tool itself, nothing charged.
    const auto generations = [&] {
        return QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__generation"))).object();
    };
    sheet->sourcePicker()->click();
    QMenu *menu = sheet->sourcePicker()->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    QAction *still = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text().contains(QLatin1String("Flux Pro")))
            still = action;
    }
    ASSERT_NE(still, nullptr);
    still->trigger();
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return sheet->controller().portraitPrice().has_value(); }, std::chrono::seconds(30)))
        << sheet->priceErrorLabel()->text().toStdString();
    EXPECT_EQ(sheet->controller().portraitPrice(), std::optional<double>(8));
    EXPECT_EQ(sheet->generateButton()->text(), QStringLiteral("Generate portrait · ~8 cr"));
    ASSERT_TRUE(sheet->generateButton()->isEnabled());
    EXPECT_EQ(generations().value(QStringLiteral("totalCharges")).toInt(), 0);
    saveUiScreenshot(*production.sheets().sheet(ProductionSheet::character), QStringLiteral("CharacterSheetPriced"));

    // Generate: the run's own quote waits for a yes; confirmed, one charge, and the picture lands on the character.
    sheet->generateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model.showingQuote(); }, std::chrono::seconds(20)))
        << model.activityText().toStdString();
    // A second press while the first is on its way sends nothing.
    const std::size_t asked = qa.toolArguments(QLatin1String("generate_image")).size();
    EXPECT_FALSE(sheet->generateButton()->isEnabled());
    sheet->controller().startPortraitGeneration();
    QuoteConfirmationView *quote = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QuoteConfirmationView *view : street.started.window().findChildren<QuoteConfirmationView *>()) {
            if (view->isVisible())
                quote = view;
        }
        return quote != nullptr;
    }, std::chrono::seconds(10)));
    EXPECT_EQ(quote->quotedCredits(), std::optional<double>(8));
    EXPECT_EQ(generations().value(QStringLiteral("totalCharges")).toInt(), 0);
    quote->confirm();
    ASSERT_TRUE(waitUntil([&] { return character() && character()->imageURL.has_value(); }, std::chrono::seconds(60)))
        << model.activityText().toStdString();
    EXPECT_TRUE(character()->imageURL->path().endsWith(QLatin1String(".png")));
    EXPECT_EQ(generations().value(QStringLiteral("totalCharges")).toInt(), 1);
    EXPECT_EQ(qa.toolArguments(QLatin1String("generate_image")).size(), asked + 1);
    int confirmed = 0;
    for (const QJsonObject &sent : qa.toolArguments(QLatin1String("generate_image")))
        confirmed += sent.value(QStringLiteral("confirm")) == true ? 1 : 0;
    EXPECT_EQ(confirmed, 1);
}
