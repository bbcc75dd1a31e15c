// The "Shape the result" sheet, offscreen.
#include "tests/generation/runs/RunsTestSupport.h"

#include "Tessary/generation/runs/GenerationSettingsView.h"
#include "Tessary/ui/AspectRatioPreview.h"
#include "Tessary/ui/SheetDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// Drives the settings sheet against a model held by a fixture, in both directions: changes of
// draft, tools or configuration must show in a sheet that is already built, and clicks and typed
// text must reach the model's draft. The sheet's accessors hand out its live controls, and a null
// pointer means the control is not shown in the present state, so the tests assert on it before
// use. The later tests put the sheet in a real window and measure it, which needs the layout to
// have run first. setKind writes the kind straight into the current draft.
void setKind(RunsFixture &fixture, CreationKind kind)
{
    fixture.editDraft([kind](GenerationDraft &draft) { draft.kind = kind; });
}

} // namespace

// One sheet is kept for the four kinds, with no tools connected, so the sections must be rebuilt
// as the draft changes and must not depend on a service being there.
TEST(GenerationSettingsView, SectionsFollowTheKind)
{
    RunsFixture fixture;
    GenerationSettingsView view(*fixture.runs);
    // Music is the odd one out: it has Composition and no Frame. Speech lists the same sections as
    // video.
    const struct {
        CreationKind kind;
        QStringList sections;
    } cases[] = {
        {CreationKind::image, {"Service tool", "Model or engine", "Frame", "Avoid"}},
        {CreationKind::video, {"Service tool", "Model or engine", "Frame", "Duration", "Avoid"}},
        {CreationKind::music, {"Service tool", "Model or engine", "Duration", "Composition", "Avoid"}},
        {CreationKind::speech, {"Service tool", "Model or engine", "Frame", "Duration", "Avoid"}},
    };
    for (const auto &item : cases) {
        setKind(fixture, item.kind);
        EXPECT_EQ(view.sectionLabels(), item.sections) << rawValue(item.kind).toStdString();
    }
}

// The same sheet passes through three states in turn: not connected, connected with no fitting
// tool, connected with one. A text left over from the state before would fail the next check.
TEST(GenerationSettingsView, TextsByConnectionState)
{
    RunsFixture fixture;
    setKind(fixture, CreationKind::music);
    GenerationSettingsView view(*fixture.runs);
    EXPECT_EQ(view.subtitle(), QStringLiteral("Connect Own to discover its capabilities"));
    ASSERT_NE(view.toolWarningLabel(), nullptr);
    EXPECT_EQ(view.toolWarningLabel()->text(), QStringLiteral("Connect Own and Vemaris will discover its tools automatically."));
    EXPECT_EQ(view.toolCountText(), QString()) << "no tool count without a server";

    // Connected, but nothing fits a music draft.
    fixture.connectTools({runsTool("make_video"), runsTool("make_image")});
    EXPECT_EQ(view.subtitle(), QStringLiteral("Waiting for a service that can make this"));
    ASSERT_NE(view.toolWarningLabel(), nullptr);
    EXPECT_EQ(view.toolWarningLabel()->text(), QStringLiteral("Own does not currently advertise a music generation tool."));
    // This counts the tools the service advertises, fitting or not: 2, though neither makes music.
    // The subtitle below counts those that fit the kind, which for an image is 1 of the same 2.
    EXPECT_EQ(view.toolCountText(), QStringLiteral("2 tools discovered live"));

    // The provider's image tool: the warning gives way to the picker.
    setKind(fixture, CreationKind::image);
    EXPECT_EQ(view.subtitle(), QStringLiteral("1 compatible image tools found"));
    EXPECT_EQ(view.toolWarningLabel(), nullptr);
    ASSERT_NE(view.toolPicker(), nullptr);
}

