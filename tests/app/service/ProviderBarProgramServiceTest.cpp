// The provider bar in the program as main() puts it together, signed in to the seeded stand-in: the storyboard
// "Rainy Street" open on the storyboards destination shows the bar over its working area with the film's engine and
// the server's price of the scenes still to shoot; its settings metadata comes through the film's story-chat
// thread; a setting written through the bar is read back before the scenes are priced again; a failing read keeps
// what the bar shows; a press on the row opens the panel's three columns. The compact Create screen's clip studio
// switches the same film's engine through the same road.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/create/studio/StudioFilmEngine.h"
#include "Tessary/create/studio/StudioView.h"
#include "Tessary/storyboard/ui/providerbar/EngineSwitchDialogs.h"
#include "Tessary/storyboard/ui/workspace/RussianSpeechBanner.h"
#include "Tessary/ui/ChipButton.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/rendering/StoryboardRendering.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarControls.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineColumn.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarSettingsColumns.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarState.h"
#include "Tessary/storyboard/ui/providerbar/StoryboardProviderBar.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/MenuBarAction.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The tools called on the stand-in after `since`, in the order they arrived.
QStringList toolsCalledSince(const QAService &qa, qint64 since)
{
    QStringList names;
    for (const QAServiceLogEntry &entry : qa.log(since)) {
        const QJsonObject request = QJsonDocument::fromJson(entry.body).object();
        if (request.value(QStringLiteral("method")).toString() == u"tools/call")
            names << request.value(QStringLiteral("params")).toObject().value(QStringLiteral("name")).toString();
    }
    return names;
}

// The arguments of every call of `tool` after `since`, in order.
std::vector<QJsonObject> argumentsSince(const QAService &qa, qint64 since, const QString &tool)
{
    std::vector<QJsonObject> calls;
    for (const QAServiceLogEntry &entry : qa.log(since)) {
        const QJsonObject request = QJsonDocument::fromJson(entry.body).object();
        const QJsonObject params = request.value(QStringLiteral("params")).toObject();
        if (request.value(QStringLiteral("method")).toString() == u"tools/call"
            && params.value(QStringLiteral("name")).toString() == tool)
            calls.push_back(params.value(QStringLiteral("arguments")).toObject());
    }
    return calls;
}

qint64 lastSequence(const QAService &qa)
{
    const QList<QAServiceLogEntry> entries = qa.log();
    return entries.isEmpty() ? 0 : entries.back().sequence;
}

// The texts of the bar's summary chips, in order.
QStringList chipTexts(const StoryboardProviderBar &bar)
{
    QStringList texts;
    for (QWidget *item : bar.summaryItems()) {
        if (auto *chip = dynamic_cast<ProviderBarChip *>(item))
            texts << chip->text();
    }
    return texts;
}

// The storyboards destination, then the storyboard made in the editor ("Rainy Street") as the palette opens it:
// `beforeOpening` runs once it is listed, and `workspace` is set once its production shows. Fatal failures
// otherwise: call it in ASSERT_NO_FATAL_FAILURE.
void openRainyStreet(StartedProgramOnStandIn &started, StoryboardProject &street, StoryboardWorkspaceView *&workspace,
    const std::function<void(const StoryboardProject &)> &beforeOpening = {})
{
    ASSERT_TRUE(listStoryboards(started));
    street = StoryboardProjects::of(started.model())->storyboardProjects(ProjectOrigin::storyboard).front();
    ASSERT_EQ(street.title, QStringLiteral("Rainy Street"));
    if (beforeOpening)
        beforeOpening(street);
    ASSERT_NE(openInProduction(started, street), nullptr);
    workspace = qobject_cast<StoryboardWorkspaceView *>(started.window().root().detail());
}

} // namespace

