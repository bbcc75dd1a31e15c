// The Adjust tab: its look sliders at rest and off it, the section resets, the photo style, the colour match line and
// buttons, the film's LUT loader, and an adjustment's name and length.
#include "Tessary/editlab/jobs/EditLabSoundColourJobs.h"
#include "Tessary/editstudio/inspector/AdjustTab.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/ui/PopoverMenu.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/editstudio/inspector/InspectorTabRig.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/UiScreenshot.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tessary::editstudio {
namespace {

using Selection = EditLabSelection;
using Look = EditRecipe::Look;

// Colours read by file name, the second read held until the test lets it go.
class HeldColours final : public editlab::EditLabSoundColourJobs {
public:
    // The jobs this tab's tests don't exercise finish at once with empty results; averageColour is
    // the one with scripted behaviour.
    QCoro::Task<QString> exportSpeech(EditRecipe, QString, QString) override { co_return QString(); }
    QCoro::Task<QList<editlab::EditLabCaptions::Line>> transcribe(QString, QString, CancellationToken) override
    {
        co_return {};
    }
    QCoro::Task<std::optional<editlab::jobs::Colour>> averageColour(QString file, double, std::optional<double>) override
    {
        // The file is noted before any wait, so the list counts reads that have started, not reads
        // that have finished. With two entries the second call suspends on the gate, while a first
        // or third call would run straight through.
        measured.append(file);
        if (measured.size() == 2)
            co_await gate;
        // The colour depends on the file's name and not on the order of the calls: a.png is
        // neutral grey, any other file has half its blue. Without that difference a match would
        // have nothing to correct.
        co_return editlab::jobs::Colour{0.5, 0.5, file.endsWith(QStringLiteral("a.png")) ? 0.5 : 0.25};
    }
    [[nodiscard]] QList<double> detectBeats(const QList<float> &, int, double) override { return {}; }
    QCoro::Task<> speak(QString, std::optional<QString>, QString) override { co_return; }

    QStringList measured;
    Completion<void> gate;
};

// A warm first clip, a plain second one, a layer and an adjustment.
EditRecipe film()
{
    // The second clip has no "look" key at all, so its look is unset rather than empty, and the
    // tests rely on that difference. The clips run 4 s each, and the adjustment's 7.26 s
    // deliberately falls between two tenths.
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.png", "end": 4, "look": {"warmth": 0.4, "exposure": 0.2, "grain": 0.3, "style": "noir"}},
                     {"file": "b.png", "end": 4}],
        "layers": [{"file": "l.png", "at": 0, "duration": 3}],
        "adjustments": [{"name": "Night", "at": 1, "duration": 7.26, "look": {"contrast": 1.2}}]})"));
}

// Builds the full object name of a control inside the tab, so "Exposure" becomes
// "studio.inspector.adjust.Exposure". The tab page itself has another prefix and is spelled out
// where it is looked up.
QString name(const char *control)
{
    return QStringLiteral("studio.inspector.adjust.") + QString::fromLatin1(control);
}

TEST(AdjustTabRules, TheLookShownAndTheMatchedLine)
{
    const EditRecipe recipe = film();
    EXPECT_EQ(adjustedLook(recipe, Selection::segment(0)).warmth, 0.4);
    // A clip without a look, a layer index past the end and a kind that carries no look all read
    // as a default Look, so a caller gets resting values instead of a failure.
    EXPECT_EQ(adjustedLook(recipe, Selection::segment(1)), Look());
    EXPECT_EQ(adjustedLook(recipe, Selection::adjustment(0)).contrast, 1.2);
    EXPECT_EQ(adjustedLook(recipe, Selection::layer(4)), Look());
    EXPECT_EQ(adjustedLook(recipe, Selection::overlay(0)), Look());

    Look matched;
    // The third gain has three decimals to show the rounding: 0.904 reads as 0.90, and the whole
    // number 1 is padded to 1.00.
    matched.gain = QList<double>{1.2, 1, 0.904};
    EXPECT_EQ(matchedLine(matched), QStringLiteral("Matched: R 1.20  G 1.00  B 0.90"));
    matched.gain = QList<double>{1.2, 1};
    EXPECT_EQ(matchedLine(matched), QString()) << "fewer than three gains";
}

