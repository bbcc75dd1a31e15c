// The narration card offscreen over scripted workspace replies: what the switch sends or opens, the levels saved
// only when a drag ends away from the stored value, the quiet poll while the film works, the track's progress and
// result, and the setup sheet's save, which closes the sheet before the write is asked.
#include "tests/narration/NarrationFixture.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/narration/NarrationPanel.h"
#include "Tessary/narration/NarrationSetupSheet.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/ApplicationUi.h"

#include <gtest/gtest.h>

#include <QAccessible>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

struct PanelFixture : NarrationFixture {
    explicit PanelFixture(const char *settings = R"({"narration_mode": "tts", "narration_volume": 1.0})")
    {
        installApplicationUi(false);
        metadata[QStringLiteral("th-film-1")] = settings;
        model->openStoryboard().setSelectedStoryboardID(QStringLiteral("film-1"));
    }

    // Scenes with the narrator's lines written (`lines`) and the first `voiced` of them voiced.
    void withScenes(int count, bool lines = false, int voiced = 0)
    {
        std::vector<StoryboardScene> scenes(static_cast<size_t>(count));
        for (int index = 0; index < count; ++index) {
            StoryboardScene &scene = scenes[size_t(index)];
            scene.uid = scene.id = QStringLiteral("scene-%1").arg(index);
            scene.position = index;
            if (lines)
                scene.narration.text = QStringLiteral("The lamp turns.");
            if (index < voiced) {
                scene.narration.url = QUrl(QStringLiteral("https://media.example/take-%1.mp3").arg(index));
                scene.narration.status = QStringLiteral("ready");
            }
        }
        projects->setStoryboardScenes(std::move(scenes));
    }

    // The write is priced at 6 credits (no rule lets it through); every other action runs as a turn.
    void priceTheWrite()
    {
        server.handlers[QStringLiteral("storychat_production_action")] = [this](const StoryboardToolCall &call) {
            const JSONValue arguments(call.arguments);
            if (arguments["parameters"]["action"].asString() == QStringLiteral("write")
                && arguments["confirm"].asBool() == false)
                return jsonResult(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 6})");
            return textResult(QStringLiteral(R"({"turn_id": "t-%1"})").arg(++turns));
        };
    }

    // The narration track actions sent.
    [[nodiscard]] qsizetype trackCalls() const
    {
        qsizetype count = 0;
        for (const JSONValue &each : argumentsOf("storychat_production_action"))
            count += each["parameters"]["action"].asString() == QStringLiteral("track") ? 1 : 0;
        return count;
    }

    NarrationPanel &show()
    {
        panel = std::make_unique<NarrationPanel>(*model, narrations->state(QStringLiteral("film-1")),
            QStringLiteral("film-1"), NarrationPanel::Services{});
        panel->show();
        EXPECT_TRUE(waitUntil([&] { return !narrations->state(QStringLiteral("film-1")).storyboardID().isEmpty()
                                       && argumentsOf("storychat_read_production").size() >= 1; }));
        QCoreApplication::processEvents();
        return *panel;
    }

    // The parameters of every narration settings action sent (the write button's price requests left out).
    [[nodiscard]] std::vector<JSONValue> actions() const
    {
        std::vector<JSONValue> sent;
        for (const JSONValue &each : argumentsOf("storychat_production_action")) {
            if (each["parameters"]["action"].asString() == QStringLiteral("settings"))
                sent.push_back(each["parameters"]);
        }
        return sent;
    }

    std::unique_ptr<NarrationPanel> panel;
};

} // namespace

TEST(NarrationPanel, TheSwitchOpensTheSetupForAFilmWithScenesElseSavesAtOnce)
{
    for (const bool scenes : {true, false}) {
        SCOPED_TRACE(scenes ? "with scenes" : "without scenes");
        PanelFixture f(R"({"narration_mode": "off"})");
        if (scenes)
            f.withScenes(2);
        NarrationPanel &panel = f.show();
        EXPECT_FALSE(panel.enabledSwitch()->isChecked());
        EXPECT_FALSE(panel.body()->isVisible());
        panel.enabledSwitch()->click();
        if (scenes) {
            EXPECT_EQ(f.narrations->setupFilm(), QStringLiteral("film-1"));
            EXPECT_FALSE(panel.enabledSwitch()->isChecked()) << "the switch shows what is stored";
            QCoreApplication::processEvents();
            EXPECT_TRUE(f.actions().empty());
        } else {
            EXPECT_FALSE(f.narrations->setupFilm().has_value());
            ASSERT_TRUE(waitUntil([&] { return f.actions().size() == 1; }));
            EXPECT_EQ(f.actions()[0], JSONValue::parse(R"({"action": "settings", "enabled": true})"));
        }
    }
}