TEST(ProviderBarProgramService, TheSeededStoryboardShowsItsEngineAndPriceAndWritesThroughTheBar)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    MainWindow &window = started.window();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardRendering *rendering = StoryboardRendering::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && rendering && requests);

    // The storyboards destination, then the storyboard made in the editor, as the palette opens it.
    StoryboardProject street;
    StoryboardWorkspaceView *workspace = nullptr;
    ASSERT_NO_FATAL_FAILURE(openRainyStreet(started, street, workspace));
    StoryboardProviderBar *bar = workspace->production()->providerBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    EXPECT_EQ(bar->project().id, street.id);
    EXPECT_FALSE(bar->panel()->isVisible());

    // The film's engine leads the row; its settings metadata arrives through the film's thread (the project
    // document's members: its style among them).
    ASSERT_TRUE(waitUntil([&] { return !chipTexts(*bar).isEmpty() && chipTexts(*bar).front() == u"Cinema 2"; },
        std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil([&] { return bar->state().metadata().contains(QStringLiteral("ai_effort")); },
        std::chrono::seconds(30)));
    EXPECT_GE(qa.toolCalls(QLatin1String("storychat_read_production")), 1);
    EXPECT_EQ(projects->storyboardProjectMetadata(), bar->state().metadata());
    EXPECT_TRUE(chipTexts(*bar).contains(QStringLiteral("16:9")));
    EXPECT_TRUE(chipTexts(*bar).contains(QStringLiteral("💡 Lighting")));

    // The price of the four scenes still to shoot (three of 5 s and one of 6 s at 3 credits a second), once the clip
    // under way has finished and the scenes are priced again.
    ASSERT_TRUE(waitUntil([&] { return bar->priceLabel()->isVisible()
        && bar->priceLabel()->text() == QStringLiteral("~63 cr"); }, std::chrono::seconds(60)))
        << bar->priceLabel()->text().toStdString();
    EXPECT_EQ(bar->priceStillToShoot(), 63.0);

    // A setting written through the bar: the free action, then the metadata read again, then the pricing.
    ASSERT_TRUE(waitUntil([&] { return !rendering->storyboardPricingLoading(); }, std::chrono::seconds(30)));
    const qint64 before = lastSequence(qa);
    // The columns take no choice while the write runs (their sections disable with them).
    std::vector<bool> enabledWhileWriting;
    const QMetaObject::Connection watch = QObject::connect(&bar->state(), &ProviderBarState::writingChanged, bar, [&] {
        if (bar->state().writing())
            enabledWhileWriting.push_back(bar->columnBodyWidget(StoryboardProviderBar::Column::format)->isEnabled());
    });
    run(bar->state().writeSetting(QStringLiteral("default_lighting"), JSONValue("neon")));
    QObject::disconnect(watch);
    ASSERT_FALSE(enabledWhileWriting.empty());
    EXPECT_EQ(std::count(enabledWhileWriting.begin(), enabledWhileWriting.end(), true), 0);
    EXPECT_TRUE(bar->columnBodyWidget(StoryboardProviderBar::Column::format)->isEnabled());
    EXPECT_EQ(bar->state().writeError(), std::nullopt);
    EXPECT_FALSE(bar->state().writing());
    const QStringList calls = toolsCalledSince(qa, before);
    const qsizetype action = calls.indexOf(QStringLiteral("storychat_production_action"));
    const qsizetype reread = calls.lastIndexOf(QStringLiteral("storychat_read_production"));
    const qsizetype priced = calls.lastIndexOf(QStringLiteral("quote_generation"));
    ASSERT_GE(action, 0) << calls.join(u',').toStdString();
    // One action: a call resent after a lost connection carries the same op_id, which the service answers once.
    QSet<QString> operations;
    for (const QJsonObject &arguments : argumentsSince(qa, before, QStringLiteral("storychat_production_action")))
        operations.insert(arguments.value(QStringLiteral("op_id")).toString());
    EXPECT_EQ(operations.size(), 1) << calls.join(u',').toStdString();
    EXPECT_FALSE(operations.contains(QString()));
    EXPECT_GT(reread, action);
    EXPECT_GT(priced, reread);
    EXPECT_EQ(bar->state().metadata().at(QStringLiteral("default_lighting")), JSONValue("neon"));
    EXPECT_TRUE(chipTexts(*bar).contains(QStringLiteral("💡 Neon")));

    // A failing read keeps what the bar shows.
    qa.controlRequest("POST", QStringLiteral("/__workspace"),
        R"({"failures": {"storychat_read_production": {"times": 1}}})");
    const JSONValue::Object kept = bar->state().metadata();
    run(bar->state().loadMetadata());
    EXPECT_EQ(bar->state().metadata(), kept);
    EXPECT_FALSE(bar->errorLabel()->isVisible());

    // A press on the row (here on the engine chip) opens the panel: the three columns under their titles. The
    // markers keep their tooltip.
    ASSERT_GE(bar->summaryItems().size(), 2u);
    EXPECT_EQ(bar->summaryItems()[1]->toolTip(), QStringLiteral("More engines: open the bar to choose"));
    QWidget *engineChip = bar->summaryItems().front();
    QTest::mouseClick(engineChip, Qt::LeftButton, {}, engineChip->rect().center());
    ASSERT_TRUE(waitUntil([&] { return bar->panel()->isVisible(); }));
    EXPECT_TRUE(bar->state().isOpen());
    EXPECT_EQ(bar->columnTitle(StoryboardProviderBar::Column::videoProvider)->text(), QStringLiteral("VIDEO PROVIDER"));
    EXPECT_EQ(bar->columnTitle(StoryboardProviderBar::Column::imageModel)->text(), QStringLiteral("IMAGE MODEL"));
    EXPECT_EQ(bar->columnTitle(StoryboardProviderBar::Column::format)->text(), QStringLiteral("FORMAT"));
    EXPECT_TRUE(bar->columnTitle(StoryboardProviderBar::Column::format)->isVisible());
    saveUiScreenshot(window, QStringLiteral("ProviderBar-open"));
    QTest::mouseClick(bar->toggleButton(), Qt::LeftButton, {}, QPoint(40, bar->toggleButton()->height() / 2));
    EXPECT_FALSE(bar->panel()->isVisible());

    started.closeStoryboardAndSettle();
}

