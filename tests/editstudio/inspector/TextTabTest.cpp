// The Text tab: its value rules, a fresh title's controls, the style tools, outline and box, linked captions, the
// place in frame pixels from the centre, and "Speak" with the remembered voice.
#include "Tessary/editlab/jobs/EditLabSoundColourJobs.h"
#include "Tessary/editstudio/inspector/ColourSwatch.h"
#include "Tessary/editstudio/inspector/TextTab.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/kit/StudioTool.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/editstudio/inspector/InspectorTabRig.h"
#include "tests/support/UiScreenshot.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using Selection = EditLabSelection;
using Overlay = EditRecipe::Overlay;

// Calls the tab's free functions directly, without a document or widgets.
TEST(TextTabRules, KeysTogglesAndRoundings)
{
    // The key joins the field and the overlay's index, so two fields of one title, or one field of
    // two titles, get different keys.
    EXPECT_EQ(textStyleKey(QStringLiteral("size"), 3), QStringLiteral("text-size-3"));
    EXPECT_EQ(textStyleKey(QStringLiteral("words"), 3), QStringLiteral("text-words-3"));
    // Bold has two stored states: the first press on an unset title writes false, since unset
    // already looks bold. The other flags go between true and unset, so a press never writes
    // false.
    EXPECT_FALSE(toggledBold(std::nullopt)) << "unset reads bold";
    EXPECT_FALSE(toggledBold(true));
    EXPECT_TRUE(toggledBold(false));
    EXPECT_EQ(toggledFlag(std::nullopt), true);
    EXPECT_EQ(toggledFlag(false), true);
    EXPECT_EQ(toggledFlag(true), std::nullopt);

    struct Case {
        double value;
        std::optional<double> spacing;
        std::optional<double> width;
    };
    // Spacing goes to whole numbers with halves away from zero (2.5 to 3, -2.5 to -3), the width
    // to 0.1. Values very near zero are unset in both: 0.1 gives no width although it is a full
    // step. 0.24 is past that limit, so its spacing is a stored 0.0 and not an empty value. A
    // negative width is unset.
    for (const Case &c : {Case{-0.15, std::nullopt, std::nullopt}, Case{0.1, std::nullopt, std::nullopt},
                          Case{0.24, 0.0, 0.2}, Case{2.5, 3.0, 2.5}, Case{-2.5, -3.0, std::nullopt},
                          Case{11.96, 12.0, 12.0}}) {
        EXPECT_EQ(letterSpacingValue(c.value), c.spacing) << c.value;
        EXPECT_EQ(strokeWidthValue(c.value), c.width) << c.value;
    }
    // The colour's own alpha of 0.3 is ignored: the box gets CC, which is 204 of 255, or 80 %.
    EXPECT_EQ(boxColour(editlab::RGBAColor{1, 0, 0, 0.3}), QStringLiteral("#FF0000CC"));

    const QList<editlab::SpeechVoice> voices = {{QStringLiteral("en-gb"), QStringLiteral("Alan · en-gb")}};
    EXPECT_EQ(spokenVoice(QStringLiteral("en-gb"), voices), QStringLiteral("en-gb"));
    EXPECT_EQ(spokenVoice(QStringLiteral("gone"), voices), std::nullopt) << "a voice no longer offered";
    EXPECT_EQ(spokenVoice(QString(), voices), std::nullopt);
    // "Inter" has its fixed second place, so it must not turn up again further down the list.
    const QStringList fonts = textFontChoices();
    ASSERT_GE(fonts.size(), 2);
    EXPECT_EQ(fonts[0], QStringLiteral("System"));
    EXPECT_EQ(fonts[1], QStringLiteral("Inter"));
    EXPECT_EQ(fonts.count(QStringLiteral("Inter")), 1);
}

// A 1280 × 720 film with a plain title and two captions.
EditRecipe film()
{
    // The title sets no style, so its tab shows defaults. It starts at 1 s, which is where the
    // spoken cue must land later. The frame width of 1280 is what turns pixels into the stored x,
    // and captionsLinked is left out, so the captions start linked.
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "output": {"width": 1280, "height": 720, "fps": 25},
        "segments": [{"file": "a.png", "end": 4}],
        "overlays": [{"text": "Hello", "start": 1, "duration": 2},
                     {"text": "one", "kind": "caption", "start": 0, "duration": 1.5},
                     {"text": "two", "kind": "caption", "start": 2, "duration": 1.5, "font": "Inter"}]})"));
}

QString text(const char *control)
{
    return QStringLiteral("studio.inspector.text.") + QString::fromLatin1(control);
}

