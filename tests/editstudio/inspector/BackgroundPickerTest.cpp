// The film's background from the Video tab's Canvas block: the swatches (black is none, blur is a word), the colour
// well's "#RRGGBB" and which swatch is ringed.
#include "Tessary/editstudio/inspector/BackgroundPicker.h"
#include "Tessary/editstudio/inspector/ColourSwatch.h"
#include "tests/editstudio/inspector/InspectorTabRig.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QPointer>

namespace tessary::editstudio {
namespace {


EditRecipe film()
{
    return EditRecipe::fromProjectFile(QByteArray(R"({
        "segments": [{"file": "a.png", "end": 4}],
        "layers": [{"file": "l.png", "at": 0, "duration": 3}]})"));
}

struct WellAnswer {
    QColor colour;
    ~WellAnswer() { ColourWell::setPicker({}); }
    void install()
    {
        ColourWell::setPicker([this](const QColor &, QWidget *, const QString &) { return colour; });
    }
};

TEST(BackgroundPicker, SwatchesAndTheWellWriteTheFilmsBackground)
{
    InspectorTabRig pane(film(), EditLabSelection::segment(0), QStringLiteral("video"));
    const auto swatch = [&](const char *value) {
        return pane.find<ColourSwatch>(QStringLiteral("studio.inspector.background.") + QString::fromLatin1(value));
    };
    ASSERT_NE(swatch("#000000"), nullptr);
    EXPECT_TRUE(swatch("#000000")->isChecked()) << "no background is black";
    EXPECT_EQ(BackgroundPicker::swatchValues().size(), 6);

    struct Case {
        const char *swatch;
        std::optional<QString> stored;
    };
    for (const Case &c : {Case{"#FF6F61", QStringLiteral("#FF6F61")}, Case{"blur", QStringLiteral("blur")},
                          Case{"#000000", std::nullopt}, Case{"#2C6BED", QStringLiteral("#2C6BED")}}) {
        swatch(c.swatch)->click();
        InspectorTabRig::settle();
        EXPECT_EQ(pane.document->recipe().background, c.stored) << c.swatch;
        for (const QString &value : BackgroundPicker::swatchValues())
            EXPECT_EQ(swatch(value.toLatin1().constData())->isChecked(), value == QString::fromLatin1(c.swatch))
                << c.swatch << " ringing " << value.toStdString();
    }

    // The well stores its colour's digits without the alpha; black picked there is stored, and rings the black swatch.
    WellAnswer answer;
    answer.install();
    auto *well = pane.find<ColourWell>(QStringLiteral("studio.inspector.background.well"));
    ASSERT_NE(well, nullptr);
    answer.colour = QColor(255, 0, 128, 100);
    well->click();
    InspectorTabRig::settle();
    EXPECT_EQ(pane.document->recipe().background, QStringLiteral("#FF0080"));
    answer.colour = QColor(Qt::black);
    well->click();
    InspectorTabRig::settle();
    EXPECT_EQ(pane.document->recipe().background, QStringLiteral("#000000"));
    EXPECT_TRUE(swatch("#000000")->isChecked());
    // Both picks came under "bg": one step back is the last swatch's colour.
    pane.document->undo();
    EXPECT_EQ(pane.document->recipe().background, QStringLiteral("#2C6BED"));

    answer.colour = QColor();
    well->click();
    EXPECT_EQ(pane.document->recipe().background, QStringLiteral("#2C6BED")) << "a cancelled dialog writes nothing";
}

// The desktop's colour dialog is asked over the window and the click returns at once; a colour picked after the
// inspector replaced the page (another item selected) writes nothing.
TEST(BackgroundPicker, TheWellsDialogIsAskedWithoutWaitingAndAnAnswerAfterThePageWentWritesNothing)
{
    InspectorTabRig pane(film(), EditLabSelection::segment(0), QStringLiteral("video"));
    const auto well = [&] { return pane.find<ColourWell>(QStringLiteral("studio.inspector.background.well")); };
    const auto dialog = [&] { return pane.inspector->findChild<QColorDialog *>(QStringLiteral("studio.colourDialog")); };
    ASSERT_NE(well(), nullptr);
    well()->click();
    QPointer<QColorDialog> asked = dialog();
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->isVisible());
    EXPECT_EQ(asked->windowModality(), Qt::WindowModal);
    asked->setCurrentColor(QColor(255, 0, 128));
    asked->accept();
    InspectorTabRig::settle();
    EXPECT_EQ(pane.document->recipe().background, QStringLiteral("#FF0080"));
    EXPECT_FALSE(asked) << "deleted once closed";

    QPointer<ColourWell> held = well();
    held->click();
    asked = dialog();
    ASSERT_TRUE(asked);
    pane.document->setSelection(EditLabSelection::layer(0));
    InspectorTabRig::settle();
    ASSERT_FALSE(held) << "the page was replaced";
    asked->setCurrentColor(QColor(0, 0, 255));
    asked->accept();
    InspectorTabRig::settle();
    EXPECT_EQ(pane.document->recipe().background, QStringLiteral("#FF0080"));
}

TEST(BackgroundPicker, OnlyAMainTrackClipHasIt)
{
    InspectorTabRig layer(film(), EditLabSelection::layer(0), QStringLiteral("video"));
    EXPECT_EQ(layer.find<BackgroundPicker>(QStringLiteral("studio.inspector.background")), nullptr);
    InspectorTabRig clip(film(), EditLabSelection::segment(0), QStringLiteral("video"));
    EXPECT_NE(clip.find<BackgroundPicker>(QStringLiteral("studio.inspector.background")), nullptr);
}

} // namespace
} // namespace tessary::editstudio