TEST(NarrationPanel, TheSwitchTurnedOnThroughItsAccessibleToggleTurnsNarrationOn)
{
    PanelFixture f(R"({"narration_mode": "off"})");
    NarrationPanel &panel = f.show();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(panel.enabledSwitch());
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Separate narration"));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(waitUntil([&] { return f.actions().size() == 1; }));
    EXPECT_EQ(f.actions()[0], JSONValue::parse(R"({"action": "settings", "enabled": true})"));
}

TEST(NarrationPanel, ALevelIsSavedWhenADragEndsAwayFromTheStoredValue)
{
    PanelFixture f;
    NarrationPanel &panel = f.show();
    ASSERT_TRUE(panel.body()->isVisible());
    QSlider *volume = panel.volumeSlider();
    EXPECT_EQ(volume->value(), 100);

    // Dragging sends nothing; letting go at the stored value neither.
    volume->setSliderDown(true);
    volume->setValue(150);
    volume->setValue(100);
    volume->setSliderDown(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.actions().empty());

    volume->setSliderDown(true);
    volume->setValue(150);
    EXPECT_TRUE(f.actions().empty());
    volume->setSliderDown(false);
    ASSERT_TRUE(waitUntil([&] { return f.actions().size() == 1; }));
    EXPECT_EQ(f.actions()[0], JSONValue::parse(R"({"action": "settings", "narration_volume": 1.5})"));

    // The scene level cannot move under a voice-only mix.
    PanelFixture only(R"({"narration_mode": "tts", "narration_mix": "only"})");
    EXPECT_FALSE(only.show().duckSlider()->isEnabled());
}

TEST(NarrationPanel, ThePollReadsQuietlyAndEndsWithTheWorkOrAfterItsLastPass)
{
    PanelFixture f;
    NarrationState &state = f.narrations->state(QStringLiteral("film-1"));
    run(state.reload(QStringLiteral("film-1")));
    TestClock clock;
    TestSleeper sleeper(clock);
    int asked = 0;
    const int passes = run(pollNarrationWhileWorking(state, *f.projects, sleeper, [&] { return ++asked <= 3; }, {}));
    EXPECT_EQ(passes, 3);
    ASSERT_EQ(f.loads.size(), 3u);
    EXPECT_EQ(sleeper.requested().front(), std::chrono::milliseconds(3000));
    for (const auto &load : f.loads) {
        EXPECT_TRUE(load.quietly);
        EXPECT_EQ(load.id, QStringLiteral("film-1"));
    }

    f.loads.clear();
    EXPECT_EQ(run(pollNarrationWhileWorking(state, *f.projects, sleeper, [] { return true; }, {})),
        NarrationPanel::kPollPasses);
    EXPECT_EQ(f.loads.size(), size_t(NarrationPanel::kPollPasses));
}

// "Save and continue" saves the settings and closes the sheet; only then, for a film with scenes, is the write asked
// for, over the window the card is in, with the sheet's choice of keeping the lines: no question over the sheet.
TEST(NarrationSetupSheet, SavesThenClosesBeforeTheWriteIsAskedOverTheWindow)
{
    for (const bool scenes : {true, false}) {
        SCOPED_TRACE(scenes ? "with scenes" : "without scenes");
        PanelFixture f(R"({"narration_mode": "off", "narrator_voice_provider": "gemini", "narration_density": 4})");
        f.priceTheWrite();
        if (scenes)
            f.withScenes(2, true);
        NarrationPanel &panel = f.show();
        NarrationState &state = f.narrations->state(QStringLiteral("film-1"));
        int closes = 0;
        bool questionUnderTheSheet = false;
        std::unique_ptr<NarrationSetupSheet> sheet;
        sheet = std::make_unique<NarrationSetupSheet>(*f.model, state, QStringLiteral("film-1"), [&] {
            ++closes;
            for (QWidget *top : QApplication::topLevelWidgets())
                questionUnderTheSheet = questionUnderTheSheet || (qobject_cast<QMessageBox *>(top) && top->isVisible());
            sheet->hide();
        });
        sheet->show();
        // Gemini is not offered by the built-in voice configuration: the first offered provider instead.
        EXPECT_EQ(sheet->offeredProviders(),
            (QStringList{QStringLiteral("elevenlabs"), QStringLiteral("grok"), QStringLiteral("seed_audio")}));
        EXPECT_EQ(sheet->values().provider, QStringLiteral("elevenlabs"));
        EXPECT_EQ(sheet->values().density, 4);

        // Seed Audio needs a description before it can be saved.
        sheet->providerPicker()->segment(2)->click();
        EXPECT_TRUE(sheet->directionField()->isVisible());
        EXPECT_FALSE(sheet->saveButton()->isEnabled());
        sheet->directionField()->setFocus();
        QTest::keyClicks(sheet->directionField(), QStringLiteral("Weathered, low"));
        EXPECT_TRUE(sheet->saveButton()->isEnabled());
        if (scenes) {
            ASSERT_TRUE(sheet->keepLinesChoice()->isVisible());
            sheet->keepLinesChoice()->findChild<QAbstractButton *>(QStringLiteral("NarrationSetupSheet.keepLines"))->click();
        }
        sheet->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return f.actions().size() == 1; }));
        EXPECT_EQ(f.actions()[0], JSONValue::parse(R"({"action": "settings", "enabled": true, "provider": "seed_audio",
            "density": 4, "length": 2, "mix": "over", "voice_id": "", "voice_name": "", "direction": "Weathered, low"})"));
        ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
        EXPECT_TRUE(sheet->saved());
        EXPECT_FALSE(sheet->isVisible());
        // The voice list's catalogue stops with the sheet off screen; its pending wait ends.
        sheet.reset();
        if (scenes) {
            // The card asks for the write with the sheet's choice, window-modal over its own window.
            QMessageBox *question = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                question = panel.writeButton() ? panel.writeButton()->confirmationDialog() : nullptr;
                return question && question->isVisible();
            }));
            EXPECT_FALSE(questionUnderTheSheet);
            EXPECT_EQ(question->windowModality(), Qt::WindowModal);
            EXPECT_EQ(question->parentWidget()->window(), panel.window());
            EXPECT_EQ(question->text(), QStringLiteral("Write the narration"));
            bool priced = false;
            for (const JSONValue &each : f.argumentsOf("storychat_production_action"))
                priced = priced || each["parameters"] == JSONValue::parse(R"({"action": "write", "only_missing": true})");
            EXPECT_TRUE(priced);
            question->reject();
        } else {
            for (int turn = 0; turn < 20; ++turn)
                QCoreApplication::processEvents();
            EXPECT_EQ(panel.writeButton()->confirmationDialog(), nullptr) << "no write without scenes";
        }
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }
}