// Sets the voices TextTab offers for as long as it lives. The source is static and shared by every
// tab, so the destructor puts back an empty one and the next test doesn't inherit this list.
// Declare it before the rig: the source is then in place when the tab is built and is reset only
// after the tab is gone.
struct VoiceList {
    explicit VoiceList(QList<editlab::SpeechVoice> voices)
    {
        // Captures the list by value, because the source is called after this constructor has
        // returned.
        TextTab::setVoiceSource([voices] { return voices; });
    }
    ~VoiceList() { TextTab::setVoiceSource({}); }
};

// Call this before reading the voice box or pressing "Speak", as the voices arrive after the tab
// is built. It returns void because ASSERT_ macros need that.
void waitForVoices(const InspectorTabRig &pane)
{
    auto *tab = pane.find<TextTab>(QStringLiteral("studio.inspector.page.text"));
    ASSERT_NE(tab, nullptr);
    // Polls for up to about a second (200 turns of 5 ms) and stops at the first turn on which the
    // voices are there; qWait keeps the event loop running meanwhile.
    for (int turn = 0; turn < 200 && !tab->voicesLoaded(); ++turn)
        QTest::qWait(5);
    ASSERT_TRUE(tab->voicesLoaded());
}

TEST(TextTab, AFreshTitlesControlsAndTheStyleTools)
{
    VoiceList voices({});
    InspectorTabRig pane(film(), Selection::overlay(0), QStringLiteral("text"));
    waitForVoices(pane);
    const auto title = [&] { return pane.document->recipe().overlays->at(0); };
    // Symbols go in whole after the prefix, so "text.aligncenter" is looked up as
    // "studio.inspector.text.text.aligncenter".
    const auto tool = [&](const char *symbol) { return pane.find<StudioTool>(text(symbol)); };
    const auto block = [&](const char *name) { return pane.find<StudioBlock>(text(name)); };
    ASSERT_NE(tool("bold"), nullptr);
    // Nothing is set on this title, so each state here is how an unset field reads: bold, centred
    // and shadowed, with neither outline nor box.
    EXPECT_TRUE(tool("bold")->isOn());
    EXPECT_FALSE(tool("italic")->isOn());
    EXPECT_TRUE(tool("text.aligncenter")->isOn());
    EXPECT_EQ(pane.find<QComboBox>(text("font"))->currentData().toString(), QStringLiteral("System"));
    EXPECT_EQ(pane.slider(text("size"))->valueText(), QStringLiteral("72"));
    EXPECT_FALSE(block("stroke")->enabledSwitch()->isChecked());
    EXPECT_FALSE(block("box")->enabledSwitch()->isChecked());
    EXPECT_TRUE(block("shadow")->enabledSwitch()->isChecked());
    // The caption block isn't created for a plain title, hence the null check, whereas the scale
    // slider exists and is merely hidden.
    EXPECT_EQ(pane.find<StudioBlock>(text("captions")), nullptr) << "not a caption";
    EXPECT_FALSE(pane.slider(text("scale"))->isVisible()) << "no keyframes: no scale";
    EXPECT_DOUBLE_EQ(pane.find<StudioNumber>(text("x"))->value(), 0) << "centred";

    // Bold toggles between false and true, italic between true and none; each press a step.
    tool("bold")->click();
    // Compares an optional with a value, so an unset field would fail: bold off has to be stored
    // as false.
    EXPECT_EQ(title().bold, false);
    tool("bold")->click();
    EXPECT_EQ(title().bold, true);
    tool("italic")->click();
    EXPECT_EQ(title().italic, true);
    tool("italic")->click();
    EXPECT_EQ(title().italic, std::nullopt);
    tool("text.alignright")->click();
    EXPECT_EQ(title().align, QStringLiteral("right"));
    pane.document->undo();
    EXPECT_EQ(title().align, std::nullopt);

    // The outline on keeps or makes a black colour at width 3; off removes only the width.
    block("stroke")->enabledSwitch()->click();
    EXPECT_EQ(title().stroke, QStringLiteral("#000000"));
    EXPECT_EQ(title().strokeWidth, 3.0);
    // The same rounding as strokeWidthValue: 0.24 becomes 0.2.
    pane.release(text("strokeWidth"), 0.24);
    EXPECT_EQ(title().strokeWidth, 0.2);
    // Keeping the colour lets the outline come back in it; the width alone decides whether there
    // is an outline.
    block("stroke")->enabledSwitch()->click();
    EXPECT_EQ(title().strokeWidth, std::nullopt);
    EXPECT_EQ(title().stroke, QStringLiteral("#000000"));

    // The box: on is the dark default; its well writes the colour at 80 % opacity.
    ColourWell::setPicker([](const QColor &, QWidget *, const QString &) { return QColor(255, 0, 0, 40); });
    block("box")->enabledSwitch()->click();
    EXPECT_EQ(title().background, QStringLiteral("#000000B3"));
    // The picker installed above answers at once without a dialog. Its colour has alpha 40, which
    // neither well keeps: the box writes CC and the outline writes no alpha.
    pane.find<ColourWell>(text("boxColour"))->click();
    EXPECT_EQ(title().background, QStringLiteral("#FF0000CC"));
    // A stroke colour picked while the outline is off turns it on.
    pane.find<ColourWell>(text("strokeColour"))->click();
    EXPECT_EQ(title().stroke, QStringLiteral("#FF0000"));
    // The width starts again at 3; the earlier 0.2 went when the outline was switched off.
    EXPECT_EQ(title().strokeWidth, 3.0);
    // The picker is static, so it is emptied here before another test can meet the stub.
    ColourWell::setPicker({});
    // An unset shadow reads as on, so switching it off needs a stored false.
    block("shadow")->enabledSwitch()->click();
    EXPECT_EQ(title().shadow, false);

    // Letter spacing and size to whole numbers, under the title's keys; the place from the centre in frame pixels.
    pane.release(text("kern"), -2.5);
    EXPECT_EQ(title().letterSpacing, -3.0);
    pane.release(text("size"), 48.5);
    EXPECT_EQ(title().size, 49.0);
    // 64 pixels right of the centre is 0.5 + 64 / 1280 = 0.55 of the frame's width. The signal is
    // emitted by hand, so the field's own value is not involved.
    emit pane.find<StudioNumber>(text("x"))->valueChanged(64);
    EXPECT_DOUBLE_EQ(title().x.value(), 0.55);
    InspectorTabRig::settle();
    test::saveUiScreenshot(*pane.inspector, QStringLiteral("inspector-text"));
    pane.inspector->setProperty("tessaryColorScheme", QStringLiteral("light"));
    // Setting the property tells only the inspector itself, so each widget below it is sent a
    // palette change to restyle. sendEvent delivers at once and doesn't take ownership, which lets
    // one event on the stack serve them all.
    QEvent changed(QEvent::PaletteChange);
    for (QWidget *child : pane.inspector->findChildren<QWidget *>())
        QCoreApplication::sendEvent(child, &changed);
    InspectorTabRig::settle();
    test::saveUiScreenshot(*pane.inspector, QStringLiteral("inspector-text-light"));
}

