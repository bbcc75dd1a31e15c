/*
 * Checks the look, size, hit area and press animation of TessaryButton, and the colours of labels
 * placed inside ordinary push buttons. Most tests put a button on a stage of known solid colour,
 * grab it offscreen and compare chosen pixels with the expected fill blended over that ground. The
 * values from buttonLook are checked beside the pixels, so both the computed look and its drawing
 * are covered. Tests that send mouse events or follow the animation show the stage first and wait
 * until it is exposed.
 */
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/NamedColors.h"
#include "Tessary/ui/Symbols.h"
#include "Tessary/ui/TessaryButton.h"

#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace tessary;

namespace {

// A black stage holding one button of a fixed size, drawn offscreen.
struct ButtonStage {
    QWidget stage;
    // Owned by the stage as its child, so it must not be deleted separately.
    TessaryButton *button;

    // The style is installed before the button is created and before the stage's palette is
    // copied. The solid black ground gives translucent fills a known result, and the button has no
    // text, so its centre shows fill alone.
    explicit ButtonStage(ButtonKind kind, QSize size = QSize(200, 36))
    {
        installApplicationUi(false);
        QPalette palette = stage.palette();
        palette.setColor(QPalette::Window, Qt::black);
        stage.setPalette(palette);
        stage.setAutoFillBackground(true);
        button = new TessaryButton(kind, &stage);
        button->setFixedSize(size);
        button->move(0, 0);
        stage.resize(size);
    }

    // Grabs the whole stage again on each call, so it shows the button's state at that moment.
    QColor pixel(int x, int y) { return test::grabbed(stage).pixelColor(x, y); }
};

} // namespace

// Disabling multiplies the fill's opacity by 0.38 and leaves the scale alone: a disabled secondary
// button has 0.08 × 0.38, about 0.03. Pressing changes the fill and shrinks the button to 0.98.
// The resting quiet fill of 0.001 rounds to nothing over black.
TEST(TessaryButton, FillAndScaleByKindPressAndEnablement)
{
    const QColor black(Qt::black);
    const QColor accent = namedColor(NamedColor::appAccent, ColorScheme::dark);
    struct Case {
        ButtonKind kind;
        bool pressed;
        bool enabled;
        QColor fill;
        qreal scale;
    };
    const Case cases[] = {
        {ButtonKind::primary, false, true, accent, 1},
        {ButtonKind::primary, true, true, withOpacity(accent, 0.78), 0.98},
        {ButtonKind::primary, false, false, withOpacity(accent, 0.38), 1},
        {ButtonKind::secondary, false, true, QColor::fromRgbF(1, 1, 1, 0.08f), 1},
        {ButtonKind::secondary, true, true, QColor::fromRgbF(1, 1, 1, 0.14f), 0.98},
        {ButtonKind::secondary, false, false, QColor::fromRgbF(1, 1, 1, 0.08f * 0.38f), 1},
        {ButtonKind::quiet, false, true, QColor::fromRgbF(1, 1, 1, 0.001f), 1},
        {ButtonKind::quiet, true, true, QColor::fromRgbF(1, 1, 1, 0.10f), 0.98},
        {ButtonKind::quiet, true, false, QColor::fromRgbF(1, 1, 1, 0.10f * 0.38f), 0.98},
    };
    for (const Case &c : cases) {
        const std::string label = buttonKindName(c.kind).toStdString() + (c.pressed ? " pressed" : "")
            + (c.enabled ? "" : " disabled");
        // The second argument is the progress of the press, so 1 asks for the fully pressed look
        // and 0 for the resting one.
        const ButtonLook look = buttonLook(c.kind, c.pressed ? 1 : 0, false, c.enabled, ColorScheme::dark);
        EXPECT_DOUBLE_EQ(look.scale, c.scale) << label;

        ButtonStage stage(c.kind);
        stage.button->setDown(c.pressed);
        stage.button->setEnabled(c.enabled);
        EXPECT_TRUE(test::closeColors(stage.pixel(100, 18), test::over(c.fill, black))) << label;
        // At 98 % the 200-pixel button leaves its two outer columns on each side.
        const QColor edge = stage.pixel(1, 18);
        // The shrunken button is 196 wide and starts at column 2, so column 1 shows the stage; at
        // full size the same column shows the fill.
        if (c.scale < 1)
            EXPECT_TRUE(test::closeColors(edge, black)) << label;
        else
            EXPECT_TRUE(test::closeColors(edge, test::over(c.fill, black))) << label;
    }
}

