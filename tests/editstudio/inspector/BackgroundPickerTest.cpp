// The film's background from the Video tab's Canvas block: the swatches (black is none, blur is a word), the colour
// well's "#RRGGBB" and which swatch is ringed.
#include "Tessary/editstudio/inspector/BackgroundPicker.h"
#include "Tessary/editstudio/inspector/ColourSwatch.h"
#include "tests/editstudio/inspector/InspectorTabRig.h"

#include <gtest/gtest.h>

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

TEST(BackgroundPicker, OnlyAMainTrackClipHasIt)
{
    InspectorTabRig layer(film(), EditLabSelection::layer(0), QStringLiteral("video"));
    EXPECT_EQ(layer.find<BackgroundPicker>(QStringLiteral("studio.inspector.background")), nullptr);
    InspectorTabRig clip(film(), EditLabSelection::segment(0), QStringLiteral("video"));
    EXPECT_NE(clip.find<BackgroundPicker>(QStringLiteral("studio.inspector.background")), nullptr);
}

} // namespace
} // namespace tessary::editstudio
