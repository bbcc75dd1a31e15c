// The film-settings panel and the scenario panel offscreen over an idea state loaded from the in-process service:
// a six-scene film with its title, idea and target duration; the script still loading; a failed read; the panel's
// controls while loading, with unsaved changes and with a save waiting; the locked ratio; the compact strip.
#include "Tessary/storychat/ideas/SettingCapsule.h"
#include "Tessary/storychat/ideas/StoryChatIdeaControls.h"
#include "Tessary/storychat/ideas/StoryChatScenarioPanel.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/MessageBoxButtons.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storychat/ideas/IdeaTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Six scenes; with `frames`, the first two have pictures (the ratio is then locked).
JSONValue::Array sixScenes(bool frames)
{
    JSONValue::Array scenes;
    for (int index = 1; index <= 6; ++index) {
        // Counting starts at 1, so the uids run from s1 to s6 and the texts from "Part 1" to "Part
        // 6". The tests below compare these exact strings, so a change here has to be made there
        // too.
        JSONValue::Object scene{{QStringLiteral("uid"), JSONValue(QStringLiteral("s%1").arg(index))},
            {QStringLiteral("title"), JSONValue(QStringLiteral("Part %1").arg(index))},
            {QStringLiteral("scene_text"), JSONValue(QStringLiteral("What happens in scene %1.").arg(index))}};
        if (frames && index <= 2)
            scene.insert_or_assign(QStringLiteral("image_url"), JSONValue(QStringLiteral("https://cdn.example/%1.png").arg(index)));
        scenes.emplace_back(std::move(scene));
    }
    return scenes;
}

// The film as the service keeps it, with a title, an idea and a target duration.
void serveFilm(IdeaStateFixture &fixture, bool frames)
{
    fixture.service.scenes = sixScenes(frames);
    // The project object is taken only after the scenes are set, then gets three members replaced
    // or added. Whatever else project() returns stays as it is and goes into the stored document
    // with them.
    JSONValue::Object project = fixture.service.project();
    project.insert_or_assign(QStringLiteral("title"), JSONValue(QStringLiteral("Harbour Lights")));
    project.insert_or_assign(QStringLiteral("topic"), JSONValue(QStringLiteral("A keeper waits out a storm.")));
    // The fraction is there to tell truncating from rounding: the panels must show 59.9 as "59 s",
    // where rounding would give 60.
    project.insert_or_assign(QStringLiteral("target_duration"), JSONValue(59.9));
    fixture.service.documents[QStringLiteral("project")] = JSONValue(std::move(project));
}

// Flattens each card to "heading|title|summary", for example "Scene 1|Part 1|What happens in scene
// 1.", so that one comparison covers all three labels. A card without a title label gives "-" in
// the middle, which keeps it apart from a card whose title is empty.
QStringList cardTexts(const StoryChatScenarioPanel &panel)
{
    QStringList texts;
    for (QWidget *card : panel.sceneCards()) {
        QLabel *title = StoryChatScenarioPanel::cardTitle(card);
        texts << StoryChatScenarioPanel::cardHeading(card)->text() + u'|' + (title ? title->text() : QStringLiteral("-"))
                + u'|' + StoryChatScenarioPanel::cardSummary(card)->text();
    }
    return texts;
}

// Changes one text setting the way a control would: copy the whole settings, replace the member
// that is pointed to, hand everything back through setSettings(). The panels therefore hear of it
// through the state, and the other settings keep their values. The value is read as Latin-1, so
// pass plain ASCII.
void edit(StoryChatIdeaState &state, QString StoryChatIdeaSettings::*member, const char *value)
{
    StoryChatIdeaSettings settings = state.settings();
    settings.*member = QString::fromLatin1(value);
    state.setSettings(settings);
}

} // namespace

