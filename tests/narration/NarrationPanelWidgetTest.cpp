// The narration card offscreen over scripted workspace replies: what the switch sends or opens, the levels saved
// only when a drag ends away from the stored value, the quiet poll while the film works, and the setup sheet's save.
#include "tests/narration/NarrationFixture.h"

#include "Tessary/narration/NarrationPanel.h"
#include "Tessary/narration/NarrationSetupSheet.h"
#include "Tessary/storyboard/ui/sheets/SheetBlocks.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/ui/ApplicationUi.h"

#include <gtest/gtest.h>

#include <QAccessible>

#include <QCheckBox>
#include <QAbstractButton>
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

    void withScenes(int count)
    {
        std::vector<StoryboardScene> scenes(static_cast<size_t>(count));
        for (int index = 0; index < count; ++index)
            scenes[size_t(index)].uid = scenes[size_t(index)].id = QStringLiteral("scene-%1").arg(index);
        projects->setStoryboardScenes(std::move(scenes));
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

TEST(NarrationSetupSheet, SavesTheSettingsThenOffersTheWriteOrClosesWithoutScenes)
{
    for (const bool scenes : {true, false}) {
        SCOPED_TRACE(scenes ? "with scenes" : "without scenes");
        PanelFixture f(R"({"narration_mode": "off", "narrator_voice_provider": "gemini", "narration_density": 4})");
        if (scenes)
            f.withScenes(2);
        NarrationState &state = f.narrations->state(QStringLiteral("film-1"));
        run(state.reload(QStringLiteral("film-1")));
        int closes = 0;
        NarrationSetupSheet sheet(*f.model, state, QStringLiteral("film-1"), [&closes] { ++closes; });
        sheet.show();
        // Gemini is not offered by the built-in voice configuration: the first offered provider instead.
        EXPECT_EQ(sheet.offeredProviders(),
            (QStringList{QStringLiteral("elevenlabs"), QStringLiteral("grok"), QStringLiteral("seed_audio")}));
        EXPECT_EQ(sheet.values().provider, QStringLiteral("elevenlabs"));
        EXPECT_EQ(sheet.values().density, 4);

        // Seed Audio needs a description before it can be saved.
        sheet.providerPicker()->segment(2)->click();
        EXPECT_TRUE(sheet.directionField()->isVisible());
        EXPECT_FALSE(sheet.saveButton()->isEnabled());
        sheet.directionField()->setFocus();
        QTest::keyClicks(sheet.directionField(), QStringLiteral("Weathered, low"));
        EXPECT_TRUE(sheet.saveButton()->isEnabled());
        sheet.saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return f.actions().size() == 1; }));
        EXPECT_EQ(f.actions()[0], JSONValue::parse(R"({"action": "settings", "enabled": true, "provider": "seed_audio",
            "density": 4, "length": 2, "mix": "over", "voice_id": "", "voice_name": "", "direction": "Weathered, low"})"));
        if (scenes) {
            ASSERT_TRUE(waitUntil([&] { return sheet.saved(); }));
            ASSERT_NE(sheet.writeButton(), nullptr);
            EXPECT_EQ(closes, 0);
        } else {
            ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
            EXPECT_FALSE(sheet.saved());
        }
        // The voice list's catalogue stops with the sheet off screen; its pending wait ends.
        sheet.hide();
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }
}