// The IMAGE MODEL and FORMAT columns through the program: the open bar lists the film's image models with the current
// one marked and both resolutions with their credits a second; choosing 720p sends one set_project_settings with
// "video_resolution", and once the film is read and priced again the summary row shows 720p and the lower price.
TEST(ProviderBarProgramService, ChoosingAResolutionWritesItAndRepricesTheFilm)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    MainWindow &window = started.window();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardRendering *rendering = StoryboardRendering::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && rendering && requests);

    StoryboardProject street;
    StoryboardWorkspaceView *workspace = nullptr;
    ASSERT_NO_FATAL_FAILURE(openRainyStreet(started, street, workspace));
    StoryboardProviderBar *bar = workspace->production()->providerBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->priceLabel()->isVisible()
        && bar->priceLabel()->text() == QStringLiteral("~63 cr"); }, std::chrono::seconds(60)))
        << bar->priceLabel()->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !rendering->storyboardPricingLoading() && !bar->state().writing(); },
        std::chrono::seconds(30)));
    EXPECT_TRUE(chipTexts(*bar).contains(QStringLiteral("1080p")));

    QTest::mouseClick(bar->toggleButton(), Qt::LeftButton, {}, QPoint(40, bar->toggleButton()->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return bar->panel()->isVisible(); }));

    // IMAGE MODEL: the film's models, the current one marked; the style field under them.
    ProviderBarImageColumn *image = bar->imageColumn();
    ASSERT_NE(image, nullptr);
    ASSERT_FALSE(image->modelCards().empty());
    const auto marked = std::find_if(image->modelCards().begin(), image->modelCards().end(),
        [](ProviderBarOptionCard *card) { return card->isSelected(); });
    ASSERT_NE(marked, image->modelCards().end());
    EXPECT_EQ((*marked)->titleText(), QStringLiteral("North Star Pro"));
    EXPECT_TRUE(image->styleField()->isVisible());

    // FORMAT: the aspect ratios, then both resolutions, 1080p in effect, each with its price a second once asked.
    ProviderBarFormatColumn *format = bar->formatColumn();
    ASSERT_NE(format, nullptr);
    EXPECT_FALSE(format->chips(QStringLiteral("aspect_ratio")).empty());
    ASSERT_TRUE(waitUntil([&] {
        const auto &cards = format->resolutionCards();
        return cards.size() == 2 && !cards[0]->priceText().isEmpty() && !cards[1]->priceText().isEmpty();
    }, std::chrono::seconds(30)));
    // (Read before the card is looked up: reading the stand-in's log turns the event loop.)
    const qint64 before = lastSequence(qa);
    ProviderBarOptionCard *lower = format->resolutionCards()[0];
    ASSERT_EQ(lower->titleText(), QStringLiteral("720p"));
    EXPECT_FALSE(lower->isSelected());
    EXPECT_TRUE(format->resolutionCards()[1]->isSelected());
    saveUiScreenshot(window, QStringLiteral("ProviderBar-format"));

    QTest::mouseClick(lower, Qt::LeftButton, {}, lower->rect().center());
    ASSERT_TRUE(waitUntil([&] { return chipTexts(*bar).contains(QStringLiteral("720p"))
        && bar->priceLabel()->text() == QStringLiteral("~42 cr") && !bar->state().writing(); },
        std::chrono::seconds(60)))
        << chipTexts(*bar).join(u',').toStdString() << " " << bar->priceLabel()->text().toStdString();
    const std::vector<QJsonObject> writes = argumentsSince(qa, before, QStringLiteral("set_project_settings"));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value(QStringLiteral("video_resolution")).toString(), QStringLiteral("720p"));
    EXPECT_EQ(writes[0].value(QStringLiteral("storyboard_id")).toString(), street.id);
    ASSERT_TRUE(waitUntil([&] { return !format->resolutionCards().empty() && format->resolutionCards()[0]->isSelected(); }));

    started.closeStoryboardAndSettle();
}