TEST(AdjustTab, SlidersStoreNothingAtRestAndResetsKeepOtherSections)
{
    InspectorTabRig pane(film(), Selection::segment(1), QStringLiteral("adjust"));
    auto *tab = pane.find<AdjustTab>(QStringLiteral("studio.inspector.page.adjust"));
    ASSERT_NE(tab, nullptr);
    // Reads the recipe again at every call, so each expectation sees the state after the latest
    // edit or undo. It returns the optional itself, which lets the test tell "no look" from "a
    // look with nothing set".
    const auto look = [&] { return pane.document->recipe().segments[1].look; };
    EXPECT_EQ(pane.slider(name("Saturation"))->valueText(), QStringLiteral("1.00")) << "at rest on a clip without look";
    EXPECT_EQ(pane.find<QWidget>(name("block.item")), nullptr) << "only an adjustment has the item block";
    ASSERT_NE(pane.find<QWidget>(name("block.match")), nullptr);

    // The light sliders are looked up only after the page has been switched and the pending events
    // have run.
    tab->setPage(QStringLiteral("light"));
    InspectorTabRig::settle();
    pane.release(name("Exposure"), 0.004);
    EXPECT_EQ(look(), std::nullopt) << "within the rest tolerance: no look at all";
    // Far enough from rest to be stored, and rounded to hundredths: 0.126 becomes 0.13 in the
    // recipe and in the slider's text.
    pane.release(name("Exposure"), 0.126);
    ASSERT_TRUE(look().has_value());
    EXPECT_EQ(look()->exposure, 0.13);
    EXPECT_EQ(pane.slider(name("Exposure"))->valueText(), QStringLiteral("+0.13 EV"));
    // Contrast rests at 1, not 0, so 1.003 is 0.003 from rest and stays unset, while the exposure
    // stored before it is kept.
    pane.release(name("Contrast"), 1.003);
    EXPECT_EQ(look()->contrast, std::nullopt);

    // Two moves of one slider are one step; another slider is another.
    pane.release(name("Exposure"), 0.5);
    pane.release(name("Shadows"), -0.2);
    pane.document->undo();
    EXPECT_EQ(look()->shadows, std::nullopt);
    EXPECT_EQ(look()->exposure, 0.5);
    // The second undo takes back 0.13 and 0.5 together and ends at no look. The contrast release
    // between them stored nothing, and it did not split the exposure moves into two steps either.
    pane.document->undo();
    EXPECT_EQ(look(), std::nullopt);

    // The light reset on the warm clip keeps its colour and effects.
    InspectorTabRig warm(film(), Selection::segment(0), QStringLiteral("adjust"));
    auto *warmTab = warm.find<AdjustTab>(QStringLiteral("studio.inspector.page.adjust"));
    // Temperature is the slider for the look's warmth, and it is found on the page the tab opens
    // with, before any setPage.
    EXPECT_EQ(warm.slider(name("Temperature"))->valueText(), QStringLiteral("+0.40"));
    test::saveUiScreenshot(*warm.inspector, QStringLiteral("inspector-adjust-basic"));
    warmTab->setPage(QStringLiteral("light"));
    InspectorTabRig::settle();
    warm.find<StudioBlock>(name("block.Light"))->resetButton()->click();
    // value() throws when the look is unset, so these checks also fail if a reset drops the whole
    // look instead of its own section's fields.
    const auto warmLook = [&] { return warm.document->recipe().segments[0].look.value(); };
    EXPECT_EQ(warmLook().exposure, std::nullopt);
    EXPECT_EQ(warmLook().warmth, 0.4);
    warmTab->setPage(QStringLiteral("style"));
    InspectorTabRig::settle();
    // The effects reset covers two kinds of control, the grain slider and the style picker. Warmth
    // is still set afterwards, so the look itself has to stay.
    warm.find<StudioBlock>(name("block.Effects"))->resetButton()->click();
    EXPECT_EQ(warmLook().grain, std::nullopt);
    EXPECT_EQ(warmLook().style, std::nullopt);
    EXPECT_EQ(warmLook().warmth, 0.4);
}