// Follows the controls in the direction from sheet to draft, first on an image tool whose schema
// lists its models, then on a music tool that lists none and so gets a free text field.
TEST(GenerationSettingsView, ControlsWriteTheDraft)
{
    RunsFixture fixture;
    fixture.connectTools({runsTool("make_image",
                              R"({"type":"object","properties":{"prompt":{"type":"string"},"model":{"type":"string","enum":["m-fast","m-fine"]}}})"),
        runsTool("make_video")});
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::image;
        draft.toolName = QStringLiteral("make_image");
        draft.model = QStringLiteral("m-fine");
    });
    GenerationSettingsView view(*fixture.runs);

    QComboBox *tools = view.toolPicker();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->itemText(0), QStringLiteral("Automatic"));
    EXPECT_EQ(tools->currentText(), QStringLiteral("make_image"));
    QComboBox *models = view.modelPicker();
    ASSERT_NE(models, nullptr);
    // Two values in the schema's enum plus the default entry in front make 3, so m-fine, the
    // second value, stands at index 2.
    EXPECT_EQ(models->count(), 3);
    EXPECT_EQ(models->itemText(0), QStringLiteral("Provider default"));
    EXPECT_EQ(models->itemText(1), QStringLiteral("m-fast")) << "a value without a label shows as itself";
    EXPECT_EQ(models->currentIndex(), 2);
    // QComboBox sends activated when a person picks an entry, not when code sets the index, so the
    // test emits the signal itself to play the person's part.
    emit models->activated(0);
    EXPECT_EQ(fixture.model->draft().model, QString()) << "\"Provider default\" stores an empty model";
    // This picker was fetched before the model changed, so the step relies on it outliving a
    // change of the draft. The frame tiles below are held across an edit in the same way.
    emit tools->activated(0);
    EXPECT_EQ(fixture.model->draft().toolName, QString()) << "\"Automatic\" stores an empty tool";

    // Frame tiles: the one tapped is stored; a ratio not offered selects none.
    const auto tiles = view.frameTiles();
    ASSERT_FALSE(tiles.isEmpty());
    tiles.back()->click();
    // The tile carries its ratio in the dynamic property "ratio", so the check holds whichever
    // ratio happens to come last.
    EXPECT_EQ(fixture.model->draft().aspectRatio, tiles.back()->property("ratio").toString());
    EXPECT_TRUE(tiles.back()->isChecked());
    fixture.editDraft([](GenerationDraft &draft) { draft.aspectRatio = QStringLiteral("7:3"); });
    for (QPushButton *tile : tiles)
        EXPECT_FALSE(tile->isChecked());

    QTest::keyClicks(view.negativePromptField(), QStringLiteral("no text"));
    // The draft is read straight after the last key, so the text has to reach it while the field
    // still has the focus, with no confirming step.
    EXPECT_EQ(fixture.model->draft().negativePrompt, QStringLiteral("no text"));

    // A music draft on a provider whose tools offer no model values: the free field, the duration and the switch.
    fixture.connectTools({runsTool("make_music")});
    // The rule for music is in place before the draft turns to music, so the tool can be matched
    // when the music controls are built.
    fixture.setConfiguration([](TessaryRemoteConfiguration &document) {
        document.routing.matchRules[QStringLiteral("Music")] = {{50, {}, {QStringLiteral("music")}, {}}};
    });
    setKind(fixture, CreationKind::music);
    ASSERT_NE(view.modelField(), nullptr);
    QTest::keyClicks(view.modelField(), QStringLiteral("V6 custom"));
    EXPECT_EQ(fixture.model->draft().model, QStringLiteral("V6 custom"));
    ASSERT_NE(view.instrumentalSwitch(), nullptr);
    // The starting value is read first, so the check is that a click flips the switch, whatever
    // the default is.
    const bool instrumental = fixture.model->draft().instrumental;
    view.instrumentalSwitch()->click();
    EXPECT_EQ(fixture.model->draft().instrumental, !instrumental);
    ASSERT_NE(view.durationSlider(), nullptr);
    // The range 1 to 120 is checked when the tool gives no range of its own; with one, these
    // bounds would not apply.
    if (!fixture.runs->durationChoices()) {
        EXPECT_EQ(view.durationSlider()->minimum(), 1);
        EXPECT_EQ(view.durationSlider()->maximum(), 120);
    }
    // The draft keeps whole seconds, so 7.5 is stored as 8, and the slider must show the same 8
    // and not a value of its own.
    view.setDurationValue(7.5);
    EXPECT_EQ(fixture.model->draft().durationSeconds, 8);
    EXPECT_EQ(view.durationSlider()->value(), 8);
    // Halves go away from zero. Adding a half and rounding down would also turn 7.5 into 8, but
    // would make -7.5 into -7; the negative case tells the two apart.
    EXPECT_EQ(roundedSeconds(-7.5), -8);
}