TEST(TessaryButton, SizesPaddingAndTheRoundedHitArea)
{
    installApplicationUi(false);
    TessaryButton primary(ButtonKind::primary, QStringLiteral("Continue"));
    TessaryButton quiet(ButtonKind::quiet, QStringLiteral("Continue"));
    EXPECT_EQ(primary.sizeHint().height(), kButtonMinimumHeight);
    // Measured with the button's own font, since the padding is what remains once the text is
    // taken off: 28 in all for primary and 18 for quiet.
    const int textWidth = QFontMetrics(primary.font()).horizontalAdvance(QStringLiteral("Continue"));
    EXPECT_EQ(primary.sizeHint().width(), textWidth + 28);
    EXPECT_EQ(quiet.sizeHint().width(), textWidth + 18);
    EXPECT_EQ(primary.font().family(), QStringLiteral("Inter"));
    EXPECT_EQ(primary.font().weight(), QFont::Medium);
    EXPECT_EQ(primary.property(kButtonKindProperty).toString(), QStringLiteral("primary"));

    // A plain push button tagged for the style measures the same under the application style.
    QPushButton tagged(QStringLiteral("Continue"));
    // The style learns the kind from this property, so a button that is not a TessaryButton can
    // take part by carrying the kind's name.
    tagged.setProperty(kButtonKindProperty, QStringLiteral("primary"));
    tagged.setFont(primary.font());
    EXPECT_EQ(tagged.sizeHint().height(), kButtonMinimumHeight);
}

// The first two clicks land in the middle and 5 pixels from the left side at half height, both
// inside the rounded shape. The last two lie one pixel in from opposite corners, where the
// rounding cuts the shape away, so the count must stay at 2. The quiet fill is practically
// invisible, which means the area that takes clicks cannot be judged by eye.
TEST(TessaryButton, QuietButtonTakesClicksOverItsShapeButNotItsCorners)
{
    ButtonStage stage(ButtonKind::quiet, QSize(120, 36));
    stage.stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.stage));
    QSignalSpy clicks(stage.button, &QAbstractButton::clicked);
    QTest::mouseClick(stage.button, Qt::LeftButton, {}, QPoint(60, 18));
    QTest::mouseClick(stage.button, Qt::LeftButton, {}, QPoint(5, 18));
    EXPECT_EQ(clicks.count(), 2);
    QTest::mouseClick(stage.button, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(stage.button, Qt::LeftButton, {}, QPoint(118, 34));
    EXPECT_EQ(clicks.count(), 2);
}

TEST(TessaryButton, CompactIconButtonSelectedCardShadowAndForeground)
{
    ButtonStage stage(ButtonKind::compactIcon, QSize(42, 42));
    EXPECT_EQ(stage.button->sizeHint(), QSize(42, 42));
    stage.button->setIcon(symbolIcon(QStringLiteral("plus")));
    EXPECT_EQ(stage.button->graphicsEffect(), nullptr);
    // Column 3 at half height lies inside the button but left of the centred icon, so the sample
    // is fill and not glyph.
    EXPECT_TRUE(test::closeColors(stage.pixel(3, 21), test::over(QColor::fromRgbF(1, 1, 1, 0.001f), Qt::black)));

    // Selecting swaps the nearly clear fill for the card colour, turns the foreground from
    // secondary to primary and adds a drop shadow effect. Clearing the selection must remove the
    // effect again, so that graphicsEffect() is null as at the start.
    stage.button->setSelected(true);
    EXPECT_NE(qobject_cast<QGraphicsDropShadowEffect *>(stage.button->graphicsEffect()), nullptr);
    EXPECT_TRUE(test::closeColors(stage.pixel(3, 21), namedColor(NamedColor::appCard, ColorScheme::dark), 3));
    const ButtonLook selected = buttonLook(ButtonKind::compactIcon, 0, true, true, ColorScheme::dark);
    EXPECT_EQ(selected.foreground, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(selected.cornerRadius, 14);
    EXPECT_TRUE(selected.shadow);
    const ButtonLook plain = buttonLook(ButtonKind::compactIcon, 0, false, true, ColorScheme::light);
    EXPECT_EQ(plain.foreground, secondaryColor(ColorScheme::light));
    // The plus glyph is drawn white in its middle when selected.
    EXPECT_GT(stage.pixel(21, 21).lightness(), 200);
    stage.button->setSelected(false);
    EXPECT_EQ(stage.button->graphicsEffect(), nullptr);
}

// Progress read straight after the press is below 1, which shows that it eases in and does not
// jump. The waits add 80 ms to the animation's length to allow for late timers, after which
// progress must be exactly 1, and exactly 0 after the release. The flag passed to pressProgress
// matches the button's state at each reading.
TEST(TessaryButton, PressEasesInAndSettlesBackToTheButtonsState)
{
    ButtonStage stage(ButtonKind::primary);
    stage.stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage.stage));
    QTest::mousePress(stage.button, Qt::LeftButton, {}, QPoint(100, 18));
    const qreal early = TessaryStyle::pressProgress(stage.button, true);
    EXPECT_LT(early, 1);
    QTest::qWait(kPressDurationMs + 80);
    EXPECT_DOUBLE_EQ(TessaryStyle::pressProgress(stage.button, true), 1);
    QTest::mouseRelease(stage.button, Qt::LeftButton, {}, QPoint(100, 18));
    QTest::qWait(kPressDurationMs + 80);
    EXPECT_DOUBLE_EQ(TessaryStyle::pressProgress(stage.button, false), 0);
}