TEST(TextTab, LinkedCaptionsShareTheirStyleButNotTheirWords)
{
    VoiceList voices({});
    InspectorTabRig pane(film(), Selection::overlay(1), QStringLiteral("text"));
    // A copy of the whole list, taken anew at each call, so no check reads values from before an
    // edit.
    const auto overlays = [&] { return *pane.document->recipe().overlays; };
    ASSERT_NE(pane.find<StudioBlock>(text("captions")), nullptr);
    pane.release(text("size"), 40);
    EXPECT_EQ(overlays()[1].size, 40.0);
    EXPECT_EQ(overlays()[2].size, 40.0) << "linked: every caption";
    EXPECT_EQ(overlays()[0].size, std::nullopt) << "not the plain title";

    auto *words = pane.find<QPlainTextEdit>(text("words"));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words->toPlainText(), QStringLiteral("one"));
    // keyClicks types at the cursor, so it has to stand at the end for "one" to become "one!!".
    words->moveCursor(QTextCursor::End);
    QTest::keyClicks(words, QStringLiteral("!!"));
    EXPECT_EQ(overlays()[1].text, QStringLiteral("one!!"));
    EXPECT_EQ(overlays()[2].text, QStringLiteral("two"));
    pane.document->undo();
    EXPECT_EQ(overlays()[1].text, QStringLiteral("one")) << "the typing is one step";

    // Unlinked: the apply button appears and gives the other caption this style in one step.
    auto *apply = pane.find<TessaryButton>(text("applyStyle"));
    // Found while still hidden, and the same pointer is checked after unlinking, so the button
    // must stay alive and only change its visibility.
    EXPECT_FALSE(apply->isVisible());
    pane.find<LabToggle>(text("linked"))->switchButton()->click();
    InspectorTabRig::settle();
    EXPECT_EQ(pane.document->recipe().captionsLinked, false);
    EXPECT_TRUE(apply->isVisible());
    pane.release(text("size"), 90);
    EXPECT_EQ(overlays()[2].size, 40.0) << "unlinked: only this caption";
    apply->click();
    // The size is copied to the other caption while its words stay, and a single undo takes it
    // back to 40.
    EXPECT_EQ(overlays()[2].size, 90.0);
    EXPECT_EQ(overlays()[2].text, QStringLiteral("two"));
    pane.document->undo();
    EXPECT_EQ(overlays()[2].size, 40.0);
}