TEST(StoryChatScenarioPanel, ASixSceneFilmShowsItsFactsAndCardsAndHandsRefreshAndRegenerateOn)
{
    installApplicationUi(false);
    IdeaStateFixture fixture;
    serveFilm(fixture, true);
    fixture.load();
    // The panel is built after the load has ended, so it has to draw what the state already holds;
    // no later change comes to fill it in.
    StoryChatScenarioPanel panel(*fixture.state);
    int refreshes = 0;
    int regenerations = 0;
    panel.refresh = [&] { ++refreshes; };
    panel.regenerate = [&] { ++regenerations; };
    panel.resize(300, 900);
    panel.show();

    EXPECT_EQ(panel.titleLabel()->text(), u"Harbour Lights");
    EXPECT_DOUBLE_EQ(panel.titleLabel()->font().pointSizeF(), 19 * 0.75);
    EXPECT_EQ(panel.titleLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(panel.ideaLabel()->text(), u"A keeper waits out a storm.");
    // isVisible() is true only when the widget and all its parents are shown, so every visibility
    // check in these tests depends on the show() call before it.
    EXPECT_TRUE(panel.ideaLabel()->isVisible());
    EXPECT_EQ(panel.factsLabel()->text(), u"Scenes: 6 · 59 s");
    EXPECT_FALSE(panel.loadingLine()->isVisible());
    EXPECT_FALSE(panel.errorLine()->isVisible());
    EXPECT_FALSE(panel.noScriptLine()->isVisible());
    // A hard assertion, because first() and last() below need a list that is not empty.
    ASSERT_EQ(panel.sceneCards().size(), 6u);
    EXPECT_EQ(cardTexts(panel).first(), u"Scene 1|Part 1|What happens in scene 1.");
    EXPECT_EQ(cardTexts(panel).last(), u"Scene 6|Part 6|What happens in scene 6.");

    QTest::mouseClick(panel.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(refreshes, 1);
    ASSERT_TRUE(panel.regenerateButton()->isEnabled());
    QTest::mouseClick(panel.regenerateButton(), Qt::LeftButton);
    EXPECT_EQ(regenerations, 1);

    // Busy: only regeneration waits. A changed setting holds it until saved.
    panel.setBusy(true);
    EXPECT_FALSE(panel.regenerateButton()->isEnabled());
    EXPECT_TRUE(panel.refreshButton()->isEnabled());
    // A click on the disabled button must not reach the callback, so the count stays at 1.
    QTest::mouseClick(panel.regenerateButton(), Qt::LeftButton);
    EXPECT_EQ(regenerations, 1);
    panel.setBusy(false);
    // Busy was switched off just before, so the button can be disabled here only because of the
    // unsaved change. The two reasons are tested apart.
    edit(*fixture.state, &StoryChatIdeaSettings::effort, "high");
    EXPECT_FALSE(panel.regenerateButton()->isEnabled());
    fixture.save();
    EXPECT_FALSE(fixture.state->hasUnsavedChanges());
    // Nobody tells the panel about the save: it has to follow the state and enable the button
    // again by itself.
    EXPECT_TRUE(panel.regenerateButton()->isEnabled());
}

TEST(StoryChatScenarioPanel, EmptyLoadingAndFailedScriptsEachShowTheirLineAndKeepTheCards)
{
    installApplicationUi(false);
    {
        // Nothing read: the fallback title, no duration, the no-script line; no regeneration.
        IdeaStateFixture fixture;
        StoryChatScenarioPanel panel(*fixture.state);
        panel.show();
        EXPECT_EQ(panel.titleLabel()->text(), u"Film script");
        // Without a duration the separator goes as well; the line ends after the count.
        EXPECT_EQ(panel.factsLabel()->text(), u"Scenes: 0");
        EXPECT_TRUE(panel.noScriptLine()->isVisible());
        EXPECT_FALSE(panel.regenerateButton()->isEnabled());
        EXPECT_TRUE(panel.sceneCards().empty());
    }
    // The script loads again while the settings, with the scenes, are read: the count hides, the duration stays,
    // and the loading line stands above the cards. Then the project read fails: its error, and still the cards.
    IdeaStateFixture fixture;
    serveFilm(fixture, false);
    JSONValue::Object settings = fixture.service.project();
    // While the project read is held back, the duration can only come from this settings document.
    // It has to carry its own target_duration, or the "· 59 s" below would have no source.
    settings.insert_or_assign(QStringLiteral("target_duration"), JSONValue(59.9));
    fixture.service.documents[QStringLiteral("project_settings")] = JSONValue(std::move(settings));
    // The hold must be in place before load() starts. Otherwise the project read could be answered
    // at once and the state between the two reads would never be seen.
    fixture.service.hold(QStringLiteral("storychat_read_production:project"));
    StoryChatScenarioPanel panel(*fixture.state);
    panel.show();
    // The load is started but not run to its end, so the panel can be looked at halfway. The
    // handle is kept and finished further down with run().
    auto loading = fixture.state->load(IdeaStateFixture::scope(), IdeaStateFixture::thread(), std::nullopt, false,
        fixture.service.caller());
    ASSERT_TRUE(waitUntil([&] { return fixture.state->scriptLoading(); }));
    // Only the count is left out while the script loads; the separator stays in front of the
    // duration.
    EXPECT_EQ(panel.factsLabel()->text(), u"· 59 s");
    EXPECT_TRUE(panel.loadingLine()->isVisible());
    EXPECT_FALSE(panel.noScriptLine()->isVisible());
    ASSERT_EQ(panel.sceneCards().size(), 6u);
    // Layouts place their widgets when posted events are handled. Without this pass the line and
    // the first card could still have old positions, and comparing their heights would mean
    // nothing. Both points are mapped to the panel, so they share one coordinate system.
    QCoreApplication::processEvents();
    EXPECT_LT(panel.loadingLine()->mapTo(&panel, QPoint()).y(), panel.sceneCards().front()->mapTo(&panel, QPoint()).y());

    // The failure has to be registered before the release, since the release lets the waiting read
    // go on and take its answer.
    fixture.service.failing.insert(QStringLiteral("storychat_read_production:project"));
    fixture.service.release(QStringLiteral("storychat_read_production:project"));
    // The failed read does not come out of run() as an exception; it is kept in the state's
    // error(), from which the panel takes its text.
    run(std::move(loading));
    ASSERT_TRUE(fixture.state->error());
    EXPECT_TRUE(panel.errorLine()->isVisible());
    EXPECT_EQ(panel.errorLine()->text(), *fixture.state->error());
    EXPECT_FALSE(panel.loadingLine()->isVisible());
    // With loading over, the count is back. The failed read has not cleared the six scenes that
    // came with the settings.
    EXPECT_EQ(panel.factsLabel()->text(), u"Scenes: 6 · 59 s");
    EXPECT_EQ(panel.sceneCards().size(), 6u);
}

TEST(StoryChatIdeaControls, TheFullPanelFollowsLoadingUnsavedChangesAndASaveThatWaits)
{
    installApplicationUi(false);
    IdeaStateFixture fixture;
    serveFilm(fixture, false);
    StoryChatIdeaState &state = *fixture.state;
    StoryChatIdeaControls controls(state, StoryChatIdeaControls::Form::full, true);
    int saves = 0;
    int reloads = 0;
    // Both callbacks only count. Pressing Save therefore writes nothing in this test, and the
    // edited ratio stays unsaved for the steps that follow.
    controls.save = [&] { ++saves; };
    controls.reload = [&] { ++reloads; };
    controls.resize(760, 900);
    controls.show();

    // Not read yet: nothing takes input.
    EXPECT_EQ(controls.statusText()->text(), u"Settings not loaded");
    // Before the first load the chips are really disabled. This differs from a locked ratio or a
    // waiting save, where takesPresses() turns false.
    EXPECT_FALSE(controls.ratioChips().front()->isEnabled());
    EXPECT_FALSE(controls.saveButton()->isVisible());

    // Holding one of the reads keeps loading() true long enough to check the progress display; the
    // release and run() below then finish the same load.
    fixture.service.hold(QStringLiteral("storychat_read_production:model_preference"));
    auto loading = state.load(IdeaStateFixture::scope(), IdeaStateFixture::thread(), std::nullopt, false,
        fixture.service.caller());
    ASSERT_TRUE(waitUntil([&] { return state.loading(); }));
    EXPECT_EQ(controls.statusText()->text(), u"Loading settings…");
    EXPECT_TRUE(controls.loadingIndicator()->isVisible());
    fixture.service.release(QStringLiteral("storychat_read_production:model_preference"));
    run(std::move(loading));
    EXPECT_FALSE(controls.loadingIndicator()->isVisible());
    EXPECT_EQ(controls.statusText()->text(), u"Settings loaded from the server");
    // At the width of 760 set above the columns stand next to each other; the end of this test
    // narrows the panel to 300, and they stack.
    EXPECT_TRUE(controls.settingsSideBySide());
    // No scene of this film has a picture, so the ratio is free and its note stays hidden.
    EXPECT_FALSE(controls.lockNote()->isVisible());

    // A chip press is an edit, not a save; Save calls the embedding view once.
    IdeaRatioChip *square = controls.ratioChips()[2];
    QTest::mouseClick(square, Qt::LeftButton);
    EXPECT_EQ(state.settings().aspect, u"1:1");
    EXPECT_TRUE(square->isSelected());
    EXPECT_EQ(controls.statusText()->text(), u"You have unsaved settings");
    ASSERT_TRUE(controls.saveButton()->isVisible());
    EXPECT_EQ(controls.saveButton()->text(), u"Save settings");
    // An unsaved edit alone offers Save but no Discard. The Discard button appears only with a
    // save that waits, as checked further down.
    EXPECT_FALSE(controls.discardButton()->isVisible());
    QTest::mouseClick(controls.saveButton(), Qt::LeftButton);
    EXPECT_EQ(saves, 1);

    // Creativity is kept on this computer and is no film setting.
    IdeaCreativityChip *bold = controls.creativityChips()[2];
    // This chip stands for "creative". The value goes to the local defaults under a key made from
    // scope and thread, so each conversation keeps its own.
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_EQ(state.creativity(), u"creative");
    EXPECT_EQ(fixture.defaults.data(StoryChatIdeaState::creativityKey(IdeaStateFixture::scope(), IdeaStateFixture::thread())),
        QByteArray("creative"));

    // A save that did not finish: Resume, and the controls it would overwrite keep still; Discard drops it.
    fixture.storeRecord(StoryChatIdeaState::Save::made(state.settings(), state.saved()));
    // The record stored above holds the edited 1:1 next to the saved settings. Loading finds it
    // and makes it the pending save, and the edited values stay on show: the ratio is still 1:1
    // below.
    fixture.load();
    ASSERT_TRUE(state.pending());
    EXPECT_EQ(controls.saveButton()->text(), u"Resume saving");
    EXPECT_TRUE(controls.discardButton()->isVisible());
    EXPECT_FALSE(controls.languageColumn()->isEnabled());
    EXPECT_FALSE(controls.styleChooser()->isEnabled());
    IdeaRatioChip *wide = controls.ratioChips()[1];
    EXPECT_FALSE(wide->takesPresses());
    // The press is sent although the chip refuses it, to prove that the setting really stays. A
    // change here would alter the values that the waiting save is about to write.
    QTest::mouseClick(wide, Qt::LeftButton);
    EXPECT_EQ(state.settings().aspect, u"1:1");
    // Discard asks over the window and returns at once; Cancel keeps the save, Discard drops it.
    const auto question = [&controls] {
        // Looked up anew at each use, by object name. The box is deleted after it is answered, so
        // a kept pointer would dangle, and a null result is how the test knows that it is gone.
        return controls.findChild<QMessageBox *>(QStringLiteral("ideaControls.discardQuestion"));
    };
    QTest::mouseClick(controls.discardButton(), Qt::LeftButton);
    // Reaching this line with the box open shows that the click did not wait for an answer. A
    // blocking dialog would stop the test inside mouseClick().
    ASSERT_NE(question(), nullptr);
    EXPECT_TRUE(question()->isVisible());
    EXPECT_EQ(question()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(state.pending());
    question()->button(QMessageBox::Cancel)->click();
    // The box does not vanish within click() but a little later, through the event loop, hence the
    // wait. The second question must not be asked before this, or the lookup could find the first
    // box.
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    EXPECT_TRUE(state.pending());
    EXPECT_EQ(reloads, 0);
    QTest::mouseClick(controls.discardButton(), Qt::LeftButton);
    ASSERT_NE(question(), nullptr);
    QAbstractButton *discard = messageBoxButton(question(), QStringLiteral("Discard"));
    ASSERT_NE(discard, nullptr);
    discard->click();
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    EXPECT_FALSE(state.pending());
    EXPECT_FALSE(fixture.storedRecord());
    // Discard drops more than the record: the edited 1:1 gives way to the saved 9:16. With nothing
    // left to save, the Save button hides too.
    EXPECT_EQ(state.settings().aspect, u"9:16");
    // One reload for the confirmed Discard, none for the Cancel before it. The save count is still
    // the 1 from the earlier press.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(controls.saveButton()->isVisible());

    // The error of a failed read shows under the status row, selectable; a narrow panel stacks its columns.
    fixture.service.failing.insert(QStringLiteral("storychat_read_production:project"));
    fixture.load();
    ASSERT_TRUE(state.error());
    EXPECT_TRUE(controls.errorLine()->isVisible());
    EXPECT_TRUE(controls.errorLine()->textInteractionFlags() & Qt::TextSelectableByMouse);
    controls.resize(300, 900);
    EXPECT_FALSE(controls.settingsSideBySide());
}

TEST(StoryChatIdeaControls, ALockedRatioKeepsItsLookTakesNoPressesAndLeavesTheCompactStrip)
{
    installApplicationUi(false);
    IdeaStateFixture fixture;
    serveFilm(fixture, true);
    edit(*fixture.state, &StoryChatIdeaSettings::aspect, "16:9");
    // The service holds the same 16:9 as the edit above, so after the load nothing counts as
    // unsaved. The last check of the chips relies on that.
    fixture.service.settings.insert_or_assign(QStringLiteral("aspect_ratio"), JSONValue(QStringLiteral("16:9")));
    fixture.load();
    StoryChatIdeaState &state = *fixture.state;
    StoryChatIdeaControls full(state, StoryChatIdeaControls::Form::full, true);
    full.resize(760, 900);
    full.show();
    EXPECT_TRUE(full.lockNote()->isVisible());
    for (IdeaRatioChip *chip : full.ratioChips()) {
        SCOPED_TRACE(chip->ratio().toStdString());
        // A locked chip stays enabled and refuses presses on its own. Its look comes from opacity
        // instead: full for the ratio in use, 0.38 for the others.
        EXPECT_TRUE(chip->isEnabled());
        EXPECT_FALSE(chip->takesPresses());
        EXPECT_EQ(chip->toolTip(), u"Locked: the film already has frames");
        EXPECT_EQ(chip->opacity(), chip->ratio() == u"16:9" ? 1.0 : 0.38);
        QTest::mouseClick(chip, Qt::LeftButton);
        // The keyboard is a second way to press a chip, and Space goes to the one with focus. Both
        // ways must leave the ratio at 16:9.
        chip->setFocus();
        QTest::keyClick(chip, Qt::Key_Space);
    }
    EXPECT_EQ(state.settings().aspect, u"16:9");
    EXPECT_FALSE(state.hasUnsavedChanges());

    const auto titles = [](const StoryChatIdeaControls &controls) {
        QStringList names;
        for (const SettingCapsule *capsule : controls.shownCapsules())
            names << capsule->title();
        return names;
    };
    StoryChatIdeaControls compact(state, StoryChatIdeaControls::Form::compact, false);
    compact.show();
    // Compare the strip of an unlocked film in the next test: Model, Depth and Format. Here Format
    // is gone, since there is nothing to choose.
    EXPECT_EQ(titles(compact), (QStringList{QStringLiteral("Model"), QStringLiteral("Depth")}));
    EXPECT_FALSE(compact.statusRow()->isVisible());
}

TEST(StoryChatIdeaControls, TheCompactStripShowsItsCapsulesAsAskedAndItsStatusOnlyWithUnsavedSettings)
{
    installApplicationUi(false);
    const auto titles = [](const StoryChatIdeaControls &controls) {
        QStringList names;
        for (const SettingCapsule *capsule : controls.shownCapsules())
            names << capsule->title();
        return names;
    };
    IdeaStateFixture fixture;
    serveFilm(fixture, false);
    StoryChatIdeaState &state = *fixture.state;
    // Two strips share one state, so a single load has to update both. They differ only in the
    // last argument: with true, Language and Creativity are added to the strip.
    StoryChatIdeaControls withoutLanguage(state, StoryChatIdeaControls::Form::compact, false);
    StoryChatIdeaControls withLanguage(state, StoryChatIdeaControls::Form::compact, true);
    withLanguage.choiceSources = [] {
        IdeaChoiceSources sources;
        return sources;
    };
    int saves = 0;
    withLanguage.save = [&] { ++saves; };
    withoutLanguage.show();
    withLanguage.show();

    // Before the settings are read only the creativity capsule shows, and it answers.
    EXPECT_TRUE(titles(withoutLanguage).isEmpty());
    // Creativity is kept locally and needs no answer from the service, which is why it can be used
    // before the load.
    EXPECT_EQ(titles(withLanguage), QStringList{QStringLiteral("Creativity")});
    EXPECT_TRUE(withLanguage.capsule(QStringLiteral("Creativity"))->isEnabled());

    fixture.load();
    EXPECT_EQ(titles(withoutLanguage), (QStringList{QStringLiteral("Model"), QStringLiteral("Depth"), QStringLiteral("Format")}));
    // The lists are compared in order, so this also fixes the sequence of the capsules from left
    // to right.
    EXPECT_EQ(titles(withLanguage), (QStringList{QStringLiteral("Model"), QStringLiteral("Depth"), QStringLiteral("Format"),
                                        QStringLiteral("Language"), QStringLiteral("Creativity")}));
    EXPECT_FALSE(withLanguage.statusRow()->isVisible());

    SettingCapsule *format = withLanguage.capsule(QStringLiteral("Format"));
    format->setExpanded(true);
    format->choose(QStringLiteral("16:9"));
    EXPECT_EQ(state.settings().aspect, u"16:9");
    // A hard assertion, because the Save button clicked below sits in this row.
    ASSERT_TRUE(withLanguage.statusRow()->isVisible());
    EXPECT_EQ(withLanguage.statusText()->text(), u"You have unsaved settings");
    QTest::mouseClick(withLanguage.saveButton(), Qt::LeftButton);
    EXPECT_EQ(saves, 1);

    // The creativity capsule writes the local value and marks no film setting as changed.
    edit(state, &StoryChatIdeaSettings::aspect, "9:16");
    // Going from 9:16 to 16:9 and back leaves nothing unsaved. The state compares with the saved
    // values; it does not merely remember that an edit took place.
    EXPECT_FALSE(withLanguage.statusRow()->isVisible());
    withLanguage.capsule(QStringLiteral("Creativity"))->choose(QStringLiteral("max"));
    EXPECT_EQ(state.creativity(), u"max");
    EXPECT_FALSE(state.hasUnsavedChanges());
    EXPECT_FALSE(withLanguage.statusRow()->isVisible());

    // Held by the embedding screen (a request runs): nothing answers.
    withLanguage.setHeld(true);
    // The loop includes Creativity, which answered even before the load. Being held outranks that.
    for (SettingCapsule *capsule : withLanguage.shownCapsules())
        EXPECT_FALSE(capsule->isEnabled()) << capsule->title().toStdString();
}