TEST(AdjustTab, ThePhotoStylePicker)
{
    InspectorTabRig pane(film(), Selection::layer(0), QStringLiteral("adjust"));
    pane.find<AdjustTab>(QStringLiteral("studio.inspector.page.adjust"))->setPage(QStringLiteral("style"));
    InspectorTabRig::settle();
    EXPECT_EQ(pane.find<QWidget>(name("block.match")), nullptr) << "a layer has no colour match";
    auto *style = pane.find<PopoverMenu>(name("style"));
    ASSERT_NE(style, nullptr);
    // The rows are read after the menu is opened, and read again after it is reopened below,
    // rather than keeping row pointers from the first opening.
    style->setOpen(true);
    QList<PopoverMenuRow *> rows = style->rows();
    // Ten rows are None and nine styles. This is an ASSERT because the lines below index into the
    // list.
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows[0]->text(), QStringLiteral("None"));
    EXPECT_EQ(rows[1]->text(), QStringLiteral("Chrome"));
    EXPECT_EQ(rows[0]->checkMark(), true);
    rows[5]->click(); // Noir
    // Gives the event loop time to carry the click through to the recipe before it is read.
    QTest::qWait(20);
    const auto layerLook = [&] { return pane.document->recipe().layers->at(0).look; };
    ASSERT_TRUE(layerLook().has_value());
    EXPECT_EQ(layerLook()->style, QStringLiteral("noir"));
    style->setOpen(true);
    style->rows()[0]->click();
    QTest::qWait(20);
    EXPECT_EQ(layerLook(), std::nullopt) << "None unsets the style, and the look with it";
}