// The sheet opened on a page shapes that page's draft only: the frame and the words to avoid chosen on the clip page
// leave the picture page's as they were, and each page reads its own when it comes back.
TEST(GenerationSettingsView, TheSheetOpenedOnAPageChangesThatPageOnly)
{
    TessaryRemoteConfiguration local = runsConfiguration();
    local.ui.aspectRatios = {QStringLiteral("1:1"), QStringLiteral("16:9"), QStringLiteral("9:16")};
    // The two lists differ in 9:16 but share 1:1 and 16:9, so the tiles looked up below exist on
    // both pages.
    local.ui.imageAspectRatios = QStringList{QStringLiteral("1:1"), QStringLiteral("16:9")};
    RunsFixture fixture(local);
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::image;
        draft.aspectRatio = QStringLiteral("1:1");
        draft.negativePrompt = QStringLiteral("blur");
    });
    // The page is changed with selectCreationKind and not by writing draft.kind as setKind does:
    // it is this switch that puts one page's frame and words away and brings back the other's.
    fixture.runs->selectCreationKind(CreationKind::video);
    GenerationSettingsView view(*fixture.runs);
    // Asks the sheet for its tiles at each call and keeps no pointer, since a change of page may
    // replace them. A ratio the page does not offer gives null.
    const auto tile = [&](const char *ratio) -> QPushButton * {
        for (QPushButton *each : view.frameTiles()) {
            if (each->property("ratio").toString() == QLatin1String(ratio))
                return each;
        }
        return nullptr;
    };
    ASSERT_NE(tile("16:9"), nullptr);
    tile("16:9")->click();
    // setPlainText replaces what the field holds, where typed keys would be added to it, so the
    // result does not depend on the words the clip page started with.
    view.negativePromptField()->setPlainText(QStringLiteral("shaky camera"));
    EXPECT_EQ(fixture.model->draft().aspectRatio, QStringLiteral("16:9"));

    // The picture page is visited twice. The first visit shows that the clip page's edits did not
    // reach it, the second that showing the clip page again did not write its values over the
    // picture's.
    const struct {
        CreationKind kind;
        const char *shape;
        const char *avoid;
    } visits[] = {{CreationKind::image, "1:1", "blur"}, {CreationKind::video, "16:9", "shaky camera"},
        {CreationKind::image, "1:1", "blur"}};
    for (const auto &visit : visits) {
        SCOPED_TRACE(rawValue(visit.kind).toStdString());
        fixture.runs->selectCreationKind(visit.kind);
        EXPECT_EQ(fixture.model->draft().aspectRatio, QString::fromLatin1(visit.shape));
        EXPECT_EQ(fixture.model->draft().negativePrompt, QString::fromLatin1(visit.avoid));
        ASSERT_NE(tile(visit.shape), nullptr);
        EXPECT_TRUE(tile(visit.shape)->isChecked()) << "the sheet shows the page's own frame";
        EXPECT_EQ(view.negativePromptField()->toPlainText(), QString::fromLatin1(visit.avoid));
    }
}