// Rows drawn as buttons hold labels of their own colours: a label inside a button draws in the colour it was given
// (its own text role), not in the button's text colour, however deep it lies; a label that chose another role, and
// one that was given no colour, draw as before. Sampled in the light appearance, where the secondary colour is grey.
TEST(TessaryButton, LabelsInsideAButtonKeepTheirOwnColours)
{
    installApplicationUi(false);
    // Put back to dark on the last line of the test. The checks in between are EXPECTs, which do
    // not leave the function, so that line is reached even when one fails.
    Appearance::instance().setColorScheme(ColorScheme::light);
    const QColor background = Qt::white;
    // The secondary colour is black at 0.55 opacity, which over white gives a grey of about 115.
    // That is far from both the primary black and the accent, so a label drawn in the wrong colour
    // shows up.
    const QColor secondary = test::over(secondaryColor(ColorScheme::light), background);
    const QColor primary = primaryColor(ColorScheme::light);
    // An empty own or role means the label is left as it was created in that respect; drawn is the
    // colour expected on the white ground.
    struct Case {
        const char *name;
        bool nested;
        std::optional<QColor> own;
        std::optional<QPalette::ColorRole> role;
        QColor drawn;
    };
    const Case cases[] = {
        {"secondary label directly in the button", false, secondaryColor(ColorScheme::light), std::nullopt, secondary},
        {"secondary label in a column of the button", true, secondaryColor(ColorScheme::light), std::nullopt,
            secondary},
        {"accent label", false, namedColor(NamedColor::appAccent, ColorScheme::light), std::nullopt,
            namedColor(NamedColor::appAccent, ColorScheme::light)},
        {"label on the placeholder role", false, std::nullopt, QPalette::PlaceholderText, secondary},
        {"label without a colour of its own", false, std::nullopt, std::nullopt, primary},
    };
    for (const Case &c : cases) {
        QWidget stage;
        QPalette ground = stage.palette();
        ground.setColor(QPalette::Window, background);
        stage.setPalette(ground);
        stage.setAutoFillBackground(true);
        auto *row = new QPushButton(&stage);
        // A flat button draws no raised panel, which would darken the ground around the glyph.
        row->setFlat(true);
        row->setGeometry(0, 0, 120, 60);
        // The label's parent: the button itself, or a plain widget filling the button, which puts
        // the label one level deeper.
        QWidget *holder = row;
        if (c.nested) {
            holder = new QWidget(row);
            holder->setGeometry(0, 0, 120, 60);
        }
        auto *label = new QLabel(QStringLiteral("M"), holder);
        QFont font = label->font();
        // Large and heavy, so that the strokes hold fully covered pixels; thin strokes could
        // consist of blended edge pixels alone, all lighter than the true colour.
        font.setPixelSize(40);
        font.setWeight(QFont::Black);
        label->setFont(font);
        label->setGeometry(10, 5, 60, 50);
        if (c.own) {
            QPalette palette = label->palette();
            // WindowText is the role a label draws its text with by default, so setting it alone
            // is what gives the label a colour of its own.
            palette.setColor(QPalette::WindowText, *c.own);
            label->setPalette(palette);
        }
        if (c.role)
            label->setForegroundRole(*c.role);
        stage.resize(120, 60);
        // The darkest point of the glyph is the colour it is drawn in.
        const QImage picture = test::grabbed(stage);
        // Starts from the background, so any ink replaces it. The scan covers just the label's
        // rectangle, columns 10 to 69 and rows 5 to 54, and blended edge pixels lose because they
        // are lighter than the strokes.
        QColor darkest = background;
        for (int y = 5; y < 55; ++y)
            for (int x = 10; x < 70; ++x)
                if (picture.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = picture.pixelColor(x, y);
        EXPECT_TRUE(test::closeColors(darkest, c.drawn, 3))
            << c.name << ": " << darkest.name().toStdString() << " instead of " << c.drawn.name().toStdString();
    }
    Appearance::instance().setColorScheme(ColorScheme::dark);
}
