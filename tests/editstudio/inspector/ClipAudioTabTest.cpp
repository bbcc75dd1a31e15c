// The Audio tab: what it reads per kind, the volume and fade rules through the sliders, mute and speech switches,
// the level under the narration, beat markers cleared and a clip's sound extracted.
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/inspector/ClipAudioTab.h"
#include "Tessary/editstudio/inspector/EditStudioInspector.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioValues.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using editlab::test::DocumentRig;
using Selection = EditLabSelection;

// The clip starts with level, mute, role and duck all set, so the tests can watch each being
// changed or removed. The layer has no role, the sound has no mute, and the film has no music,
// which covers the defaults.
EditRecipe film()
{
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.png", "end": 4, "gainDB": -6, "mute": true, "role": "voice", "duckUnder": 0.5}],
        "layers": [{"file": "l.mov", "at": 0, "duration": 2, "fadeIn": 1}],
        "audio": [{"file": "s.m4a", "at": 0, "role": "voice"}],
        "markers": [1, 2]})"));
}

TEST(ClipAudioTab, ReadsEachKindsSound)
{
    const EditRecipe recipe = film();
    const ClipSound clip = clipSound(recipe, Selection::segment(0));
    EXPECT_DOUBLE_EQ(clip.gain, -6);
    EXPECT_TRUE(clip.muted);
    EXPECT_TRUE(clip.speech);
    const ClipSound layer = clipSound(recipe, Selection::layer(0));
    EXPECT_DOUBLE_EQ(layer.fadeIn, 1);
    EXPECT_FALSE(layer.speech);
    EXPECT_TRUE(clipSound(recipe, Selection::cue(0)).speech);
    EXPECT_FALSE(clipSound(recipe, Selection::cue(0)).muted);
    // The film has no music entry, and its level still reads as 0 dB, meaning no change, instead
    // of failing.
    EXPECT_DOUBLE_EQ(clipSound(recipe, Selection::music()).gain, 0);
}

// The members depend on their order: the rig makes the document and the inspector holds a
// reference to it. Destruction runs in reverse, so the inspector goes first and never outlives its
// document.
struct AudioTabRig {
    DocumentRig rig;
    std::unique_ptr<editlab::EditLabDocument> document = rig.make(film());
    std::unique_ptr<EditStudioInspector> inspector;

    explicit AudioTabRig(Selection target)
    {
        document->refreshPlacements();
        inspector = std::make_unique<EditStudioInspector>(*document);
        inspector->resize(340, 800);
        inspector->show();
        // The selection comes before the tab, since the tabs on offer depend on the selected item.
        // The events are then run so that the page's controls exist before a test looks for them.
        document->setSelection(target);
        inspector->chooseTab(QStringLiteral("audio"));
        QCoreApplication::processEvents();
    }
    template<typename Widget>
    Widget *find(const char *name) const
    {
        // Gives null when no such control exists, which the tests also use to show that a control
        // is absent.
        return inspector->findChild<Widget *>(QString::fromLatin1(name));
    }
    // Turns a value in the slider's own unit into a handle position. The bounds must be the ones
    // the tab gave that slider, or the same position would stand for another value.
    void moveTo(const char *name, double value, double lower, double upper) const
    {
        find<StudioSlider>(name)->slider()->setValue(studioSliderPosition(value, lower, upper, std::nullopt));
    }
};

TEST(ClipAudioTab, TheClipsSlidersAndSwitchesWriteByTheirRules)
{
    AudioTabRig pane(Selection::segment(0));
    const auto segment = [&] { return pane.document->recipe().segments[0]; };
    ASSERT_NE(pane.find<StudioSlider>("studio.inspector.audio.volume"), nullptr);
    EXPECT_EQ(pane.find<StudioSlider>("studio.inspector.audio.volume")->valueText(), QStringLiteral("-6.0 dB"));
    // -0.28 dB is more than 0.2 dB from rest, so it is stored, rounded to a tenth as -0.3. The
    // next move, to -0.1, falls inside that margin and removes the level.
    pane.moveTo("studio.inspector.audio.volume", -0.28, -40, 0);
    EXPECT_NEAR(segment().gainDB.value(), -0.3, 1e-9);
    pane.moveTo("studio.inspector.audio.volume", -0.1, -40, 0);
    EXPECT_EQ(segment().gainDB, std::nullopt) << "within 0.2 dB is no change of level";
    pane.moveTo("studio.inspector.audio.fadeIn", 1.26, 0, 5);
    EXPECT_NEAR(segment().fadeIn.value(), 1.3, 1e-9);
    // 0.02 s would round to 0.0 s, and a fade of no length is left unset instead of being stored
    // as zero.
    pane.moveTo("studio.inspector.audio.fadeOut", 0.02, 0, 5);
    EXPECT_EQ(segment().fadeOut, std::nullopt);

    auto *mute = pane.find<LabToggle>("studio.inspector.audio.mute");
    ASSERT_NE(mute, nullptr);
    EXPECT_TRUE(mute->isOn());
    mute->switchButton()->click();
    EXPECT_EQ(segment().mute, std::nullopt) << "off removes, never false";
    auto *speech = pane.find<LabToggle>("studio.inspector.audio.speech");
    // Switching speech off on a clip removes its role, whereas a sound gets another role in its
    // place, as the next test shows.
    speech->switchButton()->click();
    EXPECT_EQ(segment().role, std::nullopt);

    // The duck level keeps hundredths, where the volume and the fades keep tenths: 0.333 becomes
    // 0.33.
    pane.moveTo("studio.inspector.audio.duck", 0.333, 0, 1);
    EXPECT_NEAR(segment().duckUnder.value(), 0.33, 1e-9);

    // The film already has one sound, so the count is taken first and extracting must add exactly
    // one to it.
    const qsizetype cues = pane.document->recipe().audio->size();
    pane.find<QAbstractButton>("studio.inspector.audio.extract")->click();
    EXPECT_EQ(pane.document->recipe().audio->size(), cues + 1);
}

TEST(ClipAudioTab, ASoundsSpeechSwitchStoresItsRoleAndItsMarkersClear)
{
    AudioTabRig pane(Selection::cue(0));
    EXPECT_EQ(pane.find<LabToggle>("studio.inspector.audio.mute"), nullptr);
    pane.find<LabToggle>("studio.inspector.audio.speech")->switchButton()->click();
    EXPECT_EQ(pane.document->recipe().audio->at(0).role, QStringLiteral("sfx"));
    auto *clear = pane.find<QAbstractButton>("studio.inspector.audio.clearMarkers");
    ASSERT_NE(clear, nullptr);
    // isVisibleTo asks whether the button would show within the inspector, so the answer does not
    // depend on the window itself being on screen.
    EXPECT_TRUE(clear->isVisibleTo(pane.inspector.get()));
    clear->click();
    // Clearing unsets the marker list altogether rather than leaving an empty one.
    EXPECT_FALSE(pane.document->recipe().markers.has_value());
    // The tab follows the recipe once events have run. The button is then hidden but not deleted,
    // so the pointer taken earlier can still be used.
    QCoreApplication::processEvents();
    EXPECT_FALSE(clear->isVisibleTo(pane.inspector.get()));
}

} // namespace
} // namespace tessary::editstudio