// The VIDEO PROVIDER column through the program: an engine picked and the confirmation left with Escape sends
// nothing; picked again and confirmed, the stand-in refuses it for two scenes of the wrong length, the shorten
// question comes, and "Shorten" sends the one switch that shortens; the reloaded film shows the new engine and the
// scenes' new lengths. Then the engine's modes: a choice written once, the column disabled while a slow write runs.
TEST(ProviderBarProgramService, SwitchingToAnEngineThatLeavesScenesOutShortensThemOnceConfirmed)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardProduction *production = StoryboardProduction::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && production && requests);

    StoryboardProject street;
    StoryboardWorkspaceView *workspace = nullptr;
    ASSERT_NO_FATAL_FAILURE(openRainyStreet(started, street, workspace));
    StoryboardProviderBar *bar = workspace->production()->providerBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && production->projectVideo().engine == u"cinema_v2"; },
        std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil([&] { return !bar->state().metadata().empty(); }, std::chrono::seconds(30)));
    const auto durations = [&] {
        std::vector<qint64> seconds;
        for (const StoryboardScene &scene : projects->storyboardScenes())
            seconds.push_back(scene.duration);
        return seconds;
    };
    ASSERT_EQ(durations(), (std::vector<qint64>{5, 4, 5, 5, 5, 6}));

    // The open panel lists both engines, the current one marked, each with its credits a second.
    QTest::mouseClick(bar->toggleButton(), Qt::LeftButton, {}, QPoint(40, bar->toggleButton()->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return bar->panel()->isVisible(); }));
    ProviderBarEngineColumn *column = bar->engineColumn();
    ASSERT_TRUE(waitUntil([&] {
        return column->engineCards().size() == 2 && !column->engineCards()[1]->priceText().isEmpty();
    }, std::chrono::seconds(30)));
    EXPECT_TRUE(column->engineCards()[0]->isSelected());
    EXPECT_EQ(column->engineCards()[0]->titleText(), QStringLiteral("Cinema 2"));
    EXPECT_FALSE(column->engineCards()[1]->isSelected());
    EXPECT_TRUE(column->engineCards()[1]->priceText().endsWith(QStringLiteral(" credits a second")))
        << column->engineCards()[1]->priceText().toStdString();

    // Picked, then the confirmation closed with Escape: nothing waits and nothing is sent.
    const qint64 start = lastSequence(qa);
    column->engineCards()[1]->click();
    QMessageBox *confirmation = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        confirmation = bar->dialog(StoryboardProviderBar::Dialog::engineSwitch);
        return confirmation && confirmation->isVisible();
    }));
    EXPECT_EQ(confirmation->text(), QStringLiteral("Shoot this film with another engine?"));
    EXPECT_TRUE(confirmation->informativeText().contains(QStringLiteral("Fast drafts")));
    EXPECT_TRUE(bar->state().pendingEngine().has_value());
    QTest::keyClick(confirmation, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !bar->dialog(StoryboardProviderBar::Dialog::engineSwitch); }));
    EXPECT_FALSE(bar->state().pendingEngine().has_value());
    QTest::qWait(200);
    EXPECT_TRUE(argumentsSince(qa, start, QStringLiteral("set_project_settings")).empty());

    // Picked and confirmed: the stand-in refuses two scenes of the wrong length, which is a question, not an error.
    column->engineCards()[1]->click();
    ASSERT_TRUE(waitUntil([&] { return bar->dialog(StoryboardProviderBar::Dialog::engineSwitch) != nullptr; }));
    bar->dialog(StoryboardProviderBar::Dialog::engineSwitch)->findChild<QPushButton *>(
        QStringLiteral("providerBarDialogAccept"))->click();
    QMessageBox *shorten = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        shorten = bar->dialog(StoryboardProviderBar::Dialog::shorten);
        return shorten && shorten->isVisible();
    }, std::chrono::seconds(30)));
    EXPECT_FALSE(bar->dialog(StoryboardProviderBar::Dialog::engineSwitch));
    ASSERT_TRUE(bar->state().pendingClamp().has_value());
    EXPECT_EQ(bar->state().pendingClamp()->count, 2);
    EXPECT_EQ(bar->state().pendingClamp()->limit, 5);
    EXPECT_EQ(shorten->informativeText(), QString::fromUtf16(u"2 scenes are longer than 5\u00a0s, the limit of Swift Motion. "
                                                         u"Shorten them to fit? The film's running time changes."));
    EXPECT_FALSE(bar->errorLabel()->isVisible());

    shorten->findChild<QPushButton *>(QStringLiteral("providerBarDialogAccept"))->click();
    ASSERT_TRUE(waitUntil([&] {
        return production->projectVideo().engine == u"swift-motion" && !bar->state().engineSwitcher().busy();
    }, std::chrono::seconds(30)));
    EXPECT_FALSE(bar->state().pendingClamp().has_value());
    ASSERT_TRUE(waitUntil([&] { return durations() == std::vector<qint64>{5, 5, 5, 5, 5, 5}; }, std::chrono::seconds(30)));
    const std::vector<QJsonObject> switches = argumentsSince(qa, start, QStringLiteral("set_project_settings"));
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0], QJsonDocument::fromJson(QStringLiteral(R"({"storyboard_id": "%1", "engine": "swift-motion"})")
        .arg(street.id).toUtf8()).object());
    EXPECT_EQ(switches[1], QJsonDocument::fromJson(QStringLiteral(
        R"({"storyboard_id": "%1", "engine": "swift-motion", "clamp_durations": true})").arg(street.id).toUtf8()).object());
    ASSERT_TRUE(waitUntil([&] { return column->engineCards().size() == 2 && column->engineCards()[1]->isSelected(); }));
    EXPECT_FALSE(bar->errorLabel()->isVisible());

    // Veo 3.1's tiers: a choice goes out once; while the slow write runs the column takes no other choice.
    const QByteArray steered = qa.controlRequest("POST", QStringLiteral("/__storyboard"), QStringLiteral(
        R"({"filmSettings": {"%1": {"engine": "veo31", "video_providers": [{"value": "veo31", "label": "Veo 3.1"},
            {"value": "cinema_v2", "label": "Cinema 2"}]}},
            "faults": {"set_project_settings": {"delayMs": 1500}}})").arg(street.id).toUtf8());
    ASSERT_EQ(steered, QByteArray(R"({"ok":true,"films":6})"));
    // (The client shares a read of the same settings made moments before: read until the steered ones come.)
    ASSERT_TRUE(waitUntil([&] {
        run(production->loadProjectSettings(street.id));
        return production->projectVideo().engine == u"veo31";
    }, std::chrono::seconds(30)));
    // (Reading the stand-in's log turns the event loop, in which a late read of the settings may build the chips
    // again: it is read before the chips are looked up.)
    const qint64 beforeModes = lastSequence(qa);
    ASSERT_TRUE(waitUntil([&] { return column->modeChips(QStringLiteral("veo_mode")).size() == 3; }));
    std::vector<ProviderBarChoiceChip *> chips = column->modeChips(QStringLiteral("veo_mode"));
    EXPECT_EQ(chips[1]->label(), QStringLiteral("Fast"));
    EXPECT_FALSE(chips[0]->isActive() || chips[1]->isActive() || chips[2]->isActive());
    QTest::mouseClick(chips[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bar->state().writing(); }));
    QWidget *videoColumn = bar->columnBodyWidget(StoryboardProviderBar::Column::videoProvider);
    EXPECT_FALSE(videoColumn->isEnabled());
    chips = column->modeChips(QStringLiteral("veo_mode"));
    EXPECT_FALSE(chips[2]->isEnabled());
    QTest::mouseClick(chips[2], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bar->state().writing(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(videoColumn->isEnabled());
    const std::vector<QJsonObject> modes = argumentsSince(qa, beforeModes, QStringLiteral("set_project_settings"));
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0], QJsonDocument::fromJson(QStringLiteral(R"({"storyboard_id": "%1", "veo_mode": "fast"})")
        .arg(street.id).toUtf8()).object());
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<ProviderBarChoiceChip *> shown = column->modeChips(QStringLiteral("veo_mode"));
        return shown.size() == 3 && shown[1]->isActive();
    }, std::chrono::seconds(30)));

    qa.controlRequest("POST", QStringLiteral("/__storyboard"), R"({"faults": {}})");
    started.closeStoryboardAndSettle();
}