// Builds the widest content first, asserts that it is really there, and then measures it inside
// the dialog. Without those asserts a form with fewer controls could pass the size checks.
TEST(GenerationSettingsView, AsASheetItIsFiveHundredBySixHundredTwentyAndItsFormFitsItsWidth)
{
    // The widest form: a video draft with every section, six frame tiles and a tool and a model of long names.
    TessaryRemoteConfiguration local = runsConfiguration();
    local.ui.aspectRatios = {QStringLiteral("16:9"), QStringLiteral("9:16"), QStringLiteral("1:1"), QStringLiteral("4:3"),
        QStringLiteral("3:4"), QStringLiteral("21:9")};
    // These names are the ones the tool's schema below uses for its arguments, which lets the
    // ratio and the length be matched to the tool.
    local.routing.aliases.aspectRatio = {QStringLiteral("aspect_ratio")};
    local.routing.aliases.duration = {QStringLiteral("duration")};
    RunsFixture fixture(local);
    const char *longName = "make_video_from_a_first_frame_and_a_last_frame_with_the_cinematic_engine";
    fixture.connectTools({runsTool(longName,
        R"({"type":"object","properties":{"prompt":{"type":"string"},
            "model":{"type":"string","enum":["a-model-whose-name-goes-on-and-on-for-quite-a-while-indeed","m-short"]},
            "aspect_ratio":{"type":"string"},"duration":{"type":"integer","minimum":5,"maximum":10}}})")});
    fixture.editDraft([longName](GenerationDraft &draft) {
        draft.kind = CreationKind::video;
        draft.toolName = QString::fromLatin1(longName);
    });

    QWidget window;
    // Larger than 500 by 620 both ways, so the window leaves room for the sheet at its full size.
    window.resize(1440, 900);
    window.show();
    // Made with new and not on the stack, as a widget placed in a dialog becomes its child and is
    // deleted with it.
    auto *view = new GenerationSettingsView(*fixture.runs);
    SheetDialog sheet(&window, view);
    sheet.show();
    // Lets the pending show and layout events run; before that the sizes and positions read below
    // would not be final.
    QCoreApplication::processEvents();
    ASSERT_EQ(view->sectionLabels(), (QStringList{"Service tool", "Model or engine", "Frame", "Duration", "Avoid"}));
    ASSERT_NE(view->modelPicker(), nullptr);
    ASSERT_EQ(view->frameTiles().size(), 6);
    ASSERT_NE(view->durationSlider(), nullptr);
    EXPECT_EQ(view->toolPicker()->currentText(), QString::fromLatin1(longName));
    EXPECT_EQ(sheet.size(), QSize(500, 620));

    // Nothing runs past the right edge: no sideways scrolling, the form as wide as what shows of it.
    auto *scroll = view->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    // A hidden scroll bar alone proves little, since a policy can switch it off while the form
    // still runs too wide. Equal widths show that the form itself fits.
    EXPECT_EQ(scroll->widget()->width(), scroll->viewport()->width());
    const QRect shown = scroll->viewport()->rect();
    for (QWidget *control : std::initializer_list<QWidget *>{view->toolPicker(), view->modelPicker(),
             view->frameTiles().back(), view->durationSlider(), view->negativePromptField()}) {
        // A control's position is relative to its own parent, so it is mapped into the viewport to
        // be compared with the visible rectangle. contains looks at all four sides, so a control
        // cut off at the bottom fails too.
        const QRect place(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(shown.contains(place)) << control->metaObject()->className();
    }
    // The whole form shows at once: nothing to scroll to either.
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}

TEST(GenerationSettingsView, EachFrameTileShowsItsWholeShape)
{
    RunsFixture fixture;
    // The schema has a prompt and no ratio argument, yet frame tiles are still expected for this
    // tool.
    fixture.connectTools({runsTool("make_image", R"({"type":"object","properties":{"prompt":{"type":"string"}}})")});
    fixture.editDraft([](GenerationDraft &draft) {
        draft.kind = CreationKind::image;
        draft.toolName = QStringLiteral("make_image");
    });
    GenerationSettingsView view(*fixture.runs);
    view.resize(480, 700);
    view.show();
    // The tiles get their final geometry from the layout of a shown window, so the test waits for
    // it before measuring.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    const auto tiles = view.frameTiles();
    ASSERT_FALSE(tiles.isEmpty());
    for (QPushButton *tile : tiles) {
        auto *preview = tile->findChild<AspectRatioPreview *>();
        ASSERT_NE(preview, nullptr);
        const QString ratio = tile->property("ratio").toString();
        // The outline with its stroke lies inside the preview, and the preview inside its tile: nothing is cut off
        // (a tall ratio once lost its top and bottom edges to a preview squeezed below the shape's height).
        const qreal half = preview->lineWidth() / 2;
        EXPECT_TRUE(QRectF(preview->rect()).contains(preview->shapeRect().adjusted(-half, -half, half, half)))
            << ratio.toStdString();
        // geometry() is given in the parent's coordinates, and tile->rect() in the tile's own. The
        // two compare directly because the preview sits right inside its tile.
        EXPECT_TRUE(tile->rect().contains(preview->geometry())) << ratio.toStdString();
    }
}