// "Make the narration track": while the call runs and the service stitches, the progress; then the track to save
// with its result, or the failure (the film's, or the call's, said once beside the track) with the button again.
TEST(NarrationPanel, TheTrackShowsItsProgressThenItsResultOrItsFailure)
{
    const struct {
        const char *name;
        const char *settings;
        const char *turn;
        bool made;
        QString message;
    } cases[] = {
        {"made", R"({"narration_mode": "tts", "narration_track_url": "https://media.example/track.mp3"})",
            R"({"status": "completed"})", true, QStringLiteral("The narration track is ready.")},
        {"the film's failure", R"({"narration_mode": "tts", "narration_track_error": "Two takes overlap."})",
            R"({"status": "completed"})", false, QStringLiteral("Two takes overlap.")},
        {"the call's failure", R"({"narration_mode": "tts"})", R"({"status": "failed", "error": "The stitcher is down."})",
            false, QStringLiteral("The stitcher is down.")},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        PanelFixture f;
        f.withScenes(2, true, 1);
        NarrationPanel &panel = f.show();
        ASSERT_TRUE(panel.makeTrackButton()->isVisible());
        EXPECT_FALSE(panel.stitchingRow()->isVisible());
        EXPECT_FALSE(panel.trackMessageLabel()->isVisible());

        // The call under way: its progress instead of the button.
        f.held = {QStringLiteral("storychat_turn_status")};
        f.turnStatus = QString::fromUtf8(each.turn);
        panel.makeTrackButton()->click();
        ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
        EXPECT_EQ(f.trackCalls(), 1);
        EXPECT_TRUE(panel.stitchingRow()->isVisible());
        EXPECT_FALSE(panel.makeTrackButton()->isVisible());
        EXPECT_FALSE(panel.trackMessageLabel()->isVisible());

        // A completed call leaves the service stitching: still the progress, until a later read brings the end.
        const bool completes = QString::fromUtf8(each.turn).contains(QLatin1String("completed"));
        f.metadata[QStringLiteral("th-film-1")] =
            completes ? R"({"narration_mode": "tts", "narration_track_building": true})" : each.settings;
        f.held.clear();
        f.releases.back().complete();
        ASSERT_TRUE(waitUntil([&] { return f.narrations->state(QStringLiteral("film-1")).busyKeys().empty(); }));
        if (completes) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(panel.stitchingRow()->isVisible());
            EXPECT_FALSE(panel.trackMessageLabel()->isVisible());
            f.metadata[QStringLiteral("th-film-1")] = each.settings;
            run(f.narrations->state(QStringLiteral("film-1")).reload(QStringLiteral("film-1")));
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(panel.stitchingRow()->isVisible());
        EXPECT_EQ(panel.saveTrackButton()->isVisible(), each.made);
        EXPECT_EQ(panel.makeTrackButton()->isVisible(), !each.made) << "a failed track can be made again";
        ASSERT_TRUE(panel.trackMessageLabel()->isVisible());
        EXPECT_EQ(panel.trackMessageLabel()->text(), each.message);
        // Said once: not again under the card.
        EXPECT_FALSE(panel.errorLabel()->isVisible()) << panel.errorLabel()->text().toStdString();
    }
}