// Speaks into the file at once, noting the voice asked for.
class RecordingSpeech final : public editlab::EditLabSoundColourJobs {
public:
    // The jobs other than speak() return empty results; they are here because the interface
    // demands them.
    QCoro::Task<QString> exportSpeech(EditRecipe, QString, QString) override { co_return QString(); }
    QCoro::Task<QList<editlab::EditLabCaptions::Line>> transcribe(QString, QString, CancellationToken) override
    {
        co_return {};
    }
    QCoro::Task<std::optional<editlab::jobs::Colour>> averageColour(QString, double, std::optional<double>) override
    {
        co_return std::nullopt;
    }
    [[nodiscard]] QList<double> detectBeats(const QList<float> &, int, double) override { return {}; }
    QCoro::Task<> speak(QString, std::optional<QString> voice, QString file) override
    {
        // Noted before the file is opened, so a call counts even when writing fails.
        voices.append(voice);
        // The few bytes are no recording; they just leave a file at the path by the time the task
        // ends.
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write("caff");
        co_return;
    }

    // One entry per call, in order; an empty one means that the default voice was asked for.
    QList<std::optional<QString>> voices;
};

TEST(TextTab, SpeakUsesTheRememberedVoiceWhileItIsOffered)
{
    VoiceList voices({{QStringLiteral("en-gb"), QStringLiteral("Alan · en-gb")}});
    // The test keeps its own share of the jobs and the defaults, to read back what the tab did to
    // them.
    auto speech = std::make_shared<RecordingSpeech>();
    auto defaults = std::make_shared<MemoryDefaults>();
    defaults->setValue(QString::fromLatin1(kStudioVoiceKey), QStringLiteral("gone"));
    // Declared before the rig, so the folder is deleted only after the document that has its
    // project file there is gone.
    QTemporaryDir folder;
    InspectorTabRig pane(
        film(), Selection::overlay(0), QStringLiteral("text"),
        [&](editlab::EditLabEnvironment &environment) { environment.soundColourJobs = speech; },
        folder.filePath(QStringLiteral("p.editlab.json")), defaults);
    waitForVoices(pane);
    auto *voice = pane.find<QComboBox>(text("voice"));
    // The system voice always has row 0, so the single offered voice is row 1.
    ASSERT_EQ(voice->count(), 2);
    EXPECT_EQ(voice->itemText(1), QStringLiteral("Alan · en-gb"));
    EXPECT_EQ(voice->currentIndex(), 0) << "the stored voice is not offered: the system voice shows";

    auto *speak = pane.find<TessaryButton>(text("speak"));
    ASSERT_TRUE(speak->isEnabled());
    speak->click();
    // Lets the event loop finish the speech and the adding of the cue before the results are read.
    QTest::qWait(20);
    ASSERT_EQ(speech->voices.size(), 1);
    EXPECT_EQ(speech->voices[0], std::nullopt) << "an unknown stored voice speaks with the default";
    ASSERT_TRUE(pane.document->recipe().audio.has_value());
    EXPECT_DOUBLE_EQ(pane.document->recipe().audio->at(0).at, 1) << "at the title's start";
    EXPECT_EQ(pane.document->selection(), Selection::cue(0)) << "the new cue is selected";

    // A voice chosen is remembered for every title, and speaks.
    pane.document->setSelection(Selection::overlay(0));
    InspectorTabRig::settle();
    waitForVoices(pane);
    // Selecting the cue left the title's page, so after coming back the voices are awaited and the
    // box is looked up again instead of using the old pointer.
    voice = pane.find<QComboBox>(text("voice"));
    voice->setCurrentIndex(1);
    // setCurrentIndex doesn't emit activated, which Qt sends only for a choice by the user, so the
    // test emits it.
    emit voice->activated(1);
    EXPECT_EQ(defaults->string(QString::fromLatin1(kStudioVoiceKey)), QStringLiteral("en-gb"));
    pane.find<TessaryButton>(text("speak"))->click();
    QTest::qWait(20);
    ASSERT_EQ(speech->voices.size(), 2);
    EXPECT_EQ(speech->voices[1], QStringLiteral("en-gb"));
}

} // namespace
} // namespace tessary::editstudio