TEST(ProviderBarProgramService, TheClipStudioMovesARussianFilmToGrokShorteningItsScenesAndTheAdviceGoes)
{
    StartedProgramOnStandIn started;
    // The stand-in lists the first-frame engine, which shoots 6 to 10 s: the film's 5 s scenes do not fit it.
    ASSERT_NO_FATAL_FAILURE(started.start([](QAService &qa) {
        const QByteArray answer = qa.controlRequest("POST", QStringLiteral("/__storyboard"),
            R"({"firstFrameEngine": {"label": "Grok", "min_duration": 6, "max_duration": 10}})");
        ASSERT_TRUE(answer.startsWith(R"({"ok":true)")) << answer.toStdString();
    }));
    QAService &qa = started.qa;
    AppModel &model = started.model();
    MainWindow &window = started.window();
    RootView &root = window.root();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardProduction *production = StoryboardProduction::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && production && requests);
    // Its lines are in Russian.
    StoryboardProject street;
    StoryboardWorkspaceView *workspace = nullptr;
    ASSERT_NO_FATAL_FAILURE(openRainyStreet(started, street, workspace, [&qa](const StoryboardProject &film) {
        qa.controlRequest("POST", QStringLiteral("/__storyboard"),
            QStringLiteral(R"({"filmSettings": {"%1": {"speech_language": "ru-RU"}}})").arg(film.id).toUtf8());
    }));
    ASSERT_TRUE(waitUntil([&] { return production->projectVideo().speechLanguage == u"ru-RU"; }, std::chrono::seconds(30)));

    // The compact Create screen on, the clip destination: the studio names the film, its engine and the advice.
    QAction *compact = menuBarAction(window, QStringLiteral("view.compactCreate"));
    ASSERT_NE(compact, nullptr);
    compact->trigger();
    requests->requestTool(AppTool::video);
    StudioView *studio = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        studio = qobject_cast<StudioView *>(root.detail());
        return studio && studio->filmEngineRow()->isVisible() && studio->filmEngineRow()->banner();
    }, std::chrono::seconds(30)));
    StudioFilmEngineRow &row = *studio->filmEngineRow();
    EXPECT_EQ(row.filmLabel()->text(), QStringLiteral("Film · Rainy Street"));
    EXPECT_EQ(row.engineMenu()->title(), QStringLiteral("Cinema 2"));
    EXPECT_EQ(row.banner()->message(), QStringLiteral("The lines are in Russian: Cinema 2 handles Russian poorly."));
    saveUiScreenshot(window, QStringLiteral("StudioFilmEngine-russian"));

    // Two presses at once: one switch goes out; the service refuses the scenes that do not fit, which asks to
    // shorten them.
    const qint64 start = lastSequence(qa);
    TessaryButton *toGrok = row.banner()->switchButton();
    toGrok->click();
    toGrok->click();
    QMessageBox *shorten = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        shorten = row.dialogs()->dialog(EngineSwitchDialogs::Dialog::shorten);
        return shorten && shorten->isVisible();
    }, std::chrono::seconds(30)));
    EXPECT_EQ(argumentsSince(qa, start, QStringLiteral("set_project_settings")).size(), 1u);
    ASSERT_TRUE(row.settings()->pendingClamp().has_value());
    EXPECT_EQ(row.settings()->pendingClamp()->limit, 10);
    shorten->findChild<QPushButton *>(QStringLiteral("providerBarDialogAccept"))->click();

    // Shortened and moved; the first-frame engine then shoots from first frames, and the advice goes.
    ASSERT_TRUE(waitUntil([&] {
        return production->projectVideo().engine == u"grok" && !row.settings()->engineSwitcher().busy()
            && !row.settings()->writing() && row.banner() == nullptr;
    }, std::chrono::seconds(40)));
    const std::vector<QJsonObject> switches = argumentsSince(qa, start, QStringLiteral("set_project_settings"));
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[1], QJsonDocument::fromJson(QStringLiteral(
        R"({"storyboard_id": "%1", "engine": "grok", "clamp_durations": true})").arg(street.id).toUtf8()).object());
    const QJsonObject shown = QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__storyboard"))).object();
    bool modeWritten = false;
    for (const QJsonValue write : shown.value(QStringLiteral("settingWrites")).toArray()) {
        const QJsonObject entry = write.toObject();
        if (entry.value(QStringLiteral("storyboard_id")).toString() == street.id
            && entry.value(QStringLiteral("settings")).toObject().value(QStringLiteral("video_ref_mode")).toString() == u"first_frame")
            modeWritten = true;
    }
    EXPECT_TRUE(modeWritten) << QJsonDocument(shown.value(QStringLiteral("settingWrites")).toArray()).toJson().toStdString();
    EXPECT_TRUE(waitUntil([&] { return row.engineMenu()->title() == u"Grok"; }));
    EXPECT_FALSE(row.settings()->switchError().has_value());

    compact->trigger();
    started.closeStoryboardAndSettle();
}