TEST(AdjustTab, ColourMatchApplyToAllAndTheFilmsLUT)
{
    auto colours = std::make_shared<HeldColours>();
    auto chooser = std::make_shared<tessary::test::ScriptedFileChooser>();
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("LUTs"));
    // A cube of size 2 needs 2 × 2 × 2 = 8 rows of three numbers, which is what the loop writes.
    QString cube = QStringLiteral("LUT_3D_SIZE 2\n");
    for (int i = 0; i < 8; ++i)
        cube += QStringLiteral("0 0.5 1\n");
    // The lambda returns nothing because ASSERT_TRUE leaves its function with a bare return, which
    // would not compile in one that returns a value.
    const auto write = [&](const QString &file, const QByteArray &bytes) {
        QFile out(folder.filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    write(QStringLiteral("LUTs/film.cube"), cube.toUtf8());
    // Declares size 2 but has one row instead of eight, so the header alone looks right and the
    // loader must count the rows to refuse it.
    write(QStringLiteral("bad.cube"), "LUT_3D_SIZE 2\n0 0 0\n");
    // The callback puts the scripted jobs and chooser into the environment. The last argument
    // places the project file in the temporary folder, which makes "LUTs/film.cube" the relative
    // path expected below.
    InspectorTabRig pane(
        film(), Selection::segment(0), QStringLiteral("adjust"),
        [&](editlab::EditLabEnvironment &environment) {
            environment.soundColourJobs = colours;
            environment.chooser = chooser;
        },
        folder.filePath(QStringLiteral("p.editlab.json")));

    auto *match = pane.find<TessaryButton>(name("match"));
    ASSERT_NE(match, nullptr);
    match->click();
    InspectorTabRig::settle();
    EXPECT_EQ(match->text(), QStringLiteral("Matching…"));
    EXPECT_FALSE(match->isEnabled());
    // A click during the running match must not start another: the first read is done, the second
    // waits at the gate, and a new match would add to the list of measured files.
    match->click();
    // Releases the second read. The match then needs the event loop to resume and write its
    // result, hence the wait before anything is checked.
    colours->gate.complete();
    QTest::qWait(20);
    InspectorTabRig::settle();
    EXPECT_EQ(colours->measured.size(), 2) << "one match: this clip and the other, each read once";
    EXPECT_TRUE(match->isEnabled());
    // Clip 0 is selected, yet the gains are looked for on clip 1: the match adjusts the other clip
    // to the selected one.
    const std::optional<Look> matched = pane.document->recipe().segments[1].look;
    ASSERT_TRUE(matched && matched->gain);

    // "Apply to all" gives every clip this clip's look, replacing the matched gains.
    pane.find<TessaryButton>(name("applyAll"))->click();
    EXPECT_EQ(pane.document->recipe().segments[1].look, pane.document->recipe().segments[0].look);

    // The LUT loader: a readable file is stored relative to the project, an unreadable one is refused.
    pane.find<AdjustTab>(QStringLiteral("studio.inspector.page.adjust"))->setPage(QStringLiteral("style"));
    InspectorTabRig::settle();
    auto *load = pane.find<TessaryButton>(name("lut"));
    ASSERT_NE(load, nullptr);
    // The chooser is given an absolute path, and the relative form checked below is made by the
    // loader. The LUT belongs to the film's own look, not to the selected clip's.
    chooser->standing = folder.filePath(QStringLiteral("LUTs/film.cube"));
    load->click();
    QTest::qWait(20);
    ASSERT_TRUE(pane.document->recipe().look.has_value());
    EXPECT_EQ(pane.document->recipe().look->lut, QStringLiteral("LUTs/film.cube"));
    chooser->standing = folder.filePath(QStringLiteral("bad.cube"));
    load->click();
    QTest::qWait(20);
    EXPECT_EQ(pane.document->failure(), QStringLiteral("This is not a 3D .cube LUT Studio can read (sizes 2…64)."));
    // A refused file leaves the LUT loaded before it in place.
    EXPECT_EQ(pane.document->recipe().look->lut, QStringLiteral("LUTs/film.cube"));
}

TEST(AdjustTab, AnAdjustmentsNameAndLength)
{
    InspectorTabRig pane(film(), Selection::adjustment(0), QStringLiteral("adjust"));
    auto *field = pane.find<QLineEdit>(name("name"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Night"));
    EXPECT_EQ(pane.find<QWidget>(name("block.match")), nullptr);
    // Selecting everything makes the first key replace "Night". The four keys change the text four
    // times, but one undo must bring the old name back.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Dusk"));
    EXPECT_EQ(pane.document->recipe().adjustments->at(0).name, QStringLiteral("Dusk"));
    pane.document->undo();
    EXPECT_EQ(pane.document->recipe().adjustments->at(0).name, QStringLiteral("Night")) << "the typing is one step";
    // QLineEdit::clear() emits textChanged but not textEdited. Typing a letter and deleting it
    // empties the field once more through real key presses, as a person would.
    field->clear();
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(pane.document->recipe().adjustments->at(0).name, QString()) << "an emptied field stores empty text";

    // The film is 8 s long, yet the length reaches 10 s; 7.26 s is stored as 7.3 s.
    StudioSlider *length = pane.slider(name("duration"));
    ASSERT_NE(length, nullptr);
    // Going to the maximum first also means that the release at 7.26 is a real move from 10, not a
    // return to the length the film started with.
    length->slider()->setValue(length->slider()->maximum());
    EXPECT_DOUBLE_EQ(pane.document->recipe().adjustments->at(0).duration, 10);
    pane.release(name("duration"), 7.26);
    EXPECT_DOUBLE_EQ(pane.document->recipe().adjustments->at(0).duration, 7.3);
    // An adjustment whose look comes to rest keeps its (empty) look.
    pane.release(name("Saturation"), 1);
    InspectorTabRig::settle();
    // Contrast was the one look value the film gave this adjustment. Clearing it leaves nothing
    // set, and the adjustment must still be in the list, unlike a clip, whose look simply becomes
    // unset.
    pane.document->editLook(Selection::adjustment(0), std::nullopt, [](Look &look) { look.contrast.reset(); });
    EXPECT_EQ(pane.document->recipe().adjustments->size(), 1);
}

} // namespace
} // namespace tessary::editstudio
